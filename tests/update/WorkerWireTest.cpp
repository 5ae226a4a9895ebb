// Each family's complete dialogue with a healthy boot loader: every line sent, at which rate,
// what the dialog is told, and that no file was left or changed.
#include <algorithm>

#include <gtest/gtest.h>

#include "FakeBootLoader.h"
#include "TestFiles.h"
#include "codec/FirmwareFile.h"
#include "update/DataQueue.h"
#include "update/Messages.h"
#include "update/Workers.h"

namespace ktr::update::test {
namespace {

// One step of a family's dialogue: what goes out at which rate, how long the worker waits for
// the reply (0: none awaited) and the fixed pause before it goes out. The wait for the boot
// loader's sum line sends nothing.
struct Step {
    std::string text;
    int rate = 0;
    std::uint32_t timeout = 0;
    std::uint32_t pauseBefore = 0;
    bool sends = true;
};
using Wire = std::vector<Step>;

constexpr std::uint32_t kAfterSpeedChange = 1000;

void Command(Wire &w, int rate, std::string text, std::uint32_t timeout,
             std::uint32_t pauseBefore = 0) {
    w.push_back({std::move(text), rate, timeout, pauseBefore});
}
// Lines 0..N-2 unanswered, the last answered by "PROGRAM END", then the wait for the sum line.
void DataPhase(Wire &w, int rate, const codec::Lines &data) {
    for (std::size_t j = 0; j + 1 < data.size(); ++j)
        w.push_back({data[j], rate});
    Command(w, rate, data.back(), 5000);
    w.push_back({"(sum line)", rate, 5000, 0, false});
}

Wire Wire410(const codec::Lines &data) {
    Wire w;
    Command(w, 9600, "", 1000);
    Command(w, 9600, "*SUM", 5000);
    Command(w, 9600, "*SPD 4", 5000);
    Command(w, 57600, "*PGL 11000000000", 5000, kAfterSpeedChange);
    Command(w, 57600, "*ULE", 180000);
    Command(w, 57600, "*PRG", 5000);
    DataPhase(w, 57600, data);
    Command(w, 57600, "*PGL 11000000000", 5000);
    return w;
}

Wire Wire508(const codec::Lines &data) {
    Wire w;
    Command(w, 9600, "", 1000);
    Command(w, 9600, "*MDL", 5000);
    Command(w, 9600, "*SPD 4", 5000);
    Command(w, 57600, "*PGL 110000000", 5000, kAfterSpeedChange);
    Command(w, 57600, "*ULE", 180000);
    Command(w, 57600, "*PRG", 5000);
    DataPhase(w, 57600, data);
    Command(w, 57600, "*PGL 110000000", 5000);
    return w;
}

Wire Wire880(const codec::Lines &data, int rate, const char *speed) {
    Wire w;
    Command(w, 9600, "", 1000);
    Command(w, 9600, "*MDL", 5000);
    Command(w, 9600, speed, 5000);
    Command(w, rate, "*PGL 1000000000000000000", 5000, kAfterSpeedChange);
    Command(w, rate, "*ULE", 180000);
    Command(w, rate, "*SCB 1", 5000);
    Command(w, rate, "*PRG", 5000);
    DataPhase(w, rate, data);
    Command(w, rate, "*PGL 1000000000000000000", 5000);
    Command(w, rate, "*OFF", 5000);
    return w;
}

Wire Wire640(const codec::Lines &data) {
    Wire w;
    Command(w, 9600, "", 1000);
    Command(w, 9600, "*MDL", 5000);
    Command(w, 9600, "*ULE", 180000);
    Command(w, 9600, "*PRG", 5000);
    DataPhase(w, 9600, data);
    Command(w, 9600, "*OFF", 5000);
    return w;
}

// What the port should have received, in order.
std::vector<SentLine> SentOf(const Wire &wire) {
    std::vector<SentLine> sent;
    for (const Step &step : wire)
        if (step.sends) sent.push_back({step.text, step.rate});
    return sent;
}

codec::Lines Converted(codec::Variant variant, int keyRow) {
    return codec::ConvertLines(kSampleLines, variant, keyRow).lines;
}

struct WireCase {
    const char *name;
    Family family;
    const char *fileName;
    const char *model;
    int bitRate;
    Wire expected;
};

class WireTable : public testing::TestWithParam<WireCase> {
protected:
    // The sample in a folder of its own and a healthy boot loader for it.
    struct Run {
        explicit Run(const WireCase &c) : fake(dir.WriteLines(c.fileName, kSampleLines), c.model) {
            fake.bitRate = c.bitRate;
            fake.AnswerLastLine(kSampleLines.back(), kSampleSum); // converting leaves S9 as is
        }
        Outcome Go(Family family) {
            auto worker = MakeWorker(family, fake, fake.clock);
            worker->Run();
            return worker->Result();
        }
        TestDir dir;
        FakeBootLoader fake;
    };
};

TEST_P(WireTable, SendsExactlyTheDialogueAndReportsCompletion) {
    const WireCase &c = GetParam();
    Run run(c);
    auto &fake = run.fake;
    fake.modelQueue = true;
    const auto before = run.dir.Snapshot();

    EXPECT_EQ(run.Go(c.family), Outcome::Completed);

    EXPECT_EQ(fake.sent, SentOf(c.expected));
    // Every reply comes as soon as its command has left the queue, so the only time between two
    // commands is that and a fixed pause.
    std::size_t k = 0;
    for (const Step &step : c.expected) {
        if (!step.sends) continue;
        if (step.pauseBefore && k > 0 && k < fake.sentAt.size()) {
            const auto heard = (fake.sent[k - 1].text.size() + 1 + 15) / 16;
            EXPECT_EQ(fake.sentAt[k] - fake.sentAt[k - 1], step.pauseBefore + heard) << step.text;
        }
        ++k;
    }
    EXPECT_EQ(fake.boxes, std::vector<std::string>{"info: " + std::string(msg::kCompleted)});
    EXPECT_LE(fake.maxPendingAtDataSend, DataQueueLevelsFor(fake.portRate).fill);
    // The lines' byte counts come once the file is read, before the first probe, and match what
    // each data line put on the wire, its carriage return included.
    const int n = static_cast<int>(kSampleLines.size());
    std::size_t wireBytes = 0;
    const auto prg = std::find_if(fake.sent.begin(), fake.sent.end(),
                                  [](const SentLine &s) { return s.text == "*PRG"; });
    ASSERT_GE(fake.sent.end() - prg, n + 1);
    ASSERT_TRUE(fake.progressBytes);
    for (int j = 0; j <= n; ++j) {
        EXPECT_EQ(fake.progressBytes->At(j, n, 0).bytesDone, wireBytes) << "before line " << j;
        if (j < n) wireBytes += prg[1 + j].text.size() + 1;
    }
    // The bar moves forward as lines are handed over (in batches, as the queue has room), to
    // the last line once the others are queued and to the end after "PROGRAM END".
    std::vector<std::string> view;
    for (const auto &e : fake.view)
        if (!e.starts_with("pos ")) view.push_back(e);
    EXPECT_EQ(view, (std::vector<std::string>{"bytes " + std::to_string(wireBytes), "blink on",
                                              "range 0 " + std::to_string(n), "blink off", "hide",
                                              "beep", "close"}));
    ASSERT_GE(fake.positions.size(), 2u);
    EXPECT_TRUE(std::is_sorted(fake.positions.begin(), fake.positions.end()));
    EXPECT_EQ(fake.positions.end()[-2], n - 1);
    EXPECT_EQ(fake.positions.back(), n);
    EXPECT_EQ(run.dir.Snapshot(), before);
}

// Every wait of the dialogue against its own time-out, counted from when the command has left
// the port (at 9600 bit/s a line can take a while): the last look of a wait falls on the first
// tick past it, so a reply at timeout + 1 ms is still taken and one at timeout + 2 ms is not.
// Late, the run goes no further along the dialogue than that step.
TEST_P(WireTable, EveryReplyIsAwaitedForExactlyItsTimeOut) {
    const WireCase &c = GetParam();
    const std::vector<SentLine> healthy = SentOf(c.expected);
    for (const bool slowLine : {false, true})
        for (std::size_t sends = 0; const Step &step : c.expected) {
            if (step.sends) ++sends; // lines sent up to and including this step
            if (step.timeout == 0) continue;
            for (const std::uint32_t late : {1u, 2u}) {
                SCOPED_TRACE(testing::Message()
                             << "reply to \"" << step.text << "\" at " << step.timeout << " + "
                             << late << " ms" << (slowLine ? " after the line left" : ""));
                Run run(c);
                run.fake.modelQueue = slowLine;
                run.fake.drainPerMs = 1; // about 9600 bit/s
                if (step.sends) {
                    run.fake.replyDelayAt[sends - 1] = step.timeout + late;
                } else {
                    run.fake.sumLine->delay = step.timeout + late; // "PROGRAM END" came at once
                }
                const Outcome outcome = run.Go(c.family);
                const auto &sent = run.fake.sent;
                if (late == 1) {
                    EXPECT_EQ(outcome, Outcome::Completed);
                    EXPECT_EQ(sent, healthy);
                    continue;
                }
                EXPECT_NE(outcome, Outcome::Completed);
                ASSERT_GE(sent.size(), sends);
                EXPECT_TRUE(std::equal(healthy.begin(), healthy.begin() + sends, sent.begin()));
                EXPECT_TRUE(sent.size() == sends || sent[sends] != healthy[sends]);
            }
        }
}

const codec::Lines kAsStored = kSampleLines;

INSTANTIATE_TEST_SUITE_P(
    Families, WireTable,
    testing::Values(
        WireCase{"f410_scn", Family::F410, "MX410K_V1.scn", "MX410K", 0,
                 Wire410(Converted(codec::Variant::A, 2))},
        // The selected ".mot" file is converted too, through a temporary name of its own.
        WireCase{"f410_mot", Family::F410, "PMX910K_V1.mot", "PMX910K", 0,
                 Wire410(Converted(codec::Variant::A, 2))},
        WireCase{"f508_scn", Family::F508, "LTX-508_V1.scn", "LTX-508", 0,
                 Wire508(Converted(codec::Variant::A, 1))},
        WireCase{"f508_mr317v", Family::F508, "MR-317V_V1.scn", "MR-317V", 0,
                 Wire508(Converted(codec::Variant::A, 0))},
        WireCase{"f508_mot", Family::F508, "TX-508_V1.MoT", "TX-508", 0, Wire508(kAsStored)},
        WireCase{"f880_38400", Family::F880, "KLR880V_V1.scn", "KLR880V", 38400,
                 Wire880(kAsStored, 38400, "*SPD 3")},
        WireCase{"f880_57600", Family::F880, "KTN42_V1.mot", "KTN42", 57600,
                 Wire880(kAsStored, 57600, "*SPD 4")},
        WireCase{"f880_115200", Family::F880, "KLR880V_V1.scn", "KLR880V", 115200,
                 Wire880(kAsStored, 115200, "*SPD 5")},
        WireCase{"f640_scn", Family::F640, "MX-QK52_V1.scn", "MX-QK52", 115200,
                 Wire640(Converted(codec::Variant::BNoLineFeed, 0))},
        WireCase{"f640_noext", Family::F640, "MX-QK52_V1", "MX-QK52", 115200,
                 Wire640(Converted(codec::Variant::BNoLineFeed, 0))},
        WireCase{"f640_mot", Family::F640, "MX-QK52_V1.mOT", "MX-QK52", 38400, Wire640(kAsStored)}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(WireEdges, ConvertedLinesDifferFromTheStoredOnes) {
    // Guards the table above: a conversion that changed nothing would make it prove nothing.
    EXPECT_NE(Converted(codec::Variant::A, 2), kAsStored);
    EXPECT_NE(Converted(codec::Variant::BNoLineFeed, 0), kAsStored);
}

TEST(WireEdges, BootLoaderAt115200IsFoundAfterFourSilentProbes) {
    TestDir dir;
    FakeBootLoader fake(dir.WriteLines("KLR880V_1.scn", kSampleLines), "KLR880V");
    fake.loaderRate = 115200;
    fake.bitRate = 57600;
    fake.AnswerLastLine(kSampleLines.back(), kSampleSum);
    const auto start = fake.clock.now_ms();
    auto worker = MakeWorker(Family::F880, fake, fake.clock);
    worker->Run();
    ASSERT_EQ(worker->Result(), Outcome::Completed);
    std::vector<SentLine> probes;
    for (int rate : {9600, 19200, 38400, 57600, 115200})
        probes.push_back({"", rate});
    EXPECT_TRUE(std::equal(probes.begin(), probes.end(), fake.sent.begin()));
    EXPECT_EQ(fake.sent[5], (SentLine{"*MDL", 115200}));
    EXPECT_EQ(fake.sent[6], (SentLine{"*SPD 4", 115200}));
    EXPECT_EQ(fake.sent[7], (SentLine{"*PGL 1000000000000000000", 57600}));
    // Four probes of 1000 ms each (a wait ends after more than 1000 ms), and the pause after
    // the speed change.
    EXPECT_GE(fake.clock.now_ms() - start, 4 * 1001u + 1000u);
}

TEST(WireEdges, OneLineFileSendsOnlyThatLineExpectingProgramEnd) {
    for (Family family : {Family::F880, Family::F640}) {
        TestDir dir;
        const std::string only = "S1040000AB50";
        FakeBootLoader fake(dir.WriteLines("MX-QK52_1.mot", {only}), "MX-QK52");
        fake.AnswerLastLine(only, "00AB"); // characters 7 to 10 of 12
        auto worker = MakeWorker(family, fake, fake.clock);
        worker->Run();
        EXPECT_EQ(worker->Result(), Outcome::Completed) << FamilyName(family);
        EXPECT_EQ(std::count_if(fake.sent.begin(), fake.sent.end(),
                                [&](const SentLine &s) { return s.text == only; }),
                  1);
        EXPECT_NE(std::find(fake.view.begin(), fake.view.end(), "range 0 1"), fake.view.end());
    }
}

TEST(WireEdges, SumLineInLowerCaseMatches) {
    TestDir dir;
    const std::vector<std::string> lines = {"S0060000ABCDEF1B", "S1040000AB50", "S9030000FC"};
    FakeBootLoader fake(dir.WriteLines("KLR880V_1.mot", lines), "KLR880V");
    fake.AnswerLastLine(lines.back(), "cdef");
    auto worker = MakeWorker(Family::F880, fake, fake.clock);
    worker->Run();
    EXPECT_EQ(worker->Result(), Outcome::Completed);
}

} // namespace
} // namespace ktr::update::test
