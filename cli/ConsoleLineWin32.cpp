#include "cli/ConsoleLine.h"

#include <windows.h>

#include <iostream>

namespace ktr::cli {
namespace {

// Whether the console acts on escapes, not only whether it took the flag: Wine's console takes
// it, reports it set and still shows the escape as text. A save-cursor escape (ESC 7) moves
// nothing where it is understood; where it is not, it is two characters, which are put back as
// they were.
bool EscapesUnderstood(HANDLE console) {
    CONSOLE_SCREEN_BUFFER_INFO before{};
    if (!::GetConsoleScreenBufferInfo(console, &before)) return false;
    const COORD at = before.dwCursorPosition;
    if (at.X + 2 > before.dwSize.X) return false; // no room to look on this row: blanks are safe
    CHAR_INFO cells[2]{};
    SMALL_RECT region{at.X, at.Y, static_cast<SHORT>(at.X + 1), at.Y};
    if (!::ReadConsoleOutputW(console, cells, {2, 1}, {0, 0}, &region)) return false;
    DWORD written = 0;
    std::cerr.flush();
    if (!::WriteConsoleW(console,
                         L"\x1b"
                         L"7",
                         2, &written, nullptr))
        return false;
    CONSOLE_SCREEN_BUFFER_INFO after{};
    ::GetConsoleScreenBufferInfo(console, &after);
    if (after.dwCursorPosition.X == at.X && after.dwCursorPosition.Y == at.Y) return true;
    region = {at.X, at.Y, static_cast<SHORT>(at.X + 1), at.Y};
    ::WriteConsoleOutputW(console, cells, {2, 1}, {0, 0}, &region);
    ::SetConsoleCursorPosition(console, at);
    return false;
}

} // namespace

// Turned on only for the update and given back after it: the console belongs to the shell that
// started us, and other programs in it expect the mode they knew.
ConsoleLine::ConsoleLine() {
    clear_ = LineClear::Blanks;
    HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (err == INVALID_HANDLE_VALUE || !err || !::GetConsoleMode(err, &mode)) return;
    if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) {
        if (EscapesUnderstood(err)) clear_ = LineClear::Escape;
        return;
    }
    // Consoles before Windows 10 refuse the flag.
    if (!::SetConsoleMode(err, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING))
        return;
    if (EscapesUnderstood(err)) {
        clear_ = LineClear::Escape;
        console_ = err;
        oldMode_ = mode;
    } else {
        ::SetConsoleMode(err, mode);
    }
}

ConsoleLine::~ConsoleLine() {
    if (console_) ::SetConsoleMode(static_cast<HANDLE>(console_), oldMode_);
}

} // namespace ktr::cli
