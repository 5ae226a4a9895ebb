#include <QApplication>
#include <cstdlib>

#include "components/qt/DispStru.h"
#include "tools/dbfview/StructureWindow.h"

namespace ktr::dbfview {

namespace {

// The application object lives as long as the windows it shows.
class QtWindows final : public dbf::DbfDialogs {
public:
    QtWindows() : app_(argc_, argv_) {}
    void ShowMessage(const std::string &text) override { dialogs_.ShowMessage(text); }
    void ShowStructure(const std::vector<std::string> &lines) override {
        dialogs_.ShowStructure(lines);
    }

private:
    int argc_ = 1;
    char name_[8] = "dbfview";
    char *argv_[2] = {name_, nullptr};
    QApplication app_;
    components::TQtDbfDialogs dialogs_;
};

bool Set(const char *name) {
    const char *value = std::getenv(name);
    return value && *value;
}

} // namespace

std::unique_ptr<dbf::DbfDialogs> OpenWindows(std::string &whyNot) {
    // Qt would end the program without a screen to show on: say so instead.
    if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY") && !Set("QT_QPA_PLATFORM")) {
        whyNot = "no display to show it on (DISPLAY is not set)";
        return nullptr;
    }
    return std::make_unique<QtWindows>();
}

} // namespace ktr::dbfview
