#pragma once
// Every message text of the update workers, byte for byte, defined once. "\n" is one line feed,
// "\r" one carriage return. The checksum text shared with the main window lives in Routing.h
// (ChecksumFailedText()).
#include <string>
#include <string_view>

namespace ktr::update::msg {

// ReportCommError of family 410 (two blanks before "while").
inline constexpr std::string_view kCommError410 =
    "Communication Error !\nPlease check the following things.\n\n"
    "* Connect your scanner to your PC using the standard PC interface cable.\n"
    "* Check and select the COM port number for your connection.\n"
    "* Keep your scanner connected to external power.\n"
    "* Hold down 'L/O' 'SCAN' '6' (3 keys)  while you turn on the scanner.";

// ReportCommError of families 508, 880 and 640.
inline constexpr std::string_view kCommError =
    "Communication Error!!\nCheck the following :\n"
    "*Check the cable connection between your Scanner and the PC.\n"
    "*Did you select the correct COM port number on your PC ?\n"
    "*Did you remove the batteries from the Scanner ?\n"
    "*Did you apply AC power to the Scanner while simultaneously holding both 'L/O' and '6' keys "
    "?\n"
    "*The Scanner firmware file may be corrupted. Download a new Scanner firmware file and try "
    "again.";

// ReportProgramError of every family (ends with a line feed).
inline constexpr std::string_view kProgramError =
    "Programming Error !!\nPlease check the following things.\n"
    "* Connect your scanner to your PC using the standard PC interface cable\n"
    "* Keep your scanner connected to external power on the scanner.\n";

// ReportWrongModel of every family.
inline std::string WrongModel(std::string_view modelName) {
    return "This scanner is not an object for " + std::string(modelName) +
           ".\nRewriting is impossible.\nPlease turn off the power and remove the cable.";
}

// Family 508 when the boot loader's sum differs (two carriage returns after the first line).
inline constexpr std::string_view kChecksumError508 = "Communication Error!!!\r\rCHECKSUM ERROR !!";

// The system could not be kept awake for the update; it goes on.
inline std::string AwakeNotHeld(std::string_view problem) {
    return "This computer is not kept awake during the update (" + std::string(problem) +
           "): do not let it sleep or shut down until the update has ended.";
}
// The same in an update dialog's status line.
inline constexpr std::string_view kNotKeptAwake = "not kept awake: do not let it sleep";

// The update's record cannot be written (`problem`: why); the update goes on.
inline std::string RecordNotKept(std::string_view problem) {
    return "No record of this update is kept (" + std::string(problem) + ").";
}
// The same in an update dialog's status line.
inline constexpr std::string_view kNoRecordKept = "no record of this update is kept";
// After an update that ended in an error, the dialog's status line names its record.
inline std::string RecordSavedAs(std::string_view path) {
    return "Record of this update: " + std::string(path);
}

// The successful end of every family.
inline constexpr std::string_view kCompleted =
    "Update was completed.\nPlease turn off the power and remove the cable.";

// Problems with the firmware file, found before anything is sent. Every front end shows them as
// they are; an update adds kNothingSent.
inline std::string FileMissing(std::string_view path, std::string_view reason) {
    return "The firmware file was not found.\n" + std::string(path) + "\n" + std::string(reason);
}
inline std::string FileUnreadable(std::string_view path, std::string_view reason) {
    return "The firmware file cannot be read.\n" + std::string(path) + "\n" + std::string(reason);
}
inline std::string FileEmpty(std::string_view path) {
    return "The firmware file holds no line.\n" + std::string(path);
}
inline std::string FileMalformed(std::string_view path, std::size_t lineNumber,
                                 std::size_t malformedLines = 1) {
    std::string text = "The firmware file cannot be converted: line " + std::to_string(lineNumber) +
                       " is not a valid data record";
    if (malformedLines > 1) text += " (" + std::to_string(malformedLines) + " such lines)";
    return text + ".\n" + std::string(path);
}
// Files that cannot hold firmware of any family, refused before anything is read from or sent.
inline std::string FileLineTooLong(std::string_view path, std::size_t lineNumber,
                                   std::size_t maxChars, std::size_t longLines = 1) {
    std::string text = "The firmware file cannot be sent: line " + std::to_string(lineNumber) +
                       " is longer than " + std::to_string(maxChars) +
                       " characters, more than an S-record can hold";
    if (longLines > 1) text += " (" + std::to_string(longLines) + " such lines)";
    return text + ".\n" + std::string(path);
}
inline std::string FileNotAFile(std::string_view path) {
    return "The firmware file is not a regular file (a device or a pipe cannot hold firmware).\n" +
           std::string(path);
}
inline std::string FileTooLarge(std::string_view path, std::size_t maxBytes) {
    return "The firmware file is larger than " + std::to_string(maxBytes / (1024 * 1024)) +
           " MiB, more than any firmware.\n" + std::string(path);
}
inline std::string FileNotText(std::string_view path) {
    return "The firmware file holds NUL bytes: it is not an S-record text file.\n" +
           std::string(path);
}
inline std::string FileNoData(std::string_view path) {
    return "The firmware file holds no S-record data line (S1, S2 or S3): it is not firmware.\n" +
           std::string(path);
}
inline std::string TempFileFailed(std::string_view path, std::string_view reason) {
    return "The temporary firmware file cannot be written.\n" + std::string(path) + "\n" +
           std::string(reason);
}
inline constexpr std::string_view kNothingSent = "\nNothing was sent to the scanner.";

inline std::string RateRefused(int bitRate, std::string_view reason) {
    return "The serial port refused the bit rate " + std::to_string(bitRate) + " bit/s.\n" +
           std::string(reason);
}

} // namespace ktr::update::msg
