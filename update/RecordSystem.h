#pragma once
// What an update record asks of the system, one file per system: where the records live, what
// the system calls itself, the local time with its offset, and whether a record that says it
// runs is still being written by a live program.
#include <ctime>
#include <filesystem>
#include <string>

namespace ktr::update {

// The per-user folder of update records, which outlives the program and its uninstall:
// $XDG_STATE_HOME/ktr_ldr/records (normally ~/.local/state/ktr_ldr/records) on Linux,
// %LOCALAPPDATA%\KTR_LDR\records on Windows. Empty when the system names no such folder.
std::filesystem::path RecordsFolder();

// "Linux 6.1.0-13-amd64 x86_64 (Debian GNU/Linux 12 (bookworm))", "Windows 10.0.19045".
std::string SystemDescription();

// ISO 8601 in local time with the offset: "2026-12-14T01:15:03+01:00".
std::string LocalTimeText(std::time_t when);

// Held while a record is written: another program that finds the record named as running
// leaves it alone while this lasts. (On Windows the open record itself keeps it from being
// renamed, so this holds nothing there.)
class RecordLock {
public:
    explicit RecordLock(const std::filesystem::path &record);
    ~RecordLock();
    RecordLock(const RecordLock &) = delete;
    RecordLock &operator=(const RecordLock &) = delete;

private:
    int fd_ = -1;
};

// True when a live program still writes the record (its RecordLock is held).
bool RecordInUse(const std::filesystem::path &record);

} // namespace ktr::update
