// The menu bar both main windows build: every command on it once, and guided mode keeps the
// File menu alone, with Open, Get Firmware and Exit. The toolbar's buttons run menu commands.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "app/MainMenu.h"
#include "app/MainToolBar.h"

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

// A button does what a menu item does (the Win32 program sends the item's command id), and no
// two buttons share a command, a name or an image.
TEST(MainToolBar, EachButtonRunsAMenuCommandOfItsOwnWithAnImageOfItsOwn) {
    std::set<MainCommand> onMenus;
    for (const MainMenu &menu : MainMenus())
        for (const MainMenuItem &item : menu.items)
            onMenus.insert(item.command);
    std::set<MainCommand> commands;
    std::set<std::string> names;
    std::set<ToolBarImage> images;
    for (const ToolBarItem &item : kToolBarItems) {
        EXPECT_TRUE(onMenus.count(item.command)) << item.name;
        EXPECT_TRUE(commands.insert(item.command).second) << item.name;
        EXPECT_TRUE(names.insert(item.name).second) << item.name;
        EXPECT_TRUE(images.insert(item.image).second) << item.name;
    }
}

} // namespace
