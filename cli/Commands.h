#pragma once
// The sub-commands of ktr_ldr_cli: each file adds one to the application and sets the exit code
// when it runs.
#include <CLI/CLI.hpp>

namespace ktr::cli {

void AddInfoCommand(CLI::App &app, int &exitCode);
void AddConvertCommand(CLI::App &app, int &exitCode);
void AddPortsCommand(CLI::App &app, int &exitCode);
void AddUpdateCommand(CLI::App &app, int &exitCode);
void AddRecordsCommand(CLI::App &app, int &exitCode);

} // namespace ktr::cli
