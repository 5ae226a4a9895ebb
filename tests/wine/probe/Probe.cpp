// wine_probe: reads another program's windows from outside, for the desktop tests under Wine.
//
//   wine_probe find TITLE [MS]      wait up to MS ms (default 10000) for a visible top-level window
//                                   titled TITLE; print it
//   wine_probe list TITLE [MS]      the same, then one line per control inside it
//   wine_probe text TITLE ID [MS]   the text of the control ID in that window
//   wine_probe rect TITLE ID [MS]   where the control ID is in that window's client area:
//                                   "LEFT TOP RIGHT BOTTOM"; an edit adds where its text goes
//                                   (its formatting rectangle): "text LEFT TOP RIGHT BOTTOM"
//   wine_probe gone TITLE [MS]      wait until no visible window titled TITLE is left
//   wine_probe windows              every visible top-level window with its controls
//   wine_probe console PROGRAM [ARGS...]
//                                   runs PROGRAM on a console of its own and prints, once it has
//                                   ended, the console's rows as the screen shows them (UTF-8,
//                                   blanks at their ends removed; an escape that the console did
//                                   not act on stays in the text); the exit code is PROGRAM's
//
// Of several windows with one title the topmost enabled one counts: a modal box disables the
// window beneath it. Lines, UTF-8, fields separated by one blank, texts quoted with \n, \r, \"
// and \\ escaped:
//   window 0x10064 class=#32770 title="KTR_LDR" enabled=1 xid=4194305 default=1
//   control 0x10066 id=1 class=Button visible=1 enabled=1 text="OK"
// A progress bar adds pos= and range=LOW..HIGH, a combo box, list box or list view items="A|B"
// and selected=INDEX (-1: none); the control with the keyboard focus ends in focus=1. Exit code 0,
// or 1 when a wait timed out, 2 on bad arguments.
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/win32/WideText.h"

namespace {

using ktr::Utf8;

std::string Quoted(const std::wstring &text) {
    std::string out = "\"";
    for (char c : Utf8(text)) {
        switch (c) {
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            out += c;
        }
    }
    return out + "\"";
}

void Print(const std::string &line) {
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()),
              &written, nullptr);
}

std::string Hex(HWND window) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "0x%llx",
                  static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
    return buffer;
}

// WM_GETTEXT is carried across processes by the system, so this works for any window.
std::wstring TextOf(HWND window) {
    const LRESULT length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
    return text;
}

