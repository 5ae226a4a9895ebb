/*
 * Reads firmware text files as lines, writes lines back with CR LF, and converts lines for
 * sending. ForEachTextLine opens the file through OpenRegularFile, maps each refusal to a
 * LoadError and streams the lines through a LineReader. LoadTextLines gathers those lines.
 * ConvertLines drives a single LineConverter, so its buffers serve every line.
 */
#include "codec/FirmwareFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "base/ReadFile.h"
#include "codec/LineReader.h"
#include "codec/SRecord.h"
#include "codec/Scramble.h"

namespace ktr::codec {

Lines SplitTextLines(std::string_view text) {
    // A zero byte ends the text: "ab\0cd" splits as the single line "ab".
    text = text.substr(0, text.find('\0'));
    Lines lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = start;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        // The last line has no line end; a text that ends in one stops here with start == size, so
        // no empty line is added.
        if (end == text.size()) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
        // CR LF counts as one line end: "a\r\nb" gives "a", "b", while "a\r\rb" gives "a", "",
        // "b".
        if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
    return lines;
}

LoadResult ForEachTextLine(const std::filesystem::path &path,
                           const std::function<void(std::string_view line)> &each,
                           std::size_t maxLine) {
    LoadResult result;
    std::ifstream in;
    switch (OpenRegularFile(path, in, result.detail)) {
    case ReadStatus::Ok:
    // A file reported as too large is still read; the byte count below decides, so the limit rests
    // on the bytes actually read.
    case ReadStatus::TooLarge:
        break;
    case ReadStatus::Missing:
        result.error = LoadError::Missing;
        return result;
    case ReadStatus::Folder:
        // A folder counts as missing but carries its own detail.
        result.error = LoadError::Missing;
        result.detail = "it is a folder";
        return result;
    case ReadStatus::NotRegular:
        result.error = LoadError::NotAFile;
        return result;
    case ReadStatus::Unreadable:
        result.error = LoadError::Unreadable;
        return result;
    }
    LineReader reader(in, maxLine);
    // BytesRead counts whole chunks, so once the chunks read pass the limit, no further line
    // reaches `each`.
    for (std::string_view line; reader.Next(line) && reader.BytesRead() <= kMaxFirmwareFileBytes;)
        each(line);
    if (reader.Failed()) {
        result.error = LoadError::Unreadable;
        result.detail = std::strerror(errno);
    } else if (reader.BytesRead() > kMaxFirmwareFileBytes) {
        result.error = LoadError::TooLarge;
    }
    result.zeroByte = reader.ZeroByte();
    return result;
}

LoadResult LoadTextLines(const std::filesystem::path &path) {
    Lines lines;
    LoadResult result =
        ForEachTextLine(path, [&](std::string_view line) { lines.emplace_back(line); });
    // Lines are returned only when there is no error, so a caller never gets part of a file.
    if (result.error == LoadError::None) result.lines = std::move(lines);
    return result;
}

bool SaveCrLfLines(const std::filesystem::path &path, const Lines &lines, std::string *detail) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const auto &line : lines) {
        if (!out) break;
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
        out.write("\r\n", 2);
    }
    // Closing flushes the stream, so a write that fails late still shows in fail().
    out.close();
    if (out.fail()) {
        if (detail) *detail = std::strerror(errno);
        return false;
    }
    return true;
}

LineConverter::LineConverter(Variant variant, int keyRow)
    : keys_(variant == Variant::A ? KeysA(keyRow) : KeysB()),
      dropLineFeeds_(variant == Variant::BNoLineFeed) {}

std::string_view LineConverter::Convert(std::string_view line) {
    const std::size_t n = ConvertRecord(line, keys_, rec_, out_.data());
    // ConvertRecord returns 0 for any line it leaves alone; only a data record left alone counts
    // as malformed.
    malformed_ = n == 0 && IsDataRecordLine(line);
    if (n > 0) return {out_.data(), n};
    if (!dropLineFeeds_ || line.find('\n') == std::string_view::npos) return line;
    kept_.assign(line);
    std::erase(kept_, '\n');
    return kept_;
}

std::string ConvertLine(std::string_view line, Variant variant, int keyRow) {
    // The view points into the temporary converter, so it is copied before the converter goes.
    return std::string(LineConverter(variant, keyRow).Convert(line));
}

bool IsMalformedDataRecord(std::string_view line) {
    return IsDataRecordLine(line) && !IsConvertible(line);
}

ConvertedLines ConvertLines(const Lines &lines, Variant variant, int keyRow) {
    ConvertedLines result;
    result.lines.reserve(lines.size());
    LineConverter converter(variant, keyRow);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        result.lines.emplace_back(converter.Convert(lines[i]));
        if (converter.Malformed()) result.malformed.push_back(i);
    }
    return result;
}

} // namespace ktr::codec
