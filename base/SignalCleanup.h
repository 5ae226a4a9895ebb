#pragma once
// Temporary files that must not outlive the process even when a signal ends it. While a
// RemovedOnSignal lives, the handler that InstallSignalCleanup sets up (SIGINT, SIGTERM, SIGHUP;
// on Windows the console's Ctrl-C, Ctrl-Break, close, log-off and shut-down) removes its file
// before the process ends. Code that turns a signal into a clean stop of its own (an update's
// Cancel) sets its own handler for that time, and its RAII owners then remove the files.
#include <filesystem>
#include <string_view>

namespace ktr {

class RemovedOnSignal {
public:
    explicit RemovedOnSignal(const std::filesystem::path &file);
    ~RemovedOnSignal();
    RemovedOnSignal(const RemovedOnSignal &) = delete;
    RemovedOnSignal &operator=(const RemovedOnSignal &) = delete;

private:
    int slot_ = -1; // -1: more files at once than the table holds (not removed on a signal)
};

// Sets up the handler: it removes the registered files, writes "<program>: stopped by SIGTERM;
// no temporary file left" to standard error and ends the process with 128 + the signal's number.
// On Windows the system's default handler then ends the process.
void InstallSignalCleanup(std::string_view program);

} // namespace ktr
