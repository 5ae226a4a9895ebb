// The session over the real serial component on a scripted port: bytes and rates on the wire,
// reply assembly, the view on the owner thread, Cancel, and port failures.
#include <chrono>
#include <fstream>
#include <iterator>

#include "SessionFixture.h"
#include "base/PathText.h"
#include "comm/LinePacer.h"
#include "update/Messages.h"

namespace ktr::update::test {
namespace {

TEST_F(Session, RunsAWholeUpdateThroughTheComponent) {
    Start();
    ASSERT_TRUE(RunUntil([&] { return Saw("ended: completed"); }));
    EXPECT_EQ(session.Result(), Outcome::Completed);

    std::string wire;
    for (const char *c :
         {"", "*MDL", "*SPD 4", "*PGL 1000000000000000000", "*ULE", "*SCB 1", "*PRG"})
        wire += std::string(c) + "\r";
    for (const auto &l : kSampleLines)
        wire += l + "\r";
    wire += "*PGL 1000000000000000000\r*OFF\r";
    EXPECT_EQ(line->Written(), wire);

    // Opened at 9600 bit/s, 8N1, no flow control; later at the transfer rate.
    const auto calls = line->Calls();
    EXPECT_NE(std::find_if(calls.begin(), calls.end(),
                           [](const std::string &c) {
                               return c.rfind("SetCommState(baud=9600 size=8 parity=0 stop=0", 0) ==
                                      0;
                           }),
              calls.end());
    EXPECT_EQ(line->State().BaudRate, 57600u);
    EXPECT_EQ(line->State().Flags & (comm::dcb::fOutxCtsFlow | comm::dcb::fOutX | comm::dcb::fInX),
              0u);

    // Over a second of protocol time, yet the worker slept only when there was nothing to
    // do: once per reply and per line handed over, not once a millisecond.
    EXPECT_LT(clock.waits.load(), 100);
    EXPECT_FALSE(view.offThread);
    // The worker counted the lines' bytes as it read the file, before the data phase.
    const auto counted = std::find(view.events.begin(), view.events.end(), "bytes 147");
    EXPECT_LT(counted, std::find(view.events.begin(), view.events.end(), "range 0 5"));
    // The bar moves forward only, and always shows the last data line and the end.
    ASSERT_GE(view.positions.size(), 2u);
    EXPECT_TRUE(std::is_sorted(view.positions.begin(), view.positions.end()));
    EXPECT_EQ(view.positions.end()[-2], 4); // lines 0..3 handed over
    EXPECT_EQ(view.positions.back(), 5);
    const std::vector<std::string> tail = {"blink off", "hide",
                                           "beep",      "info: " + std::string(msg::kCompleted),
                                           "close",     "ended: completed"};
    ASSERT_GE(view.events.size(), tail.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), view.events.end() - tail.size()));
    EXPECT_NE(traceText.str().find("  9600 > *MDL\n"), std::string::npos) << traceText.str();
    EXPECT_NE(traceText.str().find("  9600 < KLR880V\n"), std::string::npos);
    EXPECT_NE(traceText.str().find(" 57600 > *OFF\n"), std::string::npos);
}

TEST_F(Session, CancelInTheDataPhaseWaitsForTheWorkerAndShowsNothing) {
    // Writes stall from "*PRG" on, so the queue fills and the worker waits in the data phase.
    responder.after = [&](const std::string &command) {
        if (command == "*PRG") line->HoldWrites(true);
    };
    std::vector<std::string> lines(20, kSampleLines[1]);
    lines.front() = kSampleLines.front();
    lines.back() = kSampleLines.back();
    session.SetEndListener(&view);
    session.StartUpdate(
        {dir.WriteLines("KLR880V_V1.scn", lines), "KLR880V", 3, "", [] { return 57600; }});
    ASSERT_TRUE(RunUntil([&] { return Saw("range 0 20"); }));
    EXPECT_TRUE(session.Cancel(2000));
    EXPECT_FALSE(session.WorkerRunning());
    EXPECT_EQ(session.Result(), Outcome::Cancelled);
    loop.runFor(20);
    EXPECT_EQ(view.events.back(), "range 0 20");
}

