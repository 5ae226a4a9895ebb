#pragma once
// The seam for everything the program asks of the desktop: message boxes, the file-open dialog
// and opening a web page. Widgets call AppDialogs(), never QMessageBox, QFileDialog or
// QDesktopServices themselves, so tests answer every box without a display and without a modal
// loop that never ends (tests/gui/support/ScriptedDialogs.h).
#include <optional>

#include <QString>
#include <QStringList>
#include <QUrl>

class QWidget;

namespace ktr::app {

enum class BoxType {
    Custom,      // no icon, titled with the application title
    Information, // information icon, titled "Information"
    Error,       // error icon, titled "Error"
    Exception,   // the application's exception box: stop icon, titled with the application title
};
enum class BoxButtons { Ok, OkCancel };
enum class BoxAnswer {
    Ok,     // the OK button or Enter (and Escape on a box with OK alone)
    Cancel, // the Cancel button or Escape
    Closed, // the box's close button
};

struct BoxRequest {
    BoxType type = BoxType::Information;
    BoxButtons buttons = BoxButtons::Ok;
    QString title;
    QString text;
};

struct OpenFileRequest {
    QString title;
    QString fileName;      // preset in the dialog
    QString initialFolder; // may be empty or name no folder: the dialog then picks one
    QStringList filters;   // "*.scn", "*.mot", "*.*": each entry's description is its pattern
    QString defaultSuffix; // added to a typed name without an extension
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Shows a modal box and returns how it was answered.
    virtual BoxAnswer Message(QWidget *parent, const BoxRequest &box) = 0;
    // Runs the file-open dialog modally: the confirmed file name, or nothing when cancelled.
    virtual std::optional<QString> OpenFile(QWidget *parent, const OpenFileRequest &request) = 0;
    // Opens a web page in the user's browser; a failure is not reported.
    virtual void OpenUrl(const QUrl &url) = 0;
};

// The dialogs of the program: the Qt ones unless a test has installed others.
Dialogs &AppDialogs();
// Installs dialogs for a test (nullptr: back to the Qt ones). The caller keeps ownership.
void SetAppDialogs(Dialogs *dialogs);

// The application title: the caption of Custom and Exception boxes and of the program's dialogs.
QString ApplicationTitle();
void SetApplicationTitle(const QString &title);

// A box with the system's title for its type (the application title for Custom and Exception).
BoxAnswer ShowBox(QWidget *parent, BoxType type, BoxButtons buttons, const QString &text);

} // namespace ktr::app
