// Our own profile-file writer on real files: what is stored reads back as written, an existing
// file keeps every other byte, its mode and its link, and writes that must fail lose nothing and
// leave no temporary file.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "app/IniFile.h"
#include "base/Exception.h"
#include "tests/update/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using ktr::IniFile;
using ktr::testsupport::ReadFile;
using ktr::update::test::TestDir;

class IniFiles : public ::testing::Test {
protected:
    std::string Path(const std::string &name) const { return (dir.path() / name).string(); }

    // Name -> content of the folder's files; folders and FIFOs by kind only (reading a FIFO
    // blocks).
    std::map<std::string, std::string> Snapshot() const {
        std::map<std::string, std::string> entries;
        for (const auto &entry : fs::directory_iterator(dir.path()))
            entries[entry.path().filename().string()] = entry.is_regular_file()
                                                            ? ReadFile(entry.path())
                                                        : entry.is_directory() ? "<folder>"
                                                                               : "<other>";
        return entries;
    }

    // Runs the write, which must fail with the exact text and leave the folder as it was.
    void ExpectRefused(IniFile &ini, const std::string &value = "C:\\fw\\") {
        const auto before = Snapshot();
        try {
            ini.WriteString("FILE", "INIFOLDER", value);
            ADD_FAILURE() << "no exception for " << ini.FileName();
        } catch (const ktr::Exception &e) {
            EXPECT_EQ(e.Message(), "Unable to write to " + ini.FileName());
        }
        EXPECT_EQ(Snapshot(), before); // nothing lost, no temporary file left
    }

    TestDir dir;
};

TEST_F(IniFiles, RoundTripKeepsPathsAsTheyAre) {
    IniFile ini(Path("ktr_ldr.ini"));
    EXPECT_EQ(ini.ReadString("FILE", "INIFOLDER", "default"), "default"); // no file yet
    EXPECT_FALSE(fs::exists(ini.FileName()));                             // reading creates none

    for (const std::string value : {"C:\\fw\\", "\\\\server\\share\\", "/home/u/fw/", ""}) {
        ini.WriteString("FILE", "INIFOLDER", value);
        EXPECT_EQ(IniFile(ini.FileName()).ReadString("FILE", "INIFOLDER", "default"), value);
    }
    EXPECT_EQ(ReadFile(ini.FileName()), "[FILE]\nINIFOLDER=\n");
    EXPECT_EQ(dir.Snapshot().size(), 1u); // no temporary file beside it
}

TEST_F(IniFiles, ExistingFileKeptByteForByte) {
    const std::string before = "; written by hand\r\n[View]\r\nZoom=2\r\n\r\n[FILE]\r\n"
                               "INIFOLDER=D:\\old\\\r\nExtra = yes\r\n";
    const std::string path = dir.Write("ktr_ldr.ini", before);
    ::chmod(path.c_str(), 0640);

    IniFile(path).WriteString("file", "inifolder", "C:\\fw\\");

    std::string expected = before;
    expected.replace(expected.find("D:\\old\\"), 7, "C:\\fw\\");
    EXPECT_EQ(ReadFile(path), expected);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(IniFiles, LinkedFileStaysLinked) {
    const std::string real = dir.Write("real.ini", "[FILE]\nINIFOLDER=a\n");
    fs::create_symlink(real, Path("ktr_ldr.ini"));
    IniFile(Path("ktr_ldr.ini")).WriteString("FILE", "INIFOLDER", "b");
    EXPECT_TRUE(fs::is_symlink(Path("ktr_ldr.ini")));
    EXPECT_EQ(ReadFile(real), "[FILE]\nINIFOLDER=b\n");
}

TEST_F(IniFiles, FailedWritesLoseNothing) {
    fs::create_directory(Path("folder.ini"));
    IniFile folder(Path("folder.ini"));
    ExpectRefused(folder);

    IniFile noFolder(Path("missing/ktr_ldr.ini"));
    ExpectRefused(noFolder);

    fs::create_symlink("nothing.ini", Path("dangling.ini"));
    IniFile dangling(Path("dangling.ini"));
    ExpectRefused(dangling); // not written through: the link may be a mistake

    ASSERT_EQ(::mkfifo(Path("fifo.ini").c_str(), 0600), 0);
    IniFile fifo(Path("fifo.ini"));
    EXPECT_EQ(fifo.ReadString("FILE", "INIFOLDER", "default"), "default"); // never blocks
    ExpectRefused(fifo);

    dir.Write("ktr_ldr.ini", "[FILE]\nINIFOLDER=old\n");
    IniFile ini(Path("ktr_ldr.ini"));
    ExpectRefused(ini, "a\nINJECTED=1"); // would add a line
    ExpectRefused(ini, "a\0b"s);
}

TEST_F(IniFiles, EnormousFileIsReadOnlyUpToTheBound) {
    std::string big = "[FILE]\nINIFOLDER=early\n";
    big += "; " + std::string(ktr::ini::kMaxFileBytes, 'x') + "\n[LATE]\nKEY=late\n";
    const std::string path = dir.Write("ktr_ldr.ini", big);

    IniFile ini(path);
    EXPECT_EQ(ini.ReadString("FILE", "INIFOLDER", "default"), "early");
    EXPECT_EQ(ini.ReadString("LATE", "KEY", "default"), "default");
    ExpectRefused(ini); // rewriting it would cut it
    EXPECT_EQ(ReadFile(path), big);
}

} // namespace
