// Faults on demand and line-rate handling, spoken to bootsim over its pty.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "Bootsim880Fixture.h"

namespace ktr::bootsim::test {
namespace {

// A marker step that passes on any line at all. It is compared as text against the expected reply.
const std::string kAny = "<any line>";

struct Step {
    std::string send;
    std::optional<std::string> reply; // nothing: no line may come
    // Applied before the step's line is sent, so the send and the read both happen at this rate.
    int rate = 0;                     // set this rate first (0: keep)
};

struct ReplyCase {
    std::string name;
    std::vector<std::string> args;
    std::vector<Step> steps;
};

// The fault arguments take a command prefix ("*PGL" matches the whole "*PGL 1000…" line), an
// optional "@n" that picks the nth occurrence only, and an optional "=text". "--wrong-reply *SCB"
// with no text answers "NG". "*MDL@1=12/12" floods 12 bytes in lines of 12, which reads back as a
// single line. In probe_finds_its_rate_only, bootsim runs at 38400 and stays silent to probes sent
// at 9600 and 19200.
const std::vector<ReplyCase> kReplyCases = {
    {"silent", {"--silent"}, {{"", {}}, {"*MDL", {}}}},
    {"wrong_model", {"--wrong-model"}, {{"", kAny}, {"*MDL", "KLR880V-OTHER"}}},
    {"wrong_model_410",
     {"--family", "410", "--model", "MX410K", "--wrong-model"},
     {{"*SUM", "BOOT SUM: 61B4"}}},
    {"no_reply_keeps_the_rate", {"--no-reply", "*SPD 4"}, {{"*SPD 4", {}}, {"*MDL", "KLR880V"}}},
    {"wrong_reply_text", {"--wrong-reply", "*ULE=OK."}, {{"*ULE", "OK."}, {"*PRG", "OK"}}},
    {"wrong_reply_default", {"--wrong-reply", "*SCB"}, {{"*SCB 1", "NG"}}},
    {"prefix_matches_every_pgl",
     {"--no-reply", "*PGL"},
     {{"*PGL 1000000000000000000", {}}, {"*ULE", "OK"}}},
    {"nth_occurrence_only",
     {"--no-reply", "*MDL@2"},
     {{"*MDL", "KLR880V"}, {"*MDL", {}}, {"*MDL", "KLR880V"}}},
    {"flood_in_place_of_the_reply",
     {"--flood", "*MDL@1=12/12"},
     {{"*MDL", "!\"#$%&'()*+,"}, {"*MDL", "KLR880V"}}},
    {"unknown_command", {}, {{"*XYZ", "ERROR"}, {"*PGL 11000000000", "ERROR"}}},
    {"410_has_no_mdl",
     {"--family", "410", "--model", "MX410K"},
     {{"*MDL", "ERROR"}, {"*SUM", "BOOT SUM: 0000"}}},
    {"640_never_switches",
     {"--family", "640", "--model", "MX-QK52"},
     {{"*SPD 4", "ERROR"}, {"*MDL", "MX-QK52"}}},
    {"probe_finds_its_rate_only",
     {"--rate", "38400"},
     {{"", {}, 9600}, {"", {}, 19200}, {"", kAny, 38400}}},
    {"switch_after_the_reply",
     {},
     {{"*SPD 5", "SPEED 115200 bps"}, {"*MDL", {}, 9600}, {"*MDL", "KLR880V", 115200}}},
};

class BootsimReplies : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(BootsimReplies, AnswerAsAsked) {
    const ReplyCase &c = GetParam();
    std::vector<std::string> args = c.args;
    // The 880 defaults are added only when the case names no family, so the 410 and 640 cases keep
    // their own model.
    if (std::find(args.begin(), args.end(), "--family") == args.end())
        args.insert(args.end(), {"--family", "880", "--model", "KLR880V"});
    BootsimProcess sim(args);
    LoaderLine line(sim.SlavePath(), 9600);
    for (const Step &step : c.steps) {
        if (step.rate != 0) line.SetRate(step.rate);
        line.Send(step.send);
        // Two seconds for an expected line. Where silence is expected, the shorter 300 ms wait is
        // how long silence must last to count.
        const auto reply = line.ReadLine(step.reply ? 2000 : 300);
        if (!step.reply)
            EXPECT_FALSE(reply.has_value()) << '"' << step.send << "\" drew " << *reply;
        else if (*step.reply == kAny)
            EXPECT_TRUE(reply.has_value()) << '"' << step.send << '"';
        else
            EXPECT_EQ(reply, step.reply) << '"' << step.send << '"';
    }
    // No case completes an update, so stopping bootsim must give exit code 1.
    EXPECT_EQ(sim.Stop(), 1); // never a complete update
}

INSTANTIATE_TEST_SUITE_P(Faults, BootsimReplies, ::testing::ValuesIn(kReplyCases),
                         [](const auto &info) { return info.param.name; });

// Whole milliseconds since start, rounded down, so a reply counts as late only after the full
// delay.
int MsSince(std::chrono::steady_clock::time_point start) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - start)
                                .count());
}

