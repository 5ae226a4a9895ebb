// Family 880 update of a sample firmware through bootsim, paced at the line rate: how close the
// data phase comes to the wire's own speed (wire time / measured time; the goal is 0.99 or more)
// and how much CPU time the loader spends per MiB on the wire.
//
//   bench_update [--bytes 1048576] [--rate 115200]
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include "comm/Dispatcher.h"
#include "tools/mkfirmware/Generator.h"
#include "update/UpdateSession.h"

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

// bootsim as a child; its first line of output is the pty's slave path.
class Simulator {
public:
    explicit Simulator(std::vector<std::string> args) {
        args.insert(args.begin(), BOOTSIM_PATH);
        std::vector<char *> argv;
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (::pipe(out) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (rc != 0) throw std::runtime_error("cannot start bootsim");
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n')
            slave_ += c;
        ::close(out[0]);
    }
    ~Simulator() {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    const std::string &slave() const { return slave_; }

private:
    pid_t pid_ = -1;
    std::string slave_;
};

// Notes when the data phase starts and when "PROGRAM END" has come.
struct TimingView : ktr::update::UpdateView, ktr::update::UpdateEndListener {
    int maximum = 0;
    std::optional<Clock::time_point> start, end;
    std::optional<ktr::update::Outcome> outcome;
    void SetProgressRange(int, int max) override {
        maximum = max;
        start = Clock::now();
    }
    void SetProgressPosition(int position) override {
        if (position == maximum) end = Clock::now();
    }
    void SetBlinkTimer(bool) override {}
    void HideLabel1() override {}
    void Beep() override {}
    void ArmCloseTimer() override {}
    void ShowErrorBox(const std::string &text) override { std::cerr << "Error:\n" << text << "\n"; }
    void ShowInfoBox(const std::string &) override {}
    void WorkerEnded(ktr::update::Outcome o) override { outcome = o; }
};

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
}

} // namespace

int main(int argc, char **argv) {
    std::size_t bytes = 1 << 20;
    int rate = 115200;
    CLI::App app{"bench_update - family 880 data-phase efficiency through a paced bootsim"};
    app.add_option("--bytes", bytes, "plain data bytes of the sample");
    app.add_option("--rate", rate, "transfer rate")->check(CLI::IsMember({38400, 57600, 115200}));
    CLI11_PARSE(app, argc, argv);

    ktr::mkfirmware::Options options;
    options.model = "KLR880V";
    options.dataBytes = bytes;
    const auto sample = ktr::mkfirmware::Generate(options);
    const auto dir =
        std::filesystem::temp_directory_path() / ("ktr-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto file = dir / ktr::mkfirmware::SampleFileName(options);
    {
        std::ofstream out(file, std::ios::binary);
        for (const auto &line : sample.lines)
            out << line << "\r\n";
    }
    std::size_t wireBytes = 0;
    for (const auto &line : sample.lines)
        wireBytes += line.size() + 1;

    Simulator sim({"--family", "880", "--model", "KLR880V", "--pace"});
    ktr::comm::EventLoop loop;
    TimingView view;
    ktr::update::UpdateSession session(ktr::update::Family::F880, loop, view);
    session.SetEndListener(&view);
    const double cpuBefore = CpuSeconds();
    session.StartUpdate({file.string(), "KLR880V", 0, sim.slave(), [rate] { return rate; }});
    while (!view.outcome)
        loop.runUntil([&] { return view.outcome.has_value(); }, 1000);
    const double cpu = CpuSeconds() - cpuBefore;
    std::filesystem::remove_all(dir);

    if (*view.outcome != ktr::update::Outcome::Completed || !view.start || !view.end) {
        std::cerr << "the update did not complete: " << ktr::update::OutcomeName(*view.outcome)
                  << "\n";
        return 1;
    }
    const double wireSeconds = wireBytes * 10.0 / rate;
    const double measured = std::chrono::duration<double>(*view.end - *view.start).count();
    const double mib = wireBytes / 1048576.0;
    std::printf("data phase: %zu lines, %zu bytes on the wire at %d bit/s\n", sample.lines.size(),
                wireBytes, rate);
    std::printf("wire time %.2f s, measured %.2f s, efficiency %.4f (goal 0.99)\n", wireSeconds,
                measured, wireSeconds / measured);
    std::printf("loader CPU time %.3f s for the whole run, %.3f s per MiB on the wire\n", cpu,
                cpu / mib);
    return 0;
}
