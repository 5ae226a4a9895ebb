// Each family's complete dialogue with a healthy boot loader: every line sent, at which rate,
// what the dialog is told, and that no file was left or changed.
#include <gtest/gtest.h>

#include "FakeBootLoader.h"
#include "TestFiles.h"
#include "codec/FirmwareFile.h"
#include "update/Messages.h"
#include "update/Workers.h"

namespace ktr::update::test {
namespace {

using Wire = std::vector<SentLine>;

void Add(Wire &wire, int rate, const std::vector<std::string> &texts) {
    for (const auto &t : texts)
        wire.push_back({t, rate});
}

Wire Wire410(const codec::Lines &data) {
    Wire w;
    Add(w, 9600, {"", "*SUM", "*SPD 4"});
    Add(w, 57600, {"*PGL 11000000000", "*ULE", "*PRG"});
    Add(w, 57600, data);
    Add(w, 57600, {"*PGL 11000000000"});
    return w;
}

Wire Wire508(const codec::Lines &data) {
    Wire w;
    Add(w, 9600, {"", "*MDL", "*SPD 4"});
    Add(w, 57600, {"*PGL 110000000", "*ULE", "*PRG"});
    Add(w, 57600, data);
    Add(w, 57600, {"*PGL 110000000"});
    return w;
}

Wire Wire880(const codec::Lines &data, int rate, const char *speed) {
    Wire w;
    Add(w, 9600, {"", "*MDL", speed});
    Add(w, rate, {"*PGL 1000000000000000000", "*ULE", "*SCB 1", "*PRG"});
    Add(w, rate, data);
    Add(w, rate, {"*PGL 1000000000000000000", "*OFF"});
    return w;
}

Wire Wire640(const codec::Lines &data) {
    Wire w;
    Add(w, 9600, {"", "*MDL", "*ULE", "*PRG"});
    Add(w, 9600, data);
    Add(w, 9600, {"*OFF"});
    return w;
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

class WireTable : public testing::TestWithParam<WireCase> {};

TEST_P(WireTable, SendsExactlyTheDialogueAndReportsCompletion) {
    const WireCase &c = GetParam();
    TestDir dir;
    FakeBootLoader fake(dir.WriteLines(c.fileName, kSampleLines), c.model);
    fake.bitRate = c.bitRate;
    fake.AnswerLastLine(kSampleLines.back(), kSampleSum); // converting leaves S9 as it is
    fake.modelQueue = true;
    const auto before = dir.Snapshot();

    auto worker = MakeWorker(c.family, fake, fake.clock);
    worker->Run();

    EXPECT_EQ(fake.sent, c.expected);
    EXPECT_EQ(fake.boxes, std::vector<std::string>{"info: " + std::string(msg::kCompleted)});
    EXPECT_EQ(worker->Result(), Outcome::Completed);
    EXPECT_LE(fake.maxPendingAtDataSend, 128);
    const int n = static_cast<int>(kSampleLines.size());
    std::vector<std::string> view = {"blink on", "range 0 " + std::to_string(n)};
    for (int j = 0; j + 1 < n; ++j)
        view.push_back("pos " + std::to_string(j));
    for (const char *e : {"pos 5", "blink off", "hide", "beep", "close"})
        view.push_back(e);
    EXPECT_EQ(fake.view, view);
    EXPECT_EQ(dir.Snapshot(), before);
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
    Wire probes;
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
        const std::string only = "S9030000FC";
        FakeBootLoader fake(dir.WriteLines("MX-QK52_1.mot", {only}), "MX-QK52");
        fake.AnswerLastLine(only, "0000"); // characters 5 to 8 of 10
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
    const std::vector<std::string> lines = {"S0060000ABCDEF1B", "S9030000FC"};
    FakeBootLoader fake(dir.WriteLines("KLR880V_1.mot", lines), "KLR880V");
    fake.AnswerLastLine(lines.back(), "cdef");
    auto worker = MakeWorker(Family::F880, fake, fake.clock);
    worker->Run();
    EXPECT_EQ(worker->Result(), Outcome::Completed);
}

} // namespace
} // namespace ktr::update::test
