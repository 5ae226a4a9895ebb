// Output files: which paths may be written, and the write that replaces a file in one step.
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include <gtest/gtest.h>

#include "base/OutputFile.h"
#include "base/SignalCleanup.h"
#include "base/TempName.h"
#include "tests/support/Files.h"

namespace {

namespace fs = std::filesystem;
using ktr::CheckOutput;
using ktr::OutputFile;
using ktr::OutputProblem;
using ktr::OutputRules;
using ktr::testsupport::FolderSnapshot;
using ktr::testsupport::MakeTempDir;
using ktr::testsupport::ReadFile;

// Each test starts in a fresh temporary folder holding ten entries: two files, a folder, six links
// and a hard link; the counts of 10 below are these ten, so a leftover temporary file shows as an
// eleventh.
class OutputFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir = MakeTempDir("ktr_output_");
        Write(dir / "input.scn", "firmware");
        Write(dir / "old.mot", "old");
        fs::create_directory(dir / "folder");
        // Link targets are relative, so they resolve inside dir; to-to-old reaches old.mot through
        // two links, and loop-a and loop-b point at each other, so following them never reaches a
        // file.
        fs::create_symlink("input.scn", dir / "to-input");
        fs::create_symlink("old.mot", dir / "to-old");
        fs::create_symlink("to-old", dir / "to-to-old");
        fs::create_symlink("missing.mot", dir / "dangling");
        fs::create_symlink("loop-b", dir / "loop-a");
        fs::create_symlink("loop-a", dir / "loop-b");
        // hard-input is a second name for input.scn's file, not a link, so only the file's
        // identity, not its path text, shows they are the same.
        fs::create_hard_link(dir / "input.scn", dir / "hard-input");
    }
    void TearDown() override { fs::remove_all(dir); }
    static void Write(const fs::path &p, const std::string &bytes) {
        OutputFile out(p);
        out.Stream() << bytes;
        ASSERT_TRUE(out.Commit()) << out.Error();
    }
    fs::path dir;
};

TEST_F(OutputFiles, WhatMayBeWrittenAndWhere) {
    // Made only in this test, so the other tests' count of ten entries does not include it.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    struct Case {
        const char *path;
        // replace lets an existing file be overwritten; throughLink decides whether a dangling
        // link may be written at its missing target, as the two dangling cases show.
        bool replace, throughLink;
        OutputProblem problem;
        const char *writes; // the file written when allowed
        const char *says;   // part of the refusal
    };
    // to-old without replace is refused because its target exists, while input.scn, to-input and
    // hard-input are refused as the input however they are reached, even with both flags set.
    const Case cases[] = {
        {"new.mot", false, false, OutputProblem::None, "new.mot", ""},
        {"old.mot", false, false, OutputProblem::Exists, "", "old.mot exists"},
        {"old.mot", true, false, OutputProblem::None, "old.mot", ""},
        {"to-to-old", true, false, OutputProblem::None, "old.mot", ""},
        {"to-old", false, false, OutputProblem::Exists, "", "to-old exists"},
        {"input.scn", true, true, OutputProblem::SameAsInput, "", "the firmware file itself"},
        {"to-input", true, true, OutputProblem::SameAsInput, "", "to-input is the firmware"},
        {"hard-input", true, true, OutputProblem::SameAsInput, "", "hard-input is"},
        {"dangling", true, false, OutputProblem::DanglingLink, "", "missing.mot, which does not"},
        {"dangling", true, true, OutputProblem::None, "missing.mot", ""},
        {"loop-a", true, true, OutputProblem::LinkLoop, "", "loop-a is a loop of links"},
        {"folder", true, true, OutputProblem::Folder, "", "folder is a folder"},
        {"fifo", true, true, OutputProblem::NotRegular, "", "not a regular file"},
        {"/dev/null", true, true, OutputProblem::NotRegular, "", "/dev/null is not"},
    };
    for (const auto &c : cases) {
        const fs::path path = fs::path(c.path).is_absolute() ? fs::path(c.path) : dir / c.path;
        // The options are, in order: replace, throughLink, the input file and the words that
        // refusals use for it, which is why the messages say "the firmware file".
        const auto target =
            CheckOutput(path, {c.replace, c.throughLink, dir / "input.scn", "the firmware file"});
        EXPECT_EQ(target.problem, c.problem) << c.path;
        // An accepted path is checked by the file it resolves to (to-to-old gives old.mot); a
        // refusal only by a fragment of its message.
        if (target.ok())
            EXPECT_EQ(target.file, dir / c.writes) << c.path;
        else
            EXPECT_NE(target.message.find(c.says), std::string::npos) << target.message;
    }
}

