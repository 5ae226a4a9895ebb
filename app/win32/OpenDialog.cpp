#include "app/win32/OpenDialog.h"

#include <commdlg.h>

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

} // namespace

std::optional<std::string> RunOpenDialog(HWND owner, const OpenFileRequest &request) {
    const std::wstring title = Wide(request.title), folder = Wide(request.initialFolder),
                       filter = FilterText(request.filters), suffix = Wide(request.defaultSuffix);
    std::wstring preset = Wide(request.fileName);
    for (;;) {
        std::vector<wchar_t> name(32768, L'\0');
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
        if (::GetOpenFileNameW(&dialog)) return Utf8(name.data());
        // A preset name the dialog cannot take (a typed "a|b") would keep it from opening at all.
        if (::CommDlgExtendedError() == FNERR_INVALIDFILENAME && !preset.empty()) {
            preset.clear();
            continue;
        }
        return std::nullopt;
    }
}

} // namespace ktr::app::win32
