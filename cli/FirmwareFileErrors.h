#pragma once
// The shared loader's file problems on the command line: the message on standard error and the
// exit code of info and convert (update answers every file problem with kFileProblem).
#include <iostream>

#include "cli/ExitCodes.h"
#include "update/FirmwareInput.h"

namespace ktr::cli {

inline int ExitCodeFor(update::FileError error) {
    switch (error) {
    case update::FileError::None:
        return kOk;
    case update::FileError::Missing:
        return kFileProblem;
    case update::FileError::Unreadable:
        return kFileUnreadable;
    case update::FileError::Empty:
        return kFileEmpty;
    case update::FileError::Malformed:
        return kFileMalformed;
    case update::FileError::NotAFile:
    case update::FileError::TooLarge:
    case update::FileError::NotText:
    case update::FileError::LineTooLong:
    case update::FileError::NoData:
        return kNotFirmware;
    }
    return kFailure;
}

// Prints the problem, if any; true when the file loaded.
inline bool Loaded(const update::FirmwareInputResult &result) {
    if (result.ok()) return true;
    std::cerr << "ktr_ldr_cli: " << result.message << "\n";
    return false;
}

} // namespace ktr::cli