// A data phase long enough for many batches: the worker hands several lines over at once and
// the transmit thread writes several at a time, yet the line carries every line whole and in
// order, and nothing leaves after "Cancel" but what the system had already taken.
class ManyLines : public Session {
protected:
    void StartMany() {
        lines = {kSampleLines.front()};
        for (int j = 0; j < 400; ++j)
            lines.push_back(kSampleLines[1 + j % 3]);
        lines.push_back(kSampleLines.back());
        for (const char *c :
             {"", "*MDL", "*SPD 4", "*PGL 1000000000000000000", "*ULE", "*SCB 1", "*PRG"})
            wire += std::string(c) + "\r";
        for (const auto &l : lines)
            wire += l + "\r";
        session.SetEndListener(&view);
        session.StartUpdate(
            {dir.WriteLines("KLR880V_V1.scn", lines), "KLR880V", 3, "", [] { return 57600; }});
    }
    std::size_t Writes() const {
        const auto calls = line->Calls();
        return static_cast<std::size_t>(
            std::count_if(calls.begin(), calls.end(),
                          [](const std::string &c) { return c.starts_with("Write("); }));
    }
    std::vector<std::string> lines;
    std::string wire; // up to the last firmware line
};

TEST_F(ManyLines, GoOutWholeAndInOrderInFewerWritesThanLines) {
    StartMany();
    ASSERT_TRUE(RunUntil([&] { return Saw("ended: completed"); }, 20000));
    EXPECT_EQ(line->Written(), wire + "*PGL 1000000000000000000\r*OFF\r");
    EXPECT_LT(Writes() * 2, lines.size());
}

TEST_F(ManyLines, CancelSendsNothingTheSystemHadNotTaken) {
    StartMany();
    const std::size_t dataStart = wire.find("*PRG\r") + 5;
    ASSERT_TRUE(RunUntil([&] { return line->Written().size() > dataStart + 2000; }, 20000));
    EXPECT_TRUE(session.Cancel(2000));
    const std::size_t atCancel = line->Written().size();
    loop.runFor(100);
    const std::string written = line->Written();
    // At most the one write the transmit thread had begun: the lead.
    EXPECT_LE(written.size(), atCancel + 57600 / 10 * comm::LinePacer::kLeadMs / 1000);
    EXPECT_EQ(written, wire.substr(0, written.size()));
    EXPECT_EQ(session.Result(), Outcome::Cancelled);
}

TEST_F(Session, ASecondStartIsRefusedAndTheFirstUpdateGoesOn) {
    Start();
    EXPECT_THROW(session.StartUpdate({"elsewhere_1.mot", "KLR880V", 4, "", {}}), Exception);
    ASSERT_TRUE(RunUntil([&] { return Saw("ended: completed"); }));
    EXPECT_EQ(session.Result(), Outcome::Completed);
}

TEST_F(Session, CancelAfterTheEndLeavesTheResultAlone) {
    responder.answers[""] = "";
    Start();
    ASSERT_TRUE(RunUntil([&] { return Saw("ended: communication error"); }));
    EXPECT_TRUE(session.Cancel(0));
    EXPECT_EQ(session.Result(), Outcome::CommError);
    EXPECT_TRUE(Saw("error: " + std::string(msg::kCommError)));
}

