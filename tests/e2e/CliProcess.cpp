/*
 * Starts the program at KTR_CLI_PATH as a child with posix_spawn, with standard input read from
 * /dev/null and standard output and standard error both written to one truncated file. The child
 * is then tracked by pid_. Wait polls for its end and turns a death by signal into 128 plus the
 * signal number. The destructor kills and reaps a child that still runs. Once the child is reaped
 * pid_ is -1, so Signal, Wait and the destructor leave it alone from then on.
 */
#include "CliProcess.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace ktr::e2e {

CliProcess::CliProcess(const std::vector<std::string> &args, const std::string &outputFile) {
    std::vector<std::string> all{KTR_CLI_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (auto &a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // File actions run in order: descriptor 1 is opened on the file first, so descriptor 2 becomes
    // a copy of it and both streams end up in the one file.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // posix_spawn does not search PATH, so argv[0] must be a usable path.
    const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + all[0]);
}

CliProcess::~CliProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

void CliProcess::Signal(int signal) {
    if (pid_ > 0) ::kill(pid_, signal);
}

int CliProcess::Wait(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (pid_ > 0) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            // For example, SIGINT (2) gives 130 and SIGTERM (15) gives 143, the codes the tests
            // expect.
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            pid_ = -1;
            break;
        }
        // On timeout the child is killed and reaped so no zombie is left. exitCode_ keeps -1, so a
        // later Wait also returns -1.
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return exitCode_;
}

} // namespace ktr::e2e
