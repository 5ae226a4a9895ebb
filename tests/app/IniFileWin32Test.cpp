// The system's profile-file functions behind IniFile on Windows: what the desktop program stores
// reads back as written (also outside the ANSI code page), an existing file keeps its other
// sections, keys and comments, and writes that cannot be stored fail with the program's message
// and leave the file as it was.
#include <cstring>
#include <iterator>

#include <gtest/gtest.h>

#include "app/IniFile.h"
#include "base/Exception.h"
#include "base/win32/WideText.h"
#include "tests/update/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using ktr::IniFile;
using ktr::testsupport::ReadFile;
using ktr::update::test::TestDir;

class IniFilesWin32 : public ::testing::Test {
protected:
    std::string Path(const std::string &name) const { return (dir.path() / name).string(); }

    void ExpectRefused(IniFile &ini, const std::string &value) {
        try {
            ini.WriteString("FILE", "INIFOLDER", value);
            ADD_FAILURE() << "no exception for " << ini.FileName();
        } catch (const ktr::Exception &e) {
            EXPECT_EQ(e.Message(), "Unable to write to " + ini.FileName());
        }
    }

    TestDir dir;
};

TEST_F(IniFilesWin32, RoundTripKeepsPathsAsTheyAre) {
    IniFile ini(Path("ktr_ldr.ini"));
    EXPECT_EQ(ini.ReadString("FILE", "INIFOLDER", "default"), "default"); // no file yet
    EXPECT_FALSE(fs::exists(ini.FileName()));                             // reading creates none

    for (const std::string value :
         {"C:\\fw\\", "\\\\server\\share\\", "C:\\Firmware \xC3\x9C\\\xE6\x97\xA5\\", ""}) {
        ini.WriteString("FILE", "INIFOLDER", value);
        EXPECT_EQ(IniFile(ini.FileName()).ReadString("FILE", "INIFOLDER", "default"), value);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1); // no temporary file
}

// A file in the ANSI code page (written by hand, or by an older version) becomes UTF-16 when the
// folder is stored, so a Japanese folder is kept on an English system too.
TEST_F(IniFilesWin32, ExistingFileKeepsEverythingElse) {
    const std::string path =
        dir.Write("ktr_ldr.ini", "; written by hand\r\n[View]\r\nZoom=2\r\n\r\n"
                                 "[FILE]\r\nINIFOLDER=D:\\old\\\r\nExtra=yes\r\n");
    IniFile ini(path);
    EXPECT_EQ(ini.ReadString("file", "inifolder", "default"), "D:\\old\\");

    const std::string japanese =
        "C:\\\xE3\x83\x80\xE3\x82\xA6\xE3\x83\xB3\xE3\x83\xAD\xE3\x83\xBC\xE3\x83\x89\\";
    ini.WriteString("file", "inifolder", japanese);

    EXPECT_EQ(ini.ReadString("FILE", "INIFOLDER", "default"), japanese);
    EXPECT_EQ(ini.ReadString("View", "Zoom", "default"), "2");
    EXPECT_EQ(ini.ReadString("FILE", "Extra", "default"), "yes");
    const std::string bytes = ReadFile(path);
    ASSERT_EQ(bytes.rfind("\xFF\xFE", 0), 0u);
    std::wstring text((bytes.size() - 2) / 2, L'\0');
    std::memcpy(text.data(), bytes.data() + 2, text.size() * 2);
    EXPECT_EQ(ktr::Utf8(text).rfind("; written by hand\r\n[View]\r\nZoom=2\r\n", 0), 0u);
}

TEST_F(IniFilesWin32, WritesThatCannotBeStoredFailAndLoseNothing) {
    IniFile noFolder(Path("missing\\ktr_ldr.ini"));
    ExpectRefused(noFolder, "C:\\fw\\");
    EXPECT_FALSE(fs::exists(dir.path() / "missing"));

    const std::string before = "[FILE]\r\nINIFOLDER=old\r\n";
    const std::string path = dir.Write("ktr_ldr.ini", before);
    IniFile ini(path);
    ExpectRefused(ini, "a\r\nINJECTED=1"); // would add a line
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(ini.ReadString("FILE", "INJECTED", "default"), "default");

    fs::create_directory(Path("folder.ini"));
    IniFile folder(Path("folder.ini"));
    ExpectRefused(folder, "C:\\fw\\");
    EXPECT_TRUE(fs::is_empty(Path("folder.ini")));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 2); // no temporary file
}

} // namespace
