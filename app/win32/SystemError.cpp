/*
 * Turns a Win32 error code into the system's message as one UTF-8 line.
 */
#include "app/win32/SystemError.h"

#include <iterator>

#include "app/win32/WideText.h"

namespace ktr::app::win32 {

std::string SystemErrorText(DWORD error) {
    if (error == ERROR_SUCCESS) return "the system gave no reason";
    wchar_t text[512] = {};
    // Language 0 lets the system pick its language; FormatMessageW returns 0 when it has no text,
    // which leaves words empty and gives "error N".
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                         0, text, static_cast<DWORD>(std::size(text)), nullptr);
    std::wstring words(text, length);
    // The system's text ends with a line break and may have spaces; all of them are cut from the
    // end.
    while (!words.empty() &&
           (words.back() == L'\r' || words.back() == L'\n' || words.back() == L' '))
        words.pop_back();
    return words.empty() ? "error " + std::to_string(error) : Utf8(words);
}

} // namespace ktr::app::win32
