#include "cli/ConsoleLine.h"

#include <windows.h>

namespace ktr::cli {

// Turned on only for the update and given back after it: the console belongs to the shell that
// started us, and other programs in it expect the mode they knew.
ConsoleLine::ConsoleLine() {
    HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (err == INVALID_HANDLE_VALUE || !err || !::GetConsoleMode(err, &mode)) {
        clear_ = LineClear::Blanks; // a terminal emulator's pipe: no console to ask
        return;
    }
    if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) return;
    // Consoles before Windows 10 refuse the flag; some accept it and keep it off.
    DWORD now = 0;
    if (::SetConsoleMode(err,
                         mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING) &&
        ::GetConsoleMode(err, &now) && (now & ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
        console_ = err;
        oldMode_ = mode;
        return;
    }
    ::SetConsoleMode(err, mode);
    clear_ = LineClear::Blanks;
}

ConsoleLine::~ConsoleLine() {
    if (console_) ::SetConsoleMode(static_cast<HANDLE>(console_), oldMode_);
}

} // namespace ktr::cli
