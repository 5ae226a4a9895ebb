#pragma once
// The main window's toolbar, one description for every toolkit beside the menus (MainMenu.h):
// its buttons in order, a separator between each two, each with its design name, caption, image
// and the menu command it runs, and whether it starts enabled. Its sizes: MainLayout.h.
#include "app/MainMenu.h"
#include "app/Texts.h"
#include "app/ToolBarShapes.h"

namespace ktr::app {

struct ToolBarItem {
    MainCommand command;
    const char *name; // the button's design name
    const char *caption;
    ToolBarImage image;
    bool enabled = true;
};

inline constexpr ToolBarItem kToolBarItems[] = {
    {MainCommand::Open, "ToolButton1", text::kOpenButton, ToolBarImage::Open},
    {MainCommand::Start, "ToolButton3", text::kStartButton, ToolBarImage::Start, false},
    {MainCommand::ComPort, "ToolButton6", text::kComPortButton, ToolBarImage::ComPort},
    {MainCommand::Exit, "ToolButton9", text::kExitButton, ToolBarImage::Exit},
};

} // namespace ktr::app
