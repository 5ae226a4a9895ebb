#pragma once
// The main window's menu bar, one description for every toolkit: the menus in order, their items
// with text, shortcut and command, and which menus guided mode keeps ("&File" alone).
#include <vector>

namespace ktr::app {

// What a menu item does; the toolbar's buttons do the same for Open, Start, COM Port and Exit.
enum class MainCommand { Open, GetFirmware, Exit, Start, ComPort, About };

struct MainMenuItem {
    MainCommand command;
    const char *name; // the item's design name
    const char *text;
    char ctrlKey = 0; // with Ctrl, the item's shortcut ('O': Ctrl+O); 0: none
    bool separatorBefore = false;
};

struct MainMenu {
    const char *name; // the menu's design name
    const char *title;
    bool guided; // shown in guided mode too
    std::vector<MainMenuItem> items;
};

const std::vector<MainMenu> &MainMenus();

} // namespace ktr::app
