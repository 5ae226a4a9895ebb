#pragma once
// What the program asks of the desktop, in the terms of the windows' rules: message boxes and
// the file-open dialog. Standard C++ only: each toolkit's views show them in its own way.
#include <optional>
#include <string>
#include <vector>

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
    Cancel, // the Cancel button, Escape or the close button of a box with Cancel
    Closed, // the close button of a box with OK alone, or a box gone without an answer
};
// How the user left a box.
enum class BoxExit {
    OkButton, // or Enter, which presses it
    CancelButton,
    Escape,
    CloseButton, // the title bar's, Alt+F4 or the system menu's Close
    Unanswered,  // never shown, or gone with its owner or the program's end
};

struct OpenFileRequest {
    std::string title;
    std::string fileName;             // preset in the dialog
    std::string initialFolder;        // may be empty or name no folder: the dialog then picks one
    std::vector<std::string> filters; // "*.scn", "*.mot", "*.*": each description is its pattern
    std::string defaultSuffix;        // added to a typed name without an extension
};

// The answer a box gives: Escape and the close button mean Cancel where there is one, as the
// system's own boxes have it; on a box with OK alone Escape is OK, and the close button is
// Closed, which no caller takes for OK. A box left without an answer is never OK.
BoxAnswer AnswerOf(BoxButtons buttons, BoxExit exit);

// The application title: the caption of Custom and Exception boxes and of the program's dialogs.
const std::string &ApplicationTitle();

// The system's title for a box of this type (the application title for Custom and Exception).
std::string BoxTitle(BoxType type);

// An exception's message as the exception box shows it: "." added when it does not end in one.
std::string ExceptionText(const std::string &message);

} // namespace ktr::app
