#pragma once
// Where windows open: the main window centred on the screen, every dialog and box centred on the
// window it belongs to. Qt places a dialog by guessing a frame of 10 by 40 pixels where it sees
// none, so without a window manager its dialogs landed off centre; this places them by the
// frames as they are, also where there are none.
class QDialog;
class QWidget;

namespace ktr::app {

// Centres the window's frame on the screen it is on.
void CentreOnScreen(QWidget *window);
// Centres the window's frame on its parent window's frame (on the screen when it has none),
// kept on the screen.
void CentreOnParent(QWidget *window);
// Centres the dialog on its parent each time it is shown.
void CentreOnParentWhenShown(QDialog *dialog);

} // namespace ktr::app
