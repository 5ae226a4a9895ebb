// ktr_ldr_cli update, the real serial component on a pseudo-terminal, against bootsim: what the
// simulator received (commands, rates, data lines and their sum), what the loader sent (its
// trace), the message, the exit code, and that the firmware's folder is left as it was.
#include <fcntl.h>
#include <sys/mount.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "../tools/bootsim/BootsimHarness.h"
#include "CliProcess.h"
#include "tests/support/Files.h"
#include "tests/support/Termios.h"
#include "tools/mkfirmware/Generator.h"
#include "update/Messages.h"
#include "update/Routing.h"

namespace ktr::e2e {
namespace {

namespace fs = std::filesystem;
using bootsim::test::BootsimProcess;
using bootsim::test::ReadJson;
using bootsim::test::TempDir;

using ktr::testsupport::ReadFile;
constexpr auto Snapshot = ktr::testsupport::FolderSnapshot;

// The lines the trace shows as sent, in order.
std::vector<std::string> SentLines(const fs::path &trace) {
    std::vector<std::string> sent;
    std::istringstream in(ReadFile(trace));
    for (std::string line; std::getline(in, line);)
        if (auto at = line.find(" > "); at != std::string::npos)
            sent.push_back(line.substr(at + 3));
    return sent;
}

using Commands = std::vector<std::pair<std::string, int>>;

Commands ReportedCommands(const nlohmann::json &session) {
    Commands commands;
    for (const auto &c : session["commands"])
        commands.emplace_back(c["command"].get<std::string>(), c["rate"].get<int>());
    return commands;
}

struct RunResult {
    int exitCode = -1;
    std::string output;
    nlohmann::json report;
    std::vector<std::string> sent;
    bool folderUnchanged = false;
    std::string lineBefore, lineAfter; // the port's settings, when the test set them (cookLine)
};

// The settings of the line (bootsim's slave), through a descriptor of the test's own; first
// changed by `change` when given.
std::string LineSettings(const std::string &slave,
                         const std::function<termios(termios)> &change = {}) {
    const int fd = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios t{};
    if (fd < 0 || ::tcgetattr(fd, &t) != 0) {
        ADD_FAILURE() << "cannot read the settings of " << slave;
    } else if (change) {
        const termios changed = change(t);
        if (::tcsetattr(fd, TCSANOW, &changed) != 0 || ::tcgetattr(fd, &t) != 0)
            ADD_FAILURE() << "cannot set " << slave;
    }
    if (fd >= 0) ::close(fd);
    return testsupport::Describe(t);
}

class UpdateE2E : public testing::Test {
protected:
    // The loader's update records go to a folder of the test's own.
    void SetUp() override { ::setenv("XDG_STATE_HOME", state.Path().c_str(), 1); }
    void TearDown() override { ::unsetenv("XDG_STATE_HOME"); }

    // Writes the sample firmware into the firmware folder; returns its path.
    fs::path MakeFirmware(const std::string &model, bool scrambled, std::size_t bytes = 2048) {
        mkfirmware::Options options;
        options.model = model;
        options.scrambled = scrambled;
        options.dataBytes = bytes;
        sample = mkfirmware::Generate(options);
        fs::create_directories(firmwareDir);
        const fs::path path = firmwareDir / mkfirmware::SampleFileName(options);
        std::ofstream out(path, std::ios::binary);
        for (const auto &line : sample.lines)
            out << line << "\r\n";
        return path;
    }

    // bootsim with simArgs, then ktr_ldr_cli update; onStart runs once the loader is started.
    RunResult Update(const std::vector<std::string> &simArgs, const fs::path &firmware,
                     std::vector<std::string> cliArgs = {},
                     const std::function<void(CliProcess &)> &onStart = {}) {
        const auto before = Snapshot(firmwareDir);
        std::vector<std::string> args = simArgs;
        args.insert(args.end(), {"--report", report.string(), "--idle-timeout", "3000"});
        BootsimProcess sim(args);
        lastSlave = sim.SlavePath();
        RunResult run;
        if (cookLine)
            run.lineBefore = LineSettings(
                sim.SlavePath(), [](termios t) { return testsupport::CookedAt(t, B4800); });
        std::vector<std::string> cli = {"update", firmware.string(), "--port",      sim.SlavePath(),
                                        "--yes",  "--trace",         trace.string()};
        cli.insert(cli.end(), cliArgs.begin(), cliArgs.end());
        {
            CliProcess loader(cli, output.string());
            if (onStart) onStart(loader);
            run.exitCode = loader.Wait(15000);
        }
        if (cookLine) run.lineAfter = LineSettings(sim.SlavePath());
        sim.Stop();
        run.output = ReadFile(output);
        run.report = ReadJson(report);
        run.sent = SentLines(trace);
        run.folderUnchanged = Snapshot(firmwareDir) == before;
        return run;
    }

