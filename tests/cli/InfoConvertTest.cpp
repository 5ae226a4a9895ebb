// ktr_ldr_cli info and convert on generated firmware files, through the real binary.
#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>

#include "cli/ExitCodes.h"
#include "codec/FirmwareFile.h"
#include "tests/cli/RunCli.h"
#include "tools/mkfirmware/Generator.h"

namespace {

namespace fs = std::filesystem;
using ktr::testsupport::ReadFile;
using ktr::testsupport::RunCli;

class CliFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("ktr_cli_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Writes a sample for model; returns its path and keeps the sample.
    fs::path Write(const std::string &model, bool scrambled = true) {
        ktr::mkfirmware::Options o;
        o.model = model;
        o.scrambled = scrambled;
        o.dataBytes = 3000;
        sample = ktr::mkfirmware::Generate(o);
        const fs::path p = dir / ktr::mkfirmware::SampleFileName(o);
        EXPECT_TRUE(ktr::codec::SaveCrLfLines(p, sample.lines));
        return p;
    }
    std::string Quoted(const fs::path &p) { return "'" + p.string() + "'"; }

    static std::string CrLf(const ktr::codec::Lines &lines) {
        std::string s;
        for (const auto &l : lines)
            s += l + "\r\n";
        return s;
    }

    fs::path dir;
    ktr::mkfirmware::Sample sample;
};

TEST_F(CliFiles, ConvertWritesExactlyWhatEachFamilySends) {
    const std::pair<const char *, bool> models[] = {
        {"MX410K", true},  {"MX410K", false}, {"LTX-508", true},  {"MR-317V", true},
        {"TX-508", false}, {"MX-QK52", true}, {"MX-QK52", false}, {"KLR880V", true}};
    for (const auto &[model, scrambled] : models) {
        const fs::path file = Write(model, scrambled);
        const std::string before = ReadFile(file);
        const auto r = RunCli("convert " + Quoted(file), dir);
        EXPECT_EQ(r.rc, 0) << model << r.err;
        EXPECT_EQ(r.out, CrLf(sample.plainLines)) << model;
        EXPECT_EQ(ReadFile(file), before) << model; // never written to
    }
}

TEST_F(CliFiles, ConvertToAFileAndItsRefusals) {
    const fs::path file = Write("MX410K");
    const fs::path out = dir / "plain.mot";
    EXPECT_EQ(RunCli("convert " + Quoted(file) + " -o " + Quoted(out), dir).rc, 0);
    EXPECT_EQ(ReadFile(out), CrLf(sample.plainLines));

    const std::string before = ReadFile(file);
    auto r = RunCli("convert " + Quoted(file) + " -o " + Quoted(file) + " --force", dir);
    EXPECT_EQ(r.rc, ktr::cli::kUsage);
    EXPECT_NE(r.err.find("firmware file itself"), std::string::npos);
    EXPECT_EQ(ReadFile(file), before);

    r = RunCli("convert " + Quoted(file) + " -o " + Quoted(out), dir); // exists
    EXPECT_EQ(r.rc, ktr::cli::kUsage);
    EXPECT_NE(r.err.find("--force"), std::string::npos);
}

// A name from an old archive, not UTF-8: opened by its bytes, shown with U+FFFD, and never
// taken for the file whose name really is what is shown.
TEST_F(CliFiles, ANameThatIsNotUtf8IsOpenedAndShownWithReplacements) {
    const fs::path file = dir / "MX410K_\x83\x84.scn";
    fs::rename(Write("MX410K"), file);
    auto r = RunCli("info " + Quoted(file), dir);
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(r.out.find("MX410K_\xEF\xBF\xBD\xEF\xBF\xBD.scn\n"), std::string::npos) << r.out;

    const fs::path out = dir / "plain_\xE9.mot";
    r = RunCli("convert " + Quoted(file) + " -o " + Quoted(out), dir);
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(ReadFile(out), CrLf(sample.plainLines));

    r = RunCli("info " + Quoted(dir / "MX410K_\xEF\xBF\xBD\xEF\xBF\xBD.scn"), dir);
    EXPECT_EQ(r.rc, ktr::cli::kFileProblem) << r.out;
}

TEST_F(CliFiles, InfoDescribesTheFile) {
    const fs::path file = Write("MX410K");
    const auto r = RunCli("info " + Quoted(file), dir);
    ASSERT_EQ(r.rc, 0) << r.err;
    char sum[8];
    std::snprintf(sum, sizeof sum, "%04X", sample.plainSum);
    for (const std::string &expected : std::vector<std::string>{
             "Model name:    MX410K\n", "Family:        410\n", "Instructions:  C\n",
             "Handling:      converted: variant A, key row 2\n",
             "Lines:         " + std::to_string(sample.lines.size()) + "\n",
             "Expected sum:  " + std::string(sum) + "\n", "115200 bit/s: "})
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\nin:\n" << r.out;

    const auto plain = RunCli("info " + Quoted(Write("KTN42")), dir);
    EXPECT_NE(plain.out.find("Family:        880\n"), std::string::npos);
    EXPECT_NE(plain.out.find("Handling:      sent as stored\n"), std::string::npos);
}

TEST_F(CliFiles, BadFilesAndUsageGetDistinctCodes) {
    EXPECT_EQ(RunCli("info " + Quoted(dir / "KLR880V_none.scn"), dir).rc, ktr::cli::kFileProblem);
    EXPECT_EQ(RunCli("convert " + Quoted(dir), dir).rc, ktr::cli::kFileProblem); // a folder

    ASSERT_TRUE(ktr::codec::SaveCrLfLines(dir / "KLR880V_empty.scn", {}));
    const auto empty = RunCli("info " + Quoted(dir / "KLR880V_empty.scn"), dir);
    EXPECT_EQ(empty.rc, ktr::cli::kFileEmpty);
    EXPECT_NE(empty.err.find("empty"), std::string::npos);

    ASSERT_TRUE(
        ktr::codec::SaveCrLfLines(dir / "MX410K_bad.scn", {"S00600004844521B", "S2050FF0"}));
    const auto bad = RunCli("convert " + Quoted(dir / "MX410K_bad.scn"), dir);
    EXPECT_EQ(bad.rc, ktr::cli::kFileMalformed);
    EXPECT_NE(bad.err.find("line 2"), std::string::npos);
    EXPECT_TRUE(bad.out.empty());

    EXPECT_EQ(RunCli("", dir).rc, ktr::cli::kUsage);
    EXPECT_EQ(RunCli("info", dir).rc, ktr::cli::kUsage);
    EXPECT_EQ(RunCli("convert a b c", dir).rc, ktr::cli::kUsage);
    EXPECT_EQ(RunCli("--help", dir).rc, 0);
}

TEST_F(CliFiles, PathsThatCannotBeFirmwareAreRefusedBeforeAnyPortIsOpened) {
    // Before, info read the endless device until memory ran out, and a FIFO blocked for ever.
    fs::create_symlink("/dev/zero", dir / "KLR880V_zero.scn");
    const auto info = RunCli("info " + Quoted(dir / "KLR880V_zero.scn"), dir);
    EXPECT_EQ(info.rc, ktr::cli::kNotFirmware);
    EXPECT_NE(info.err.find("not a regular file"), std::string::npos) << info.err;
    EXPECT_TRUE(info.out.empty());

    ASSERT_EQ(::mkfifo((dir / "KLR880V_pipe.scn").c_str(), 0600), 0);
    // The port does not exist: reaching it would end with the port's exit code instead.
    const auto update = RunCli(
        "update " + Quoted(dir / "KLR880V_pipe.scn") + " --port /nonexistent-ktr-port --yes", dir);
    EXPECT_EQ(update.rc, ktr::cli::kFileProblem);
    EXPECT_NE(update.err.find("not a regular file"), std::string::npos) << update.err;

    // Text, but no data record: before, family 410 "converted" it and update would send it.
    ASSERT_TRUE(
        ktr::codec::SaveCrLfLines(dir / "MX410K_notes.scn", {"Release notes", "S9030000FC"}));
    const auto notes = RunCli("convert " + Quoted(dir / "MX410K_notes.scn"), dir);
    EXPECT_EQ(notes.rc, ktr::cli::kNotFirmware);
    EXPECT_NE(notes.err.find("no S-record data line"), std::string::npos) << notes.err;
    EXPECT_TRUE(notes.out.empty());
}

// The tester's file: a line of 66,000 bytes, which info counted and update sent. Every command
// refuses it, in a family that converts and in one that sends the file as stored, and update
// before it opens the port.
TEST_F(CliFiles, ALineLongerThanAnyRecordIsRefusedByEveryCommand) {
    const std::string longest = "S3FF" + std::string(510, '0'); // S3, count FF: 514 characters
    const std::string head = "S00600004844521B\r\nS1130100000102030405060708090A0B0C0D0E0F73\r\n";
    for (const char *name : {"MX410K_long.scn", "LTX-508_long.mot", "KLR880V_long.scn"}) {
        const fs::path file = dir / name;
        std::ofstream(file, std::ios::binary) << head << longest << "\r\n"
                                              << std::string(66'000, '0') << "\r\nS9030000FC\r\n";
        const std::string message = "line 4 is longer than 514 characters";
        for (const std::string command : {"info ", "convert "}) {
            const auto r = RunCli(command + Quoted(file), dir);
            EXPECT_EQ(r.rc, ktr::cli::kNotFirmware) << name << " " << command << r.err;
            EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
            EXPECT_TRUE(r.out.empty()) << r.out;
        }
        const fs::path out = dir / "plain.mot";
        EXPECT_EQ(RunCli("convert " + Quoted(file) + " -o " + Quoted(out), dir).rc,
                  ktr::cli::kNotFirmware);
        EXPECT_FALSE(fs::exists(out));
        // The port does not exist: reaching it would end with the port's exit code instead.
        const auto update =
            RunCli("update " + Quoted(file) + " --port /nonexistent-ktr-port --yes", dir);
        EXPECT_EQ(update.rc, ktr::cli::kFileProblem) << update.out << update.err;
        EXPECT_NE(update.err.find(message), std::string::npos) << update.err;
        EXPECT_TRUE(update.out.empty()) << update.out;

        // The longest record alone is firmware like any other.
        std::ofstream(file, std::ios::binary) << head << longest << "\r\nS9030000FC\r\n";
        const auto info = RunCli("info " + Quoted(file), dir);
        EXPECT_EQ(info.rc, ktr::cli::kOk) << name << info.err;
        EXPECT_NE(info.out.find("Lines:         4\n"), std::string::npos) << info.out;
    }
}

} // namespace
