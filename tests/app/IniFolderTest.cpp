// The settings file's one key, the file-open dialog's folder: what is stored for each file name,
// the default, and a file that cannot be written. On Windows through the profile functions.
#include <gtest/gtest.h>

#include "app/IniFolder.h"
#include "base/Exception.h"
#include "tests/update/TestFiles.h"

namespace {

using namespace ktr::app;
using ktr::testsupport::ReadFile;
using ktr::update::test::TestDir;

TEST(IniFolder, FolderOfTheChosenFileIsRemembered) {
    TestDir dir;
    const std::string path = (dir.path() / "ktr_ldr.ini").string();
    EXPECT_EQ(ReadIniFolder(path, "/opt/ktr/"), "/opt/ktr/"); // nothing stored yet
    const std::pair<const char *, const char *> cases[] = {
        {"C:\\fw\\KLR880V_1.scn", "C:\\fw\\"},
        {"/home/u/fw/KLR880V_1.scn", "/home/u/fw/"},
        {"C:KLR880V_1.scn", "C:"},
        {"/KLR880V_1.scn", "/"},
        {"KLR880V_1.scn", ""}, // typed or dropped without a folder: stored empty, not the default
        {"", ""},              // the dialog never ran
    };
    for (const auto &[chosen, folder] : cases) {
        WriteIniFolder(path, chosen);
        EXPECT_EQ(ReadIniFolder(path, "/opt/ktr/"), folder) << chosen;
    }
#ifndef _WIN32 // the profile functions keep their own encoding
    EXPECT_EQ(ReadFile(path), "[FILE]\nINIFOLDER=\n");
#endif
}

TEST(IniFolder, UnwritableFileRaisesTheIniError) {
    TestDir dir;
    const std::string path = (dir.path() / "missing" / "ktr_ldr.ini").string();
    try {
        WriteIniFolder(path, "/home/u/fw/KLR880V_1.scn");
        FAIL() << "no exception";
    } catch (const ktr::Exception &e) {
        EXPECT_EQ(e.Message(), "Unable to write to " + path);
    }
    EXPECT_EQ(dir.Snapshot().size(), 0u);
}

} // namespace
