#pragma once
// The main window's geometry, fonts and colours, the one table both views lay out from (see
// FormLayout.h for the units). Top to bottom: the toolbar's band, Panel1 with the link and the
// file box, Panel2 with the splash picture, the status bar. Guided mode shows Panel2 alone.
#include "app/FormLayout.h"

namespace ktr::app::main_layout {

inline constexpr int kClientWidth = 632;
inline constexpr int kManualClientHeight = 434;
inline constexpr int kGuidedClientHeight = 300;

// The toolbar's band (its items: MainToolBar.h): the buttons, captions under their images, with
// a line above and one below them.
inline constexpr Box96 kToolBar1{0, 0, kClientWidth, 44};
inline constexpr int kToolButtonWidth = 72;
inline constexpr int kToolButtonHeight = 40;
// Room for the image and a caption line of the toolbar's font within the button's height.
inline constexpr int kToolImageSize = 20;
inline constexpr int kToolSeparatorWidth = 8;
inline constexpr FormFont kToolBarFont{kArial, 15};

// Panel1, below the toolbar; its controls from its corner.
inline constexpr Box96 kPanel1{0, kToolBar1.height, kClientWidth, 71};
inline constexpr Box96 kImage1{16, 0, 57, 41};
inline constexpr Point96 kLabel5{72, 8}; // the download link
inline constexpr FormFont kLabel5Font{kArial, 13, true, true};
inline constexpr Rgb kLabel5Colour = 0x0000FF;
inline constexpr Point96 kLabel1{8, 48}; // FILE NAME
inline constexpr Box96 kEdit1{88, 40, 489, 25};
inline constexpr FormFont kFileFont{kArial, 15}; // Label1 and Edit1

// Panel2 (Panel2Box), the rest down to the status bar: the splash picture, black where it is
// not drawn, with the program's name, a line under it and the copyright notice; its controls
// from its corner.
inline constexpr Rgb kPanel2Colour = 0x000000;
inline constexpr Point96 kLabel2{16, 48};
inline constexpr FormFont kLabel2Font{kArial, 53, true};
inline constexpr Rgb kLabel2Colour = 0xFF0000;
inline constexpr Point96 kLabel3{16, 112};
inline constexpr FormFont kLabel3Font{kArial, 17};
inline constexpr Rgb kLabel3Colour = 0xC0C0C0;
// Label4 ends kLabel4RightMargin pixels from the client area's right edge, whatever its text.
inline constexpr int kLabel4Top = 264;
inline constexpr int kLabel4RightMargin = 30;
inline constexpr FormFont kLabel4Font{kArial, 11};
inline constexpr Rgb kLabel4Colour = 0x808080;

inline constexpr int kStatusBarHeight = 19;

constexpr int ClientHeight(bool guided) {
    return guided ? kGuidedClientHeight : kManualClientHeight;
}
constexpr Box96 StatusBarBox(bool guided) {
    return {0, ClientHeight(guided) - kStatusBarHeight, kClientWidth, kStatusBarHeight};
}
constexpr Box96 Panel2Box(bool guided) {
    const int top = guided ? 0 : kPanel1.y + kPanel1.height;
    return {0, top, kClientWidth, StatusBarBox(guided).y - top};
}

} // namespace ktr::app::main_layout