    // The trace is written under a temporary name beside trace until the update ends.
    void WaitForTrace(const std::string &text) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            for (const auto &entry : fs::directory_iterator(dir.Path()))
                if (entry.path().filename().string().starts_with(".trace.log.ktr-") &&
                    ReadFile(entry.path()).find(text) != std::string::npos)
                    return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    std::string lastSlave; // the pseudo-terminal of the last Update
    TempDir dir;
    TempDir state;
    fs::path firmwareDir = dir.Path() / "firmware";
    fs::path report = dir.Path() / "report.json";
    fs::path trace = dir.Path() / "trace.log";
    fs::path output = dir.Path() / "output.txt";
    mkfirmware::Sample sample;
    // The line starts as a terminal's port does (cooked, 4800 bit/s), not raw as bootsim
    // leaves it.
    bool cookLine = false;
};

// The commands a healthy family run sends, with the rate of each.
Commands Dialogue(update::Family family, int rate, const std::string &lastLine) {
    switch (family) {
    case update::Family::F410:
        return {{"", 9600},      {"*SUM", 9600},  {"*SPD 4", 9600},  {"*PGL 11000000000", 57600},
                {"*ULE", 57600}, {"*PRG", 57600}, {lastLine, 57600}, {"*PGL 11000000000", 57600}};
    case update::Family::F508:
        return {{"", 9600},      {"*MDL", 9600},  {"*SPD 4", 9600},  {"*PGL 110000000", 57600},
                {"*ULE", 57600}, {"*PRG", 57600}, {lastLine, 57600}, {"*PGL 110000000", 57600}};
    case update::Family::F640:
        return {{"", 9600},     {"*MDL", 9600},   {"*ULE", 9600},
                {"*PRG", 9600}, {lastLine, 9600}, {"*OFF", 9600}};
    case update::Family::F880:
        break;
    }
    const std::string speed = rate == 38400 ? "*SPD 3" : rate == 57600 ? "*SPD 4" : "*SPD 5";
    return {{"", 9600},
            {"*MDL", 9600},
            {speed, 9600},
            {"*PGL 1000000000000000000", rate},
            {"*ULE", rate},
            {"*SCB 1", rate},
            {"*PRG", rate},
            {lastLine, rate},
            {"*PGL 1000000000000000000", rate},
            {"*OFF", rate}};
}

struct SuccessCase {
    const char *name;
    const char *model;
    update::Family family;
    int baud;
    bool scrambled;
};

class Success : public UpdateE2E, public testing::WithParamInterface<SuccessCase> {};

TEST_P(Success, EveryByteArrivesAndTheUpdateCompletes) {
    const SuccessCase &c = GetParam();
    const fs::path firmware = MakeFirmware(c.model, c.scrambled);
    const RunResult run = Update({"--family", update::FamilyName(c.family), "--model", c.model},
                                 firmware, {"--baud", std::to_string(c.baud)});

    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Information:\n" + std::string(update::msg::kCompleted) + "\n"),
              std::string::npos)
        << run.output;
    const auto &session = run.report["sessions"][0];
    EXPECT_TRUE(session["complete"].get<bool>()) << session.dump();
    EXPECT_TRUE(session["correct"].get<bool>()) << session.dump();
    EXPECT_EQ(session["corrupt_lines"], 0);
    EXPECT_EQ(session["data_lines"], sample.lines.size()); // the last line included
    EXPECT_EQ(session["data_bytes"], sample.dataBytes);
    EXPECT_EQ(session["image_sum"], session["header_sum"]);
    EXPECT_EQ(ReportedCommands(session), Dialogue(c.family, c.baud, sample.lines.back()));

    // Family 880 sends the file as stored, the others its descrambled lines.
    const auto &expected = c.family == update::Family::F880 ? sample.lines : sample.plainLines;
    const auto prg = std::find(run.sent.begin(), run.sent.end(), "*PRG");
    ASSERT_GT(run.sent.end() - prg, static_cast<long>(expected.size()));
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), prg + 1));
    EXPECT_TRUE(run.folderUnchanged);
}

