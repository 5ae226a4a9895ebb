// The update record on its own: its name through the update, header, lines and footer, the
// records left running by a program that is gone, rotation, a folder that cannot be written,
// and the list.
#include <fstream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "TestFiles.h"
#include "base/PathText.h"
#include "base/Sha256.h"
#include "update/UpdateRecord.h"

namespace ktr::update::test {
namespace {

namespace fs = std::filesystem;

// Reads the file as raw bytes, so the record's "\n" line ends are compared exactly as written.
std::string Read(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Sorted, so a count or comparison of the folder's names does not depend on the order the
// directory iterator yields them.
std::vector<std::string> Names(const fs::path &folder) {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.push_back(PathString(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

// Each test gets a fresh TestDir whose records folder does not exist yet, so Begin has to create
// it; the VirtualClock only moves when a test advances it, which makes every millisecond in a
// record exact.
class Record : public testing::Test {
protected:
    // Each call rewrites "<model>_V1.scn" with the same sample lines, so repeated Header() calls
    // in one test name the same file and give the same SHA-256.
    RecordHeader Header(const std::string &model = "KLR880V") {
        RecordHeader header;
        header.program = "ktr_ldr_cli 1.5.2.0";
        header.startedBy = "CLI";
        header.port = "COM5";
        header.device = "/dev/ttyUSB0";
        header.adapter = "FT232R USB UART";
        header.chosenRate = 57600;
        header.firmware = ToPath(dir.WriteLines(model + "_V1.scn", kSampleLines));
        header.model = model;
        header.family = Family::F880;
        return header;
    }

    TestDir dir;
    // Declared after dir and so initialised after it; moving it above dir would read dir.path()
    // before the folder exists.
    fs::path folder = dir.path() / "state" / "ktr_ldr" / "records";
    VirtualClock clock;
};

TEST_F(Record, IsWrittenAsTheUpdateGoesAndNamedByItsOutcome) {
    UpdateRecord record(folder, clock);
    ASSERT_TRUE(record.Begin(Header()));
    const fs::path running = record.Path();
    EXPECT_TRUE(
        std::regex_match(PathString(running.filename()),
                         std::regex(R"(\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d_KLR880V_running\.txt)")))
        << running;
    // "System:" and "Size:" are checked by label only, since their values depend on the machine
    // and the file.
    const std::string header = Read(running);
    const std::string sha = *FileSha256(Header().firmware);
    for (const std::string &field : std::vector<std::string>{
             "KTR_LDR update record\n", "Program:      ktr_ldr_cli 1.5.2.0\n",
             "System:       ", "Started by:   CLI\n", "Port:         COM5\n",
             "Device:       /dev/ttyUSB0\n", "Adapter:      FT232R USB UART\n",
             "Rate chosen:  57600 bit/s\n", "Firmware:     " + PathString(Header().firmware) + "\n",
             "Size:         ", "SHA-256:      " + sha + "\n", "Model:        KLR880V\n",
             "Family:       880\n"})
        EXPECT_NE(header.find(field), std::string::npos) << field << "\n" << header;
    EXPECT_TRUE(std::regex_search(
        header, std::regex(R"(Started:      \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d\n)")));

    // The clock sits at 0 ms here, then moves 12 ms to the first send and 19 ms more, to 31 ms,
    // for the reply and the rest.
    record.RateChanged(9600);
    clock.advance(12);
    record.Sent("*MDL", 9600);
    // Each line is in the file as soon as it happens.
    EXPECT_NE(Read(running).find("     12 ms   9600 > *MDL\n"), std::string::npos);
    clock.advance(19);
    record.Received("KLR880V", 9600);
    record.RateChanged(57600);
    // The control byte is logged escaped as "\x01", and the totals below count one byte more per
    // line than its text: 5 for "*MDL" and 10 for this line give the 15 bytes.
    record.Sent("S1130100\x01", 57600);

    // The box already finds the record under its final name.
    record.Shown("Error", "Communication Error!!\nCheck the following :", Outcome::CommError);
    const fs::path named = record.Path();
    EXPECT_EQ(PathString(named.filename()),
              PathString(running.filename())
                  .replace(PathString(running.filename()).find("running"), 7, "comm-error"));
    EXPECT_FALSE(fs::exists(running));
    clock.advance(1000);
    // The empty text here leaves the Shown block from the box in place; the duration is 12 + 19 +
    // 1000 = 1031 ms, printed as 1.031 s.
    record.Finish({Outcome::CommError, "", 3});
    EXPECT_EQ(record.Path(), named);
    EXPECT_EQ(record.Problem(), "");

    const std::string text = Read(named);
    const std::string expected = "      0 ms   9600 = rate\n"
                                 "     12 ms   9600 > *MDL\n"
                                 "     31 ms   9600 < KLR880V\n"
                                 "     31 ms  57600 = rate\n"
                                 "     31 ms  57600 > S1130100\\x01\n"
                                 "\n"
                                 "Outcome:      communication error\n"
                                 "Shown:        Error\n"
                                 "    Communication Error!!\n"
                                 "    Check the following :\n"
                                 "Exit code:    3\n"
                                 "Sent:         2 lines, 15 bytes\n"
                                 "Rates used:   9600, 57600 bit/s\n"
                                 "Duration:     1.031 s\n"
                                 "Ended:        ";
    EXPECT_NE(text.find(expected), std::string::npos) << text;
}

TEST_F(Record, WhatTheFrontEndShowedStandsForTheBox) {
    UpdateRecord record(folder, clock);
    ASSERT_TRUE(record.Begin(Header()));
    // With no box shown, Finish's own text becomes the Shown block: an empty "Shown:" line and the
    // text indented below it.
    record.Finish({Outcome::Cancelled, "Cancelled by SIGTERM.", 143});
    const std::string text = Read(record.Path());
    EXPECT_TRUE(PathString(record.Path()).ends_with("_KLR880V_cancelled.txt"));
    EXPECT_NE(text.find("Outcome:      cancelled\nShown:\n    Cancelled by SIGTERM.\n"
                        "Exit code:    143\n"),
              std::string::npos)
        << text;
}

TEST_F(Record, ARecordLeftRunningIsMarkedUnfinishedOnlyOnceItsProgramIsGone) {
    fs::create_directories(folder);
    // A record in the running state with no program behind it; Begin on another model is expected
    // to rename it to unfinished and append the outcome after a blank line.
    const fs::path stale = folder / "2026-01-02_03-04-05_KLR880V_running.txt";
    std::ofstream(stale, std::ios::binary) << "KTR_LDR update record\n     12 ms   9600 > *MDL\n";
    UpdateRecord live(folder, clock);
    ASSERT_TRUE(live.Begin(Header("MX410K"))); // marks the stale one on its way
    EXPECT_FALSE(fs::exists(stale));
    const fs::path unfinished = folder / "2026-01-02_03-04-05_KLR880V_unfinished.txt";
    const std::string text = Read(unfinished);
    EXPECT_TRUE(text.starts_with("KTR_LDR update record\n     12 ms   9600 > *MDL\n\nOutcome:      "
                                 "unfinished: the program ended before the update did\nFound:"))
        << text;

    // The live record is left alone while its program writes it.
    EXPECT_EQ(MarkUnfinished(folder), 0);
    EXPECT_TRUE(fs::exists(live.Path()));
    EXPECT_TRUE(PathString(live.Path()).ends_with("_running.txt"));
}

TEST_F(Record, TheLastTwentyAreKept) {
    std::vector<fs::path> made;
    // The clock never moves, so all 23 records start in the same second and share a time stamp;
    // their names must still be kept apart, and 23 - 20 kept = the 3 oldest removed.
    for (int i = 0; i < 23; ++i) {
        UpdateRecord record(folder, clock);
        ASSERT_TRUE(record.Begin(Header(i % 2 ? "MX410K" : "KLR880V")));
        record.Finish({Outcome::Completed, "", 0});
        made.push_back(record.Path());
    }
    const auto names = Names(folder);
    ASSERT_EQ(names.size(), kKeptRecords);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(fs::exists(made[i])) << made[i];
    for (std::size_t i = 3; i < made.size(); ++i)
        EXPECT_TRUE(fs::exists(made[i])) << made[i];
    // Those of one second are numbered, and listed in the order they were made.
    const auto list = ListRecords(folder);
    ASSERT_EQ(list.size(), kKeptRecords);
    // ListRecords gives newest first: list[0] is made[22], and 22 is even, so its model is
    // KLR880V.
    for (std::size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ(list[i].path, made[made.size() - 1 - i]);
    EXPECT_EQ(list.front().model, "KLR880V");
    EXPECT_EQ(list.front().port, "COM5");
    EXPECT_EQ(list.front().outcome, "completed");
    EXPECT_TRUE(std::regex_match(list.front().started,
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)")));
}

TEST_F(Record, ARecordThatCannotBeWrittenSaysWhyAndTakesNoPartInTheUpdate) {
    // A file where the folder would be (which stops root as well).
    fs::create_directories(folder.parent_path());
    // A plain file in the folder's place makes creating the folder fail for any user, including
    // root.
    std::ofstream(folder) << "in the way";
    UpdateRecord record(folder, clock);
    EXPECT_FALSE(record.Begin(Header()));
    EXPECT_NE(record.Problem().find("cannot create the folder " + PathString(folder) + ": "),
              std::string::npos)
        << record.Problem();
    // After a failed Begin every later call is expected to do nothing: no path, and the file in
    // the way keeps its content.
    record.Sent("*MDL", 9600);
    record.Shown("Error", "x", Outcome::CommError);
    record.Finish({Outcome::CommError, "", 3});
    EXPECT_EQ(record.Path(), fs::path());
    EXPECT_EQ(Read(folder), "in the way");

    // An empty folder path is also refused, with a reason in Problem.
    UpdateRecord nowhere(fs::path(), clock);
    EXPECT_FALSE(nowhere.Begin(Header()));
    EXPECT_NE(nowhere.Problem(), "");
}

TEST_F(Record, AModelIsNamedOnlyWithWhatAFileNameMayHold) {
    UpdateRecord record(folder, clock);
    // ':', '*' and the space each become '-' in the file name, while the header keeps the model as
    // given.
    ASSERT_TRUE(record.Begin(Header("A:B*C d")));
    EXPECT_TRUE(PathString(record.Path()).ends_with("_A-B-C-d_running.txt")) << record.Path();
    EXPECT_NE(Read(record.Path()).find("Model:        A:B*C d\n"), std::string::npos);
}

} // namespace
} // namespace ktr::update::test
