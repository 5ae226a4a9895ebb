// What ktr_ldr_cli writes for the user: the converted file, a trace, standard output. Nothing
// the user owns is lost or changed, and every failure is said with its own exit code.
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "cli/ExitCodes.h"
#include "codec/FirmwareFile.h"
#include "tests/cli/RunCli.h"
#include "tools/mkfirmware/Generator.h"

namespace {

namespace fs = std::filesystem;
using ktr::testsupport::FolderSnapshot;
using ktr::testsupport::MakeTempDir;
using ktr::testsupport::ReadFile;
using ktr::testsupport::RunCli;

// Wraps the path in single quotes so that the shell RunCli starts reads a path with spaces as one
// word.
std::string Quoted(const fs::path &p) {
    return "'" + p.string() + "'";
}

// Each test gets its own temporary folder holding a generated MX410K sample, an existing old.mot,
// a subfolder, links to the sample and to old.mot, a dangling link and a loop of two links.
// Snapshot of that folder before and after a run shows whether the command touched anything.
class CliOutputs : public ::testing::Test {
protected:
    void SetUp() override {
        dir = MakeTempDir("ktr_cli_out_");
        firmware = Sample(dir, "MX410K", 3000);
        std::ofstream(dir / "old.mot") << "old";
        fs::create_directory(dir / "folder");
        // The link target is the bare file name, so it is relative and resolves inside dir.
        fs::create_symlink(firmware.filename(), dir / "to-firmware");
        fs::create_symlink("old.mot", dir / "to-old");
        fs::create_symlink("nothing.mot", dir / "dangling");
        // loop-a and loop-b name each other, so resolving either one never reaches a file.
        fs::create_symlink("loop-b", dir / "loop-a");
        fs::create_symlink("loop-a", dir / "loop-b");
    }
    void TearDown() override { fs::remove_all(dir); }

    // Static so it can write into any folder, not only the fixture's; EXPECT rather than ASSERT,
    // so a failed save is reported and the test goes on.
    static fs::path Sample(const fs::path &folder, const std::string &model, unsigned bytes) {
        ktr::mkfirmware::Options o;
        o.model = model;
        o.dataBytes = bytes;
        const fs::path p = folder / ktr::mkfirmware::SampleFileName(o);
        EXPECT_TRUE(ktr::codec::SaveCrLfLines(p, ktr::mkfirmware::Generate(o).lines));
        return p;
    }
    // Every name in the folder with its bytes (a link as "-> target"), so that a temporary file
    // left behind or a changed file shows.
    std::map<std::string, std::string> Snapshot() const {
        std::map<std::string, std::string> files;
        // Only the folder's own entries are listed, not what lies inside "folder"; is_symlink is
        // asked first because is_regular_file follows the link.
        for (const auto &entry : fs::directory_iterator(dir)) {
            const auto name = entry.path().filename().string();
            if (entry.is_symlink())
                files[name] = "-> " + fs::read_symlink(entry.path()).string();
            else if (entry.is_regular_file())
                files[name] = ReadFile(entry.path());
            else
                files[name] = "(other)";
        }
        return files;
    }