INSTANTIATE_TEST_SUITE_P(
    Families, Success,
    testing::Values(SuccessCase{"f410", "MX410K", update::Family::F410, 115200, true},
                    SuccessCase{"f508", "LTX-508", update::Family::F508, 115200, true},
                    SuccessCase{"f508_mot", "MR-317V", update::Family::F508, 115200, false},
                    SuccessCase{"f640", "MX-QK52", update::Family::F640, 115200, true},
                    SuccessCase{"f880_38400", "KLR880V", update::Family::F880, 38400, true},
                    SuccessCase{"f880_57600", "KTN42", update::Family::F880, 57600, true},
                    SuccessCase{"f880_115200", "PKLR880V", update::Family::F880, 115200, true}),
    [](const auto &info) { return std::string(info.param.name); });

// A simulator that reads at the line rate, as a scanner does, and more data than the system's
// queue of the pseudo-terminal holds (about 20 KB, 20 s at 9600 bit/s): the wait for "PROGRAM
// END" must start when the last line has left, not when the system took it. About 10 s.
TEST_F(UpdateE2E, Family640At9600CompletesWhenTheLineIsSlowerThanTheSystemsQueue) {
    const fs::path firmware = MakeFirmware("MX-QK52", true, 4096);
    const RunResult run = Update({"--family", "640", "--model", "MX-QK52", "--pace"}, firmware);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const auto &session = run.report["sessions"][0];
    EXPECT_TRUE(session["complete"].get<bool>()) << session.dump();
    EXPECT_TRUE(session["correct"].get<bool>()) << session.dump();
    EXPECT_EQ(session["data_lines"], sample.lines.size());
    EXPECT_EQ(session["data_bytes"], sample.dataBytes);
}

struct FailureCase {
    const char *name;
    const char *model;
    update::Family family;
    std::vector<std::string> faults;
    int exitCode;
    std::string message;
    std::string lastCommand; // the last command bootsim received; "$LAST" for the last line
};

class Failure : public UpdateE2E, public testing::WithParamInterface<FailureCase> {};

TEST_P(Failure, EndsWithItsMessageAndExitCode) {
    const FailureCase &c = GetParam();
    const fs::path firmware = MakeFirmware(c.model, true);
    std::vector<std::string> simArgs = {"--family", update::FamilyName(c.family), "--model",
                                        c.model};
    simArgs.insert(simArgs.end(), c.faults.begin(), c.faults.end());
    const RunResult run = Update(simArgs, firmware);

    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    EXPECT_NE(run.output.find("Error:\n" + c.message), std::string::npos) << run.output;
    const auto commands = ReportedCommands(run.report["sessions"][0]);
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back().first,
              c.lastCommand == "$LAST" ? sample.lines.back() : c.lastCommand);
    EXPECT_FALSE(run.report["sessions"][0]["complete"].get<bool>());
    EXPECT_TRUE(run.folderUnchanged);
}

// Carriage returns in a box text are shown as line breaks.
std::string OnScreen(std::string text) {
    std::replace(text.begin(), text.end(), '\r', '\n');
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, Failure,
    testing::Values(FailureCase{"silent_640",
                                "MX-QK52",
                                update::Family::F640,
                                {"--silent"},
                                3,
                                std::string(update::msg::kCommError),
                                ""},
                    FailureCase{"wrong_model_880",
                                "KLR880V",
                                update::Family::F880,
                                {"--wrong-model"},
                                4,
                                update::msg::WrongModel("KLR880V"),
                                "*MDL"},
                    // One reply line of a MiB: cut to a marker that is no model name.
                    FailureCase{"flood_one_line_880",
                                "KLR880V",
                                update::Family::F880,
                                {"--flood", "*MDL=1048576/1048576"},
                                4,
                                update::msg::WrongModel("KLR880V"),
                                "*MDL"},
                    FailureCase{"refused_sum_410",
                                "MX910K",
                                update::Family::F410,
                                {"--wrong-model"},
                                4,
                                update::msg::WrongModel("MX910K"),
                                "*SUM"},
                    FailureCase{"wrong_sum_880",
                                "KLR880V",
                                update::Family::F880,
                                {"--wrong-sum"},
                                6,
                                update::ChecksumFailedText(),
                                "$LAST"},
                    FailureCase{"wrong_sum_508",
                                "TX-508",
                                update::Family::F508,
                                {"--wrong-sum"},
                                6,
                                OnScreen(std::string(update::msg::kChecksumError508)),
                                "$LAST"},
                    FailureCase{"no_sum_508",
                                "TX-508",
                                update::Family::F508,
                                // The scanner stays on the line: it just never sends the sum.
                                {"--no-sum", "--repeat"},
                                6,
                                update::ChecksumFailedText(),
                                "$LAST"},
                    FailureCase{"prg_ng_640",
                                "MX-QK52",
                                update::Family::F640,
                                {"--wrong-reply", "*PRG"},
                                5,
                                std::string(update::msg::kProgramError),
                                "*PRG"},
                    // The device goes away in the data phase: the update ends at once.
                    FailureCase{"hangup_in_data_880",
                                "KLR880V",
                                update::Family::F880,
                                {"--hangup-after", "5"},
                                3,
                                std::string(update::msg::kCommError),
                                "*PRG"}),
    [](const auto &info) { return std::string(info.param.name); });

