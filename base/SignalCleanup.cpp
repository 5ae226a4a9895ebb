/*
 * Lets the stop-signal handler remove temporary files: each RemovedOnSignal copies its file's
 * native path into one of the fixed static slots, and InstallSignalCleanup prepares the message
 * text and installs the handler. The handler only walks the slots, removes the path in each ready
 * one, writes the message and ends the process. A slot is claimed and published through two atomic
 * flags, so the handler reads only paths already complete in memory.
 */
#include "base/SignalCleanup.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <string>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <csignal>
#include <unistd.h>
#endif

#include "base/StopSignals.h"

namespace ktr {
namespace {

using Char = std::filesystem::path::value_type;

// A handler may only read memory that is already there: fixed slots, each published by a flag
// once its path is complete.
struct Slot {
    std::atomic<bool> claimed{false};
    std::atomic<bool> ready{false};
    Char path[4096];
};
// Sixteen files at once at most; a seventeenth gets slot_ -1 and stays behind on a signal.
constexpr int kSlots = 16;
Slot slots[kSlots];
// Written once by InstallSignalCleanup and only read by the handlers.
char message[256];

void RemoveRegistered() {
    for (auto &slot : slots) {
        // A slot that is claimed but not yet ready is skipped, so a path still being copied is
        // never removed.
        if (!slot.ready.load()) continue;
#ifdef _WIN32
        ::DeleteFileW(slot.path);
#else
        ::unlink(slot.path);
#endif
    }
}

#ifdef _WIN32
BOOL WINAPI OnConsoleEvent(DWORD) {
    RemoveRegistered();
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), message, static_cast<DWORD>(std::strlen(message)),
                &written, nullptr);
    // FALSE passes the event on to the next handler.
    return FALSE; // the default handler ends the process
}
#else
// The exit code is 128 + the number: SIGTERM (15) gives 143.
extern "C" void OnFatalSignal(int signal) {
    RemoveRegistered();
    const char *name = StopSignalName(signal);
    // Only async-signal-safe calls from here on.
    [[maybe_unused]] auto a = ::write(2, message, std::strlen(message));
    [[maybe_unused]] auto b = ::write(2, name, std::strlen(name));
    [[maybe_unused]] auto c = ::write(2, "\n", 1);
    ::_exit(128 + signal);
}
#endif

} // namespace

RemovedOnSignal::RemovedOnSignal(const std::filesystem::path &file) {
    const auto &native = file.native();
    // At least one place is kept for the terminator: a path of 4095 characters plus its null fills
    // all 4096, and a longer one is not registered.
    if (native.size() >= std::size(slots[0].path)) return;
    for (int i = 0; i < kSlots; ++i) {
        bool expected = false;
        // The exchange makes each free slot go to exactly one caller, even when several threads
        // register at once.
        if (!slots[i].claimed.compare_exchange_strong(expected, true)) continue;
        // The terminator is copied too, for unlink and DeleteFileW.
        std::memcpy(slots[i].path, native.c_str(), (native.size() + 1) * sizeof(Char));
        slots[i].ready = true;
        slot_ = i;
        return;
    }
}

RemovedOnSignal::~RemovedOnSignal() {
    if (slot_ < 0) return;
    // Ready is cleared before claimed, so the handler stops using the path before a new owner can
    // overwrite it.
    slots[slot_].ready = false;
    slots[slot_].claimed = false;
}

void InstallSignalCleanup(std::string_view program) {
#ifdef _WIN32
    const std::string text = std::string(program) + ": stopped; no temporary file left\n";
#else
    const std::string text = std::string(program) + ": no temporary file left; stopped by ";
#endif
    // Cut to 255 bytes so the terminator always fits.
    const std::size_t n = std::min(text.size(), sizeof message - 1);
    std::memcpy(message, text.data(), n);
    message[n] = '\0';
#ifdef _WIN32
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
#else
    struct sigaction action {};
    action.sa_handler = OnFatalSignal;
    // Every signal is blocked while the handler runs.
    sigfillset(&action.sa_mask); // one handler at a time
    for (int signal : StopSignalNumbers())
        sigaction(signal, &action, nullptr);
#endif
}

} // namespace ktr
