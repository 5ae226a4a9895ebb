// Each family's failure table: which fault leads to which report, that the run ends there (the
// last line sent is the one that failed), and termination ("Cancel") at the places that matter.
#include <functional>

#include <gtest/gtest.h>

#include "FakeBootLoader.h"
#include "TestFiles.h"
#include "update/Messages.h"
#include "update/Routing.h"
#include "update/Workers.h"

namespace ktr::update::test {
namespace {

using Setup = std::function<void(FakeBootLoader &)>;

struct FailureCase {
    const char *name;
    Family family;
    const char *model; // ".scn" file "<model>_V1.scn"
    Setup setup;
    std::string box; // the one message shown, empty for none
    Outcome outcome;
    std::string lastSent; // "$LAST" for the firmware's last line
    int lastRate = 0;     // checked when not 0
};

void Silence(FakeBootLoader &f, const char *command) {
    f.answers[command] = std::nullopt;
}
Setup Silent(const char *command) {
    return [=](FakeBootLoader &f) { Silence(f, command); };
}
Setup Answers(const char *command, const char *text) {
    return [=](FakeBootLoader &f) { f.answers[command] = Answer{text}; };
}
// The closing command, sent after "PROGRAM END", answered with text.
Setup ClosingAnswers(const char *command, const char *text) {
    return [=](FakeBootLoader &f) {
        f.onSend = [=](FakeBootLoader &g) {
            if (g.sent.back().text == g.lastLine) g.answers[command] = Answer{text};
        };
    };
}
Setup NoProgramEnd() {
    return [](FakeBootLoader &f) { f.programEnd = std::nullopt; };
}
Setup NoSumLine() {
    return [](FakeBootLoader &f) { f.sumLine = std::nullopt; };
}
Setup WrongSum() {
    return [](FakeBootLoader &f) { f.sumLine = Answer{FakeBootLoader::SumLine("4453")}; };
}
// The port loses the link (a block given up, the device gone) right after this line is sent;
// "$LAST" names the firmware's last line.
Setup LinkLostAfter(
    std::string line, Setup before = [](FakeBootLoader &) {}) {
    return [=](FakeBootLoader &f) {
        before(f);
        f.onSend = [=](FakeBootLoader &g) {
            if (g.sent.back().text != (line == "$LAST" ? g.lastLine : line)) return;
            g.linkLost = true;
            g.activity.notify();
        };
    };
}

const std::string kProgram(msg::kProgramError);
const std::string kComm(msg::kCommError);
const std::string kComm410(msg::kCommError410);

// The sample firmware in a folder of its own, a healthy boot loader for it, then the case's
// changes to that boot loader.
struct Scenario {
    Scenario(const std::string &fileName, const std::string &model, const Setup &setup)
        : fake(dir.WriteLines(fileName, kSampleLines), model) {
        fake.AnswerLastLine(kSampleLines.back(), kSampleSum);
        setup(fake);
    }
    TestDir dir;
    FakeBootLoader fake;
};

class FailureTable : public testing::TestWithParam<FailureCase> {};

TEST_P(FailureTable, EndsWithItsReportAndSendsNothingMore) {
    const FailureCase &c = GetParam();
    Scenario scenario(std::string(c.model) + "_V1.scn", c.model, c.setup);
    auto &fake = scenario.fake;
    const auto before = scenario.dir.Snapshot();

    auto worker = MakeWorker(c.family, fake, fake.clock);
    worker->Run();

    std::vector<std::string> boxes;
    if (!c.box.empty()) boxes.push_back("error: " + c.box);
    EXPECT_EQ(fake.boxes, boxes);
    EXPECT_EQ(worker->Result(), c.outcome);
    ASSERT_FALSE(fake.view.empty());
    EXPECT_EQ(fake.view.back(), "close");
    ASSERT_FALSE(fake.sent.empty());
    EXPECT_EQ(fake.sent.back().text, c.lastSent == "$LAST" ? fake.lastLine : c.lastSent);
    if (c.lastRate) {
        EXPECT_EQ(fake.sent.back().rate, c.lastRate);
    }
    EXPECT_EQ(scenario.dir.Snapshot(), before);
}

std::vector<FailureCase> Cases410() {
    const auto F = Family::F410;
    const char *M = "MX410K";
    return {
        {"silent", F, M, Silent(""), kComm410, Outcome::CommError, "", 115200},
        {"no_sum_reply", F, M, Silent("*SUM"), kProgram, Outcome::ProgramError, "*SUM"},
        {"refused_sum", F, M, Answers("*SUM", "CHECKSUM: 61B4"), msg::WrongModel(M),
         Outcome::WrongModel, "*SUM"},
        {"other_speed", F, M, Answers("*SPD 4", "SPEED 38400 bps"), kProgram, Outcome::ProgramError,
         "*SPD 4", 9600},
        {"ule_silent", F, M, Silent("*ULE"), kProgram, Outcome::ProgramError, "*ULE", 57600},
        {"prg_ng", F, M, Answers("*PRG", "NG"), kProgram, Outcome::ProgramError, "*PRG"},
        {"no_program_end", F, M, NoProgramEnd(), kProgram, Outcome::ProgramError, "$LAST"},
        {"no_sum_line", F, M, NoSumLine(), kProgram, Outcome::ProgramError, "$LAST"},
        {"wrong_sum", F, M, WrongSum(), ChecksumFailedText(), Outcome::Checksum, "$LAST"},
        {"closing_pgl_ng", F, M, ClosingAnswers("*PGL 11000000000", "NG"), kProgram,
         Outcome::ProgramError, "*PGL 11000000000"},
        {"link_lost_waiting_for_ule", F, M, LinkLostAfter("*ULE", Silent("*ULE")), kComm410,
         Outcome::CommError, "*ULE"},
    };
}

std::vector<FailureCase> Cases508() {
    const auto F = Family::F508;
    const char *M = "LTX-508";
    return {
        {"silent", F, M, Silent(""), kComm, Outcome::CommError, "", 115200},
        {"no_mdl_reply", F, M, Silent("*MDL"), kProgram, Outcome::ProgramError, "*MDL"},
        {"mdl_trailing_blank", F, M, Answers("*MDL", "LTX-508 "), msg::WrongModel(M),
         Outcome::WrongModel, "*MDL"},
        {"mdl_other_case", F, "ltx-508", Answers("*MDL", "LTX-508"), msg::WrongModel("ltx-508"),
         Outcome::WrongModel, "*MDL"},
        {"pgl_silent", F, M, Silent("*PGL 110000000"), kProgram, Outcome::ProgramError,
         "*PGL 110000000", 57600},
        {"no_program_end", F, M, NoProgramEnd(), kProgram, Outcome::ProgramError, "$LAST"},
        // Family 508 has texts of its own for the two final-sum failures.
        {"no_sum_line", F, M, NoSumLine(), ChecksumFailedText(), Outcome::Checksum, "$LAST"},
        {"wrong_sum", F, M, WrongSum(), std::string(msg::kChecksumError508), Outcome::Checksum,
         "$LAST"},
        {"closing_pgl_ng", F, M, ClosingAnswers("*PGL 110000000", "NG"), kProgram,
         Outcome::ProgramError, "*PGL 110000000"},
        // Not the family's own checksum text: the sum line cannot come over a lost link.
        {"link_lost_before_sum_line", F, M, LinkLostAfter("$LAST", NoSumLine()), kComm,
         Outcome::CommError, "$LAST"},
    };
}

std::vector<FailureCase> Cases880() {
    const auto F = Family::F880;
    const char *M = "KLR880V";
    auto rate = [](int r) { return [=](FakeBootLoader &f) { f.bitRate = r; }; };
    return {
        {"silent", F, M, Silent(""), kComm, Outcome::CommError, "", 115200},
        {"no_mdl_reply", F, M, Silent("*MDL"), kProgram, Outcome::ProgramError, "*MDL"},
        {"mdl_other_case", F, M, Answers("*MDL", "klr880v"), msg::WrongModel(M),
         Outcome::WrongModel, "*MDL"},
        // A transfer rate with no row of the speed table: nothing is sent after "*MDL".
        {"rate_without_row", F, M, rate(19200), kProgram, Outcome::ProgramError, "*MDL"},
        {"speed_reply_other", F, M, Answers("*SPD 5", "SPEED 57600 bps"), kProgram,
         Outcome::ProgramError, "*SPD 5", 9600},
        {"ule_silent", F, M, Silent("*ULE"), kProgram, Outcome::ProgramError, "*ULE", 115200},
        {"scb_answered_ok", F, M, Answers("*SCB 1", "OK"), kProgram, Outcome::ProgramError,
         "*SCB 1"},
        {"no_program_end", F, M, NoProgramEnd(), kProgram, Outcome::ProgramError, "$LAST"},
        {"no_sum_line", F, M, NoSumLine(), kProgram, Outcome::ProgramError, "$LAST"},
        {"wrong_sum", F, M, WrongSum(), ChecksumFailedText(), Outcome::Checksum, "$LAST"},
        {"closing_pgl_ng", F, M, ClosingAnswers("*PGL 1000000000000000000", "NG"), kProgram,
         Outcome::ProgramError, "*PGL 1000000000000000000"},
        {"off_ng", F, M, Answers("*OFF", "NG"), kProgram, Outcome::ProgramError, "*OFF"},
        {"port_refuses_rate", F, M, [](FakeBootLoader &f) { f.refusedRates = {115200}; },
         msg::RateRefused(115200, "refused by the fake port"), Outcome::PortProblem, "*SPD 5"},
        // A lost link ends the run at once with the communication error, wherever it happens:
        // no further probe, no further line, not even when the reply is already there.
        {"link_lost_in_probe", F, M, LinkLostAfter("", Silent("")), kComm, Outcome::CommError, "",
         9600},
        {"link_lost_with_reply_queued", F, M, LinkLostAfter("*PRG"), kComm, Outcome::CommError,
         "*PRG"},
        {"link_lost_in_data_phase", F, M, LinkLostAfter(kSampleLines[1]), kComm, Outcome::CommError,
         kSampleLines[1]},
    };
}

std::vector<FailureCase> Cases640() {
    const auto F = Family::F640;
    const char *M = "MX-QK52";
    return {
        // Only 9600 bit/s is probed: a boot loader at another rate is never found.
        {"loader_at_19200", F, M, [](FakeBootLoader &f) { f.loaderRate = 19200; }, kComm,
         Outcome::CommError, "", 9600},
        {"mdl_other", F, M, Answers("*MDL", "MX-QK5"), msg::WrongModel(M), Outcome::WrongModel,
         "*MDL"},
        {"ule_ng", F, M, Answers("*ULE", "NG"), kProgram, Outcome::ProgramError, "*ULE"},
        {"no_sum_line", F, M, NoSumLine(), kProgram, Outcome::ProgramError, "$LAST"},
        {"wrong_sum", F, M, WrongSum(), ChecksumFailedText(), Outcome::Checksum, "$LAST"},
        {"off_silent", F, M, Silent("*OFF"), kProgram, Outcome::ProgramError, "*OFF", 9600},
    };
}

auto Name = [](const auto &info) {
    return std::string(FamilyName(info.param.family)) + "_" + info.param.name;
};
INSTANTIATE_TEST_SUITE_P(F410, FailureTable, testing::ValuesIn(Cases410()), Name);
INSTANTIATE_TEST_SUITE_P(F508, FailureTable, testing::ValuesIn(Cases508()), Name);
INSTANTIATE_TEST_SUITE_P(F880, FailureTable, testing::ValuesIn(Cases880()), Name);
INSTANTIATE_TEST_SUITE_P(F640, FailureTable, testing::ValuesIn(Cases640()), Name);

// Termination: where it is seen decides whether the close timer is armed; no message is shown
// and nothing more is sent.
struct CancelCase {
    const char *name;
    Family family;
    const char *model;
    std::string cancelAfter; // the sent line after which "Cancel" is pressed
    bool closeArmed;
    Setup setup = [](FakeBootLoader &) {};
};

class CancelTable : public testing::TestWithParam<CancelCase> {};

TEST_P(CancelTable, EndsSilently) {
    const CancelCase &c = GetParam();
    Scenario scenario(std::string(c.model) + "_V1.mot", c.model, c.setup);
    auto &fake = scenario.fake;
    auto worker = MakeWorker(c.family, fake, fake.clock);
    fake.onSend = [&](FakeBootLoader &f) {
        if (f.sent.back().text == c.cancelAfter) worker->Terminate();
    };
    worker->Run();
    EXPECT_TRUE(fake.boxes.empty());
    EXPECT_EQ(worker->Result(), Outcome::Cancelled);
    ASSERT_FALSE(fake.sent.empty());
    EXPECT_EQ(fake.sent.back().text, c.cancelAfter);
    EXPECT_EQ(!fake.view.empty() && fake.view.back() == "close", c.closeArmed);
}

INSTANTIATE_TEST_SUITE_P(
    Places, CancelTable,
    testing::Values(CancelCase{"probe", Family::F880, "KLR880V", "", true,
                               [](FakeBootLoader &f) { f.loaderRate = 57600; }},
                    CancelCase{"ule_wait", Family::F410, "MX410K", "*ULE", true, Silent("*ULE")},
                    CancelCase{"data_phase", Family::F880, "KLR880V", kSampleLines[1], false},
                    CancelCase{"sum_wait_508", Family::F508, "TX-508", kSampleLines.back(), true,
                               NoSumLine()}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace ktr::update::test