// Ctrl-C, SIGTERM (kill, a service manager) and SIGHUP (a closed terminal) in the data phase of
// a family that converts through a temporary file: the same clean Cancel, each with its code.
TEST_F(UpdateE2E, ASignalInTheDataPhaseCancelsWithoutAMessage) {
    struct Case {
        int signal;
        int exitCode;
        const char *says;
    };
    for (const Case c : {Case{SIGINT, 130, "Cancelled.\n"}, Case{SIGTERM, 143, "by SIGTERM."},
                         Case{SIGHUP, 129, "by SIGHUP."}}) {
        // Paced at 9600 bit/s, 32 KiB take far longer than the test waits.
        const fs::path firmware = MakeFirmware("MX-QK52", true, 32768);
        const RunResult run = Update({"--family", "640", "--model", "MX-QK52", "--pace"}, firmware,
                                     {}, [&](CliProcess &loader) {
                                         WaitForTrace("> S1");
                                         loader.Signal(c.signal);
                                     });
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_EQ(run.output.find("Error:"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
        const auto &session = run.report["sessions"][0];
        EXPECT_FALSE(session["complete"].get<bool>());
        EXPECT_EQ(ReportedCommands(session).back().first, "*PRG");
        EXPECT_FALSE(run.sent.empty()); // the trace was kept
        EXPECT_LT(run.sent.size(), sample.plainLines.size());
        EXPECT_TRUE(run.folderUnchanged); // no temporary file left
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), {}), 4);
    }
}

// The line stands still in the data phase (XOFF held by the far end: the loader's output stops
// in the terminal layer and its buffer fills), and the user gives up: Ctrl-C or SIGTERM ends the
// loader within 2 s, with nothing left behind.
TEST_F(UpdateE2E, ASignalDuringAStalledLineEndsTheLoaderWithinTwoSeconds) {
    for (const int signal : {SIGINT, SIGTERM}) {
        const fs::path firmware = MakeFirmware("KLR880V", true, 65536);
        std::chrono::steady_clock::duration took{};
        const RunResult run = Update(
            {"--family", "880", "--model", "KLR880V"}, firmware, {}, [&](CliProcess &loader) {
                WaitForTrace("> S3");
                const int slave = ::open(lastSlave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
                ASSERT_GE(slave, 0);
                ASSERT_EQ(::tcflow(slave, TCOOFF), 0);
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                const auto start = std::chrono::steady_clock::now();
                loader.Signal(signal);
                EXPECT_NE(loader.Wait(2000), -1) << "still running 2 s after the signal";
                took = std::chrono::steady_clock::now() - start;
                ::tcflow(slave, TCOON);
                ::close(slave);
            });
        EXPECT_EQ(run.exitCode, 128 + signal) << run.output;
        EXPECT_LT(took, std::chrono::seconds(2));
        EXPECT_TRUE(run.folderUnchanged);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), {}), 4); // no temporary file
    }
}

// The port is given back as the loader found it, however the update ends: a line left raw at
// another rate breaks the next program on it (a terminal program, the console on ttyS0).
TEST_F(UpdateE2E, ThePortIsGivenBackAsItWasFound) {
    struct Case {
        const char *name;
        std::vector<std::string> faults;
        int exitCode;
        bool ctrlC; // during the probe
    };
    const Case cases[] = {
        {"completed at 115200 bit/s", {}, 0, false},
        {"wrong sum, at 115200 bit/s", {"--wrong-sum"}, 6, false},
        {"Ctrl-C during the probe", {"--silent"}, 130, true},
    };
    cookLine = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path firmware = MakeFirmware("KLR880V", true);
        // --repeat: bootsim, and so the line, outlives a whole session.
        std::vector<std::string> simArgs = {"--family", "880", "--model", "KLR880V", "--repeat"};
        simArgs.insert(simArgs.end(), c.faults.begin(), c.faults.end());
        const RunResult run = Update(simArgs, firmware, {"--baud", "115200"}, [&](CliProcess &cli) {
            if (!c.ctrlC) return;
            WaitForTrace(" > ");
            cli.Signal(SIGINT);
        });
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_FALSE(run.sent.empty()); // the loader had set the line up
        EXPECT_EQ(run.lineAfter, run.lineBefore);
    }
}

