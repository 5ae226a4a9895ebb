// A line that stops, and a process that stops: whatever the phase, a run ends by itself with an
// error and Cancel ends it at once; a reply that came while the process stood is a reply.
#include <chrono>
#include <cstdint>
#include <thread>

#include "SessionFixture.h"

namespace ktr::update::test {
namespace {

// An S3 record of 250 data bytes: 514 characters, the longest line the format allows.
std::string LongRecord(std::uint32_t address) {
    std::vector<std::uint8_t> bytes = {
        0xFF, static_cast<std::uint8_t>(address >> 24), static_cast<std::uint8_t>(address >> 16),
        static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address)};
    for (int i = 0; i < 250; ++i)
        bytes.push_back(static_cast<std::uint8_t>(i));
    unsigned sum = 0;
    for (auto b : bytes)
        sum += b;
    bytes.push_back(static_cast<std::uint8_t>(~sum));
    std::string line = "S3";
    static const char *hex = "0123456789ABCDEF";
    for (auto b : bytes) {
        line += hex[b >> 4];
        line += hex[b & 15];
    }
    return line;
}

// How the line stops taking bytes.
struct StallCase {
    const char *name;
    void (*stall)(comm::FakeLine &, Clock &);
    bool queueReported; // the system tells what it still holds for output
};

const StallCase kStalls[] = {
    // XOFF on a UART: the driver takes bytes and holds them, and says so.
    {"xoff", [](comm::FakeLine &l, Clock &c) { l.ModelOutputQueue(c, 4096, -1, true); }, true},
    // A far end that stopped reading a pseudo-terminal: its buffer fills, nobody says so.
    {"far_end_stopped", [](comm::FakeLine &l, Clock &c) { l.ModelOutputQueue(c, 600, -1, false); },
     false},
    // A driver that takes nothing: every write runs out its time-out.
    {"driver_takes_nothing", [](comm::FakeLine &l, Clock &) { l.StallWrites(true); }, true},
};

// Where the run is when the line stops: from the start, or once `after` has been answered (the
// second data line: once it has been taken).
struct PhaseCase {
    const char *name;
    const char *after;             // nullptr: from the start
    bool looksSentWhereUnreported; // bytes held unreported look sent: only the reply is missed
};

constexpr const char *kSecondDataLine = "second data line";

const PhaseCase kPhases[] = {
    {"probe", nullptr, false},
    {"identification", "", true},
    {"data", kSecondDataLine, false},
    {"closing_commands", "S9030000FC", true},
};

class Stalled : public Session,
                public testing::WithParamInterface<std::tuple<StallCase, PhaseCase>> {
protected:
    // Lines of 514 characters in blocks of 18 bytes: a line takes 29 of the 32 blocks the port
    // queues, so the worker also waits for room in the port while the line stands.
    void StartLongLines() {
        const StallCase stall = std::get<0>(GetParam());
        const PhaseCase phase = std::get<1>(GetParam());
        lines = {kSampleLines.front()};
        for (std::uint32_t i = 0; i < 8; ++i)
            lines.push_back(LongRecord(0x1000 + 250 * i));
        lines.push_back(kSampleLines.back());
        if (phase.after == nullptr) {
            Stall(stall);
        } else {
            const std::string trigger = phase.after == kSecondDataLine ? lines[2] : phase.after;
            responder.after = [this, trigger, stall](const std::string &command) {
                if (!stalled && command == trigger) Stall(stall);
            };
        }
        session.CommX1().SetBufLenTrans(18);
        session.SetEndListener(&view);
        session.StartUpdate(
            {dir.WriteLines("KLR880V_V1.scn", lines), "KLR880V", 3, "", [] { return 57600; }});
    }
    void Stall(const StallCase &stall) {
        stalled = true;
        responder.answers.clear(); // the scanner hears nothing more
        stall.stall(*line, clock);
    }
    bool Ended() const {
        return std::any_of(view.events.begin(), view.events.end(),
                           [](const std::string &e) { return e.rfind("ended: ", 0) == 0; });
    }

    std::vector<std::string> lines;
    bool stalled = false;
};

TEST_P(Stalled, EndsByItselfWithAnError) {
    const auto &[stall, phase] = GetParam();
    StartLongLines();
    ASSERT_TRUE(RunUntil([&] { return Ended(); }, 20000));
    const bool looksSent = !stall.queueReported && phase.looksSentWhereUnreported;
    EXPECT_EQ(session.Result(), looksSent ? Outcome::ProgramError : Outcome::CommError);
    EXPECT_FALSE(session.WorkerRunning());
}

TEST_P(Stalled, CancelEndsItAtOnce) {
    StartLongLines();
    ASSERT_TRUE(RunUntil([&] { return stalled; }));
    loop.runFor(30); // the worker is into its wait
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(session.Cancel(2000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    if (!Ended()) {
        EXPECT_EQ(session.Result(), Outcome::Cancelled);
    }
}

INSTANTIATE_TEST_SUITE_P(LinesAndPhases, Stalled,
                         testing::Combine(testing::ValuesIn(kStalls), testing::ValuesIn(kPhases)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) + "_in_" +
                                    std::get<1>(info.param).name;
                         });

// The whole process stops (a sleep of the computer) while the worker waits for "*MDL"'s answer,
// which arrives meanwhile; the worker wakes with its deadline long past, before the owner thread
// or the receive thread have passed the answer on. The run goes on as if nothing had happened.
struct PauseCase {
    const char *name;
    const char *command;
    const char *answer;
    bool eventSeen; // the receive thread has queued its news for the (stopped) owner thread
};

class Paused : public Session, public testing::WithParamInterface<PauseCase> {};

TEST_P(Paused, AReplyThatCameInTimeIsTheReply) {
    const PauseCase &c = GetParam();
    responder.answers.erase(c.command);
    bool asked = false;
    responder.after = [&](const std::string &command) { asked |= command == c.command; };
    Start();
    ASSERT_TRUE(RunUntil([&] { return asked; }));
    // From here the owner thread runs nothing until the worker's deadline has passed and it has
    // asked the owner thread for what arrived.
    const int before = loop.posts;
    if (c.eventSeen) {
        line->Receive(c.answer);
    } else {
        line->ArriveUnseen(c.answer);
    }
    const int expected = before + 1 + (c.eventSeen ? 1 : 0);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (loop.posts < expected && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GE(loop.posts, expected);
    EXPECT_TRUE(RunUntil([&] { return Saw("ended: completed"); }));
    EXPECT_EQ(session.Result(), Outcome::Completed);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, Paused,
    testing::Values(PauseCase{"still_in_the_port", "*MDL", "KLR880V\r\n", false},
                    PauseCase{"queued_for_the_owner_thread", "*MDL", "KLR880V\r\n", true}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace ktr::update::test
