// ktr_ldr_cli info FILE: what the loader would do with a firmware file.
#include <cstdio>
#include <iostream>

#include "cli/Commands.h"
#include "cli/ExitCodes.h"
#include "cli/FirmwareFileErrors.h"
#include "update/FirmwarePlan.h"

namespace ktr::cli {
namespace {

constexpr int kWireRates[] = {38400, 57600, 115200};

// Bytes on the wire in the data phase: every line and its carriage return.
std::size_t WireBytes(const codec::Lines &lines) {
    std::size_t bytes = 0;
    for (const auto &line : lines)
        bytes += line.size() + 1;
    return bytes;
}

std::string Seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", s);
    return text;
}

int RunInfo(const std::filesystem::path &file) {
    const auto loaded = update::LoadFirmwareInput(file);
    if (!Loaded(loaded)) return ExitCodeFor(loaded.error);
    const update::FirmwareInput *input = &loaded.input;

    const auto &lines = input->sentLines;
    const std::size_t bytes = WireBytes(lines);
    std::cout << "File:          " << input->path.string() << "\n"
              << "Model name:    " << (input->modelName.empty() ? "(none)" : input->modelName)
              << "\n"
              << "Family:        " << update::FamilyName(input->route.family) << "\n"
              << "Instructions:  " << input->route.instruction << "\n"
              << "Handling:      " << update::Describe(input->plan) << "\n"
              << "Lines:         " << lines.size() << "\n"
              << "Expected sum:  " << update::ExpectedSumOf(lines.front()) << "\n"
              << "Wire bytes:    " << bytes << "\n"
              << "Wire time of the data phase (10 bits a byte):\n";
    for (int rate : kWireRates)
        std::cout << "  " << rate << " bit/s: " << Seconds(bytes * 10.0 / rate) << "\n";
    return kOk;
}

} // namespace

void AddInfoCommand(CLI::App &app, int &exitCode) {
    auto *cmd = app.add_subcommand(
        "info", "Show model, family, handling, sum and wire time of a firmware file");
    auto file = std::make_shared<std::string>();
    cmd->add_option("FILE", *file, "firmware file (.scn or .mot)")->required();
    cmd->callback([file, &exitCode] { exitCode = RunInfo(*file); });
}

} // namespace ktr::cli
