// The update record that ktr_ldr_cli update keeps, against bootsim on a pseudo-terminal: its
// name and footer for each way an update ends, its lines against the trace, a records folder
// that cannot be written, a loader killed in the data phase, and the records command on them.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "../tools/bootsim/BootsimHarness.h"
#include "CliProcess.h"
#include "tests/support/Files.h"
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

// The lines of a record or trace with their times cut off ("  9600 > *MDL").
std::vector<std::string> WireLines(const std::string &text) {
    // Keeps only lines longer than 18 characters that have " ms " at columns 7 to 10, that is, a
    // time in the first seven columns. It drops the first ten characters. Header and footer lines
    // have no such marker and are skipped.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.size() > 18 && line.compare(7, 4, " ms ") == 0) lines.push_back(line.substr(10));
    return lines;
}

// Lines holding " > " are the ones sent. Their count is checked against the footer's "Sent:"
// figure.
std::size_t SentCount(const std::vector<std::string> &wire) {
    return std::count_if(wire.begin(), wire.end(),
                         [](const std::string &l) { return l.find(" > ") != std::string::npos; });
}

// Data records sent (S1, S2, S3).
std::size_t DataLines(const std::string &text) {
    // The S0 header and the S7, S8 and S9 end records are not counted, only S1, S2 and S3.
    const auto wire = WireLines(text);
    return std::count_if(wire.begin(), wire.end(), [](const std::string &l) {
        return l.find(" > S1") != std::string::npos || l.find(" > S2") != std::string::npos ||
               l.find(" > S3") != std::string::npos;
    });
}

class RecordE2E : public testing::Test {
protected:
    // Points the loader's state folder at a temporary folder of the test's own. Children started
    // later inherit the setting through environ, so records go under state/ktr_ldr/records.
    void SetUp() override { ::setenv("XDG_STATE_HOME", state.Path().c_str(), 1); }
    void TearDown() override { ::unsetenv("XDG_STATE_HOME"); }

    // Writes a scrambled sample of `bytes` data bytes into dir, one line per record ending in
    // CRLF, under the name SampleFileName gives.
    fs::path MakeFirmware(const std::string &model, std::size_t bytes = 2048) {
        mkfirmware::Options options;
        options.model = model;
        options.scrambled = true;
        options.dataBytes = bytes;
        const auto sample = mkfirmware::Generate(options);
        const fs::path path = dir.Path() / mkfirmware::SampleFileName(options);
        std::ofstream out(path, std::ios::binary);
        for (const auto &line : sample.lines)
            out << line << "\r\n";
        return path;
    }

    // The records, oldest first.
    std::vector<fs::path> Records() const {
        // A records folder that does not exist yet gives an empty list, not an error.
        std::vector<fs::path> found;
        if (!fs::exists(records)) return found;
        for (const auto &entry : fs::directory_iterator(records))
            found.push_back(entry.path());
        // Oldest first: by the start second, then by the number a record of the same second
        // gets after it ("..._02-46-35-2_...").
        const auto key = [](const fs::path &p) {
            const std::string name = p.filename().string();
            // The first 19 characters are the start second. A '-' right after them means a
            // sequence number follows; atoi stops at the next '_'. For example,
            // "..._02-46-35-2_..." sorts as sequence 2, after the record of that second that has
            // no number (sequence 1).
            const int sequence = name[19] == '-' ? std::atoi(name.c_str() + 20) : 1;
            return std::make_pair(name.substr(0, 19), sequence);
        };
        std::sort(found.begin(), found.end(),
                  [&](const fs::path &a, const fs::path &b) { return key(a) < key(b); });
        return found;
    }

    // Until the one record holds `text`.
    void WaitForRecord(const std::string &text) const {
        // Checks the newest record every 10 ms for up to 5 s. On timeout it only adds a failure
        // and returns, so the test goes on and fails on its own checks.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            const auto found = Records();
            if (!found.empty() && ReadFile(found.back()).find(text) != std::string::npos) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "no record holds " << text;
    }

