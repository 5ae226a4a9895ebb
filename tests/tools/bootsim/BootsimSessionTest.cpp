// The simulator's logic without a pty: line cutting, fault specifications and the session's
// bookkeeping of the dialogue and the data mode.
#include <gtest/gtest.h>

#include <stdexcept>

#include "tools/bootsim/Faults.h"
#include "tools/bootsim/LineSplitter.h"
#include "tools/bootsim/Session.h"

namespace ktr::bootsim {
namespace {

// Each case feeds its chunks in order to one splitter. CR, LF and a CR LF pair each end one line,
// so "\r\r" and "\n\r" give two empty lines and unended text gives none. A line that reaches
// kMaxLine bytes is cut there without a line end.
TEST(LineSplitter, CutsAtCrLfOrCrLfPairs) {
    const struct {
        std::vector<std::string> chunks;
        std::vector<std::string> lines;
    } cases[] = {
        {{"A\rB\n"}, {"A", "B"}},
        {{"A\r\nB\r\n"}, {"A", "B"}},
        {{"\r\r"}, {"", ""}},
        {{"\n\r"}, {"", ""}},
        {{"A\r", "\nB\r"}, {"A", "B"}}, // a CR LF pair split between two
                                        // reads
        {{"AB", "C"}, {}},
        {{std::string(LineSplitter::kMaxLine + 1, 'x')},
         {std::string(LineSplitter::kMaxLine, 'x')}},
    };
    for (const auto &c : cases) {
        LineSplitter splitter;
        std::vector<std::string> lines;
        for (const std::string &chunk : c.chunks)
            for (std::string &line : splitter.Feed(chunk))
                lines.push_back(line);
        EXPECT_EQ(lines, c.lines) << ::testing::PrintToString(c.chunks);
    }
}

// Options read as a command, an optional "@occurrence" and an optional "=value". The value is the
// reply text for WrongReply, milliseconds for DelayReply, a byte count for Noise, and "total/line"
// for Flood.
TEST(ReplyFault, ParsesCommandOccurrenceAndValue) {
    const ReplyFault pgl = ParseReplyFault(FaultKind::NoReply, "*PGL@2");
    EXPECT_EQ(pgl.command, "*PGL");
    EXPECT_EQ(pgl.occurrence, 2);
    // The command matches alone or followed by a space and arguments, never as the prefix of a
    // longer word.
    EXPECT_TRUE(pgl.Matches("*PGL 1000000000000000000"));
    EXPECT_TRUE(pgl.Matches("*PGL"));
    EXPECT_FALSE(pgl.Matches("*PGLX"));
    EXPECT_EQ(ParseReplyFault(FaultKind::WrongReply, "*ULE=OK. x").text, "OK. x");
    // Without a value, WrongReply answers "NG".
    EXPECT_EQ(ParseReplyFault(FaultKind::WrongReply, "*ULE").text, "NG");
    EXPECT_EQ(ParseReplyFault(FaultKind::DelayReply, "*SPD 4=250").delayMs, 250u);
    EXPECT_EQ(ParseReplyFault(FaultKind::Noise, "CR@1=3").noiseBytes, 3u);
    const ReplyFault lines = ParseReplyFault(FaultKind::Flood, "*MDL@1=8388608/8192");
    EXPECT_EQ(lines.floodBytes, 8388608u);
    EXPECT_EQ(lines.floodLine, 8192u);
    // A flood without "/line" has floodLine 0, meaning no line ends.
    EXPECT_EQ(ParseReplyFault(FaultKind::Flood, "*MDL=10").floodLine, 0u);
}

TEST(ReplyFault, RefusesWhatItCannotMeanExactly) {
    const std::pair<FaultKind, const char *> bad[] = {
        {FaultKind::NoReply, ""},           {FaultKind::NoReply, "@2"},
        {FaultKind::NoReply, "*ULE@0"},     {FaultKind::NoReply, "*ULE@x"},
        {FaultKind::NoReply, "*ULE=1"},     {FaultKind::DelayReply, "*PRG"},
        {FaultKind::DelayReply, "*PRG=1s"}, {FaultKind::Noise, "*PRG=-1"},
        {FaultKind::Flood, "*MDL"},         {FaultKind::Flood, "*MDL=0"},
        {FaultKind::Flood, "*MDL=8/0"},     {FaultKind::Flood, "*MDL=8/"},
        {FaultKind::Flood, "*MDL=/8"},
    };
    for (auto [kind, option] : bad)
        EXPECT_THROW(ParseReplyFault(kind, option), std::invalid_argument) << option;
}

// The filler runs through printable characters from '!' to '~' and wraps, with "\r\n" after every
// `line` filler bytes. For example, 7 bytes in lines of 3 give "!\"#", "$%&", "'". The piece size
// changes only how much each Next call returns.
TEST(FloodText, EndsALineAfterEveryLineBytesWhateverThePieces) {
    const struct {
        std::size_t bytes, line, piece;
        std::string text;
    } cases[] = {
        {7, 3, 2, "!\"#\r\n$%&\r\n'"},
        {6, 3, 4, "!\"#\r\n$%&\r\n"}, // a line end after the last filler byte too
        {5, 0, 2, "!\"#$%"},
        {96, 0, 1000,
         std::string("!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
                     "abcdefghijklmnopqrstuvwxyz{|}~!\"")},
    };
    for (const auto &c : cases) {
        FloodText flood(c.bytes, c.line);
        std::string text;
        // Next returns an empty string once every byte has been handed out, ending the loop.
        for (std::string piece = flood.Next(c.piece); !piece.empty(); piece = flood.Next(c.piece))
            text += piece;
        EXPECT_EQ(text, c.text) << c.bytes << "/" << c.line << " in pieces of " << c.piece;
    }
}

class SessionTest : public ::testing::Test {
protected:
    // Every session built here reports model "KLR880V" whatever its family.
    Session Make(int family, Faults faults = {}, std::uint32_t uleDelayMs = 0) {
        SessionConfig config;
        config.table = TableFor(family);
        config.model = "KLR880V";
        config.uleDelayMs = uleDelayMs;
        config.faults = std::move(faults);
        return Session(std::move(config));
    }
    // Joins only the Write actions' bytes, ignoring delays, breaks and rate switches.
    static std::string Written(const Actions &actions) {
        std::string bytes;
        for (const Action &a : actions)
            if (a.kind == Action::Kind::Write) bytes += a.bytes;
        return bytes;
    }
};

// Skipping "*MDL" and "*ULE" still enters data mode, and an unknown command gets "ERROR". After
// Finish the session counts as incomplete, with "*MDL" as the next step and five logged problems.
TEST_F(SessionTest, CommandsOutOfOrderAreAnsweredButSpoilTheUpdate) {
    Session s = Make(640);
    EXPECT_EQ(Written(s.HandleLine("", 9600, 0)), "BOOT 640\r\n");
    EXPECT_EQ(Written(s.HandleLine("*PRG", 9600, 1)), "OK\r\n"); // "*MDL" and "*ULE" skipped
    EXPECT_TRUE(s.InDataMode());
    EXPECT_EQ(Written(s.HandleLine("S9030000FC", 9600, 2)), "PROGRAM END\r\nDATA SUM: 0000\r\n");
    EXPECT_EQ(Written(s.HandleLine("*FOO", 9600, 3)), "ERROR\r\n");
    s.Finish();
    EXPECT_FALSE(s.Complete());
    EXPECT_EQ(s.NextStep(), "*MDL");
    EXPECT_EQ(s.Log().problems.size(), 5u);
}

// The HandleLine arguments after the text are the rate it came at and a time in milliseconds.
TEST_F(SessionTest, DataModeChecksAndSumsEveryRecord) {
    Session s = Make(640);
    s.HandleLine("*PRG", 9600, 0);
    const char *lines[] = {
        "S00600004844521B", // header: its last two bytes, 0x4452
        "S1060100aa55fffa", // lower-case hex is hexadecimal too
        "S5030001FB",       // a count record carries no image data
        "S1060100AA55FFFB", // checksum off by one
        "",                 // not a record at all
        "S9030000FC",
    };
    Actions last;
    for (const char *line : lines)
        last = s.HandleLine(line, 9600, 1);
    const SessionLog &log = s.Log();
    // All six count as data lines, and two are corrupt: the bad checksum and the empty line. Only
    // the valid S1 record adds image bytes, 3 of them summing to 0x1FE, shown as "01FE". The S0
    // header supplies the expected sum 0x4452.
    EXPECT_EQ(log.dataLines, 6u);
    EXPECT_EQ(log.corruptLines, 2u);
    EXPECT_EQ(log.dataBytes, 3u);
    EXPECT_EQ(log.imageSum, 0xAA + 0x55 + 0xFF);
    EXPECT_EQ(log.headerSum, 0x4452);
    EXPECT_EQ(Written(last), "PROGRAM END\r\nDATA SUM: 01FE\r\n");
    EXPECT_FALSE(s.InDataMode());
}

TEST_F(SessionTest, ActionsCarryDelaysBreaksAndTheRateSwitch) {
    Faults faults;
    faults.replyFaults = {ParseReplyFault(FaultKind::DelayReply, "*ULE=200"),
                          ParseReplyFault(FaultKind::Break, "*SPD")};
    Session s = Make(880, faults, 300);
    const Actions ule = s.HandleLine("*ULE", 9600, 0);
    ASSERT_EQ(ule.size(), 1u);
    // The fault's 200 ms adds to the configured 300 ms for "*ULE", giving 500.
    EXPECT_EQ(ule[0].delayMs, 500u);
    const Actions spd = s.HandleLine("*SPD 3", 9600, 0);
    // The break comes before the reply and the rate switch after it, so the SPEED line goes out at
    // the old rate.
    ASSERT_EQ(spd.size(), 3u);
    EXPECT_EQ(spd[0].kind, Action::Kind::Break);
    EXPECT_EQ(spd[1].bytes, "SPEED 38400 bps\r\n");
    EXPECT_EQ(spd[2].kind, Action::Kind::SwitchRate);
    EXPECT_EQ(spd[2].rate, 38400);
}

TEST_F(SessionTest, AFloodTakesThePlaceOfTheReplyAndItsEffect) {
    Faults faults;
    faults.replyFaults = {ParseReplyFault(FaultKind::Noise, "*SPD=2"),
                          ParseReplyFault(FaultKind::Flood, "*SPD=100/10")};
    Session s = Make(880, faults);
    const Actions spd = s.HandleLine("*SPD 5", 9600, 7);
    ASSERT_EQ(spd.size(), 2u); // the noise, then the flood; no reply, no switch of rate
    EXPECT_EQ(spd[0].bytes.size(), 2u);
    EXPECT_EQ(spd[1].kind, Action::Kind::Flood);
    EXPECT_EQ(spd[1].floodBytes, 100u);
    EXPECT_EQ(spd[1].floodLine, 10u);
    // The reply is logged as absent, and both fault names are logged in order.
    EXPECT_EQ(s.Log().commands.back().reply, std::nullopt);
    EXPECT_EQ(s.Log().commands.back().faults, (std::vector<std::string>{"noise", "flood"}));
    // FloodSent records how many flood bytes went out, here 60 of 100, along with the command and
    // the time 7 given with it.
    s.FloodSent(60);
    ASSERT_EQ(s.Log().floods.size(), 1u);
    const FloodSeen &flood = s.Log().floods[0];
    EXPECT_EQ(flood.command, "*SPD 5");
    EXPECT_EQ(flood.sent, 60u);
    EXPECT_EQ(flood.timeMs, 7u);
}

// With hangupAfter at 2, the first data line gets no actions and the second is replaced by a
// HangUp. After that, every line gets nothing and the session is not correct.
TEST_F(SessionTest, HangsUpAfterTheNthDataLineAndIgnoresTheRest) {
    Faults faults;
    faults.hangupAfter = 2;
    Session s = Make(640, faults);
    s.HandleLine("*PRG", 9600, 0);
    EXPECT_TRUE(s.HandleLine("S1060100AA55FFFA", 9600, 1).empty());
    const Actions second = s.HandleLine("S9030000FC", 9600, 2);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].kind, Action::Kind::HangUp);
    EXPECT_TRUE(s.Ended());
    EXPECT_TRUE(s.HandleLine("*OFF", 9600, 3).empty());
    EXPECT_FALSE(s.Correct());
}

// An empty line probes. Right after a probe it does not restart the session, but once "*MDL" has
// been handled it does; other commands never restart it.
TEST_F(SessionTest, ALoneCrRestartsOnlyPastTheProbe) {
    Session s = Make(880);
    s.HandleLine("", 9600, 0);
    EXPECT_FALSE(s.IsRestart("")); // probing again at the rate just found
    s.HandleLine("*MDL", 9600, 1);
    EXPECT_TRUE(s.IsRestart(""));
    EXPECT_FALSE(s.IsRestart("*MDL"));
}

} // namespace
} // namespace ktr::bootsim
