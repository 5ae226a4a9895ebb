// Family 880 update of a sample firmware through bootsim, paced at the line rate:
// - line efficiency of the data phase: wire time / measured time (goal 0.999 or more);
// - processor time of the loader over the whole run, start-up and probe included, as a share of
//   its wall time (goal 0.3 % or less) and per MiB on the wire; the data phase's alone, with the
//   share of each thread and the wake-ups per line (--poll-owner: with the owner loop of the
//   CLI);
// - the delay from a reply's last byte reaching the loader to the next command's first byte
//   leaving it (goal: median 0.3 ms or less), over the big run and some short ones.
//
// - the accounting error: how far the bytes the progress counts as sent ran ahead of what the
//   line can have carried since the data phase began (the paced simulator reads no faster);
// - with --load N, all of it while N processes keep the processors busy.
//
//   bench_update [--bytes 1048576] [--rate 115200] [--short-runs 10] [--poll-owner] [--load 2]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include "comm/Dispatcher.h"
#include "comm/port/SerialPort.h"
#include "tools/mkfirmware/Generator.h"
#include "update/Messages.h"
#include "update/TransferProgress.h"
#include "update/UpdateSession.h"

extern char **environ;

namespace {

using SteadyClock = std::chrono::steady_clock;
using ktr::comm::SerialPort;

pid_t ThisThread() {
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

// bootsim as a child serving sessions until it is stopped; its first line of output is the
// pty's slave path.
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
        // The paced pseudo-terminal stands in for a serial line, whose hardware a busy processor
        // never slows: bootsim runs above the load where the system lets us raise it (root).
        raised_ = ::setpriority(PRIO_PROCESS, static_cast<id_t>(pid_), kLinePriority) == 0;
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n')
            slave_ += c;
        ::close(out[0]);
    }
    static constexpr int kLinePriority = -10;
    bool raised() const { return raised_; }
    ~Simulator() {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    const std::string &slave() const { return slave_; }

private:
    pid_t pid_ = -1;
    std::string slave_;
    bool raised_ = false;
};

// What the timed port saw, shared by its threads.
struct PortLog {
    std::mutex mutex;
    pid_t transmitThread = 0, receiveThread = 0;
    std::optional<SteadyClock::time_point> lastArrival; // the latest receive event
    std::string lastCommand;
    std::vector<double> replyToCommandMs;
};

// The system port with a stopwatch: when bytes arrive (the receive event) and when a command
// starts to go out. The pause after a speed change is no reply delay and is left out.
class TimedPort final : public SerialPort {
public:
    TimedPort(std::unique_ptr<SerialPort> port, PortLog &log) : port_(std::move(port)), log_(log) {}

    ktr::comm::OpenResult Open(const std::string &device) override { return port_->Open(device); }
    void Close() override { port_->Close(); }
    bool IsOpen() const override { return port_->IsOpen(); }
    std::uintptr_t NativeHandle() const override { return port_->NativeHandle(); }
    bool SetupComm(std::uint32_t in, std::uint32_t out) override {
        return port_->SetupComm(in, out);
    }
    bool Purge(std::uint32_t flags) override { return port_->Purge(flags); }
    bool GetCommState(ktr::comm::Dcb &dcb) override { return port_->GetCommState(dcb); }
    bool SetCommState(const ktr::comm::Dcb &dcb) override { return port_->SetCommState(dcb); }
    bool GetCommTimeouts(ktr::comm::CommTimeouts &t) override { return port_->GetCommTimeouts(t); }
    bool SetCommTimeouts(const ktr::comm::CommTimeouts &t) override {
        return port_->SetCommTimeouts(t);
    }
    bool SetCommMask(std::uint32_t mask) override { return port_->SetCommMask(mask); }
    ktr::comm::WaitResult WaitCommEvent(std::uint32_t &events) override {
        const auto result = port_->WaitCommEvent(events);
        const auto now = SteadyClock::now();
        std::lock_guard lock(log_.mutex);
        log_.receiveThread = ThisThread();
        if (result == ktr::comm::WaitResult::Event && (events & ktr::comm::kEvRxChar))
            log_.lastArrival = now;
        return result;
    }
    void Interrupt() override { port_->Interrupt(); }
    bool ClearCommError(std::uint32_t &errors, std::uint32_t &inQueue) override {
        return port_->ClearCommError(errors, inQueue);
    }
    int OutputQueue() override { return port_->OutputQueue(); }
    bool EscapeCommFunction(ktr::comm::Escape f) override { return port_->EscapeCommFunction(f); }
    bool GetCommModemStatus(std::uint32_t &status) override {
        return port_->GetCommModemStatus(status);
    }
    bool SetCommBreak() override { return port_->SetCommBreak(); }
    bool ClearCommBreak() override { return port_->ClearCommBreak(); }
    int Read(char *buffer, int count) override { return port_->Read(buffer, count); }
    int Write(const char *data, int count) override {
        const auto now = SteadyClock::now();
        {
            std::lock_guard lock(log_.mutex);
            log_.transmitThread = ThisThread();
            if (count > 0 && data[0] == '*') {
                const std::string command(data, std::find(data, data + count, '\r'));
                if (log_.lastArrival && log_.lastCommand.rfind("*SPD", 0) != 0)
                    log_.replyToCommandMs.push_back(
                        std::chrono::duration<double, std::milli>(now - *log_.lastArrival).count());
                log_.lastCommand = command;
            }
        }
        return port_->Write(data, count);
    }

private:
    std::unique_ptr<SerialPort> port_;
    PortLog &log_;
};

// Processor time of every thread of this process, in seconds, by thread id.
std::map<pid_t, double> ThreadCpu() {
    std::map<pid_t, double> cpu;
    for (const auto &task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream in(task.path() / "schedstat");
        std::uint64_t ns = 0;
        if (in >> ns) cpu[std::stoi(task.path().filename().string())] = ns / 1e9;
    }
    return cpu;
}

// How often the threads of this process went to sleep and were woken: the voluntary context
// switches of all of them, ended threads included.
long WakeUps() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw;
}

