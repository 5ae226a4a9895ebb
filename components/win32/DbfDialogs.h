#pragma once
// The Win32 side of the reader's dialogs interface: a message box and the structure window.
#include <windows.h>

#include <string>
#include <vector>

#include "components/dbf/Dialogs.h"

namespace ktr::components::win32 {

class TWin32DbfDialogs final : public dbf::DbfDialogs {
public:
    // Both are shown over `owner`; without one they stand alone.
    explicit TWin32DbfDialogs(HWND owner = nullptr) : owner_(owner) {}
    void ShowMessage(const std::string &text) override;
    void ShowStructure(const std::vector<std::string> &lines) override;

private:
    HWND owner_;
};

} // namespace ktr::components::win32
