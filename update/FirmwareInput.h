#pragma once
// The one reader of firmware files, for every front end and, through FirmwareSource, for the
// workers: it checks the file and hands over each line as stored and as its family sends it, or
// the message that tells the user why the file cannot be sent.
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "codec/FirmwareFile.h"
#include "update/FirmwarePlan.h"
#include "update/Routing.h"

namespace ktr::update {

enum class FileError {
    None,
    Missing,    // no such file, or a folder
    Unreadable, // exists but cannot be read
    Empty,      // holds no line
    Malformed,  // a data record that the family's conversion cannot convert
    // Cannot be firmware of any family:
    NotAFile,    // a device, a FIFO, a socket
    TooLarge,    // longer than codec::kMaxFirmwareFileBytes
    NotText,     // holds a NUL byte
    LineTooLong, // a line longer than codec::kMaxRecordLine
    NoData,      // not a single S1, S2 or S3 data record line
};

struct FirmwareInput {
    std::filesystem::path path;
    std::string modelName;
    Route route;
    FirmwarePlan plan;
    codec::Lines fileLines; // as stored
    codec::Lines sentLines; // as the family sends them (at least one line)
};

struct FirmwareInputResult {
    FileError error = FileError::None;
    std::string message; // when error != None: what to tell the user (msg::File...)
    FirmwareInput input; // when error == None
    bool ok() const { return error == FileError::None; }
};

// What a scan hands over of each line: as stored, and as the family sends it.
using FirmwareLineSink = std::function<void(std::string_view stored, std::string_view sent)>;

// Reads the file once, line by line, with the given plan and the checks of LoadFirmwareInput,
// holding no more than a chunk of it: `line` gets every line as it is read. Only the result
// tells whether those lines may be sent (a fault may show only at the end); its input carries
// no lines. Never writes anything.
FirmwareInputResult ScanFirmwareInput(const std::filesystem::path &path, const FirmwarePlan &plan,
                                      const FirmwareLineSink &line);

// The same with the plan of the family the file's name routes to.
FirmwareInputResult ScanFirmwareInput(const std::filesystem::path &path,
                                      const FirmwareLineSink &line);

// Scans the file (ScanFirmwareInput) and writes every line as the family sends it, followed by
// CR LF, to out in large blocks: the converted file and the temporary plain file. What was
// written before a fault is written whole; only the result tells whether it may be used.
FirmwareInputResult WriteSentLines(const std::filesystem::path &path, const FirmwarePlan &plan,
                                   std::ostream &out);
// The same with the plan of the family the file's name routes to.
FirmwareInputResult WriteSentLines(const std::filesystem::path &path, std::ostream &out);

// A scan that keeps every line (FirmwareInput's fileLines and sentLines), with the plan of the
// family the file's name routes to: for the tests and the fuzzer, which check what a scan hands
// over; the program itself never holds a whole file this way. Never writes anything.
FirmwareInputResult LoadFirmwareInput(const std::filesystem::path &path);
// The same with a given plan.
FirmwareInputResult LoadFirmwareInput(const std::filesystem::path &path, const FirmwarePlan &plan);

} // namespace ktr::update
