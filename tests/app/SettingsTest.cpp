// Where the settings file lives and what the main window reads from it and writes to it.
#include <gtest/gtest.h>

#include <fstream>

#include <QCoreApplication>
#include <QDir>

#include "app/qt/Settings.h"
#include "base/Exception.h"
#include "tests/update/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using ktr::testsupport::ReadFile;
using ktr::update::test::TestDir;
using namespace ktr::app;

QString Q(const fs::path &p) {
    return QString::fromStdString(p.string());
}

class Settings : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "app_settings_test";
        static char *argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("ktr_ldr"));
    }
    void SetUp() override { qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.path())); }
    void TearDown() override { qunsetenv("XDG_CONFIG_HOME"); }

    TestDir dir, config;
};

// The rule itself: tests/presenters/SettingsPathTest.cpp. Here the Qt program's places for it.
TEST_F(Settings, FileBesideTheProgram) {
    EXPECT_EQ(SettingsFilePath(),
              QCoreApplication::applicationDirPath() + "/app_settings_test.ini");
}

TEST_F(Settings, ProgramFolderThatCannotBeWrittenGivesThePerUserFolder) {
    // As root permission bits stop nothing: a folder that does not exist cannot be written either.
    QString beside;
    const QString path = SettingsFilePathFor(Q(dir.path() / "gone" / "ktr_ldr"), &beside);
    EXPECT_EQ(path, Q(config.path() / "ktr_ldr" / "ktr_ldr.ini"));
    EXPECT_EQ(beside, Q(dir.path() / "gone" / "ktr_ldr.ini"));
    EXPECT_TRUE(fs::is_directory(config.path() / "ktr_ldr")); // created, so the write succeeds

    // Until the per-user file exists, the folder stored beside the program is read.
    const QString older = Q(dir.path() / "older.ini");
    WriteIniFolder(older, QStringLiteral("/home/u/older/"));
    EXPECT_EQ(ReadIniFolder(path, older), QStringLiteral("/home/u/older/"));
    WriteIniFolder(path, QStringLiteral("/home/u/fw/"));
    EXPECT_EQ(ReadIniFolder(path, older), QStringLiteral("/home/u/fw/"));
}

TEST_F(Settings, InstalledProgramUsesThePerUserFolderEvenWhereItsFolderCanBeWritten) {
    // A tree as the package installs it, with /bin leading to /usr/bin as on Debian.
    const fs::path usr = dir.path() / "usr";
    fs::create_directories(usr / "bin");
    fs::create_directories(usr / "share" / "applications");
    std::ofstream(usr / "share" / "applications" / "ktr_ldr.desktop") << "[Desktop Entry]\n";
    fs::create_directory_symlink(usr / "bin", dir.path() / "bin");
    const QString perUser = Q(config.path() / "ktr_ldr" / "ktr_ldr.ini");
    for (const fs::path &program : {usr / "bin" / "ktr_ldr", dir.path() / "bin" / "ktr_ldr"})
        EXPECT_EQ(SettingsFilePathFor(Q(program)), perUser) << program;
    // A folder of its own that is writable is still used, also beside an installed tree.
    EXPECT_EQ(SettingsFilePathFor(Q(usr / "ktr_ldr")), Q(usr / "ktr_ldr.ini"));
    fs::remove(usr / "share" / "applications" / "ktr_ldr.desktop");
    EXPECT_EQ(SettingsFilePathFor(Q(usr / "bin" / "ktr_ldr")), Q(usr / "bin" / "ktr_ldr.ini"));
}

// What is stored for each file name: tests/app/IniFolderTest.cpp.
TEST_F(Settings, DefaultIsTheProgramsFolder) {
    const QString path = Q(dir.path() / "ktr_ldr.ini");
    EXPECT_EQ(ReadIniFolder(path), QCoreApplication::applicationDirPath() + "/");
}

} // namespace