std::wstring ClassOf(HWND window) {
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

std::string Flag(bool on) {
    return on ? "1" : "0";
}

std::string Items(const std::vector<std::wstring> &items, LRESULT selected) {
    std::wstring joined;
    for (std::size_t i = 0; i < items.size(); ++i)
        joined += (i ? L"|" : L"") + items[i];
    return " items=" + Quoted(joined) + " selected=" + std::to_string(static_cast<long>(selected));
}

// Combo and list boxes: their string messages are also carried across processes.
std::string ListItems(HWND window, bool combo) {
    const UINT count = combo ? CB_GETCOUNT : LB_GETCOUNT;
    const UINT length = combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN;
    const UINT get = combo ? CB_GETLBTEXT : LB_GETTEXT;
    std::vector<std::wstring> items;
    const LRESULT n = SendMessageW(window, count, 0, 0);
    for (LRESULT i = 0; i < n && i < 300; ++i) {
        std::wstring item(static_cast<std::size_t>(SendMessageW(window, length, i, 0)) + 1, L'\0');
        const LRESULT got = SendMessageW(window, get, i, reinterpret_cast<LPARAM>(item.data()));
        item.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
        items.push_back(item);
    }
    return Items(items, SendMessageW(window, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0));
}

// A list view's item texts live in its own process: the request and the buffer are put there.
std::string ListViewItems(HWND window) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    HANDLE process =
        OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (!process) return " items=? selected=-1";
    constexpr int kChars = 512;
    auto *remote = static_cast<char *>(VirtualAllocEx(
        process, nullptr, sizeof(LVITEMW) + kChars * sizeof(wchar_t), MEM_COMMIT, PAGE_READWRITE));
    std::vector<std::wstring> items;
    const LRESULT n = SendMessageW(window, LVM_GETITEMCOUNT, 0, 0);
    for (LRESULT i = 0; remote && i < n && i < 300; ++i) {
        LVITEMW item{};
        item.iSubItem = 0;
        item.cchTextMax = kChars;
        item.pszText = reinterpret_cast<wchar_t *>(remote + sizeof(LVITEMW));
        WriteProcessMemory(process, remote, &item, sizeof item, nullptr);
        const LRESULT got =
            SendMessageW(window, LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(remote));
        std::wstring text(kChars, L'\0');
        ReadProcessMemory(process, remote + sizeof(LVITEMW), text.data(), kChars * sizeof(wchar_t),
                          nullptr);
        text.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
        items.push_back(text);
    }
    if (remote) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    return Items(items,
                 SendMessageW(window, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

std::string Extra(HWND window, const std::wstring &cls) {
    if (_wcsicmp(cls.c_str(), PROGRESS_CLASSW) == 0) {
        const auto low = SendMessageW(window, PBM_GETRANGE, TRUE, 0);
        const auto high = SendMessageW(window, PBM_GETRANGE, FALSE, 0);
        return " pos=" + std::to_string(SendMessageW(window, PBM_GETPOS, 0, 0)) +
               " range=" + std::to_string(low) + ".." + std::to_string(high);
    }
    if (_wcsicmp(cls.c_str(), L"ComboBox") == 0) return ListItems(window, true);
    if (_wcsicmp(cls.c_str(), L"ListBox") == 0) return ListItems(window, false);
    if (_wcsicmp(cls.c_str(), WC_LISTVIEWW) == 0) return ListViewItems(window);
    return {};
}

// The keyboard focus of the window last printed: its thread's focus window.
HWND focus = nullptr;

BOOL CALLBACK PrintControl(HWND window, LPARAM) {
    const std::wstring cls = ClassOf(window);
    Print("control " + Hex(window) + " id=" + std::to_string(GetDlgCtrlID(window)) +
          " class=" + Utf8(cls) + " visible=" + Flag(IsWindowVisible(window)) +
          " enabled=" + Flag(IsWindowEnabled(window)) + " text=" + Quoted(TextOf(window)) +
          Extra(window, cls) + (window == focus ? " focus=1" : ""));
    return TRUE;
}

void PrintWindow(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    focus = GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) ? info.hwndFocus
                                                                               : nullptr;
    std::string line = "window " + Hex(window) + " class=" + Utf8(ClassOf(window)) +
                       " title=" + Quoted(TextOf(window)) +
                       " enabled=" + Flag(IsWindowEnabled(window));
    // Wine keeps the X window of each top-level window as a property (for xdotool and import).
    if (HANDLE x = GetPropA(window, "__wine_x11_whole_window"))
        line += " xid=" + std::to_string(reinterpret_cast<UINT_PTR>(x));
    const LRESULT id = SendMessageW(window, DM_GETDEFID, 0, 0);
    if (HIWORD(id) == DC_HASDEFID) line += " default=" + std::to_string(LOWORD(id));
    Print(line);
}

struct Search {
    const wchar_t *title;
    HWND found = nullptr;
};

BOOL CALLBACK Match(HWND window, LPARAM param) {
    auto *search = reinterpret_cast<Search *>(param);
    if (!IsWindowVisible(window) || TextOf(window) != search->title) return TRUE;
    if (!search->found) search->found = window;
    if (!IsWindowEnabled(window)) return TRUE;
    search->found = window;
    return FALSE;
}

HWND FindTitled(const wchar_t *title) {
    Search search{title};
    EnumWindows(Match, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Polls every 50 ms until the window is there (or, with `gone`, no longer there).
HWND WaitFor(const wchar_t *title, DWORD ms, bool gone = false) {
    const DWORD start = GetTickCount();
    for (;;) {
        HWND window = FindTitled(title);
        if ((window != nullptr) != gone) return window ? window : HWND_MESSAGE;
        if (GetTickCount() - start >= ms) return nullptr;
        Sleep(50);
    }
}

BOOL CALLBACK PrintVisible(HWND window, LPARAM) {
    if (!IsWindowVisible(window)) return TRUE;
    PrintWindow(window);
    EnumChildWindows(window, PrintControl, 0);
    return TRUE;
}

DWORD Ms(int argc, wchar_t **argv, int at) {
    return argc > at ? static_cast<DWORD>(_wtoi(argv[at])) : 10000;
}

// The command line of argv[from...], each word quoted as CommandLineToArgvW reads it back.
std::wstring CommandLine(int argc, wchar_t **argv, int from) {
    std::wstring line;
    for (int i = from; i < argc; ++i) {
        if (i > from) line += L' ';
        line += L'"';
        std::size_t slashes = 0;
        for (const wchar_t *c = argv[i]; *c; ++c) {
            if (*c == L'\\') {
                ++slashes;
            } else {
                line.append(*c == L'"' ? 2 * slashes + 1 : slashes, L'\\');
                slashes = 0;
            }
            if (*c != L'\\') line += *c;
        }
        line.append(2 * slashes, L'\\');
        line += L'"';
    }
    return line;
}

int RunOnConsole(int argc, wchar_t **argv) {
    HANDLE report = GetStdHandle(STD_OUTPUT_HANDLE); // a new console takes the standard handles
    FreeConsole();
    const bool made = AllocConsole();
    SetStdHandle(STD_OUTPUT_HANDLE, report);
    if (!made) {
        Print("no console: error " + std::to_string(GetLastError()));
        return 2;
    }
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE out =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherit, OPEN_EXISTING, 0, nullptr);
    HANDLE in =
        CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherit, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    SetStdHandle(STD_INPUT_HANDLE, in);
    SetStdHandle(STD_OUTPUT_HANDLE, out);
    SetStdHandle(STD_ERROR_HANDLE, out);
    std::wstring line = CommandLine(argc, argv, 2);
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &child)) {
        SetStdHandle(STD_OUTPUT_HANDLE, report);
        Print("cannot start: error " + std::to_string(GetLastError()));
        return 2;
    }
    SetStdHandle(STD_OUTPUT_HANDLE, report);
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD rc = 0;
    GetExitCodeProcess(child.hProcess, &rc);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(out, &info);
    std::wstring row(static_cast<std::size_t>(info.dwSize.X), L' ');
    for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
        DWORD read = 0;
        ReadConsoleOutputCharacterW(out, row.data(), static_cast<DWORD>(row.size()), {0, y}, &read);
        const std::wstring text = row.substr(0, read);
        Print(Utf8(text.substr(0, text.find_last_not_of(L' ') + 1)));
    }
    return static_cast<int>(rc);
}

