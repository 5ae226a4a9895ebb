/*
 * Builds the menu bar's table once, on the first call, and returns the same vector every time; the
 * vector's order is the menus' order on the bar.
 */
#include "app/MainMenu.h"

namespace ktr::app {

const std::vector<MainMenu> &MainMenus() {
    // A function-local static is built once and kept until exit, so the returned reference stays
    // valid.
    static const std::vector<MainMenu> menus = {
        {"File1",
         "&File",
         true,
         {{MainCommand::Open, "Open1", "&Open...", 'O'},
          {MainCommand::GetFirmware, "GetFirmware1", "&Get Firmware"},
          {MainCommand::Exit, "Exit1", "&Exit", 0, true}}},
        {"Actions1", "&Actions", false, {{MainCommand::Start, "Send1", "&Start"}}},
        {"Action1", "&Option", false, {{MainCommand::ComPort, "Comm2", "&COM Port..."}}},
        {"HelpH1", "&About", false, {{MainCommand::About, "About", "&About TR_LDR..."}}},
    };
    return menus;
}

} // namespace ktr::app
