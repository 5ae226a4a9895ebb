// 200 updates in a row through one process: UpdateSession over the real serial component and
// bootsim on pseudo-terminals, the four families in turn, with failures mixed in (wrong model,
// Cancel in the data phase, a boot loader that hangs up, one that stays silent). Resident
// memory, threads and open descriptors must be the same at the end as after the first rounds.
#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <thread>
#include <vector>

#include "comm/Dispatcher.h"
#include "tests/tools/bootsim/BootsimHarness.h"
#include "tests/update/FastClock.h"
#include "tools/mkfirmware/Generator.h"
#include "update/UpdateSession.h"

namespace ktr::update::test {
namespace {

struct Resources {
    // Anonymous resident memory, where a leak grows (the program's code, paged in from its
    // file as paths run for the first time, is not counted).
    long anonymousKiB = 0;
    long heapBytes = 0; // in use by malloc: finer than the resident pages
    int threads = 0;
    int descriptors = 0;
};

Resources Measure() {
    Resources r;
    const struct mallinfo2 heap = mallinfo2();
    r.heapBytes = static_cast<long>(heap.uordblks + heap.hblkhd);
    std::ifstream status("/proc/self/status");
    for (std::string key; status >> key;) {
        if (key == "RssAnon:") status >> r.anonymousKiB;
        if (key == "Threads:") status >> r.threads;
    }
    for ([[maybe_unused]] const auto &fd : std::filesystem::directory_iterator("/proc/self/fd"))
        ++r.descriptors;
    return r;
}

struct EndView : UpdateView, UpdateEndListener {
    std::optional<Outcome> outcome;
    int position = 0;
    void SetProgressRange(int, int) override {}
    void SetProgressPosition(int p) override { position = p; }
    void SetBlinkTimer(bool) override {}
    void HideLabel1() override {}
    void Beep() override {}
    void StartCloseTimer() override {}
    void ShowErrorBox(const std::string &) override {}
    void ShowInfoBox(const std::string &) override {}
    void AwakeNotHeld(const std::string &) override {}
    void WorkerEnded(Outcome o) override { outcome = o; }
};

struct FamilyRig {
    Family family;
    std::string model;
    std::string firmware; // a sample file of the family
    std::unique_ptr<bootsim::test::BootsimProcess> bootsim;
};

enum class Twist { None, WrongModel, CancelInDataPhase, HangUp, Silent };

// Which runs go wrong, and how; the others complete. Run i belongs to family i % 4.
Twist TwistOf(int run) {
    static const std::map<int, Twist> twists = {
        {41, Twist::WrongModel},         {142, Twist::WrongModel}, {66, Twist::CancelInDataPhase},
        {171, Twist::CancelInDataPhase}, {98, Twist::HangUp},      {150, Twist::Silent}};
    const auto twist = twists.find(run);
    return twist == twists.end() ? Twist::None : twist->second;
}

Outcome Expected(Twist twist) {
    switch (twist) {
    case Twist::None:
        return Outcome::Completed;
    case Twist::WrongModel:
        return Outcome::WrongModel;
    case Twist::CancelInDataPhase:
        return Outcome::Cancelled;
    case Twist::HangUp:
    case Twist::Silent:
        return Outcome::CommError;
    }
    return Outcome::Failed;
}

class Soak : public testing::Test {
protected:
    void SetUp() override {
        const std::array<std::pair<Family, const char *>, 4> families = {
            {{Family::F410, "MX410K"},
             {Family::F508, "LTX-508"},
             {Family::F880, "KLR880V"},
             {Family::F640, "MX-QK52"}}};
        for (const auto &[family, model] : families) {
            mkfirmware::Options options;
            options.model = model;
            options.dataBytes = 1024;
            const auto sample = mkfirmware::Generate(options);
            const auto path = dir.Path() / mkfirmware::SampleFileName(options);
            std::ofstream out(path, std::ios::binary);
            for (const auto &line : sample.lines)
                out << line << "\r\n";
            rigs.push_back({family, model, path.string(), Bootsim(family, model, {"--repeat"})});
        }
    }

    static std::unique_ptr<bootsim::test::BootsimProcess>
    Bootsim(Family family, const std::string &model, std::vector<std::string> more) {
        std::vector<std::string> args = {"--family", FamilyName(family), "--model", model};
        args.insert(args.end(), more.begin(), more.end());
        return std::make_unique<bootsim::test::BootsimProcess>(args);
    }

