// ktr_ldr_cli: the update engine without widgets.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include <CLI/CLI.hpp>

#include "app/Version.h"
#include "base/ConsoleText.h"
#include "base/SignalCleanup.h"
#include "cli/Commands.h"
#include "cli/ExitCodes.h"

namespace {

// Output that could not be written (a full disk, a closed pipe's reader gone) is a failure the
// user hears of, whatever the command.
int CheckStandardOutput(int exitCode) {
    errno = 0;
    std::cout.flush();
    const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) || !std::cout;
    if (!failed) return exitCode;
    const int error = errno;
    std::cerr << "ktr_ldr_cli: cannot write to standard output"
              << (error ? std::string(": ") + std::strerror(error) : std::string()) << "\n";
    return exitCode == ktr::cli::kOk ? ktr::cli::kOutputFailed : exitCode;
}

} // namespace

int main(int argc, char **argv) {
    using namespace ktr::cli;
    // A signal that ends the program takes its temporary files with it (an update turns the
    // signals into Cancel instead, while it runs).
    ktr::InstallSignalCleanup("ktr_ldr_cli");
    ktr::UseConsoleText();
    ktr::CommandLine arguments(argc, argv);
    CLI::App app{"ktr_ldr_cli - firmware update loader for radio scanners (command line)"};
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("ktr_ldr_cli ") + KTR_VERSION_TEXT);
    app.footer("File names and texts are Unicode: any name the system allows works. On Windows a\n"
               "console shows every text as written, whatever its code page; output redirected to\n"
               "a file or a pipe is UTF-8.");
    int exitCode = kOk;

    AddInfoCommand(app, exitCode);
    AddConvertCommand(app, exitCode);
    AddPortsCommand(app, exitCode);
    AddUpdateCommand(app, exitCode);
    AddRecordsCommand(app, exitCode);

    try {
        app.parse(arguments.Count(), arguments.Values());
    } catch (const CLI::ParseError &e) {
        int rc = app.exit(e);
        return CheckStandardOutput(rc == 0 ? kOk : kUsage);
    }
    return CheckStandardOutput(exitCode);
}
