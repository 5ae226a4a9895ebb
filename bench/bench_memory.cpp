// Peak resident memory of ktr_ldr_cli for a large firmware image, against the file's size:
// - info and convert, which read the file line by line (goal: under 16 MiB whatever the size);
// - update, which holds the lines it sends once (goal: the file's size plus 16 MiB at most),
//   measured until its data phase has begun and then cancelled with Ctrl-C;
// for a file sent as stored (family 880) and one converted through a temporary file (410).
// Then a scanner that floods: "*MDL" answered by a flood of N bytes (no line end, one line, long
// lines, short lines) in place of the model name. The update must end as for a reply that is not
// the model, or for no reply when no line ends, with its peak near that of a normal update.
//
//   bench_memory [--bytes 16777216] [--flood-bytes 8388608]
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

extern char **environ;

namespace {

namespace fs = std::filesystem;

pid_t Spawn(std::vector<std::string> args, const fs::path &output) {
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + args[0]);
    return pid;
}

struct Ended {
    double peakMiB = 0; // peak resident memory
    int exitCode = -1;  // -1: ended by a signal
};

Ended WaitEnded(pid_t pid) {
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    return {usage.ru_maxrss / 1024.0, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// Peak resident memory of the ended child, in MiB.
double PeakMiB(pid_t pid) {
    return WaitEnded(pid).peakMiB;
}

// bootsim on a pty of its own; its first line of output is the slave's path.
struct Simulator {
    Simulator(const std::string &family, const std::string &model, const fs::path &dir,
              const std::vector<std::string> &more = {}) {
        const fs::path out = dir / "bootsim.out";
        std::vector<std::string> args{BOOTSIM_PATH, "--family", family, "--model", model};
        args.insert(args.end(), more.begin(), more.end());
        pid = Spawn(args, out);
        for (int i = 0; i < 100 && slave.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::ifstream in(out);
            std::getline(in, slave);
        }
    }
    ~Simulator() {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
    pid_t pid;
    std::string slave;
};

// Waits until the trace shows the first data line going out (or gives up after a minute). While
// the update runs, its trace is written under a temporary name beside the trace's own.
void WaitForDataPhase(const fs::path &trace) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < deadline) {
        for (const auto &entry : fs::directory_iterator(trace.parent_path())) {
            if (entry.path().filename().string().find(trace.filename().string()) ==
                std::string::npos)
                continue;
            std::ifstream in(entry.path());
            const std::string text((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
            if (text.find("> S1") != std::string::npos || text.find("> S2") != std::string::npos ||
                text.find("> S3") != std::string::npos)
                return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::fprintf(stderr, "the data phase did not begin within a minute\n");
}

// The sample is written by mkfirmware, not here: a child started from this process inherits
// its peak memory as its own starting figure, so this process stays small.
void Measure(const std::string &model, const std::string &family, std::size_t bytes,
             const fs::path &dir) {
    const fs::path made = dir / "made.txt";
    PeakMiB(Spawn(
        {MKFIRMWARE_PATH, "--model", model, "--bytes", std::to_string(bytes), "-d", dir.string()},
        made));
    std::string name;
    std::getline(std::ifstream(made) >> std::ws, name);
    const fs::path file = name;
    const double fileMiB = fs::file_size(file) / 1048576.0;
    const fs::path out = dir / "out.txt";
    const double info = PeakMiB(Spawn({KTR_LDR_CLI_PATH, "info", file.string()}, out));
    const double convert = PeakMiB(Spawn(
        {KTR_LDR_CLI_PATH, "convert", file.string(), "-o", (dir / "converted").string()}, out));
    fs::remove(dir / "converted");
    fs::remove(made);
    Simulator sim(family, model, dir);
    const fs::path trace = dir / "trace.log";
    const pid_t update = Spawn({KTR_LDR_CLI_PATH, "update", file.string(), "--port", sim.slave,
                                "--yes", "--trace", trace.string()},
                               out);
    WaitForDataPhase(trace);
    ::kill(update, SIGINT);
    const double peak = PeakMiB(update);
    fs::remove(trace);
    std::printf("%-8s family %s, %zu data bytes, file %.1f MiB: info %.1f MiB, convert %.1f MiB, "
                "update %.1f MiB (file + %.1f MiB)\n",
                model.c_str(), family.c_str(), bytes, fileMiB, info, convert, peak, peak - fileMiB);
}

std::string ReadText(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The first line of the message ktr_ldr_cli printed at its end.
std::string Message(const fs::path &output) {
    const std::string text = ReadText(output);
    const auto at = text.rfind("Error:\n");
    if (at == std::string::npos)
        return text.find("Information:\n") != std::string::npos ? "completed" : "no message";
    const auto from = at + 7;
    return text.substr(from, text.find('\n', from) - from);
}

struct FloodCase {
    const char *what;
    std::size_t line; // 0: no line end; else a CR LF after every `line` bytes
};

// A whole update of a small file, then the same update against a scanner that floods "*MDL":
// each run to its own end.
void MeasureFloods(std::size_t floodBytes, const fs::path &dir) {
    const fs::path made = dir / "made.txt";
    const fs::path small = dir / "small"; // beside the large sample of the same model
    fs::create_directories(small);
    constexpr std::size_t kSmall = 4096;
    PeakMiB(Spawn({MKFIRMWARE_PATH, "--model", "KLR880V", "--bytes", std::to_string(kSmall), "-d",
                   small.string()},
                  made));
    std::string file;
    std::getline(std::ifstream(made) >> std::ws, file);
    fs::remove(made);
    const fs::path out = dir / "out.txt";
    const fs::path report = dir / "report.json";
    auto update = [&](const std::vector<std::string> &faults) {
        std::vector<std::string> args = faults;
        args.insert(args.end(), {"--report", report.string()});
        Simulator sim("880", "KLR880V", dir, args);
        return WaitEnded(
            Spawn({KTR_LDR_CLI_PATH, "update", file, "--port", sim.slave, "--yes"}, out));
    };

    const Ended normal = update({});
    std::printf("KLR880V  family 880, %zu data bytes, a whole update: %.1f MiB, exit %d (%s)\n",
                kSmall, normal.peakMiB, normal.exitCode, Message(out).c_str());
    const FloodCase cases[] = {
        {"no line end", 0}, {"one line", floodBytes}, {"lines of 8192", 8192}, {"lines of 64", 64}};
    for (const FloodCase &c : cases) {
        std::string flood = "*MDL=" + std::to_string(floodBytes);
        if (c.line != 0) flood += "/" + std::to_string(c.line);
        const Ended run = update({"--flood", flood});
        std::size_t sent = 0;
        try {
            sent = nlohmann::json::parse(ReadText(report))["sessions"][0]["floods"][0]["sent"];
        } catch (const std::exception &) {
            // no report: shown as 0 sent
        }
        std::printf("KLR880V  *MDL flooded with %zu bytes, %-13s: %7zu sent, update %.1f MiB "
                    "(%+.1f MiB), exit %d: %s\n",
                    floodBytes, c.what, sent, run.peakMiB, run.peakMiB - normal.peakMiB,
                    run.exitCode, Message(out).c_str());
    }
    fs::remove_all(small);
    fs::remove(report);
}

} // namespace

int main(int argc, char **argv) {
    std::size_t bytes = 16 << 20;
    std::size_t floodBytes = 8 << 20;
    CLI::App app{"bench_memory - peak memory of ktr_ldr_cli for a large firmware image"};
    app.add_option("--bytes", bytes, "plain data bytes of the sample");
    app.add_option("--flood-bytes", floodBytes, "bytes of each flood in place of a reply");
    CLI11_PARSE(app, argc, argv);
    const fs::path dir = fs::temp_directory_path() / ("ktr-memory-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    Measure("KLR880V", "880", bytes, dir);
    Measure("MX410K", "410", bytes, dir);
    MeasureFloods(floodBytes, dir);
    fs::remove_all(dir);
    return 0;
}
