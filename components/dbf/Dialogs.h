#pragma once
// What the reader shows the user: a message box (when Talk is on) and the structure dialog.
// The Qt side implements it with a message box and the DispStru window; tests record the calls.
#include <string>
#include <vector>

namespace ktr::dbf {

class DbfDialogs {
public:
    virtual ~DbfDialogs() = default;
    virtual void ShowMessage(const std::string &text) = 0;
    virtual void ShowStructure(const std::vector<std::string> &lines) = 0;
};

} // namespace ktr::dbf
