// A loader's whole update, spoken to bootsim over its pty, for every family: every reply of the
// command table, the speed switch, the data mode and the final sum, then the report.
#include <gtest/gtest.h>

#include <cstdio>

#include "BootsimHarness.h"
#include "tools/mkfirmware/Generator.h"

namespace ktr::bootsim::test {
namespace {

// One command the test sends and the single line it must draw back, compared as text without the
// line end.
struct Exchange {
    std::string command;
    std::string reply;
};

// One family's whole update. args are extra bootsim arguments; before runs from the first command
// after the probe up to "*PRG"; speedRate is the rate the line moves to once the "*SPD" reply has
// been read, with 0 meaning no switch so the line stays at 9600; after runs once the sum line has
// come.
struct FamilyCase {
    std::string name;
    int family;
    std::string model;
    std::vector<std::string> args;
    std::vector<Exchange> before; // after the probe, up to "*PRG"
    int speedRate;                // the rate after the "*SPD" exchange; 0: none
    std::vector<Exchange> after;  // after the sum line
};

// Four upper-case hex digits, zero-padded, as the sum line and the report write a sum: 0x1A2B
// gives "1A2B" and 0x61 gives "0061".
std::string Hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
}

// The three 880 cases differ only in model and speed code: "*SPD 3", 4 and 5 bring 38400, 57600
// and 115200. Family 410 asks "*SUM" in place of "*MDL", so --boot-sum sets the value it reads
// back. Family 640 sends no "*SPD" and stays at 9600.
const std::vector<FamilyCase> kCases = {
    {"f880_spd5",
     880,
     "KLR880V",
     {},
     {{"*MDL", "KLR880V"},
      {"*SPD 5", "SPEED 115200 bps"},
      {"*PGL 1000000000000000000", "OK"},
      {"*ULE", "OK"},
      {"*SCB 1", "SCB 1"},
      {"*PRG", "OK"}},
     115200,
     {{"*PGL 1000000000000000000", "OK"}, {"*OFF", "OK"}}},
    {"f880_spd3",
     880,
     "KTN42",
     {},
     {{"*MDL", "KTN42"},
      {"*SPD 3", "SPEED 38400 bps"},
      {"*PGL 1000000000000000000", "OK"},
      {"*ULE", "OK"},
      {"*SCB 1", "SCB 1"},
      {"*PRG", "OK"}},
     38400,
     {{"*PGL 1000000000000000000", "OK"}, {"*OFF", "OK"}}},
    {"f880_spd4",
     880,
     "PKLR880V",
     {},
     {{"*MDL", "PKLR880V"},
      {"*SPD 4", "SPEED 57600 bps"},
      {"*PGL 1000000000000000000", "OK"},
      {"*ULE", "OK"},
      {"*SCB 1", "SCB 1"},
      {"*PRG", "OK"}},
     57600,
     {{"*PGL 1000000000000000000", "OK"}, {"*OFF", "OK"}}},
    {"f410",
     410,
     "MX410K",
     {"--boot-sum", "1A2B"},
     {{"*SUM", "BOOT SUM: 1A2B"},
      {"*SPD 4", "SPEED 57600 bps"},
      {"*PGL 11000000000", "OK"},
      {"*ULE", "OK"},
      {"*PRG", "OK"}},
     57600,
     {{"*PGL 11000000000", "OK"}}},
    {"f508",
     508,
     "TX-508",
     {},
     {{"*MDL", "TX-508"},
      {"*SPD 4", "SPEED 57600 bps"},
      {"*PGL 110000000", "OK"},
      {"*ULE", "OK"},
      {"*PRG", "OK"}},
     57600,
     {{"*PGL 110000000", "OK"}}},
    {"f640",
     640,
     "MX-QK52",
     {},
     {{"*MDL", "MX-QK52"}, {"*ULE", "OK"}, {"*PRG", "OK"}},
     0,
     {{"*OFF", "OK"}}},
};

class BootsimFamily : public ::testing::TestWithParam<FamilyCase> {};

// Speaks a loader's whole side in order (probe, command table, data lines, sum line, closing
// commands) and then checks that bootsim's report agrees with what went over the line.
TEST_P(BootsimFamily, AnswersAWholeUpdateAndReportsItCorrect) {
    const FamilyCase &c = GetParam();
    mkfirmware::Options fw;
    fw.model = c.model;
    fw.scrambled = false;
    fw.dataBytes = 1500;
    // Unscrambled, so plainLines are sent as they stand and plainSum is the sum the sum line must
    // show.
    const mkfirmware::Sample sample = mkfirmware::Generate(fw);

    TempDir dir;
    const auto report = dir.Path() / "report.json";
    std::vector<std::string> args{"--family", std::to_string(c.family), "--model", c.model,
                                  "--report", report.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    BootsimProcess sim(args);
    // Every case starts at 9600, which is also the rate the report's first command must carry.
    LoaderLine line(sim.SlavePath(), 9600);

    // An empty line is the probe. Any answer passes, because the probe only shows that bootsim is
    // listening.
    line.Send("");
    ASSERT_TRUE(line.ReadLine().has_value()) << "no answer to the probe";
    for (const Exchange &e : c.before) {
        line.Send(e.command);
        EXPECT_EQ(line.ReadLine(), e.reply) << e.command;
        // The switch comes only after the reply has been read, since the "*SPD" reply still goes
        // out at the old rate.
        if (e.command.starts_with("*SPD")) line.SetRate(c.speedRate);
    }
    // Nothing is read between data lines. A reply to any line but the last would break the
    // "PROGRAM END" check below.
    for (std::size_t i = 0; i + 1 < sample.plainLines.size(); ++i)
        line.Send(sample.plainLines[i]);
    line.Send(sample.plainLines.back());
    EXPECT_EQ(line.ReadLine(), "PROGRAM END");
    const auto sumLine = line.ReadLine();
    ASSERT_TRUE(sumLine.has_value());
    // The sum line starts with "DATA SUM: ", which is 10 characters, so characters 10 to 13 hold
    // the four hex digits.
    EXPECT_EQ(sumLine->substr(10, 4), Hex4(sample.plainSum));
    for (const Exchange &e : c.after) {
        line.Send(e.command);
        EXPECT_EQ(line.ReadLine(), e.reply) << e.command;
    }

    // Exit code 0 marks a complete update. The fault tests expect 1 from runs that never finish
    // one.
    EXPECT_EQ(sim.Wait(), 0);
    const auto json = ReadJson(report);
    EXPECT_TRUE(json["ok"].get<bool>()) << json.dump(2);
    ASSERT_EQ(json["sessions"].size(), 1u);
    const auto &session = json["sessions"][0];
    EXPECT_TRUE(session["problems"].empty()) << session["problems"].dump();
    EXPECT_EQ(session["data_lines"], sample.plainLines.size());
    EXPECT_EQ(session["data_bytes"], sample.dataBytes);
    EXPECT_EQ(session["image_sum"], Hex4(sample.plainSum));
    EXPECT_EQ(session["commands"].front()["rate"], 9600);
    // The last command shows the rate after the switch: 115200 for f880_spd5 and 9600 for f640.
    EXPECT_EQ(session["commands"].back()["rate"], c.speedRate ? c.speedRate : 9600);
    EXPECT_EQ(session["final_rate"], c.speedRate ? c.speedRate : 9600);
}

// Each case's name becomes its test name, so a failure reads as, for example,
// Families/BootsimFamily.AnswersAWholeUpdateAndReportsItCorrect/f410.
INSTANTIATE_TEST_SUITE_P(Families, BootsimFamily, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return info.param.name; });

} // namespace
} // namespace ktr::bootsim::test
