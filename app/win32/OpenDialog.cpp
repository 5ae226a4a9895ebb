#include "app/win32/OpenDialog.h"

#include <commctrl.h>
#include <commdlg.h>
#include <dlgs.h>

#include <filesystem>
#include <vector>

#include "app/win32/WideText.h"

namespace ktr::app::win32 {
namespace {

std::wstring FilterText(const std::vector<std::string> &filters) {
    std::wstring text;
    for (const std::string &filter : filters) // each description is its pattern
        text += Wide(filter) + L'\0' + Wide(filter) + L'\0';
    return text + L'\0';
}

// Some file dialogs (Wine's, both kinds) build the typed name into a MAX_PATH buffer and fail or
// crash on a longer one, and cannot show a folder that deep. The dialog's OK is therefore looked
// at first: a long file name is taken here, and a long folder becomes the one that names typed
// next are in.
struct LongNames {
    std::wstring suffix;
    std::filesystem::path folder;
    std::optional<std::wstring> chosen;
    bool watching = false;
};
thread_local LongNames *current = nullptr; // only while RunOpenDialog runs on this thread

// The file name box: an edit, or inside a combo box (one with a drop-down list of names).
HWND NameBox(HWND dialog) {
    HWND box = ::GetDlgItem(dialog, cmb13);
    if (!box) return ::GetDlgItem(dialog, edt1);
    wchar_t kind[32] = {};
    ::GetClassNameW(box, kind, 32);
    if (std::wstring(kind) == WC_COMBOBOXEXW)
        if (const auto edit =
                reinterpret_cast<HWND>(::SendMessageW(box, CBEM_GETEDITCONTROL, 0, 0)))
            return edit;
    return box;
}

// True when OK was taken here.
bool TakeLongName(HWND dialog, LongNames &names) {
    const HWND box = NameBox(dialog);
    std::wstring typed = WindowText(box);
    if (typed.size() > 1 && typed.front() == L'"' && typed.back() == L'"')
        typed = typed.substr(1, typed.size() - 2);
    if (typed.empty()) return false;
    std::filesystem::path path(typed);
    if (path.is_relative() && !names.folder.empty()) {
        path = names.folder / path;
    } else if (path.is_relative()) {
        std::vector<wchar_t> folder(32768, L'\0');
        if (::SendMessageW(dialog, CDM_GETFOLDERPATH, folder.size(),
                           reinterpret_cast<LPARAM>(folder.data())) <= 0)
            return false;
        path = std::filesystem::path(folder.data()) / path;
    }
    if (path.native().size() < MAX_PATH) return false;
    // The system's own call, which takes a path of any length.
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && attributes & FILE_ATTRIBUTE_DIRECTORY) {
        names.folder = path;
        ::SetWindowTextW(box, L"");
        return true;
    }
    if (attributes == INVALID_FILE_ATTRIBUTES && !path.has_extension() && !names.suffix.empty())
        path += L"." + names.suffix;
    names.chosen = path.native();
    ::SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    return true;
}

LRESULT CALLBACK DialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR id,
                            DWORD_PTR data) {
    if (message == WM_COMMAND && LOWORD(wparam) == IDOK &&
        TakeLongName(window, *reinterpret_cast<LongNames *>(data)))
        return 0;
    if (message == WM_NCDESTROY) ::RemoveWindowSubclass(window, DialogProc, id);
    return ::DefSubclassProc(window, message, wparam, lparam);
}

// The first dialog to come up during the call is the file dialog (its own boxes come later).
LRESULT CALLBACK WatchProc(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HCBT_ACTIVATE && current && !current->watching) {
        const HWND window = reinterpret_cast<HWND>(wparam);
        wchar_t kind[16] = {};
        ::GetClassNameW(window, kind, 16);
        if (std::wstring(kind) == L"#32770") {
            current->watching = true;
            ::SetWindowSubclass(window, DialogProc, 1, reinterpret_cast<DWORD_PTR>(current));
        }
    }
    return ::CallNextHookEx(nullptr, code, wparam, lparam);
}

// Watches the dialogs of one RunOpenDialog call.
class Watch {
public:
    explicit Watch(LongNames &names)
        : hook_(::SetWindowsHookExW(WH_CBT, WatchProc, nullptr, ::GetCurrentThreadId())) {
        current = &names;
    }
    ~Watch() {
        current = nullptr;
        if (hook_) ::UnhookWindowsHookEx(hook_);
    }
    Watch(const Watch &) = delete;
    Watch &operator=(const Watch &) = delete;

private:
    HHOOK hook_;
};

// Where the dialog opens: a folder it cannot show (one chosen through a long name) gives way to
// the nearest one above it that it can.
std::wstring ShallowFolder(const std::string &folder) {
    std::filesystem::path path(Wide(folder));
    while (path.native().size() >= MAX_PATH && path.has_relative_path())
        path = path.parent_path();
    return path.native().size() < MAX_PATH ? path.native() : std::wstring();
}

} // namespace

std::optional<std::string> RunOpenDialog(HWND owner, const OpenFileRequest &request) {
    const std::wstring title = Wide(request.title), folder = ShallowFolder(request.initialFolder),
                       filter = FilterText(request.filters), suffix = Wide(request.defaultSuffix);
    std::wstring preset = Wide(request.fileName);
    std::size_t size = 32768; // the longest path the system allows, and its end
    for (;;) {
        std::vector<wchar_t> name(size, L'\0');
        preset.copy(name.data(), name.size() - 1);
        OPENFILENAMEW dialog{};
        dialog.lStructSize = sizeof dialog;
        dialog.hwndOwner = owner;
        dialog.lpstrFilter = filter.c_str();
        dialog.nFilterIndex = 1;
        dialog.lpstrFile = name.data();
        dialog.nMaxFile = static_cast<DWORD>(name.size());
        // An empty folder, or one that is gone, leaves the choice to the dialog.
        dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
        dialog.lpstrTitle = title.c_str();
        dialog.lpstrDefExt = suffix.empty() ? nullptr : suffix.c_str();
        // The named file need not exist: the file box then says so by keeping Start disabled.
        dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING;
        LongNames names;
        names.suffix = suffix;
        BOOL chosen = FALSE;
        {
            Watch watch(names);
            chosen = ::GetOpenFileNameW(&dialog);
        }
        if (names.chosen) return Utf8(*names.chosen);
        if (chosen) return Utf8(name.data());
        const DWORD error = ::CommDlgExtendedError();
        // A preset name the dialog cannot take (a typed "a|b") would keep it from opening at all.
        if (error == FNERR_INVALIDFILENAME && !preset.empty()) {
            preset.clear();
            continue;
        }
        // Not met with one file and a buffer of the longest path; should a dialog still ask for
        // more, it is shown again with the room its first word names.
        if (error == FNERR_BUFFERTOOSMALL && name[0] + 1u > size) {
            size = name[0] + 1u;
            continue;
        }
        return std::nullopt;
    }
}

} // namespace ktr::app::win32