// "--ule-delay 300" holds back the erase reply and "--delay-reply *PRG=200" holds back the program
// reply. Each "OK" must arrive no sooner than its delay after the send.
TEST(BootsimDelays, EraseDelayAndDelayedRepliesComeLate) {
    BootsimProcess sim({"--family", "640", "--model", "MX-QK52", "--ule-delay", "300",
                        "--delay-reply", "*PRG=200"});
    LoaderLine line(sim.SlavePath(), 9600);
    for (auto [command, delayMs] : {std::pair{"*ULE", 300}, std::pair{"*PRG", 200}}) {
        const auto start = std::chrono::steady_clock::now();
        line.Send(command);
        EXPECT_EQ(line.ReadLine(2000), "OK") << command;
        EXPECT_GE(MsSince(start), delayMs) << command;
    }
}

// A command sent during the erase is answered after it, so the two replies come in sending order.
TEST(BootsimDelays, CommandsWaitUntilTheBootLoaderHasAnswered) {
    BootsimProcess sim({"--family", "640", "--model", "MX-QK52", "--ule-delay", "200"});
    LoaderLine line(sim.SlavePath(), 9600);
    line.Send("*ULE");
    line.Send("*MDL"); // sent while the boot loader is busy erasing
    EXPECT_EQ(line.ReadLine(), "OK");
    EXPECT_EQ(line.ReadLine(), "MX-QK52");
}

TEST(BootsimLineFaults, NoiseAndBreakComeBeforeTheReply) {
    BootsimProcess sim(
        {"--family", "880", "--model", "KLR880V", "--noise", "*MDL@1=5", "--break", "*MDL@2"});
    LoaderLine line(sim.SlavePath(), 9600);
    line.Send("*MDL");
    const std::string noisy = line.ReadRaw(300);
    // Five noise bytes, then the 9 bytes of "KLR880V\r\n" (seven letters plus CR LF).
    ASSERT_EQ(noisy.size(), 5u + 9u);
    for (char c : noisy.substr(0, 5))
        EXPECT_NE(c & 0x80, 0);
    EXPECT_EQ(noisy.substr(5), "KLR880V\r\n");
    line.Send("*MDL");
    // The break on the second "*MDL" reads as a single zero byte before the reply.
    EXPECT_EQ(line.ReadRaw(300), std::string("\0KLR880V\r\n", 10));
}

TEST(BootsimLineFaults, AReplyToALoaderAtAnotherRateArrivesGarbled) {
    BootsimProcess sim({"--family", "880", "--model", "KLR880V", "--delay-reply", "*MDL@1=300"});
    LoaderLine line(sim.SlavePath(), 9600);
    line.Send("*MDL");
    // The reply is held back 300 ms, so nothing has come after 100 ms.
    EXPECT_EQ(line.ReadRaw(100), ""); // read by now, at 9600 bit/s
    line.SetRate(19200);              // too early: the reply is still to come at 9600 bit/s
    const std::string garbage = line.ReadRaw(600);
    // One garbled byte arrives for each of the 9 bytes of "KLR880V\r\n", each with bit 7 set.
    ASSERT_EQ(garbage.size(), 9u);
    for (char c : garbage)
        EXPECT_NE(c & 0x80, 0);
    line.SetRate(9600);
    line.Send("*MDL");
    EXPECT_EQ(line.ReadLine(), "KLR880V");
}