    // Until the one record holds n data lines sent.
    void WaitForDataLines(std::size_t n) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            const auto found = Records();
            if (!found.empty() && DataLines(ReadFile(found.back())) >= n) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "no record holds " << n << " data lines";
    }

    // ktr_ldr_cli with `args`; its exit code, standard output in `out`.
    int Cli(const std::vector<std::string> &args, std::string &out) {
        // The Cli output goes to a file of its own, so it does not overwrite `output` from an
        // update. The result is -1 if the program still runs after 10 s.
        const fs::path file = dir.Path() / "cli-output.txt";
        CliProcess cli(args, file.string());
        const int rc = cli.Wait(10000);
        out = ReadFile(file);
        return rc;
    }

    TempDir dir;
    TempDir state;
    // records is built from state.Path(), so it must stay declared after state: members are
    // initialised in declaration order.
    fs::path records = state.Path() / "ktr_ldr" / "records";
    fs::path trace = dir.Path() / "trace.log";
    fs::path output = dir.Path() / "output.txt";
};

struct Ending {
    const char *name;
    const char *model;
    std::vector<std::string> simArgs; // besides --family and --model; empty family: no port
    int signal;                       // sent once the data phase has begun (0: none)
    // The loader's expected exit code, also checked in the footer's "Exit code:" line.
    int exitCode;
    const char *word;    // in the record's name
    const char *outcome; // the footer's
    std::string shown;   // the footer's "Shown" and the text below it
};

class Endings : public RecordE2E, public testing::WithParamInterface<Ending> {};

