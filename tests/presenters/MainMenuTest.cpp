// The menu bar both main windows build: every command on it once, and guided mode keeps the
// File menu alone, with Open, Get Firmware and Exit.
#include <gtest/gtest.h>

#include <map>

#include "app/MainMenu.h"

namespace {

using namespace ktr::app;

TEST(MainMenu, EveryCommandOnceAndGuidedModeKeepsTheFileMenu) {
    std::map<MainCommand, int> seen;
    std::vector<std::string> guided;
    for (const MainMenu &menu : MainMenus())
        for (const MainMenuItem &item : menu.items) {
            ++seen[item.command];
            if (menu.guided) guided.push_back(item.text);
        }
    for (MainCommand c : {MainCommand::Open, MainCommand::GetFirmware, MainCommand::Exit,
                          MainCommand::Start, MainCommand::ComPort, MainCommand::About})
        EXPECT_EQ(seen[c], 1) << static_cast<int>(c);
    EXPECT_EQ(MainMenus().front().title, std::string("&File"));
    EXPECT_EQ(guided, (std::vector<std::string>{"&Open...", "&Get Firmware", "&Exit"}));
}

} // namespace
