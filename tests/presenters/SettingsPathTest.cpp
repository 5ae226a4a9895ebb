// Where the settings file lives: beside the program, or in the per-user folder when the program's
// folder cannot be written or is the installed one.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/SettingsPath.h"
#include "tests/update/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using namespace ktr::app;
using ktr::update::test::TestDir;

std::string Native(const fs::path &path) {
    return fs::path(path).make_preferred().string();
}

TEST(SettingsPath, BesideTheProgramWithItsExtensionReplaced) {
    TestDir dir, config;
    const SettingsPlaces places{"", (config.path() / "ktr_ldr").string()};
    const std::pair<const char *, const char *> names[] = {
        {"ktr_ldr", "ktr_ldr.ini"},
        {"KTR_LDR.EXE", "KTR_LDR.ini"},
        {"ktr.ldr.bin", "ktr.ldr.ini"},
    };
    for (const auto &[program, ini] : names)
        EXPECT_EQ(SettingsFilePathFor((dir.path() / program).string(), places),
                  Native(dir.path() / ini))
            << program;
    // The writability probe leaves nothing behind, and the per-user folder was not needed.
    EXPECT_TRUE(fs::is_empty(dir.path()));
    EXPECT_FALSE(fs::exists(config.path() / "ktr_ldr"));
    EXPECT_EQ(SettingsFilesFor((dir.path() / "ktr_ldr").string(), places).besideProgram, "");
}

TEST(SettingsPath, ProgramFolderThatCannotBeWrittenGivesThePerUserFolder) {
    TestDir dir, config;
    // Permission bits stop nothing for root: a folder that does not exist cannot be written either.
    const std::string program = (dir.path() / "gone" / "ktr_ldr.exe").string();
    const fs::path perUser = config.path() / "a" / "ktr_ldr";
    EXPECT_EQ(SettingsFilePathFor(program, {"", perUser.string()}),
              Native(perUser / "ktr_ldr.ini"));
    EXPECT_TRUE(fs::is_directory(perUser)); // created, so the write succeeds
    // A first run there reads the folder stored beside the program before it became read-only.
    EXPECT_EQ(SettingsFilesFor(program, {"", perUser.string()}).besideProgram,
              Native(dir.path() / "gone" / "ktr_ldr.ini"));
    // Without a per-user folder the path stays beside the program: the write then fails loudly.
    EXPECT_EQ(SettingsFilePathFor(program, {}), Native(dir.path() / "gone" / "ktr_ldr.ini"));
}

TEST(SettingsPath, InstalledProgramUsesThePerUserFolderEvenWhereItsFolderCanBeWritten) {
    TestDir installed, dir, config;
    const fs::path perUser = config.path() / "ktr_ldr";
    const SettingsPlaces places{installed.path().string(), perUser.string()};
    std::error_code noLinks;
    fs::create_directory_symlink(installed.path(), dir.path() / "bin", noLinks); // /bin, /usr/bin
    for (const fs::path &program : {installed.path() / "ktr_ldr", dir.path() / "bin" / "ktr_ldr"}) {
        if (!fs::exists(program.parent_path())) continue; // no links on this system
        EXPECT_EQ(SettingsFilePathFor(program.string(), places), Native(perUser / "ktr_ldr.ini"))
            << program;
        // The package's folder holds no settings of the user's to start from.
        EXPECT_EQ(SettingsFilesFor((installed.path() / "ktr_ldr").string(), places).besideProgram,
                  "");
    }
    // A folder of its own that can be written is still used.
    EXPECT_EQ(SettingsFilePathFor((dir.path() / "ktr_ldr").string(), places),
              Native(dir.path() / "ktr_ldr.ini"));
}

} // namespace