// The trace fills its disk during an update that goes well: the update is not stopped, the loss
// is said, the old trace stays whole and no temporary file is left. Needs root (a small tmpfs).
TEST_F(UpdateE2E, ATraceThatCannotBeWrittenIsSaidAndTheOldOneKept) {
    const fs::path small = dir.Path() / "small";
    fs::create_directory(small);
    if (::geteuid() != 0 || ::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=4k") != 0)
        GTEST_SKIP() << "a small tmpfs needs root; the full disk is not tried";
    trace = small / "trace.log";
    std::ofstream(trace) << "old trace\n";
    const fs::path firmware = MakeFirmware("KLR880V", true);
    const RunResult run = Update({"--family", "880", "--model", "KLR880V"}, firmware);
    const auto left = Snapshot(small);
    ::umount(small.c_str());
    EXPECT_EQ(run.exitCode, 11) << run.output;
    EXPECT_NE(run.output.find(update::msg::kCompleted), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("cannot write the trace file " + trace.string() +
                              ": No space left on device"),
              std::string::npos)
        << run.output;
    EXPECT_TRUE(run.report["sessions"][0]["complete"].get<bool>());
    EXPECT_EQ(left, (std::map<std::string, std::string>{{"trace.log", "old trace\n"}}));
}

TEST_F(UpdateE2E, WithoutYesNothingIsSentUntilEnter) {
    // Standard input ends without an Enter: the update does not start.
    const fs::path firmware = MakeFirmware("KLR880V", true);
    BootsimProcess sim({"--family", "880", "--model", "KLR880V", "--report", report.string()});
    CliProcess loader({"update", firmware.string(), "--port", sim.SlavePath()}, output.string());
    EXPECT_EQ(loader.Wait(5000), 130);
    sim.Stop();
    EXPECT_NE(ReadFile(output).find(update::InstructionText('A')), std::string::npos);
    const auto json = ReadJson(report);
    EXPECT_TRUE(json["sessions"].empty() || json["sessions"][0]["commands"].empty()) << json.dump();
}

TEST_F(UpdateE2E, PortThatCannotBeOpenedExitsWith7) {
    const fs::path firmware = MakeFirmware("KLR880V", true);
    const auto before = Snapshot(firmwareDir);
    CliProcess loader(
        {"update", firmware.string(), "--port", (dir.Path() / "no-such-tty").string(), "--yes"},
        output.string());
    EXPECT_EQ(loader.Wait(5000), 7);
    EXPECT_NE(ReadFile(output).find("Error:\n"), std::string::npos) << ReadFile(output);
    EXPECT_EQ(Snapshot(firmwareDir), before);
}

// A line longer than an S-record can be, which once hung the loader for good when the line
// stood still while it was queued: refused before the port is opened, the simulator hears
// nothing.
TEST_F(UpdateE2E, ALineLongerThanARecordIsRefusedBeforeThePortIsOpened) {
    const fs::path firmware = MakeFirmware("KLR880V", true);
    std::vector<std::string> lines = sample.lines;
    lines.insert(lines.begin() + 2, "S3FF00010000" + std::string(66000, 'A'));
    {
        std::ofstream out(firmware, std::ios::binary | std::ios::trunc);
        for (const auto &line : lines)
            out << line << "\r\n";
    }
    const RunResult run = Update({"--family", "880", "--model", "KLR880V"}, firmware);
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_NE(run.output.find("line 3 is longer than 514 characters"), std::string::npos)
        << run.output;
    for (const auto &session : run.report["sessions"])
        EXPECT_TRUE(session["commands"].empty()) << session.dump();
    EXPECT_TRUE(run.sent.empty());
}

TEST_F(UpdateE2E, FileProblemsExitWith2BeforeThePortIsUsed) {
    fs::create_directories(firmwareDir);
    std::ofstream(firmwareDir / "KLR880V_empty.scn").close();
    std::ofstream(firmwareDir / "MX410K_bad.scn") << "S00600004844521B\r\nS1130100000102\r\n";
    for (const char *name : {"KLR880V_missing.scn", "KLR880V_empty.scn", "MX410K_bad.scn"}) {
        const auto before = Snapshot(firmwareDir);
        CliProcess loader({"update", (firmwareDir / name).string(), "--port", "/dev/null", "--yes"},
                          output.string());
        EXPECT_EQ(loader.Wait(5000), 2) << name << ReadFile(output);
        EXPECT_EQ(Snapshot(firmwareDir), before) << name;
    }
}

} // namespace
} // namespace ktr::e2e
