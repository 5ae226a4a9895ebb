// ktr_ldr_cli info FILE: what the loader would do with a firmware file.
#include <cstdio>
#include <iostream>

#include "base/PathText.h"
#include "cli/Commands.h"
#include "cli/ExitCodes.h"
#include "cli/FirmwareFileErrors.h"
#include "update/FirmwarePlan.h"
#include "update/Unit880_2.h"

namespace ktr::cli {
namespace {

std::string Seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", s);
    return text;
}

// The file is read line by line and not held: only the figures are kept.
int RunInfo(const std::filesystem::path &file) {
    std::size_t lines = 0, bytes = 0; // bytes on the wire: every line and its carriage return
    std::string firstLine;
    const auto scanned =
        update::ScanFirmwareInput(file, [&](std::string_view, std::string_view sent) {
            if (lines++ == 0) firstLine = sent;
            bytes += sent.size() + 1;
        });
    if (!Loaded(scanned)) return ExitCodeFor(scanned.error);
    const update::FirmwareInput *input = &scanned.input;

    std::cout << "File:          " << ShownPath(input->path) << "\n"
              << "Model name:    " << (input->modelName.empty() ? "(none)" : input->modelName)
              << "\n"
              << "Family:        " << update::FamilyName(input->route.family) << "\n"
              << "Instructions:  " << input->route.instruction << "\n"
              << "Handling:      " << update::Describe(input->plan) << "\n"
              << "Lines:         " << lines << "\n"
              << "Expected sum:  " << update::ExpectedSumOf(firstLine) << "\n"
              << "Wire bytes:    " << bytes << "\n"
              << "Wire time of the data phase (10 bits a byte):\n";
    for (int rate : update::TransferRates880())
        std::cout << "  " << rate << " bit/s: " << Seconds(bytes * 10.0 / rate) << "\n";
    return kOk;
}

} // namespace

void AddInfoCommand(CLI::App &app, int &exitCode) {
    auto *cmd = app.add_subcommand(
        "info", "Show model, family, handling, sum and wire time of a firmware file");
    auto file = std::make_shared<std::string>();
    cmd->add_option("FILE", *file, "firmware file (.scn or .mot)")->required();
    cmd->callback([file, &exitCode] { exitCode = RunInfo(ToPath(*file)); });
}

} // namespace ktr::cli
