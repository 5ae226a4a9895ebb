// Peak resident memory of ktr_ldr_cli for a large firmware image, against the file's size:
// - info and convert, which read the file line by line (goal: under 16 MiB whatever the size);
// - update, which holds the lines it sends once (goal: the file's size plus 16 MiB at most),
//   measured until its data phase has begun and then cancelled with Ctrl-C;
// for a file sent as stored (family 880) and one converted through a temporary file (410).
//
//   bench_memory [--bytes 16777216]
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

// Peak resident memory of the ended child, in MiB.
double PeakMiB(pid_t pid) {
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    return usage.ru_maxrss / 1024.0;
}

// bootsim on a pty of its own; its first line of output is the slave's path.
struct Simulator {
    explicit Simulator(const std::string &family, const std::string &model, const fs::path &dir) {
        const fs::path out = dir / "bootsim.out";
        pid = Spawn({BOOTSIM_PATH, "--family", family, "--model", model}, out);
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

} // namespace

int main(int argc, char **argv) {
    std::size_t bytes = 16 << 20;
    CLI::App app{"bench_memory - peak memory of ktr_ldr_cli for a large firmware image"};
    app.add_option("--bytes", bytes, "plain data bytes of the sample");
    CLI11_PARSE(app, argc, argv);
    const fs::path dir = fs::temp_directory_path() / ("ktr-memory-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    Measure("KLR880V", "880", bytes, dir);
    Measure("MX410K", "410", bytes, dir);
    fs::remove_all(dir);
    return 0;
}