TEST_P(Endings, TheRecordTellsHowTheUpdateEnded) {
    const Ending &c = GetParam();
    // The signal cases get 32768 bytes, which with --pace keeps the data phase going long enough
    // for the signal to land. Every other case gets 2048.
    const fs::path firmware = MakeFirmware(c.model, c.signal ? 32768 : 2048);
    const update::Family family = update::RouteModel(c.model).family;
    std::vector<std::string> simArgs = {"--family", update::FamilyName(family), "--model",
                                        c.model,    "--idle-timeout",           "3000"};
    simArgs.insert(simArgs.end(), c.simArgs.begin(), c.simArgs.end());
    BootsimProcess sim(simArgs);
    // The port-problem case points the loader at a path that does not exist, so the port never
    // opens. bootsim still runs but is never used.
    const std::string port = c.word == std::string("port-problem")
                                 ? (dir.Path() / "no-such-tty").string()
                                 : sim.SlavePath();
    int rc = -1;
    {
        CliProcess loader(
            {"update", firmware.string(), "--port", port, "--yes", "--trace", trace.string()},
            output.string());
        if (c.signal) {
            // "> S1" in the record means the first data line has gone out, so the data phase has
            // begun.
            WaitForRecord("> S1");
            loader.Signal(c.signal);
        }
        rc = loader.Wait(15000);
    }
    sim.Stop();
    EXPECT_EQ(rc, c.exitCode) << ReadFile(output);

    const auto found = Records();
    ASSERT_EQ(found.size(), 1u);
    const std::string name = found[0].filename().string();
    EXPECT_TRUE(name.ends_with(std::string("_") + c.model + "_" + c.word + ".txt")) << name;
    const std::string text = ReadFile(found[0]);
    // Outcome and Shown must follow each other directly; Shown holds the box as BoxShown lays it
    // out.
    EXPECT_NE(text.find("\nOutcome:      " + std::string(c.outcome) + "\nShown:" + c.shown),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\nExit code:    " + std::to_string(c.exitCode) + "\n"), std::string::npos);
    EXPECT_NE(text.find("Started by:   CLI\nPort:         " + port + "\n"), std::string::npos);
    EXPECT_NE(text.find("Firmware:     " + firmware.string() + "\n"), std::string::npos);
    // Every line of the trace, in its order.
    const auto wire = WireLines(text);
    // The record must hold exactly the trace's lines, in the same order, once times are cut off.
    EXPECT_EQ(wire, WireLines(ReadFile(trace)));
    EXPECT_NE(text.find("Sent:         " + std::to_string(SentCount(wire)) + " lines, "),
              std::string::npos);
}

// Lays a box out as the footer shows it: the title after eight spaces, then each text line after
// four. Carriage returns are turned into newlines first, so "a\r\nb" gives the lines "a", an empty
// line and "b". For example, BoxShown("Error", "x") gives "        Error\n    x\n".
std::string BoxShown(const char *title, std::string text) {
    std::replace(text.begin(), text.end(), '\r', '\n');
    std::string shown = std::string("        ") + title + "\n";
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        shown += "    " + line + "\n";
    return shown;
}

// Each case's name becomes its test name. The signal cases expect 128 plus the signal (130 and
// 143). port_does_not_open checks only the start of its Shown text.
INSTANTIATE_TEST_SUITE_P(
    Record, Endings,
    testing::Values(Ending{"completed",
                           "KLR880V",
                           {},
                           0,
                           0,
                           "completed",
                           "completed",
                           BoxShown("Information", std::string(update::msg::kCompleted))},
                    Ending{"no_answer",
                           "MX-QK52",
                           {"--silent"},
                           0,
                           3,
                           "comm-error",
                           "communication error",
                           BoxShown("Error", std::string(update::msg::kCommError))},
                    Ending{"line_lost",
                           "KLR880V",
                           {"--hangup-after", "5"},
                           0,
                           3,
                           "comm-error",
                           "communication error",
                           BoxShown("Error", std::string(update::msg::kCommError))},
                    Ending{"wrong_model",
                           "KLR880V",
                           {"--wrong-model"},
                           0,
                           4,
                           "wrong-model",
                           "wrong model",
                           BoxShown("Error", update::msg::WrongModel("KLR880V"))},
                    Ending{"programming_error",
                           "MX-QK52",
                           {"--wrong-reply", "*PRG"},
                           0,
                           5,
                           "program-error",
                           "programming error",
                           BoxShown("Error", std::string(update::msg::kProgramError))},
                    Ending{"checksum",
                           "TX-508",
                           {"--wrong-sum"},
                           0,
                           6,
                           "checksum-error",
                           "checksum error",
                           BoxShown("Error", std::string(update::msg::kChecksumError508))},
                    Ending{"ctrl_c",
                           "MX-QK52",
                           {"--pace"},
                           SIGINT,
                           130,
                           "cancelled",
                           "cancelled",
                           "\n    Cancelled.\n"},
                    Ending{"sigterm",
                           "MX-QK52",
                           {"--pace"},
                           SIGTERM,
                           143,
                           "cancelled",
                           "cancelled",
                           "\n    Cancelled by SIGTERM.\n"},
                    Ending{"port_does_not_open",
                           "KLR880V",
                           {},
                           0,
                           7,
                           "port-problem",
                           "port problem",
                           "\n    Error:\n"}),
    [](const auto &info) { return std::string(info.param.name); });

// A plain file named ktr_ldr, where the folder would go, makes creating the records folder fail
// even for root. The update must still complete with exit code 0 and a single warning.
TEST_F(RecordE2E, AFolderThatCannotBeWrittenIsSaidOnceAndTheUpdateGoesOn) {
    // A file where the folder would be stops root as well.
    std::ofstream(state.Path() / "ktr_ldr") << "in the way";
    const fs::path firmware = MakeFirmware("KLR880V");
    BootsimProcess sim({"--family", "880", "--model", "KLR880V", "--idle-timeout", "3000"});
    int rc = -1;
    {
        CliProcess loader({"update", firmware.string(), "--port", sim.SlavePath(), "--yes"},
                          output.string());
        rc = loader.Wait(15000);
    }
    sim.Stop();
    EXPECT_EQ(rc, 0) << ReadFile(output);
    EXPECT_NE(ReadFile(output).find(update::msg::kCompleted), std::string::npos);
    // CliProcess writes standard error into the same file as standard output, so the warning is
    // found there.
    const std::string said = ReadFile(output); // standard error with it
    const std::string expected =
        "ktr_ldr_cli: No record of this update is kept (cannot create the folder " +
        records.string() + ": ";
    EXPECT_NE(said.find(expected), std::string::npos) << said;
    // The first and last match fall at the same place only when the text occurs once.
    EXPECT_EQ(said.find("No record"), said.rfind("No record")) << said; // once
    // The file that blocked the folder must be left as it was, not replaced by a folder.
    EXPECT_TRUE(fs::is_regular_file(state.Path() / "ktr_ldr"));
}

// A loader killed mid-data leaves every line it handed over until then; the next run marks the
// record unfinished, and the records command lists and shows it.
TEST_F(RecordE2E, ALoaderKilledInTheDataPhaseLeavesItsLinesMarkedUnfinishedByTheNextRun) {
    // 32768 paced bytes keep the data phase running well past the kill.
    const fs::path firmware = MakeFirmware("MX-QK52", 32768);
    const fs::path report = dir.Path() / "report.json";
    {
        BootsimProcess sim({"--family", "640", "--model", "MX-QK52", "--pace", "--report",
                            report.string(), "--idle-timeout", "3000"});
        CliProcess loader({"update", firmware.string(), "--port", sim.SlavePath(), "--yes"},
                          output.string());
        // SIGKILL can't be caught, so the loader can't finish its record. The name keeps
        // "_running" and the record has no Outcome line.
        WaitForDataLines(10);
        loader.Signal(SIGKILL);
        loader.Wait(5000);
        sim.Stop();
    }
    auto found = Records();
    ASSERT_EQ(found.size(), 1u);
    const fs::path killed = found[0];
    EXPECT_TRUE(killed.filename().string().ends_with("_MX-QK52_running.txt")) << killed;
    const std::string before = ReadFile(killed);
    // What bootsim took is in the record: every command, and the data lines it received.
    const auto session = ReadJson(report)["sessions"][0];
    // The record may hold lines that were handed over but never arrived, so it holds at least as
    // many data lines as bootsim received.
    EXPECT_GE(DataLines(before), session["data_lines"].get<std::size_t>()) << before;
    EXPECT_EQ(before.find("\nOutcome:"), std::string::npos);

    std::string out;
    // Running the records command is what finds the abandoned record and renames it.
    ASSERT_EQ(Cli({"records"}, out), 0);
    const fs::path unfinished =
        records / (killed.filename().string().substr(0, killed.filename().string().size() - 12) +
                   "_unfinished.txt");
    EXPECT_FALSE(fs::exists(killed));
    ASSERT_TRUE(fs::exists(unfinished));
    const std::string after = ReadFile(unfinished);
    // The unfinished record is the killed one with the footer appended; nothing before it changes.
    EXPECT_TRUE(after.starts_with(before));
    EXPECT_NE(after.find("\nOutcome:      unfinished: the program ended before the update did\n"),
              std::string::npos)
        << after;
    // One line a record: start time, model, port, outcome, path.
    const std::string started = after.substr(after.find("Started:      ") + 14, 25);
    EXPECT_EQ(out, started + "\tMX-QK52\t" +
                       before.substr(before.find("Port:         ") + 14,
                                     before.find('\n', before.find("Port:")) -
                                         before.find("Port:") - 14) +
                       "\tunfinished\t" + unfinished.string() + "\n");

    // A second update, which fails: now the newest.
    const fs::path other = MakeFirmware("KLR880V");
    {
        // This run ends with exit code 4 and a wrong-model record, which becomes the newest by its
        // start time.
        BootsimProcess sim({"--family", "880", "--model", "KLR880V", "--wrong-model"});
        CliProcess loader({"update", other.string(), "--port", sim.SlavePath(), "--yes"},
                          output.string());
        EXPECT_EQ(loader.Wait(15000), 4);
        sim.Stop();
    }
    ASSERT_EQ(Cli({"records"}, out), 0);
    std::istringstream listed(out);
    std::string first, second, rest;
    std::getline(listed, first);
    std::getline(listed, second);
    // The listing is newest first, with exactly one line per record, so a third line must not
    // exist.
    EXPECT_FALSE(std::getline(listed, rest));
    EXPECT_NE(first.find("\tKLR880V\t"), std::string::npos) << out;
    EXPECT_TRUE(first.ends_with("\twrong-model\t" + Records().back().string())) << out;
    EXPECT_TRUE(second.ends_with("\tunfinished\t" + unfinished.string())) << out;

    // --show with no number shows the newest record, and "2" the one before it. "3" goes past the
    // two records and gives exit code 1.
    ASSERT_EQ(Cli({"records", "--show"}, out), 0);
    EXPECT_EQ(out, ReadFile(Records().back()));
    ASSERT_EQ(Cli({"records", "--show", "2"}, out), 0);
    EXPECT_EQ(out, after);
    EXPECT_EQ(Cli({"records", "--show", "3"}, out), 1);
}

TEST_F(RecordE2E, NoRecordWritesNone) {
    const fs::path firmware = MakeFirmware("KLR880V");
    BootsimProcess sim({"--family", "880", "--model", "KLR880V", "--idle-timeout", "3000"});
    CliProcess loader(
        {"update", firmware.string(), "--port", sim.SlavePath(), "--yes", "--no-record"},
        output.string());
    EXPECT_EQ(loader.Wait(15000), 0);
    sim.Stop();
    // With --no-record the records folder is never even created.
    EXPECT_FALSE(fs::exists(records));
}

} // namespace
} // namespace ktr::e2e
