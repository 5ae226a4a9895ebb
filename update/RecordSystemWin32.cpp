#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "update/RecordSystem.h"

namespace ktr::update {

// %LOCALAPPDATA% as the environment gives it (a test may set it), else the known folder.
std::filesystem::path RecordsFolder() {
    std::filesystem::path local;
    if (const wchar_t *env = ::_wgetenv(L"LOCALAPPDATA"); env && *env) {
        local = env;
    } else {
        PWSTR folder = nullptr;
        if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder)))
            local = folder;
        ::CoTaskMemFree(folder);
    }
    if (local.empty()) return {};
    return local / L"KTR_LDR" / L"records";
}

// RtlGetVersion tells the true version; GetVersionEx is told what the manifest claims.
std::string SystemDescription() {
    using RtlGetVersionFn = LONG(WINAPI *)(OSVERSIONINFOW *);
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    bool known = false;
    if (HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll")) {
        auto get = reinterpret_cast<RtlGetVersionFn>(
            reinterpret_cast<void *>(::GetProcAddress(ntdll, "RtlGetVersion")));
        known = get && get(&info) == 0;
    }
    if (!known) return "Windows (version unknown)";
    char text[64];
    std::snprintf(text, sizeof text, "Windows %lu.%lu.%lu", info.dwMajorVersion,
                  info.dwMinorVersion, info.dwBuildNumber);
    return text;
}

std::string LocalTimeText(std::time_t when) {
    std::tm local{};
    ::localtime_s(&local, &when);
    // The offset is what local time reads minus UTC.
    std::tm copy = local;
    const long offset = static_cast<long>(::_mkgmtime(&copy) - when) / 60;
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, offset < 0 ? '-' : '+', std::labs(offset) / 60,
                  std::labs(offset) % 60);
    return text;
}

RecordLock::RecordLock(const std::filesystem::path &) {}
RecordLock::~RecordLock() = default;

bool RecordInUse(const std::filesystem::path &) {
    return false; // the rename of a record that is open fails instead
}

} // namespace ktr::update