    fs::path dir, firmware;
};

// Every case must fail with the usage code and leave the folder as it was, even where --force is
// given.
TEST_F(CliOutputs, ConvertRefusesEveryOutputThatIsNotANewNameOrItsOwnFile) {
    struct Case {
        std::string out;
        bool force;
        const char *says;
    };
    const Case cases[] = {
        {"MX410K_V1_00.scn", true, "is the firmware file itself"},
        {"to-firmware", true, "to-firmware is the firmware file itself, or a link to it"},
        {"old.mot", false, "old.mot exists; use --force to replace it"},
        {"to-old", false, "to-old exists; use --force"},
        {"dangling", false, "nothing.mot, which does not exist; use --force to create it"},
        {"folder", true, "folder is a folder"},
        {"loop-a", true, "loop-a is a loop of links"},
        {"/dev/null", true, "/dev/null is not a regular file"},
        {"/dev/full", true, "/dev/full is not a regular file"},
    };
    const auto before = Snapshot();
    for (const auto &c : cases) {
        // Absolute device paths are used as they stand; other names are taken inside the test
        // folder.
        const auto out = c.out[0] == '/' ? fs::path(c.out) : dir / c.out;
        const auto r = RunCli("convert " + Quoted(firmware) + " -o " + Quoted(out) +
                                  (c.force ? " --force" : ""),
                              dir);
        EXPECT_EQ(r.rc, ktr::cli::kUsage) << c.out;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.out << ": " << r.err;
        EXPECT_EQ(Snapshot(), before) << c.out;
    }
    // After all the refusals, /dev/full must still be a character device.
    EXPECT_TRUE(fs::is_character_file("/dev/full")); // as root, --force once removed it
}

// With --force, output through a link goes to the file it names: to-old replaces old.mot, and
// dangling creates nothing.mot.
TEST_F(CliOutputs, ConvertReplacesWhatALinkNamesAndTheLinkStays) {
    const auto plain = RunCli("convert " + Quoted(firmware), dir).out;
    ASSERT_FALSE(plain.empty());
    for (const char *out : {"to-old", "dangling"}) {
        const auto r =
            RunCli("convert " + Quoted(firmware) + " -o " + Quoted(dir / out) + " --force", dir);
        EXPECT_EQ(r.rc, 0) << out << r.err;
        EXPECT_TRUE(fs::is_symlink(dir / out)) << out;
        EXPECT_EQ(ReadFile(dir / out), plain) << out;
    }
    EXPECT_EQ(ReadFile(dir / "old.mot"), plain);
    EXPECT_EQ(ReadFile(dir / "nothing.mot"), plain);
    // The eight entries from SetUp plus the newly created nothing.mot; RunCli removes its own
    // capture files, so a tenth entry would be a leftover.
    EXPECT_EQ(Snapshot().size(), 9u) << "a temporary file was left";
}

// A file system of its own that fills up: needs root (mount); skipped elsewhere.
TEST_F(CliOutputs, AFullDiskKeepsTheOldOutputWholeAndLeavesNoTemporaryFile) {
    const fs::path small = dir / "small";
    fs::create_directory(small);
    // The 64 KiB size makes the converted output run out of room partway.
    if (::geteuid() != 0 || ::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "a small tmpfs needs root; the full disk is not tried";
    const fs::path big = Sample(dir, "LTX-508", 60000); // about 3 times the room when converted
    std::ofstream(small / "out.mot") << "old";
    const auto r =
        RunCli("convert " + Quoted(big) + " -o " + Quoted(small / "out.mot") + " --force", dir);
    // Taken before unmounting, since afterwards the folder shows the empty directory under the
    // mount.
    const auto left = FolderSnapshot(small);
    ::umount(small.c_str());
    EXPECT_EQ(r.rc, ktr::cli::kOutputFailed);
    EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
    // Only the old output with its old bytes may remain: no partial file and no temporary file.
    EXPECT_EQ(left, (std::map<std::string, std::string>{{"out.mot", "old"}}));
}

// Runs the binary through the shell directly, because RunCli would send standard output to a file;
// writes to /dev/full fail, and both commands must report that with the output-failure code.
TEST_F(CliOutputs, StandardOutputThatCannotBeWrittenIsSaid) {
    for (const std::string command : {"info", "convert"}) {
        const std::string cmd = "'" KTR_LDR_CLI "' " + command + " " + Quoted(firmware) +
                                " >/dev/full 2>" + Quoted(dir / "err");
        const int status = std::system(cmd.c_str());
        EXPECT_EQ(WEXITSTATUS(status), ktr::cli::kOutputFailed) << command;
        EXPECT_NE(ReadFile(dir / "err").find("cannot write to standard output"), std::string::npos)
            << command;
    }
}

// Resolving loop-a fails, and the message must carry the system's text for too many link levels.
TEST_F(CliOutputs, ALinkLoopIsNamedAsSuch) {
    const auto r = RunCli("info " + Quoted(dir / "loop-a"), dir);
    EXPECT_EQ(r.rc, ktr::cli::kFileUnreadable);
    EXPECT_NE(r.err.find("Too many levels of symbolic links"), std::string::npos) << r.err;
}

// The port does not exist: a trace that got past its check would end with the port's code.
TEST_F(CliOutputs, ATraceNeverTakesTheFirmwareFileOrAnythingButAFileOfItsOwn) {
    // Unlike convert -o with --force, a dangling link is refused as a trace.
    const char *refused[] = {"MX410K_V1_00.scn", "to-firmware", "folder",
                             "dangling",         "loop-a",      "/dev/null"};
    const auto before = Snapshot();
    for (const std::string trace : refused) {
        const auto log = trace[0] == '/' ? fs::path(trace) : dir / trace;
        const auto r = RunCli("update " + Quoted(firmware) +
                                  " --port /nonexistent-ktr-port --yes --trace " + Quoted(log),
                              dir);
        EXPECT_EQ(r.rc, ktr::cli::kUsage) << trace << ": " << r.err;
        // The refusal names the option together with the path it was given.
        EXPECT_NE(r.err.find("--trace " + log.string()), std::string::npos) << r.err;
        EXPECT_EQ(Snapshot(), before) << trace;
    }
    // An old trace is replaced (through its link too), with no temporary file left.
    const auto r =
        RunCli("update " + Quoted(firmware) + " --port /nonexistent-ktr-port --yes --trace " +
                   Quoted(dir / "to-old"),
               dir);
    // The port-open code shows the trace passed its check and the run went on to the missing port.
    EXPECT_EQ(r.rc, ktr::cli::kPortOpen) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir / "to-old"));
    // The old trace behind to-old is replaced, here with an empty file.
    EXPECT_EQ(ReadFile(dir / "old.mot"), "");
    // The same number of entries as before: no temporary file is left, and the link is kept.
    EXPECT_EQ(Snapshot().size(), before.size());
}

} // namespace