double ProcessCpu() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
}

// Notes the data phase: when it starts and when "PROGRAM END" has come, with the processor
// time used by then (these run on the owner thread, within a few microseconds of the events).
struct TimingView : ktr::update::UpdateView, ktr::update::UpdateEndListener {
    explicit TimingView(const std::vector<std::size_t> &lineBytes = {}, int rate = 115200)
        : rate(rate) {
        bytesBefore.push_back(0);
        for (std::size_t b : lineBytes)
            bytesBefore.push_back(bytesBefore.back() + b);
    }
    std::vector<std::size_t> bytesBefore; // [j]: the wire bytes of the lines before line j
    int rate;
    double aheadBytes = 0; // the most the bar's count ran ahead of the line
    // Seconds into the data phase, bar position, bytes before it not yet on the line.
    struct Shown {
        double elapsed;
        int position;
        long inFlight;
    };
    std::vector<Shown> samples;
    long inFlight = 0;
    void SetProgressInFlight(long bytes) override { inFlight = bytes; }
    int maximum = 0;
    std::optional<SteadyClock::time_point> start, end;
    double cpuStart = 0, cpuEnd = 0;
    long wakeStart = 0, wakeEnd = 0;
    std::map<pid_t, double> threadsStart, threadsEnd;
    std::optional<ktr::update::Outcome> outcome;
    void SetProgressRange(int, int max) override {
        maximum = max;
        threadsStart = ThreadCpu();
        cpuStart = ProcessCpu();
        wakeStart = WakeUps();
        start = SteadyClock::now();
    }
    void SetProgressPosition(int position) override {
        // The bar at j: lines 0..j-1 are counted as sent, but for those still in flight.
        if (start && static_cast<std::size_t>(position) < bytesBefore.size()) {
            const double carried =
                std::chrono::duration<double>(SteadyClock::now() - *start).count() * rate / 10;
            aheadBytes = std::max(aheadBytes, static_cast<double>(bytesBefore[position]) -
                                                  static_cast<double>(inFlight) - carried);
            samples.push_back({carried * 10 / rate, position, inFlight});
        }
        if (position != maximum) return;
        end = SteadyClock::now();
        cpuEnd = ProcessCpu();
        wakeEnd = WakeUps();
        threadsEnd = ThreadCpu();
    }
    void SetBlinkTimer(bool) override {}
    void HideLabel1() override {}
    void Beep() override {}
    void StartCloseTimer() override {}
    void ShowErrorBox(const std::string &text) override { std::cerr << "Error:\n" << text << "\n"; }
    void ShowInfoBox(const std::string &) override {}
    void AwakeNotHeld(const std::string &problem) override {
        std::cerr << ktr::update::msg::AwakeNotHeld(problem) << "\n";
    }
    void WorkerEnded(ktr::update::Outcome o) override { outcome = o; }
};

