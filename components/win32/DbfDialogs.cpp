#include "components/win32/DbfDialogs.h"

#include <filesystem>

#include "base/win32/WideText.h"
#include "components/win32/DispStru.h"

namespace ktr::components::win32 {

namespace {

// The program's name as the box's title, as the system gives a box whose owner has none.
std::wstring ProgramName() {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::filesystem::path(path).stem().wstring();
}

} // namespace

void TWin32DbfDialogs::ShowMessage(const std::string &text) {
    ::MessageBoxW(owner_, Wide(text).c_str(), ProgramName().c_str(), MB_OK | MB_ICONWARNING);
}

void TWin32DbfDialogs::ShowStructure(const std::vector<std::string> &lines) {
    TDispStruForm(lines).ShowModal(owner_);
}

} // namespace ktr::components::win32
