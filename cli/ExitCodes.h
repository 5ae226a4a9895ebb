#pragma once
// Exit codes of ktr_ldr_cli (listed in the README).

namespace ktr::cli {

enum ExitCode : int {
    kOk = 0,
    kFailure = 1,     // anything not listed below
    kFileProblem = 2, // update: any problem with the firmware file; info/convert: file missing
    kCommError = 3,   // no boot loader answered
    kWrongModel = 4,
    kProgramError = 5,
    kChecksum = 6,       // either checksum text
    kPortOpen = 7,       // the port cannot be opened
    kFileUnreadable = 8, // the file exists but cannot be read
    kFileEmpty = 9,      // the file holds no line
    kFileMalformed = 10, // a data record that cannot be converted
    kOutputFailed = 11,  // the output file cannot be written
    kNotFirmware = 12,   // not a regular file, too large, NUL bytes, a line too long, no data
    kUsage = 64,         // bad command line
    kCancelled = 130,
};

} // namespace ktr::cli
