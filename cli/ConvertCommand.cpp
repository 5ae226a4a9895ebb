// ktr_ldr_cli convert FILE [-o OUT]: the exact lines the file's family sends, CR LF ended.
#include <filesystem>
#include <iostream>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif
#include <system_error>

#include "base/OutputFile.h"
#include "base/PathText.h"
#include "cli/Commands.h"
#include "cli/ExitCodes.h"
#include "cli/FirmwareFileErrors.h"

namespace ktr::cli {
namespace {

namespace fs = std::filesystem;
using ktr::CheckOutput;
using ktr::OutputFile;
using ktr::OutputProblem;
using ktr::OutputRules;
using ktr::OutputTarget;

struct ConvertOptions {
    std::string file;
    std::string out;
    bool force = false;
};

// Standard output cannot be taken back: the file is checked in a first pass and written in a
// second.
int WriteToStdout(const fs::path &file) {
    const auto checked = update::ScanFirmwareInput(file, [](std::string_view, std::string_view) {});
    if (!Loaded(checked)) return ExitCodeFor(checked.error);
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY); // CR LF as written, not CR CR LF
#endif
    const auto written = update::WriteSentLines(file, std::cout);
    std::cout.flush();
    if (!Loaded(written)) return ExitCodeFor(written.error); // changed between the passes
    return std::cout ? kOk : kOutputFailed;
}

// OUT is checked before anything is read or opened for writing; --force allows replacing a file
// and creating the file that a dangling link names.
bool OutputAllowed(const ConvertOptions &options, OutputTarget &target) {
    OutputRules rules;
    rules.replace = rules.createThroughLink = options.force;
    rules.input = ToPath(options.file);
    rules.inputName = "the firmware file";
    target = CheckOutput(ToPath(options.out), rules);
    if (target.ok()) return true;
    std::cerr << "ktr_ldr_cli: " << target.message;
    if (target.problem == OutputProblem::Exists) std::cerr << "; use --force to replace it";
    if (target.problem == OutputProblem::DanglingLink) std::cerr << "; use --force to create it";
    std::cerr << "\n";
    return false;
}

// Written beside OUT as the file is read, and renamed into place only when every line could be
// sent: a failure leaves the old OUT as it was.
int WriteToFile(const fs::path &input, const fs::path &file, const std::string &shown) {
    OutputFile out(file);
    const auto written = update::WriteSentLines(input, out.Stream());
    if (!Loaded(written)) return ExitCodeFor(written.error);
    if (out.Commit()) return kOk;
    std::cerr << "ktr_ldr_cli: cannot write " << shown << ": " << out.Error() << "\n";
    return kOutputFailed;
}

int RunConvert(const ConvertOptions &options) {
    OutputTarget target;
    if (!options.out.empty() && !OutputAllowed(options, target)) return kUsage;
    if (options.out.empty()) return WriteToStdout(ToPath(options.file));
    return WriteToFile(ToPath(options.file), target.file, ValidUtf8(options.out));
}

} // namespace

void AddConvertCommand(CLI::App &app, int &exitCode) {
    auto *cmd =
        app.add_subcommand("convert", "Write the lines the file's family sends to the scanner");
    auto options = std::make_shared<ConvertOptions>();
    cmd->add_option("FILE", options->file, "firmware file (.scn or .mot); never written to")
        ->required();
    cmd->add_option("-o,--output", options->out, "output file (default: standard output)");
    cmd->add_flag("--force", options->force,
                  "replace an existing output file, or create the file a dangling link names");
    cmd->callback([options, &exitCode] { exitCode = RunConvert(*options); });
}

} // namespace ktr::cli
