#pragma once
// The program's message boxes: a dialog of our own rather than MessageBoxW, because the answers
// must be told apart (AnswerOf). The text's lines are shown as written, the box grows to the
// longest line within the screen, and it is centred on `owner` (on the screen without one). A box
// that the system cannot show answers Closed.
#include <windows.h>

#include <string>

#include "app/Boxes.h"

namespace ktr::app::win32 {

BoxAnswer ShowBox(HWND owner, BoxType type, BoxButtons buttons, const std::string &utf8Text);

} // namespace ktr::app::win32
