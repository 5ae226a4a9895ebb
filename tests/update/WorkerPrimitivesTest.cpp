// The send/wait primitives on the virtual clock: what counts as a reply, and when a wait ends.
#include <optional>

#include <gtest/gtest.h>

#include "FakeBootLoader.h"
#include "TestFiles.h"
#include "update/DataQueue.h"
#include "update/Unit410_2.h"
#include "update/UpdateWorker.h"

namespace ktr::update::test {
namespace {

class PrimitiveWorker : public TUpdateWorker {
public:
    using TUpdateWorker::FirmwareLines;
    using TUpdateWorker::SendAndExpect;
    using TUpdateWorker::SendAndWaitReply;
    using TUpdateWorker::SendFirmwareLines;
    using TUpdateWorker::SwitchBitRate;
    using TUpdateWorker::TUpdateWorker;
    using TUpdateWorker::WaitReply;

protected:
    void Execute() override {}
    std::string_view CommErrorText() const override { return "comm"; }
};

class Primitives : public testing::Test {
protected:
    FakeBootLoader fake{"unused", "M"};
    PrimitiveWorker worker{fake, fake.clock};
    std::string reply;
};

TEST_F(Primitives, LeftoverLineIsTakenAsTheNextReply) {
    fake.Arrive("OLD\r\n");
    fake.answers["*X"] = Answer{"NEW"};
    ASSERT_TRUE(worker.SendAndWaitReply("*X", reply, 100));
    EXPECT_EQ(reply, "OLD");
    ASSERT_TRUE(worker.WaitReply(reply, 100));
    EXPECT_EQ(reply, "NEW");
}

TEST_F(Primitives, EmptyEntriesFromCrLfAreSkipped) {
    fake.Arrive("\r\n\nA\r\nB\r");
    // One entry is taken per look, a look a millisecond.
    ASSERT_TRUE(worker.WaitReply(reply, 10));
    EXPECT_EQ(reply, "A");
    ASSERT_TRUE(worker.WaitReply(reply, 10));
    EXPECT_EQ(reply, "B");
    EXPECT_FALSE(worker.WaitReply(reply, 10));
    EXPECT_EQ(reply, "");
}

TEST_F(Primitives, TimeOutIsStrictlyGreaterAndALateLineWaitsForTheNextWait) {
    fake.answers["*ON_TIME"] = Answer{"A", 5000};
    EXPECT_TRUE(worker.SendAndWaitReply("*ON_TIME", reply, 5000));

    // At exactly the time-out a wait still goes on, even when something wakes it then (a bare
    // line end here); its last look, one tick later, still takes a line.
    fake.Arrive("\r\n", 5000);
    fake.answers["*EDGE"] = Answer{"C", 5001};
    EXPECT_TRUE(worker.SendAndWaitReply("*EDGE", reply, 5000));
    EXPECT_EQ(reply, "C");

    fake.answers["*LATE"] = Answer{"B", 5002};
    const auto start = fake.clock.now_ms();
    EXPECT_FALSE(worker.SendAndWaitReply("*LATE", reply, 5000));
    EXPECT_EQ(fake.clock.now_ms() - start, 5001u);
    EXPECT_TRUE(worker.WaitReply(reply, 1));
    EXPECT_EQ(reply, "B");
}

// A process that stood still (a sleep of the computer) wakes with its deadline past and the
// reply arrived but not yet brought in: the wait brings it in before it gives up.
TEST_F(Primitives, AReplyThatCameInTimeIsTakenByAWaitThatWakesLate) {
    fake.heldUntilCollected = true;
    fake.answers["*OFF"] = Answer{"OK", 10};
    EXPECT_TRUE(worker.SendAndExpect("*OFF", "OK", 5000));
    EXPECT_EQ(fake.collects, 1);
    fake.Arrive("CHECKSUM: 4452\r\n", 4000);
    ASSERT_TRUE(worker.WaitReply(reply, 5000));
    EXPECT_EQ(reply, "CHECKSUM: 4452");
    // With nothing there it is a time-out, after that one look.
    const auto start = fake.clock.now_ms();
    EXPECT_FALSE(worker.WaitReply(reply, 100));
    EXPECT_EQ(fake.clock.now_ms() - start, 101u);
    EXPECT_EQ(fake.collects, 3);
}

TEST_F(Primitives, WaitSurvivesTheTickCounterWrapping) {
    VirtualClock clock(0xFFFFFFFFu - 10);
    FakeBootLoader near{"unused", "M"};
    PrimitiveWorker w{near, clock};
    EXPECT_FALSE(w.WaitReply(reply, 100));
    EXPECT_EQ(static_cast<std::uint32_t>(clock.now_ms() - (0xFFFFFFFFu - 10)), 101u);
}

TEST_F(Primitives, SendAndExpectUpperCasesAndTrimsBothSides) {
    struct Row {
        const char *reply;
        const char *expected;
        bool match;
    };
    for (const Row &row :
         {Row{" ok ", "OK", true}, Row{"ok\t", " OK", true}, Row{"OK.", "OK", false},
          Row{"speed 57600 BPS", "SPEED 57600 bps", true},
          Row{"SPEED 38400 bps", "SPEED 57600 bps", false}, Row{"\xe4ok", "\xc4OK", false}}) {
        fake.answers["*C"] = Answer{row.reply};
        EXPECT_EQ(worker.SendAndExpect("*C", row.expected, 10), row.match) << row.reply;
    }
}

// The boot loader's clock, counting how often the worker waits on it.
class CountingClock final : public Clock {
public:
    explicit CountingClock(VirtualClock &inner) : inner_(inner) {}
    std::uint32_t now_ms() override { return inner_.now_ms(); }
    void sleep_ms(std::uint32_t ms) override {
        ++waits;
        inner_.sleep_ms(ms);
    }
    void wait_ms(Wakeup &wakeup, Wakeup::Ticket ticket, std::uint32_t ms) override {
        ++waits;
        inner_.wait_ms(wakeup, ticket, ms);
    }
    int waits = 0;

private:
    VirtualClock &inner_;
};

TEST_F(Primitives, AWaitSleepsUntilThereIsNewsInsteadOfPolling) {
    CountingClock counting(fake.clock);
    PrimitiveWorker sleeper{fake, counting};
    fake.answers["*ULE"] = Answer{"OK", 170000};
    auto start = fake.clock.now_ms();
    ASSERT_TRUE(sleeper.SendAndWaitReply("*ULE", reply, 180000));
    EXPECT_EQ(fake.clock.now_ms() - start, 170000u); // woken by the reply itself
    EXPECT_EQ(counting.waits, 1);

    start = fake.clock.now_ms();
    EXPECT_FALSE(sleeper.WaitReply(reply, 180000));
    EXPECT_EQ(fake.clock.now_ms() - start, 180001u);
    EXPECT_EQ(counting.waits, 2);
}

// The data phase keeps the line fed from a queue sized from the bit rate and tops it up in
// batches: the lines go out whole and in order, the queue never runs dry between the first and
// the last line, the worker hands over many lines a batch, and the bar counts exactly the lines
// handed over.
TEST_F(Primitives, TheDataPhaseTopsUpTheQueueAheadOfTheLineInBatches) {
    struct Row {
        int rate;
        long drainPerMs; // what leaves the queue at that rate
    };
    for (const Row row : {Row{115200, 12}, Row{57600, 6}, Row{9600, 1}}) {
        SCOPED_TRACE(row.rate);
        FakeBootLoader f{"unused", "M"};
        PrimitiveWorker w{f, f.clock};
        std::vector<std::string> lines = {kSampleLines.front()};
        for (int j = 0; j < 300; ++j)
            lines.push_back(kSampleLines[1 + j % 3]);
        lines.push_back(kSampleLines.back());
        for (const auto &line : lines)
            w.FirmwareLines.Append(line);
        f.AnswerLastLine(lines.back(), kSampleSum);
        f.modelQueue = true;
        f.drainPerMs = row.drainPerMs;
        f.answers.clear();
        ASSERT_TRUE(w.SwitchBitRate(row.rate));
        f.loaderRate = row.rate;

        ASSERT_TRUE(w.SendFirmwareLines());
        std::vector<SentLine> expected;
        for (const auto &line : lines)
            expected.push_back({line, row.rate});
        EXPECT_EQ(f.sent, expected);
        const DataQueueLevels levels = DataQueueLevelsFor(row.rate);
        EXPECT_LE(f.maxPendingAtDataSend, levels.fill);
        EXPECT_GT(f.minPendingAtBatch, 0);
        EXPECT_GE(f.minPendingAtBatch, levels.refill - row.drainPerMs);
        if (row.rate > 9600) {
            EXPECT_LT(f.batches * 4, static_cast<int>(lines.size()));
        }
        // Position j says lines 0..j-1 are handed over, no more and no fewer; one a batch.
        const int n = static_cast<int>(lines.size());
        ASSERT_EQ(static_cast<int>(f.positions.size()), f.batches + 1);
        for (std::size_t i = 0; i + 1 < f.positions.size(); ++i)
            EXPECT_EQ(static_cast<std::size_t>(f.positions[i]), f.sentAtPos[i]) << i;
        EXPECT_EQ(f.positions.end()[-2], n - 1);
        EXPECT_EQ(f.positions.back(), n);
    }
}

// Termination, lost data or a device gone ends a wait the moment it happens. Lost data wins
// even over a reply already there, as it can no longer make the run succeed; a reply that came
// before the device went is still the reply.
TEST_F(Primitives, TerminationOrALostLinkEndsAWaitAtOnce) {
    struct Row {
        const char *name;
        std::optional<Answer> answer;
        void (*strike)(FakeBootLoader &, PrimitiveWorker &);
        bool replyTaken;
    };
    const auto loseData = [](FakeBootLoader &f, PrimitiveWorker &) {
        f.linkLost = true;
        f.activity.notify();
    };
    const auto unplug = [](FakeBootLoader &f, PrimitiveWorker &) {
        f.deviceGone = true;
        f.activity.notify();
    };
    for (const Row &row : {
             Row{"terminated", std::nullopt,
                 [](FakeBootLoader &, PrimitiveWorker &w) { w.Terminate(); }, false},
             Row{"data lost", std::nullopt, loseData, false},
             Row{"data lost, reply queued", Answer{"OK"}, loseData, false},
             Row{"device gone", std::nullopt, unplug, false},
             Row{"device gone, reply queued", Answer{"OK"}, unplug, true},
         }) {
        FakeBootLoader f{"unused", "M"};
        PrimitiveWorker w{f, f.clock};
        f.answers["*ULE"] = row.answer;
        f.onSend = [&](FakeBootLoader &g) { row.strike(g, w); };
        const auto start = f.clock.now_ms();
        EXPECT_EQ(w.SendAndWaitReply("*ULE", reply, 180000), row.replyTaken) << row.name;
        EXPECT_EQ(f.clock.now_ms(), start) << row.name;
        EXPECT_EQ(reply, row.replyTaken ? "OK" : "") << row.name;
    }
}

TEST(BootSum, RefusedListsDependOnTheModel) {
    struct Row {
        const char *model;
        const char *sum;
        bool mayRewrite;
    };
    for (const Row &row : {
             Row{"MX410K", "61B4", false},
             Row{"PMX910K", "61B4", false},
             Row{"MX410K", "54A6", false},
             Row{"MX910K", "54A6", true},
             Row{"MX410K", "20FC", true},
             Row{"MX910K", "20FC", false},
             Row{"PMX410K", "3F31", false},
             Row{"mx410k", "2B86", false},
             Row{"MX410K", "d9dc", true},
             Row{"MX410K", "D9DC", false},
             Row{"MX410K", "", true},
             Row{"MX910K", "1234", true},
         })
        EXPECT_EQ(TWrite410::CheckBootSum(row.model, row.sum), row.mayRewrite)
            << row.model << " " << row.sum;
}

TEST(BootSum, CharactersElevenToFourteen) {
    EXPECT_EQ(Chars11To14("CHECKSUM: ABCDEF"), "ABCD");
    EXPECT_EQ(Chars11To14("CHECKSUM: AB"), "AB");
    EXPECT_EQ(Chars11To14("CHECKSUM: "), "");
    EXPECT_EQ(Chars11To14(""), "");
}

} // namespace
} // namespace ktr::update::test