struct Sample {
    std::filesystem::path file;
    std::size_t lines = 0, wireBytes = 0;
    std::vector<std::size_t> lineBytes;
};

// Processes that keep the processors busy until they are stopped.
class Load {
public:
    explicit Load(int processes) {
        for (int i = 0; i < processes; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                volatile unsigned long n = 0;
                for (;;)
                    n = n + 1;
            }
            if (pid > 0) pids_.push_back(pid);
        }
    }
    ~Load() {
        for (pid_t pid : pids_) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

private:
    std::vector<pid_t> pids_;
};

Sample WriteSample(const std::filesystem::path &dir, std::size_t bytes, std::uint32_t seed) {
    ktr::mkfirmware::Options options;
    options.model = "KLR880V";
    options.dataBytes = bytes;
    options.seed = seed;
    const auto sample = ktr::mkfirmware::Generate(options);
    Sample result;
    result.file = dir / ("KLR880V_S" + std::to_string(seed) + ".scn");
    std::ofstream out(result.file, std::ios::binary);
    for (const auto &line : sample.lines) {
        out << line << "\r\n";
        result.wireBytes += line.size() + 1;
        result.lineBytes.push_back(line.size() + 1);
    }
    result.lines = sample.lines.size();
    return result;
}

// The loader's processor and wall time over a whole run: from before the port opens to after
// it has closed again.
struct WholeRun {
    double cpu = 0, wall = 0;
};

// One update through the simulator; false when it did not complete. The owner thread runs the
// plain event loop, woken only by work, as the desktop program's loop is; pollOwner runs it the
// way ktr_ldr_cli does, which also looks at its Ctrl-C flag every 50 ms. The port is closed
// again when it returns.
bool RunSession(const Sample &sample, const std::string &slave, int rate, bool pollOwner,
                PortLog &log, TimingView &view) {
    ktr::comm::EventLoop loop;
    ktr::update::UpdateSession session(
        ktr::update::Family::F880, loop, view, ktr::SystemClock(),
        [&log] { return std::make_unique<TimedPort>(ktr::comm::MakeSystemSerialPort(), log); });
    struct QuitOnEnd : ktr::update::UpdateEndListener {
        QuitOnEnd(TimingView &v, ktr::comm::EventLoop &l) : view(v), loop(l) {}
        void WorkerEnded(ktr::update::Outcome o) override {
            view.WorkerEnded(o);
            loop.quit();
        }
        TimingView &view;
        ktr::comm::EventLoop &loop;
    } quitOnEnd(view, loop);
    session.SetEndListener(&quitOnEnd);
    session.StartUpdate({sample.file.string(), "KLR880V", 0, slave, [rate] { return rate; }});
    if (pollOwner) {
        while (!view.outcome)
            loop.runUntil([&] { return view.outcome.has_value(); }, 1000, 50);
    } else {
        loop.run();
    }
    if (*view.outcome != ktr::update::Outcome::Completed || !view.start || !view.end) {
        std::cerr << "the update did not complete: " << ktr::update::OutcomeName(*view.outcome)
                  << "\n";
        return false;
    }
    return true;
}

