#pragma once
// Firmware files as lists of lines: loading, saving and whole-file conversion.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "codec/LineReader.h"
#include "codec/SRecord.h"
#include "codec/Scramble.h"

namespace ktr::codec {

using Lines = std::vector<std::string>;

// Splits text into lines: a line ends at CR LF, at LF or at CR; a zero byte ends the text; a
// final line end adds no empty line after it.
Lines SplitTextLines(std::string_view text);

// No scanner's firmware comes near this size; a longer file is refused.
inline constexpr std::size_t kMaxFirmwareFileBytes = 64 * 1024 * 1024;

enum class LoadError {
    None,
    Missing,    // no such file (or it is a folder)
    NotAFile,   // a device, a FIFO, a socket: never opened
    TooLarge,   // longer than kMaxFirmwareFileBytes
    Unreadable, // exists but cannot be opened or read
};

struct LoadResult {
    LoadError error = LoadError::None;
    std::string detail; // the system's reason when error != None
    Lines lines;
    bool zeroByte = false; // the file holds a zero byte (lines end before the first one)
};

// Loads a regular text file of at most kMaxFirmwareFileBytes as lines (SplitTextLines). Never
// writes anything.
LoadResult LoadTextLines(const std::filesystem::path &path);
// The same, one line at a time: `each` gets every line as it is read, and nothing more than a
// chunk of the file is held; a line longer than maxLine comes cut to maxLine + 1 characters
// (LineReader). The result's lines stay empty; on an error the lines given so far are no
// firmware.
LoadResult ForEachTextLine(const std::filesystem::path &path,
                           const std::function<void(std::string_view line)> &each,
                           std::size_t maxLine = LineReader::kNoLimit);

// Writes each line followed by CR LF, replacing any file of that name. Returns false (with the
// system's reason in detail) when the file cannot be written completely.
bool SaveCrLfLines(const std::filesystem::path &path, const Lines &lines,
                   std::string *detail = nullptr);

enum class Variant {
    A,           // ConvertLineA with a key row
    BNoLineFeed, // ConvertLineB, then every line feed removed from the result
};

struct ConvertedLines {
    Lines lines;
    std::vector<std::size_t> malformed; // 0-based indexes of data records left unconverted
};

// Converts lines one after another as the variant says (variant A uses keyRow) in room of its
// own, so that a whole file costs no allocation per line.
class LineConverter {
public:
    explicit LineConverter(Variant variant, int keyRow = 0);
    // The line as the variant sends it; valid until the next call, and while line is.
    std::string_view Convert(std::string_view line);
    // Whether the line last converted is a malformed data record (IsMalformedDataRecord).
    bool Malformed() const { return malformed_; }

private:
    const KeyMap &keys_;
    bool dropLineFeeds_;
    bool malformed_ = false;
    TSRecord rec_;
    std::array<char, kMaxRecordLine> out_;
    std::string kept_; // a line kept as it is, without line feeds
};

// One line converted as the variant says (variant A uses keyRow).
std::string ConvertLine(std::string_view line, Variant variant, int keyRow = 0);
// Whether the line is a data record that the conversion cannot convert.
bool IsMalformedDataRecord(std::string_view line);

// Converts every line (variant A uses keyRow). Lines that are not data records are kept as they
// are; a malformed data record is kept as it is and listed in malformed, so that a caller can
// refuse to send the file.
ConvertedLines ConvertLines(const Lines &lines, Variant variant, int keyRow = 0);

} // namespace ktr::codec
