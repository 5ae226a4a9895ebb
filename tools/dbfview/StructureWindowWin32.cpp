#include "components/win32/DbfDialogs.h"
#include "tools/dbfview/StructureWindow.h"

namespace ktr::dbfview {

// A console program's windows stand alone: the console is no window of ours to own them.
std::unique_ptr<dbf::DbfDialogs> OpenWindows(std::string &) {
    return std::make_unique<components::win32::TWin32DbfDialogs>();
}

} // namespace ktr::dbfview