int Run(int argc, wchar_t **argv) {
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"console") return argc > 2 ? RunOnConsole(argc, argv) : 2;
    if (command == L"windows") {
        EnumWindows(PrintVisible, 0);
        return 0;
    }
    if (argc < 3) return 2;
    const wchar_t *title = argv[2];
    if (command == L"gone") return WaitFor(title, Ms(argc, argv, 3), true) ? 0 : 1;
    const bool text = command == L"text" || command == L"rect";
    if (text && argc < 4) return 2;
    HWND window = WaitFor(title, Ms(argc, argv, text ? 4 : 3));
    if (!window) {
        Print("no window " + Quoted(title));
        return 1;
    }
    if (text) {
        HWND control = GetDlgItem(window, _wtoi(argv[3]));
        if (!control) {
            Print("no control " + Utf8(argv[3]));
            return 1;
        }
        if (command == L"text") {
            Print(Utf8(TextOf(control)));
            return 0;
        }
        const auto print = [window](const char *what, HWND from, RECT rect) {
            MapWindowPoints(from, window, reinterpret_cast<POINT *>(&rect), 2);
            Print(what + std::to_string(rect.left) + " " + std::to_string(rect.top) + " " +
                  std::to_string(rect.right) + " " + std::to_string(rect.bottom));
        };
        RECT rect{};
        GetWindowRect(control, &rect);
        print("", nullptr, rect);
        if (_wcsicmp(ClassOf(control).c_str(), L"Edit") == 0) {
            SendMessageW(control, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&rect));
            print("text ", control, rect);
        }
        return 0;
    }
    PrintWindow(window);
    if (command == L"list") EnumChildWindows(window, PrintControl, 0);
    return command == L"find" || command == L"list" ? 0 : 2;
}

} // namespace

int wmain(int argc, wchar_t **argv) {
    const int rc = Run(argc, argv);
    if (rc == 2 && (argc < 2 || std::wstring(argv[1]) != L"console"))
        Print("usage: wine_probe find|list|text|rect|gone|windows TITLE [ID] [MS]");
    return rc;
}