    // One update, as a dialog runs it: a session of its own, destroyed at the end.
    Outcome RunOnce(int run) {
        FamilyRig &rig = rigs[static_cast<std::size_t>(run % 4)];
        const Twist twist = TwistOf(run);
        std::unique_ptr<bootsim::test::BootsimProcess> ownSim;
        if (twist == Twist::HangUp)
            ownSim = Bootsim(rig.family, rig.model, {"--hangup-after", "3"});
        if (twist == Twist::Silent) ownSim = Bootsim(rig.family, rig.model, {"--silent"});
        std::string model = rig.model;
        if (twist == Twist::WrongModel) model = rig.family == Family::F508 ? "TX-508" : "KTN42";

        EndView view;
        {
            UpdateSession session(rig.family, loop, view, clock);
            session.SetEndListener(&view);
            session.StartUpdate({rig.firmware, model, 0,
                                 (ownSim ? *ownSim : *rig.bootsim).SlavePath(),
                                 [] { return 115200; }});
            bool cancelled = false;
            loop.runUntil(
                [&] {
                    if (twist == Twist::CancelInDataPhase && !cancelled && view.position >= 2) {
                        cancelled = true;
                        EXPECT_TRUE(session.Cancel());
                        view.outcome = session.Result();
                    }
                    return view.outcome.has_value();
                },
                30000);
        }
        if (ownSim) ownSim->Stop();
        // A boot loader left in the middle of its data phase answers nothing until the scanner
        // is switched off and on again.
        if (twist == Twist::CancelInDataPhase) {
            EXPECT_EQ(rig.bootsim->Stop(), 1);
            rig.bootsim = Bootsim(rig.family, rig.model, {"--repeat"});
        }
        return view.outcome.value_or(Outcome::Running);
    }

    bootsim::test::TempDir dir;
    comm::EventLoop loop;
    FastClock clock;
    std::vector<FamilyRig> rigs;
};

// The middle value of `samples`.
long Median(std::vector<long> samples) {
    const auto middle = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2);
    std::nth_element(samples.begin(), middle, samples.end());
    return *middle;
}

TEST_F(Soak, TwoHundredUpdatesLeaveNoResourceBehind) {
    constexpr int kRuns = 200;
    constexpr int kWarmUp = 20; // allocator arenas and first-use statics settle in these
    constexpr int kEvery = 10;  // runs between two samples of the resident memory
    std::optional<Resources> start;
    std::vector<long> anonymous; // sampled from the warm-up on, and at the end
    std::map<Outcome, int> outcomes;
    const auto began = std::chrono::steady_clock::now();
    for (int run = 0; run < kRuns; ++run) {
        if (run == kWarmUp) start = Measure();
        if (run >= kWarmUp && run % kEvery == 0) anonymous.push_back(Measure().anonymousKiB);
        const Outcome outcome = RunOnce(run);
        ++outcomes[outcome];
        ASSERT_EQ(outcome, Expected(TwistOf(run)))
            << "run " << run << " (family " << FamilyName(rigs[run % 4].family) << ")";
    }
    const Resources end = Measure();
    anonymous.push_back(end.anonymousKiB);
    // Resident memory moves by some tens of KiB either way from one sample to the next, as the
    // allocator gives pages back and takes them again (more so on a busy machine); a leak moves
    // its level. So the level of the first half of the samples is held against the second's.
    const auto half = anonymous.begin() + static_cast<std::ptrdiff_t>(anonymous.size() / 2);
    const long before = Median({anonymous.begin(), half}), after = Median({half, anonymous.end()});
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::cout << kRuns << " updates in " << seconds << " s; after run " << kWarmUp
              << " / at the end: " << start->heapBytes << " / " << end.heapBytes
              << " bytes of heap, " << start->threads << " / " << end.threads << " threads, "
              << start->descriptors << " / " << end.descriptors << " descriptors; "
              << before << " / " << after
              << " KiB anonymous resident (the middle of each half of the samples)\n";
    EXPECT_EQ(outcomes[Outcome::Completed], kRuns - 6);

    EXPECT_EQ(end.threads, start->threads);
    EXPECT_EQ(end.descriptors, start->descriptors);
    // A leak of 100 bytes a run would add 18 000 bytes of heap; one of 1 KiB a run would raise
    // the resident level by about 100 KiB from the first half to the second.
    EXPECT_LE(end.heapBytes - start->heapBytes, 16384);
    EXPECT_LE(after - before, 64);

    for (auto &rig : rigs)
        EXPECT_NE(rig.bootsim->Stop(), -1) << FamilyName(rig.family) << ": still running";
}

} // namespace
} // namespace ktr::update::test