// The record hears every line the trace does, and has its final name before the box shows.
TEST_F(Session, TheRecordHasTheTracesLinesAndItsNameBeforeTheBox) {
    responder.answers["*MDL"] = "KLR999\r\n"; // the wrong model
    UpdateRecord record(dir.path() / "records", clock);
    RecordHeader header;
    header.firmware = dir.path() / "none.scn";
    header.model = "KLR880V";
    ASSERT_TRUE(record.Begin(header));
    std::string nameAtBox;
    session.SetRecord(&record);
    Start();
    ASSERT_TRUE(RunUntil([&] {
        if (nameAtBox.empty() && Saw("error: " + msg::WrongModel("KLR880V")))
            nameAtBox = PathString(record.Path().filename());
        return Saw("ended: wrong model");
    }));
    EXPECT_TRUE(nameAtBox.ends_with("_KLR880V_wrong-model.txt")) << nameAtBox;
    record.Finish({session.Result(), "", std::nullopt});
    std::ifstream in(record.Path(), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    std::istringstream trace(traceText.str());
    for (std::string entry; std::getline(trace, entry);)
        EXPECT_NE(text.find(entry.substr(10) + "\n"), std::string::npos) << entry;
    EXPECT_NE(text.find("  9600 < KLR999\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Shown:        Error\n    This scanner is not an object for KLR880V."),
              std::string::npos)
        << text;
}

// Part of what the worker handed over never reached the scanner: a block given up after the
// write time-out or a failed write, or the adapter unplugged. The run ends at once with the
// family's communication error, and nothing more goes out: not the lines queued behind the lost
// block, although the line takes bytes again at once.
struct LostLinkCase {
    const char *name;
    const char *command; // the fault strikes once this command has been answered (or not)
    bool silent;         // the command draws no reply
    void (*fault)(comm::FakeLine &);
};

class LostLink : public Session, public testing::WithParamInterface<LostLinkCase> {};

TEST_P(LostLink, EndsTheUpdateWithTheCommunicationError) {
    const LostLinkCase &c = GetParam();
    if (c.silent) responder.answers.erase(c.command);
    std::string sentBeforeFault;
    responder.after = [&](const std::string &command) {
        if (command != c.command || !sentBeforeFault.empty()) return;
        sentBeforeFault = line->Written();
        c.fault(*line);
    };
    Start();
    ASSERT_TRUE(RunUntil([&] { return Saw("ended: communication error"); }));
    EXPECT_EQ(session.Result(), Outcome::CommError);
    const std::vector<std::string> tail = {"error: " + std::string(msg::kCommError), "close",
                                           "ended: communication error"};
    ASSERT_GE(view.events.size(), tail.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), view.events.end() - tail.size()));

    loop.runFor(50);
    EXPECT_EQ(line->Written(), sentBeforeFault);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LostLink,
    testing::Values(LostLinkCase{"write_timeout_in_data_phase", "*PRG", false,
                                 [](comm::FakeLine &l) { l.StallNextWrite(); }},
                    // A write that fails, whatever the reason: never a finished block.
                    LostLinkCase{"write_fails_in_data_phase", "*PRG", false,
                                 [](comm::FakeLine &l) { l.FailNext("Write"); }},
                    LostLinkCase{"write_fails_in_probe", "", true,
                                 [](comm::FakeLine &l) { l.FailNext("Write"); }},
                    // The far end went away and the driver only says so when asked (status and
                    // writes fail, the event wait stays pending).
                    LostLinkCase{"device_fails_quietly_in_data_phase", "*PRG", false,
                                 [](comm::FakeLine &l) { l.FailQuietly(); }},
                    LostLinkCase{"unplugged_during_ule_wait", "*ULE", true,
                                 [](comm::FakeLine &l) { l.Unplug(); }}),
    [](const auto &info) { return std::string(info.param.name); });

// The system is held awake from the worker's start until it has left, and let go before the
// end is told, however the update ends; a port that never opened never takes it.
struct AwakeCase {
    const char *name;
    const char *silentCommand; // draws no reply (nullptr: none)
    const char *wrongModel;    // the *MDL reply (nullptr: the right one)
    bool missingFile;
    const char *ended;
};

class HeldAwake : public Session, public testing::WithParamInterface<AwakeCase> {};

