#pragma once
// The seam for everything the program asks of the desktop: message boxes, the file-open dialog
// and opening a web page. Widgets call AppDialogs(), never QMessageBox, QFileDialog or
// QDesktopServices themselves, so tests answer every box without a display and without a modal
// loop that never ends (tests/gui/support/ScriptedDialogs.h).
#include <optional>

#include <QString>
#include <QUrl>

#include "app/Boxes.h"

class QWidget;

namespace ktr::app {

struct BoxRequest {
    BoxType type = BoxType::Information;
    BoxButtons buttons = BoxButtons::Ok;
    QString title;
    QString text;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Shows a modal box and returns how it was answered.
    virtual BoxAnswer Message(QWidget *parent, const BoxRequest &box) = 0;
    // Runs the file-open dialog modally: the confirmed file name (UTF-8), or nothing when
    // cancelled.
    virtual std::optional<std::string> OpenFile(QWidget *parent,
                                                const OpenFileRequest &request) = 0;
    // Opens a web page in the user's browser; a failure is not reported.
    virtual void OpenUrl(const QUrl &url) = 0;
};

// The dialogs of the program: the Qt ones unless a test has installed others.
Dialogs &AppDialogs();
// Installs dialogs for a test (nullptr: back to the Qt ones). The caller keeps ownership.
void SetAppDialogs(Dialogs *dialogs);

// A box with the system's title for its type (the application title for Custom and Exception).
BoxAnswer ShowBox(QWidget *parent, BoxType type, BoxButtons buttons, const QString &text);

} // namespace ktr::app
