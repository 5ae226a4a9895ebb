#pragma once
// ktr_ldr_cli as a child process: standard output to a file, no standard input.
#include <string>
#include <sys/types.h>
#include <vector>

namespace ktr::e2e {

class CliProcess {
public:
    CliProcess(const std::vector<std::string> &args, const std::string &outputFile);
    CliProcess(const CliProcess &) = delete;
    CliProcess &operator=(const CliProcess &) = delete;
    ~CliProcess(); // kills and reaps it when it still runs

    void Signal(int signal); // SIGINT is Ctrl-C
    // Its exit code, or -1 when it still runs after timeoutMs (it is then killed).
    int Wait(int timeoutMs);

private:
    pid_t pid_ = -1;
    int exitCode_ = -1;
};

} // namespace ktr::e2e
