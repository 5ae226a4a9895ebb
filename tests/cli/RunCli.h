#pragma once
// Runs the real ktr_ldr_cli binary and captures its exit code and output.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/Files.h"

namespace ktr::testsupport {

struct CliResult {
    int rc = -1;
    std::string out;
    std::string err;
};

// args are passed to the shell as written; dir receives the captured output files.
inline CliResult RunCli(const std::string &args, const std::filesystem::path &dir) {
    const auto out = dir / "cli.out", err = dir / "cli.err";
    const std::string cmd = std::string("'") + KTR_LDR_CLI + "' " + args + " >'" + out.string() +
                            "' 2>'" + err.string() + "' </dev/null";
    const int status = std::system(cmd.c_str());
    CliResult r;
    r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadFile(out);
    r.err = ReadFile(err);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return r;
}

} // namespace ktr::testsupport
