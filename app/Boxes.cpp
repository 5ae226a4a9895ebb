/*
 * Gives each box type its title, turns the way a box was left into its answer, and ends exception
 * messages with a full stop.
 */
#include "app/Boxes.h"

namespace ktr::app {

const std::string &ApplicationTitle() {
    // Built on the first call; the returned reference stays valid until the program ends.
    static const std::string title = "KTR_LDR";
    return title;
}

std::string BoxTitle(BoxType type) {
    switch (type) {
    case BoxType::Information:
        return "Information";
    case BoxType::Error:
        return "Error";
    case BoxType::Custom:
    case BoxType::Exception:
        break;
    }
    return ApplicationTitle();
}

// Only Escape and the close button depend on the buttons: on OkCancel both give Cancel, while on
// Ok alone Escape gives Ok and the close button gives Closed.
BoxAnswer AnswerOf(BoxButtons buttons, BoxExit exit) {
    const bool hasCancel = buttons == BoxButtons::OkCancel;
    switch (exit) {
    case BoxExit::OkButton:
        return BoxAnswer::Ok;
    case BoxExit::CancelButton:
        return BoxAnswer::Cancel;
    case BoxExit::Escape:
        return hasCancel ? BoxAnswer::Cancel : BoxAnswer::Ok;
    case BoxExit::CloseButton:
        return hasCancel ? BoxAnswer::Cancel : BoxAnswer::Closed;
    case BoxExit::Unanswered:
        break;
    }
    return BoxAnswer::Closed;
}

std::string ExceptionText(const std::string &message) {
    // Example: "Port busy" becomes "Port busy.", "Done." stays as it is, and an empty message
    // becomes ".".
    return message.ends_with('.') ? message : message + '.';
}

} // namespace ktr::app
