// ktr_ldr_cli convert FILE [-o OUT]: the exact lines the file's family sends, CR LF ended.
#include <filesystem>
#include <iostream>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif
#include <system_error>

#include "cli/Commands.h"
#include "cli/ExitCodes.h"
#include "cli/FirmwareFileErrors.h"

namespace ktr::cli {
namespace {

namespace fs = std::filesystem;

struct ConvertOptions {
    std::string file;
    std::string out;
    bool force = false;
};

bool SameFile(const fs::path &a, const fs::path &b) {
    std::error_code ec;
    return fs::exists(b, ec) && fs::equivalent(a, b, ec);
}

int WriteToStdout(const codec::Lines &lines) {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY); // CR LF as written, not CR CR LF
#endif
    for (const auto &line : lines)
        std::cout << line << "\r\n";
    std::cout.flush();
    return std::cout ? kOk : kOutputFailed;
}

int RunConvert(const ConvertOptions &options) {
    const fs::path out = options.out;
    if (!out.empty() && SameFile(options.file, out)) {
        std::cerr << "ktr_ldr_cli: the output must not be the firmware file itself\n";
        return kUsage;
    }
    if (!out.empty() && fs::exists(out) && !options.force) {
        std::cerr << "ktr_ldr_cli: " << out.string() << " exists; use --force to replace it\n";
        return kUsage;
    }
    const auto loaded = update::LoadFirmwareInput(options.file);
    if (!Loaded(loaded)) return ExitCodeFor(loaded.error);
    const auto &sentLines = loaded.input.sentLines;
    if (out.empty()) return WriteToStdout(sentLines);

    std::string why;
    if (!codec::SaveCrLfLines(out, sentLines, &why)) {
        std::cerr << "ktr_ldr_cli: cannot write " << out.string() << ": " << why << "\n";
        std::error_code ec;
        fs::remove(out, ec); // no half-written output stays behind
        return kOutputFailed;
    }
    return kOk;
}

} // namespace

void AddConvertCommand(CLI::App &app, int &exitCode) {
    auto *cmd =
        app.add_subcommand("convert", "Write the lines the file's family sends to the scanner");
    auto options = std::make_shared<ConvertOptions>();
    cmd->add_option("FILE", options->file, "firmware file (.scn or .mot); never written to")
        ->required();
    cmd->add_option("-o,--output", options->out, "output file (default: standard output)");
    cmd->add_flag("--force", options->force, "replace an existing output file");
    cmd->callback([options, &exitCode] { exitCode = RunConvert(*options); });
}

} // namespace ktr::cli
