// COM port names on POSIX: links "comN" in a port directory, else a fixed table of the usual
// serial devices (see PortNames.h).
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "comm/port/PortNames.h"

namespace ktr::comm {

namespace {

namespace fs = std::filesystem;

bool IsDirectory(const std::string &path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The per-user port directory, or empty when it does not exist.
std::string UserPortDirectory() {
    std::string base;
    if (const char *config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        base = config;
    else if (const char *home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.config";
    else
        return {};
    std::string dir = base + "/ktr_ldr/ports";
    return IsDirectory(dir) ? dir : std::string();
}

std::string PortDirectory() {
    if (const char *dir = std::getenv("KTR_LDR_PORTS"); dir && *dir) return dir;
    return UserPortDirectory();
}

struct TableRow {
    int first, last;
    const char *prefix;
};

constexpr TableRow kDefaultTable[] = {
    {1, 32, "/dev/ttyS"},
    {33, 64, "/dev/ttyUSB"},
    {65, 96, "/dev/ttyACM"},
};

} // namespace

std::string PortDeviceName(int portNo) {
    const std::string dir = PortDirectory();
    if (!dir.empty()) return dir + "/com" + std::to_string(portNo);
    for (const auto &row : kDefaultTable)
        if (portNo >= row.first && portNo <= row.last)
            return row.prefix + std::to_string(portNo - row.first);
    return {};
}

std::string PortMappingDirectory() {
    return PortDirectory();
}

std::optional<std::string> PortPresence(int portNo) {
    const std::string device = PortDeviceName(portNo);
    struct stat link {
    }, target{};
    if (device.empty() || ::lstat(device.c_str(), &link) != 0 ||
        ::stat(device.c_str(), &target) != 0)
        return std::nullopt;
    // A new link, a new device node, or the same node given to another group (udev sets the
    // permissions of a fresh node a moment after it appears) each make a new key.
    std::error_code ec;
    std::string key = fs::canonical(device, ec).string();
    for (const struct stat *st : {&link, &target})
        key += ' ' + std::to_string(st->st_ino) + ' ' + std::to_string(st->st_rdev) + ' ' +
               std::to_string(st->st_ctim.tv_sec) + '.' + std::to_string(st->st_ctim.tv_nsec);
    return key;
}

std::string PortDisplayName(int portNo) {
    const std::string device = PortDeviceName(portNo);
    std::error_code ec;
    fs::path target = fs::canonical(device, ec);
    return ec ? device : target.string();
}

} // namespace ktr::comm
