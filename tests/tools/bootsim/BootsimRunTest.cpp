// bootsim's run as a whole: the report of a correct and of a corrupted update, noise, sessions
// with --repeat, the link, the idle time-out and pacing.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "Bootsim880Fixture.h"

namespace ktr::bootsim::test {
namespace {

namespace fs = std::filesystem;

class BootsimRun : public Bootsim880Test {
protected:
    // A whole family 880 update; false when a reply was missing.
    bool Update(LoaderLine &line, const std::vector<std::string> &lines) {
        // SendData returns at most two lines, so a size of two means both closing replies of the
        // data mode came.
        return Speak880UntilData(line) && SendData(line, lines).size() == 2 && Close880(line);
    }
};

TEST_F(BootsimRun, ReportTellsACorruptUpdateFromACorrectOne) {
    for (const bool corrupt : {false, true}) {
        SCOPED_TRACE(corrupt ? "corrupt" : "correct");
        std::vector<std::string> lines = sample.plainLines;
        // With the digit flipped, the record no longer matches its checksum, which the report must
        // count as one corrupt line.
        if (corrupt) lines[2][12] = lines[2][12] == '0' ? '1' : '0'; // a data digit
        {
            // The block destroys the line and the process before the report file is read.
            BootsimProcess sim(Args());
            LoaderLine line(sim.SlavePath(), 9600);
            ASSERT_TRUE(Update(line, lines));
            EXPECT_EQ(sim.Wait(), corrupt ? 1 : 0);
        }
        const auto json = ReadJson(report);
        const auto &session = json["sessions"][0];
        EXPECT_EQ(json["ok"].get<bool>(), !corrupt);
        EXPECT_TRUE(session["complete"].get<bool>());
        EXPECT_EQ(session["correct"].get<bool>(), !corrupt);
        EXPECT_EQ(session["corrupt_lines"], corrupt ? 1 : 0);
        // A corrupt update must log exactly two problems; dump prints them when it does not.
        EXPECT_EQ(session["problems"].size(), corrupt ? 2u : 0u) << session["problems"].dump();
        EXPECT_EQ(session["header_sum"] == session["image_sum"], !corrupt);
    }
}

TEST_F(BootsimRun, NoiseIsAProblemOnlyOnceTheProbeHasFoundTheRate) {
    {
        BootsimProcess sim(Args({"--rate", "19200"}));
        LoaderLine line(sim.SlavePath(), 9600);
        line.Send("");
        // The simulator listens at 19200 while the loader sends at 9600, so the probe gets no
        // answer within 300 ms.
        EXPECT_FALSE(line.ReadLine(300));
        line.SetRate(19200);
        line.Send("");
        EXPECT_TRUE(line.ReadLine());
        line.Send("*SPD 4");
        EXPECT_EQ(line.ReadLine(), "SPEED 57600 bps");
        // Sent before the loader moves to 57600, so it reaches the simulator at the wrong rate and
        // gets no reply.
        line.Send("*PGL 1000000000000000000"); // still at 19200 bit/s
        EXPECT_FALSE(line.ReadLine(300));
        // Stop ends the unfinished run, which exits with 1.
        EXPECT_EQ(sim.Stop(), 1);
    }
    const auto session = ReadJson(report)["sessions"][0];
    // Each noise entry pairs the loader's rate with the simulator's: 9600 against 19200, then
    // 19200 against 57600.
    ASSERT_EQ(session["noise"].size(), 2u);
    EXPECT_EQ(session["noise"][0]["line_rate"], 9600);
    EXPECT_EQ(session["noise"][0]["rate"], 19200);
    EXPECT_EQ(session["noise"][1]["line_rate"], 19200);
    EXPECT_EQ(session["noise"][1]["rate"], 57600);
    EXPECT_EQ(session["final_rate"], 57600);
    // The rate switch came at the wrong place, the noise after it, and the run stopped early.
    EXPECT_EQ(session["problems"].size(), 3u) << session["problems"].dump();
}

TEST_F(BootsimRun, RepeatServesSessionsUntilStopped) {
    {
        BootsimProcess sim(Args({"--repeat"}));
        LoaderLine line(sim.SlavePath(), 9600);
        ASSERT_TRUE(Update(line, sample.plainLines));
        line.SetRate(9600); // the scanner starts again at its own rate
        ASSERT_TRUE(Update(line, sample.plainLines));
        // With --repeat the process keeps serving until SIGTERM; two complete sessions exit with
        // 0.
        EXPECT_EQ(sim.Stop(), 0);
    }
    const auto json = ReadJson(report);
    EXPECT_TRUE(json["ok"].get<bool>());
    EXPECT_EQ(json["sessions"].size(), 2u);
}

TEST_F(BootsimRun, RepeatStartsOverWhenALoaderProbesAgain) {
    {
        BootsimProcess sim(Args({"--repeat"}));
        LoaderLine line(sim.SlavePath(), 9600);
        line.Send("");
        line.Send("*MDL");
        EXPECT_TRUE(line.ReadLine());
        // These read the probe and "*MDL" replies; the full update then opens with a fresh probe,
        // starting a second session and leaving the first waiting for "*SPD n".
        EXPECT_TRUE(line.ReadLine()); // a loader that gives up here, and starts again
        ASSERT_TRUE(Update(line, sample.plainLines));
        // Exit code 1 because the first session stayed incomplete, though the second was correct.
        EXPECT_EQ(sim.Stop(), 1);
    }
    const auto json = ReadJson(report);
    ASSERT_EQ(json["sessions"].size(), 2u);
    EXPECT_EQ(json["sessions"][0]["next_step"], "*SPD n");
    EXPECT_TRUE(json["sessions"][1]["correct"].get<bool>());
}

TEST_F(BootsimRun, LinkPointsAtTheSlaveAndGoesAwayAfterwards) {
    const fs::path link = dir.Path() / "com7";
    // A dangling link at the path that bootsim must replace.
    fs::create_symlink("/dev/pts/9999", link); // left over from an earlier run
    {
        BootsimProcess sim(Args({"--link", link.string()}));
        // The link must already exist when the constructor returns, as the slave path is read
        // right after spawning.
        EXPECT_EQ(fs::read_symlink(link), sim.SlavePath());
        LoaderLine line(link.string(), 9600);
        line.Send("*MDL");
        EXPECT_EQ(line.ReadLine(), "KLR880V");
        sim.Stop();
    }
    // symlink_status sees the link itself, so even a dangling link left behind would fail this
    // check.
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
}

TEST_F(BootsimRun, LinkNeverReplacesAUsersFile) {
    const fs::path file = dir.Path() / "com7";
    std::ofstream(file) << "keep me";
    BootsimProcess sim(Args({"--link", file.string()}));
    // A regular file at the link path makes bootsim exit with 3 and leave the file as it was.
    EXPECT_EQ(sim.Wait(), 3);
    std::ifstream in(file);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "keep me");
}

TEST_F(BootsimRun, IdleTimeoutEndsAnUnusedRun) {
    BootsimProcess sim(Args({"--idle-timeout", "200"}));
    // An idle time-out of 200 ms within a 3000 ms wait; exit 1 with no sessions logged.
    EXPECT_EQ(sim.Wait(3000), 1);
    const auto json = ReadJson(report);
    EXPECT_FALSE(json["ok"].get<bool>());
    EXPECT_TRUE(json["sessions"].empty());
}

TEST_F(BootsimRun, PaceReadsNoFasterThanTheLine) {
    std::size_t bytes = 0;
    for (const std::string &text : sample.plainLines)
        bytes += text.size() + 1;
    // Ten bits per byte at 9600 bit/s; for example, 4800 bytes take 5000 ms.
    const int lineMs = static_cast<int>(bytes * 10 * 1000 / 9600);
    for (const bool pace : {false, true}) {
        SCOPED_TRACE(pace ? "paced" : "unpaced");
        // Family 640 reaches data mode with "*PRG" alone at 9600 bit/s.
        std::vector<std::string> args{"--family", "640", "--model", "MX-QK52"};
        if (pace) args.push_back("--pace");
        BootsimProcess sim(args);
        LoaderLine line(sim.SlavePath(), 9600);
        line.Send("*PRG");
        ASSERT_EQ(line.ReadLine(), "OK");
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(SendData(line, sample.plainLines, 3000).size(), 2u);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
        if (pace) {
            // A paced run takes between 90% and 200% of the line time; an unpaced one takes under
            // half of it.
            EXPECT_GE(ms, lineMs * 9 / 10);
            EXPECT_LE(ms, lineMs * 2); // close enough to the line to time a transfer with
        } else {
            EXPECT_LT(ms, lineMs / 2);
        }
    }
}

} // namespace
} // namespace ktr::bootsim::test