// A flood goes out whole, as fast as the pty takes it, and the report says what the line took.
TEST(BootsimLineFaults, FloodsGoOutWholeAndAreReported) {
    TempDir dir;
    const auto report = dir.Path() / "report.json";
    BootsimProcess sim({"--family", "880", "--model", "KLR880V", "--report", report.string(),
                        "--flood", "*MDL@1=1048576/8192", "--flood", "*MDL@2=100000"});
    LoaderLine line(sim.SlavePath(), 9600);
    line.Send("*MDL");
    const std::string lines = line.ReadRaw(1000);
    EXPECT_EQ(lines.size(), 1048576u + 128 * 2);
    std::size_t count = 0;
    // The stride is 8194: 8192 printable characters (above space, below 127) plus CR LF.
    for (std::size_t at = 0; at < lines.size(); at += 8194, ++count) {
        const std::string text = lines.substr(at, 8192);
        ASSERT_TRUE(
            std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 127; }))
            << "line " << count;
        ASSERT_EQ(lines.substr(at + 8192, 2), "\r\n") << "line " << count;
    }
    line.Send("*MDL");
    const std::string endless = line.ReadRaw(1000);
    EXPECT_EQ(endless.size(), 100000u);
    EXPECT_EQ(endless.find_first_of("\r\n"), std::string::npos);
    line.Send("*MDL");
    // Past both numbered occurrences, a third "*MDL" draws the plain reply.
    EXPECT_EQ(line.ReadLine(), "KLR880V");
    EXPECT_EQ(sim.Stop(), 1);

    // "sent" counts the line ends as well. "line" is null where no length was given. The flood
    // took the place of the first reply, so that reply is null and its faults list "flood".
    const auto session = ReadJson(report)["sessions"][0];
    ASSERT_EQ(session["floods"].size(), 2u);
    EXPECT_EQ(session["floods"][0]["bytes"], 1048576);
    EXPECT_EQ(session["floods"][0]["line"], 8192);
    EXPECT_EQ(session["floods"][0]["sent"], 1048576 + 128 * 2);
    EXPECT_TRUE(session["floods"][1]["line"].is_null());
    EXPECT_EQ(session["floods"][1]["sent"], 100000);
    EXPECT_TRUE(session["commands"][0]["reply"].is_null());
    EXPECT_EQ(session["commands"][0]["faults"], nlohmann::json::array({"flood"}));
}

using BootsimDataFaults = Bootsim880Test;

// Without faults, the data ends with "PROGRAM END" and the sum line. "--no-sum" drops the sum
// line. "--no-reply END" drops both. A wrong reply replaces only the first, and the sum still
// follows. Each case runs its own bootsim from the probe onward.
TEST_F(BootsimDataFaults, FinalSumFaults) {
    char expected[8];
    std::snprintf(expected, sizeof expected, "%04X", unsigned{sample.plainSum});
    const struct {
        std::vector<std::string> faults;
        std::vector<std::string> replies;
    } cases[] = {
        {{}, {"PROGRAM END", std::string("DATA SUM: ") + expected}},
        {{"--no-sum"}, {"PROGRAM END"}},
        {{"--no-reply", "END"}, {}},
        {{"--wrong-reply", "END=PROGRAM ERROR"},
         {"PROGRAM ERROR", std::string("DATA SUM: ") + expected}},
    };
    for (const auto &c : cases) {
        BootsimProcess sim(Args(c.faults));
        LoaderLine line(sim.SlavePath(), 9600);
        ASSERT_TRUE(Speak880UntilData(line));
        EXPECT_EQ(SendData(line, sample.plainLines), c.replies)
            << ::testing::PrintToString(c.faults);
    }
    BootsimProcess sim(Args({"--wrong-sum"}));
    LoaderLine line(sim.SlavePath(), 9600);
    ASSERT_TRUE(Speak880UntilData(line));
    const auto replies = SendData(line, sample.plainLines);
    ASSERT_EQ(replies.size(), 2u);
    // With "--wrong-sum", both lines still come, but the sum's four digits must differ from the
    // sample's.
    EXPECT_NE(replies[1].substr(10, 4), expected);
}

TEST_F(BootsimDataFaults, HangUpAfterDataLines) {
    BootsimProcess sim(Args({"--hangup-after", "3"}));
    LoaderLine line(sim.SlavePath(), 9600);
    ASSERT_TRUE(Speak880UntilData(line));
    for (int i = 0; i < 3; ++i)
        line.Send(sample.plainLines[static_cast<std::size_t>(i)]);
    // After the third data line bootsim hangs up, exits with 1, and reports the hang-up with the 3
    // lines it took. The report path comes from the fixture through Args.
    EXPECT_TRUE(line.HungUp());
    EXPECT_EQ(sim.Wait(), 1);
    const auto session = ReadJson(report)["sessions"][0];
    EXPECT_TRUE(session["hung_up"].get<bool>());
    EXPECT_EQ(session["data_lines"], 3);
}

} // namespace
} // namespace ktr::bootsim::test
