/*
 * OpenWindows here always returns null and says why in whyNot.
 */
#include "tools/dbfview/StructureWindow.h"

namespace ktr::dbfview {

std::unique_ptr<dbf::DbfDialogs> OpenWindows(std::string &whyNot) {
    whyNot = "this dbfview was built without windows";
    return nullptr;
}

} // namespace ktr::dbfview