TEST_P(HeldAwake, FromTheWorkersStartToItsEnd) {
    const AwakeCase &c = GetParam();
    if (c.silentCommand) responder.answers.erase(c.silentCommand);
    if (c.wrongModel) responder.answers["*MDL"] = std::string(c.wrongModel) + "\r\n";
    bool heldAtProbe = false, heldWhenTold = true;
    responder.after = [&](const std::string &command) {
        if (command.empty()) heldAtProbe = awake.Held();
    };
    view.whenEnded = [&] { heldWhenTold = awake.taken != awake.released; };
    session.SetEndListener(&view);
    const std::string file = c.missingFile ? PathString(dir.path() / "KLR880V_V9.scn")
                                           : dir.WriteLines("KLR880V_V1.scn", kSampleLines);
    EXPECT_EQ(awake.taken, 0);
    session.StartUpdate({ToPath(file), "KLR880V", 3, "", [] { return 57600; }});
    ASSERT_TRUE(RunUntil([&] { return Saw(std::string("ended: ") + c.ended); }));
    EXPECT_EQ(heldAtProbe, !c.missingFile);
    EXPECT_FALSE(heldWhenTold);
    EXPECT_EQ(awake.taken, 1);
    EXPECT_EQ(awake.released, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, HeldAwake,
    testing::Values(AwakeCase{"completed", nullptr, nullptr, false, "completed"},
                    AwakeCase{"silent", "", nullptr, false, "communication error"},
                    AwakeCase{"wrong_model", nullptr, "KLR880X", false, "wrong model"},
                    AwakeCase{"missing_file", nullptr, nullptr, true, "file problem"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Session, CancelLetsTheSystemGo) {
    responder.after = [&](const std::string &command) {
        if (command == "*PRG") line->HoldWrites(true);
    };
    Start();
    ASSERT_TRUE(RunUntil([&] { return Saw("blink on"); }));
    EXPECT_TRUE(awake.Held());
    EXPECT_TRUE(session.Cancel(2000));
    EXPECT_EQ(awake.released, 1);
}

// A system that cannot be asked: the update goes on, and the user hears of it once.
TEST_F(Session, ASystemThatWillNotStayAwakeIsToldOnceAndTheUpdateGoesOn) {
    awake.refusal = "no logind";
    Start();
    ASSERT_TRUE(RunUntil([&] { return Saw("ended: completed"); }));
    EXPECT_EQ(std::count(view.events.begin(), view.events.end(), "not awake: no logind"), 1);
}

TEST(SessionLifetime, DestroyingASessionWhoseWorkerWaitsEndsItPromptly) {
    TestDir dir;
    comm::EventLoop loop;
    auto line = std::make_shared<comm::FakeLine>();
    LineResponder responder{line};
    responder.answers.erase("*MDL"); // the worker waits 5000 ms of the real clock
    RecordingView view;
    AwakeLog awake;
    auto session = std::make_unique<UpdateSession>(Family::F880, loop, view, SystemClock(),
                                                   line->Factory(), awake.Factory());
    session->StartUpdate({dir.WriteLines("KLR880V_V1.scn", kSampleLines), "KLR880V", 3, "", {}});
    ASSERT_TRUE(loop.runUntil(
        [&] {
            responder.Pump();
            return line->Written().find("*MDL\r") != std::string::npos;
        },
        3000));
    const auto start = std::chrono::steady_clock::now();
    session.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_FALSE(line->IsOpen());
    EXPECT_EQ(awake.taken, 1);
    EXPECT_EQ(awake.released, 1);
}

TEST_F(Session, PortThatCannotBeOpenedRaisesAndStartsNoWorker) {
    line->AddDevice("/dev/other");
    EXPECT_THROW(Start(), comm::ECommError);
    EXPECT_FALSE(session.WorkerRunning());
    EXPECT_EQ(session.Result(), Outcome::PortProblem);
    EXPECT_TRUE(session.Cancel());
    EXPECT_EQ(awake.taken, 0); // the system was never asked
}

TEST_F(Session, RateTheDriverRefusesIsReported) {
    responder.answers.erase("*SPD 4");
    Start();
    ASSERT_TRUE(RunUntil([&] { return Saw("blink on"); }));
    line->FailNext("SetCommState");
    line->Receive("SPEED 57600 bps\r\n");
    ASSERT_TRUE(RunUntil([&] { return Saw("ended: port problem"); }));
    EXPECT_TRUE(Saw("error: " + msg::RateRefused(57600, comm::kMsgBitRate)));
}

TEST(PartialLine, AFragmentLeftByOneSessionStartsTheNextSessionsFirstLine) {
    ReplyLines first, second;
    std::string &partial = UpdateSession::PartialLine(Family::F640);
    partial.clear();
    first.Append("OK\r\nPROG", partial);
    EXPECT_EQ(first.Count(), 2u);
    second.Append("RAM END\r", partial);
    EXPECT_EQ(second.Take(), "PROGRAM END");
    EXPECT_NE(&UpdateSession::PartialLine(Family::F880), &partial);
}

} // namespace
} // namespace ktr::update::test