// RunSession, timed as a whole.
bool RunUpdate(const Sample &sample, const std::string &slave, int rate, bool pollOwner,
               PortLog &log, TimingView &view, WholeRun *whole = nullptr) {
    const double cpuStart = ProcessCpu();
    const auto wallStart = SteadyClock::now();
    if (!RunSession(sample, slave, rate, pollOwner, log, view)) return false;
    if (whole) {
        whole->cpu = ProcessCpu() - cpuStart;
        whole->wall = std::chrono::duration<double>(SteadyClock::now() - wallStart).count();
    }
    return true;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv) {
    std::size_t bytes = 1 << 20;
    int rate = 115200;
    int shortRuns = 10;
    bool pollOwner = false;
    int load = 0;
    CLI::App app{"bench_update - family 880 update through a paced bootsim"};
    app.add_option("--bytes", bytes, "plain data bytes of the sample");
    app.add_option("--rate", rate, "transfer rate")->check(CLI::IsMember({38400, 57600, 115200}));
    app.add_option("--short-runs", shortRuns, "short updates after it, for the reply delay");
    app.add_flag("--poll-owner", pollOwner, "run the owner loop as ktr_ldr_cli does");
    app.add_option("--load", load, "processes that keep the processors busy meanwhile");
    CLI11_PARSE(app, argc, argv);

    const auto dir =
        std::filesystem::temp_directory_path() / ("ktr-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const Sample big = WriteSample(dir, bytes, 1);
    const Sample small = WriteSample(dir, 1024, 2);

    Simulator sim({"--family", "880", "--model", "KLR880V", "--pace", "--repeat"});
    const Load busy(load);
    PortLog log;
    TimingView view(big.lineBytes, rate);
    WholeRun whole;
    const bool ok = RunUpdate(big, sim.slave(), rate, pollOwner, log, view, &whole);
    std::vector<double> delays = log.replyToCommandMs;
    for (int i = 0; ok && i < shortRuns; ++i) {
        PortLog shortLog;
        TimingView shortView;
        if (!RunUpdate(small, sim.slave(), rate, pollOwner, shortLog, shortView)) break;
        delays.insert(delays.end(), shortLog.replyToCommandMs.begin(),
                      shortLog.replyToCommandMs.end());
    }
    std::filesystem::remove_all(dir);
    if (!ok) return 1;

    const double wireSeconds = big.wireBytes * 10.0 / rate;
    const double measured = std::chrono::duration<double>(*view.end - *view.start).count();
    const double cpu = view.cpuEnd - view.cpuStart;
    std::printf("data phase: %zu lines, %zu bytes on the wire at %d bit/s%s\n", big.lines,
                big.wireBytes, rate,
                load > 0 ? (", " + std::to_string(load) + " busy processes").c_str() : "");
    std::printf("the line's stand-in, bootsim, at %s\n",
                sim.raised() ? "nice -10, above the load, as a line's hardware is"
                             : "normal priority (raising it needs root): a busy machine slows it");
    const double efficiency = wireSeconds / measured;
    const double mib = big.wireBytes / 1048576.0;
    const double share = 100 * whole.cpu / whole.wall;
    std::printf("wire time %.2f s, measured %.2f s\n", wireSeconds, measured);
    std::printf("efficiency %.4f (goal >= 0.999): %s\n", efficiency,
                efficiency >= 0.999 ? "met" : "NOT met");
    std::printf("loader CPU %.2f %% of wall (goal <= 0.3 %%): %s; %.3f s in %.2f s, start-up and "
                "probe included, %.3f s per MiB on the wire\n",
                share, share <= 0.3 ? "met" : "NOT met", whole.cpu, whole.wall, whole.cpu / mib);
    std::printf("data phase alone: loader CPU %.3f s = %.2f %% of the wire time, %.3f s per MiB, "
                "%.2f wake-ups per line\n",
                cpu, 100 * cpu / wireSeconds, cpu / mib,
                static_cast<double>(view.wakeEnd - view.wakeStart) / big.lines);
    std::map<pid_t, std::string> names = {
        {::getpid(), "owner"}, {log.transmitThread, "transmit"}, {log.receiveThread, "receive"}};
    for (const auto &[tid, end] : view.threadsEnd) {
        const auto start = view.threadsStart.find(tid);
        const double used = end - (start == view.threadsStart.end() ? 0 : start->second);
        const auto name = names.find(tid);
        std::printf("  %-8s %.3f s\n", name == names.end() ? "worker" : name->second.c_str(), used);
    }
    // What the progress shows (the same figures in the CLI and the dialog) against the truth.
    const ktr::update::TransferProgress progress(big.lineBytes);
    double worstLeft = 0, fastest = 0;
    for (const auto &[elapsed, position, inFlight] : view.samples) {
        const auto f = progress.At(position, view.maximum, elapsed, inFlight);
        fastest = std::max(fastest, f.bytesPerSecond);
        if (f.percent < 10 || f.secondsLeft < 0) continue;
        const double truth = measured - elapsed;
        if (truth > 1) worstLeft = std::max(worstLeft, std::abs(f.secondsLeft - truth) / truth);
    }
    std::printf("progress: time left off by at most %.1f %% from 10 %% on (goal 10 %%), B/s at "
                "most %.1f %% of what the line carries (goal 102 %%), %zu positions shown\n",
                100 * worstLeft, 100 * fastest / (rate / 10.0), view.samples.size());
    std::printf("accounting error: the bar counted at most %.0f bytes more as sent than the line "
                "can have carried (%.1f ms of line)\n",
                view.aheadBytes, view.aheadBytes * 10000 / rate);
    std::printf("reply to next command: median %.3f ms, max %.3f ms over %zu replies (goal: "
                "median 0.3 ms)\n",
                Median(delays),
                delays.empty() ? 0 : *std::max_element(delays.begin(), delays.end()),
                delays.size());
    return 0;
}