TEST_F(OutputFiles, ReplacesInOneStepKeepingLinksPermissionsAndOwner) {
    fs::permissions(dir / "old.mot",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const bool root = ::geteuid() == 0; // may give the file to another owner
    if (root) {
        // Only root can give the file to uid and gid 1, so the owner checks run only then.
        ASSERT_EQ(::chown((dir / "old.mot").c_str(), 1, 1), 0);
    }
    // No input is named, so only the replace and link rules apply; the two-link chain resolves to
    // old.mot.
    const auto target = CheckOutput(dir / "to-to-old", {true, false, {}, {}});
    ASSERT_TRUE(target.ok());
    {
        OutputFile out(target.file);
        ASSERT_TRUE(out.IsOpen()) << out.Error();
        out.Stream() << "new";
        EXPECT_EQ(ReadFile(dir / "old.mot"), "old"); // nothing visible before the commit
        EXPECT_EQ(out.TempPath().parent_path(), dir);
        ASSERT_TRUE(out.Commit()) << out.Error();
    }
    EXPECT_EQ(ReadFile(dir / "to-to-old"), "new");
    // The chain still stands: the write went to old.mot, not over the links.
    EXPECT_TRUE(fs::is_symlink(dir / "to-old"));
    EXPECT_EQ(fs::status(dir / "old.mot").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "old.mot").c_str(), &st), 0);
    if (root) {
        EXPECT_EQ(st.st_uid, 1u);
        EXPECT_EQ(st.st_gid, 1u);
    }

    {
        OutputFile abandoned(dir / "old.mot");
        abandoned.Stream() << "lost";
    } // no commit: as if the write had failed
    EXPECT_EQ(ReadFile(dir / "old.mot"), "new");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 10) << "a temporary file was left";
}

// A file system of its own that fills up: needs root (mount); skipped elsewhere.
TEST_F(OutputFiles, AFullDiskKeepsTheOldFileAndLeavesNoTemporaryFile) {
    const fs::path small = dir / "small";
    fs::create_directory(small);
    // A 64 KiB tmpfs is mounted over the empty folder; without root, or if the mount fails, the
    // test is skipped.
    if (::geteuid() != 0 || ::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "a small tmpfs needs root; the full disk is not tried";
    Write(small / "out.mot", "old");
    std::string failure;
    {
        OutputFile out(small / "out.mot");
        // 256 KiB is four times the file system's size, so the write cannot fit.
        out.Stream() << std::string(256 * 1024, 'x');
        EXPECT_FALSE(out.Commit());
        failure = out.Error();
    }
    // Listed before the unmount, since afterwards small shows the empty folder beneath the mount.
    const auto left = FolderSnapshot(small);
    ::umount(small.c_str());
    EXPECT_NE(failure.find("No space"), std::string::npos) << failure;
    EXPECT_EQ(left, (std::map<std::string, std::string>{{"out.mot", "old"}}));
}

// The process that a signal ends removes its temporary files first, says so, and exits with
// 128 + the signal's number.
TEST_F(OutputFiles, ASignalRemovesTheTemporaryFile) {
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        // Each signal runs in its own child, so the test process itself is never stopped.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ktr::InstallSignalCleanup("test");
            OutputFile out(dir / "old.mot");
            out.Stream() << "half";
            out.Stream().flush();
            ::raise(signal);
            std::_Exit(99); // not reached
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The child must exit, not die by the signal: the installed cleanup handles it; where
        // SIGTERM is 15, the status must be 143.
        ASSERT_TRUE(WIFEXITED(status)) << signal;
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
        EXPECT_EQ(ReadFile(dir / "old.mot"), "old");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 10)
            << "a temporary file was left";
    }
}

TEST(TempName, TheStemGivesWayNeverTheTail) {
    // The tail is 17 bytes, so a stem of at most 238 bytes keeps the name within 255.
    const std::string tail = ".ktr-abcdefgh.mot";
    const std::string e = "\xC3\xA9"; // two bytes
    struct Case {
        std::string stem;
        std::string expected;
    };
    const Case cases[] = {
        {"KLR880V_R", "KLR880V_R" + tail},
        {std::string(238, 'a'), std::string(238, 'a') + tail}, // exactly 255
        {std::string(255, 'a'), std::string(238, 'a') + tail},
        {std::string(237, 'a') + e, std::string(237, 'a') + tail}, // no half character
        {"", tail},
    };
    for (const auto &c : cases) {
        const auto name = ktr::FittingTempName(c.stem, tail);
        EXPECT_EQ(name, c.expected);
        EXPECT_LE(name.size(), ktr::kMaxNameBytes);
    }
}

} // namespace
