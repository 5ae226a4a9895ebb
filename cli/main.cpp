// ktr_ldr_cli: the update engine without widgets.
#include <CLI/CLI.hpp>

#include "cli/Commands.h"
#include "cli/ExitCodes.h"

int main(int argc, char **argv) {
    using namespace ktr::cli;
    CLI::App app{"ktr_ldr_cli - firmware update loader for radio scanners (command line)"};
    app.require_subcommand(1);
    int exitCode = kOk;

    AddInfoCommand(app, exitCode);
    AddConvertCommand(app, exitCode);
    AddPortsCommand(app, exitCode);
    AddUpdateCommand(app, exitCode);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &e) {
        int rc = app.exit(e);
        return rc == 0 ? kOk : kUsage;
    }
    return exitCode;
}
