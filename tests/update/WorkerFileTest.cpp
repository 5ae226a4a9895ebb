// Firmware files that cannot be sent are reported before anything goes to the scanner, and the
// temporary plain file never replaces, or outlives, anything.
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include "FakeBootLoader.h"
#include "TestFiles.h"
#include "base/PathText.h"
#include "update/Messages.h"
#include "update/TempFile.h"
#include "update/Workers.h"

namespace ktr::update::test {
namespace {

struct FileCase {
    const char *name;
    Family family;
    const char *fileName;
    std::optional<std::string> bytes; // none: no such file
    const char *expectedStart;
};

class BadFile : public testing::TestWithParam<FileCase> {};

TEST_P(BadFile, IsReportedAndNothingIsSent) {
    const FileCase &c = GetParam();
    TestDir dir;
    const std::string path =
        c.bytes ? dir.Write(c.fileName, *c.bytes) : (dir.path() / c.fileName).string();
    const auto before = dir.Snapshot();
    FakeBootLoader fake(path, "M");
    auto worker = MakeWorker(c.family, fake, fake.clock);
    worker->Run();

    ASSERT_EQ(fake.boxes.size(), 1u);
    EXPECT_EQ(fake.boxes[0].rfind(std::string("error: ") + c.expectedStart, 0), 0u)
        << fake.boxes[0];
    EXPECT_NE(fake.boxes[0].find(path), std::string::npos);
    EXPECT_TRUE(fake.sent.empty());
    EXPECT_EQ(worker->Result(), Outcome::FileProblem);
    EXPECT_EQ(fake.view, std::vector<std::string>{"close"});
    EXPECT_EQ(dir.Snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadFile,
    testing::Values(
        FileCase{"missing_880", Family::F880, "M_1.scn", std::nullopt,
                 "The firmware file was not found"},
        FileCase{"missing_410", Family::F410, "M_1.scn", std::nullopt,
                 "The firmware file was not found"},
        FileCase{"empty_640", Family::F640, "M_1.scn", "", "The firmware file holds no line"},
        FileCase{"empty_880", Family::F880, "M_1.mot", "", "The firmware file holds no line"},
        FileCase{"zero_byte_first", Family::F508, "M_1.mot", std::string("\0S00600004844521B", 17),
                 "The firmware file holds no line"},
        // A data record cut short cannot be descrambled: refused rather than sent half-converted.
        FileCase{"truncated_record_410", Family::F410, "M_1.scn",
                 "S00600004844521B\r\nS1130100000102\r\nS9030000FC\r\n",
                 "The firmware file cannot be converted: line 2"},
        FileCase{"bad_digit_640", Family::F640, "M_1.scn",
                 "S00600004844521B\nS1070100zz010203F0\nS9030000FC\n",
                 "The firmware file cannot be converted: line 2"},
        // Longer than any record, whether converted or sent as stored.
        FileCase{"line_too_long_410", Family::F410, "M_1.scn",
                 "S00600004844521B\r\nS3FF" + std::string(511, '0') + "\r\nS9030000FC\r\n",
                 "The firmware file cannot be sent: line 2 is longer than 514 characters"},
        FileCase{"line_too_long_508_mot", Family::F508, "M_1.mot",
                 "S00600004844521B\nS1130100000102030405060708090A0B0C0D0E0F73\n" +
                     std::string(66'000, 'F'),
                 "The firmware file cannot be sent: line 3 is longer than 514 characters"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TempFile, NeverClashesWithAnExistingFileAndIsRemoved) {
    TestDir dir;
    const std::string firmware = dir.Write("MX410K_1.mot", "S9030000FC\r\n");
    dir.Write("MX410K_1.tmp", "keep");
    std::filesystem::path reserved;
    {
        TempFile a(firmware, ".mot");
        TempFile b(firmware, ".mot");
        ASSERT_FALSE(a.path().empty());
        ASSERT_FALSE(b.path().empty());
        EXPECT_NE(a.path(), b.path());
        EXPECT_NE(a.path(), std::filesystem::path(firmware));
        EXPECT_EQ(a.path().parent_path(), dir.path());
        EXPECT_EQ(a.path().extension(), ".mot");
        reserved = a.path();
        EXPECT_TRUE(std::filesystem::exists(reserved));
    }
    EXPECT_FALSE(std::filesystem::exists(reserved));
    auto files = dir.Snapshot();
    EXPECT_EQ(files.size(), 2u);
    EXPECT_EQ(files["MX410K_1.tmp"], "keep");
}

TEST(TempFile, AFolderThatCannotTakeItIsReported) {
    TempFile t("/nonexistent-folder-ktr/MX410K_1.scn", ".mot");
    EXPECT_TRUE(t.path().empty());
    EXPECT_FALSE(t.error().empty());
    // The message names the file that was tried, not one that never was.
    EXPECT_EQ(t.tried().parent_path(), std::filesystem::path("/nonexistent-folder-ktr"));
    EXPECT_EQ(PathString(t.tried().filename()).rfind("MX410K_1.ktr-", 0), 0u);
}

// A firmware name near the limit of 255 bytes: the temporary name gives way, not the update.
TEST(TempFile, ALongFirmwareNameStillConverts) {
#ifdef _WIN32
    GTEST_SKIP() << "a whole path is limited to 260 characters there";
#endif
    for (std::size_t length : {238u, 243u, 255u}) {
        TestDir dir;
        const std::string name = "MX410K_" + std::string(length - 11, 'x') + ".scn";
        const std::string path = dir.WriteLines(name, kSampleLines);
        FakeBootLoader fake(path, "MX410K");
        fake.answers[""] = std::nullopt; // ends after the conversion, at the probe
        auto worker = MakeWorker(Family::F410, fake, fake.clock);
        worker->Run();
        EXPECT_EQ(worker->Result(), Outcome::CommError) << length;
        EXPECT_EQ(dir.Snapshot().size(), 1u) << length;
    }
}

TEST(TempFile, FilesUnderTheOldTemporaryNamesAreLeftAlone) {
    // 508 and 640 once used "<name>.tmp", 410 "<name>.mot": such files belong to the user now.
    for (Family family : {Family::F410, Family::F508, Family::F640}) {
        TestDir dir;
        const std::string path = dir.WriteLines("MR-317V_1.scn", kSampleLines);
        dir.Write("MR-317V_1.tmp", "user's tmp");
        dir.Write("MR-317V_1.mot", "user's mot");
        const auto before = dir.Snapshot();
        FakeBootLoader fake(path, "MR-317V");
        fake.answers[""] = std::nullopt; // ends after the conversion, at the probe
        auto worker = MakeWorker(family, fake, fake.clock);
        worker->Run();
        EXPECT_EQ(worker->Result(), Outcome::CommError);
        EXPECT_EQ(dir.Snapshot(), before) << FamilyName(family);
    }
}

// Folder names as users have them, on every system (the Windows build runs this under Wine,
// where a name outside the ANSI code page once read as "not found"): the file is read and
// converted beside itself, nothing is left behind, and a message names the folder as it is.
TEST(FirmwareFolder, AnyNameTheSystemAllows) {
    for (const char *folder :
         {"\xE3\x83\x80\xE3\x82\xA6\xE3\x83\xB3\xE3\x83\xAD\xE3\x83\xBC\xE3"
          "\x83\x89", // ダウンロード
          "Bob\xE2\x80\x99s files", "caf\xC3\xA9", "\xF0\x9F\x93\xA1 firmware"}) {
        TestDir dir;
        const std::filesystem::path inside = dir.path() / ToPath(folder);
        std::filesystem::create_directory(inside);
        std::ofstream out(inside / "MX410K_1.scn", std::ios::binary);
        for (const auto &line : kSampleLines)
            out << line << "\r\n";
        out.close();
        for (Family family : {Family::F410, Family::F880}) {
            FakeBootLoader fake(inside / "MX410K_1.scn", "MX410K");
            fake.answers[""] = std::nullopt; // ends after the file is loaded, at the probe
            auto worker = MakeWorker(family, fake, fake.clock);
            worker->Run();
            EXPECT_EQ(worker->Result(), Outcome::CommError)
                << folder << ": " << (fake.boxes.empty() ? "" : fake.boxes[0]);
            EXPECT_EQ(ktr::testsupport::FolderSnapshot(inside).size(), 1u) << folder;
        }
        FakeBootLoader missing(inside / "MX410K_2.scn", "MX410K");
        MakeWorker(Family::F410, missing, missing.clock)->Run();
        ASSERT_EQ(missing.boxes.size(), 1u);
        EXPECT_NE(missing.boxes[0].find(PathString(inside / "MX410K_2.scn")), std::string::npos)
            << missing.boxes[0];
    }
}

} // namespace
} // namespace ktr::update::test
