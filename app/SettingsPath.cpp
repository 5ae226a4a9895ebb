#include "app/SettingsPath.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

#include "base/PathText.h"

namespace ktr::app {
namespace {

namespace fs = std::filesystem;

// Tried, not inferred from permission bits: those say nothing for root, a read-only mount or
// Windows' access lists.
bool CanCreateFilesIn(const fs::path &folder) {
    std::error_code error;
    if (!fs::is_directory(folder, error)) return false;
    std::random_device random;
    const fs::path probe =
        folder / (".ktr_ldr-probe-" + std::to_string(random()) + std::to_string(random()));
    if (fs::exists(probe, error)) return false;
    bool created = false;
    {
        std::ofstream file(probe, std::ios::binary);
        created = file.is_open();
    }
    if (created) fs::remove(probe, error);
    return created;
}

bool IsSameFolder(const fs::path &a, const fs::path &b) {
    std::error_code error;
    return fs::equivalent(a, b, error); // "/bin" is "/usr/bin"
}

} // namespace

std::string SettingsFileName(const std::string &programPath) {
    const fs::path name = ToPath(programPath).filename();
    const std::string text = PathString(name);
    const auto dot = text.rfind('.');
    return (dot == std::string::npos ? text : text.substr(0, dot)) + ".ini";
}

std::string SettingsFilePathFor(const std::string &programPath, const SettingsPlaces &places) {
    std::error_code error;
    const fs::path program = fs::absolute(ToPath(programPath), error);
    const fs::path besideProgram = program.parent_path();
    fs::path folder = besideProgram;
    const bool installed = !places.installedProgramFolder.empty() &&
                           IsSameFolder(besideProgram, ToPath(places.installedProgramFolder));
    if (installed || !CanCreateFilesIn(besideProgram)) {
        const fs::path perUser = ToPath(places.perUserFolder);
        if (!places.perUserFolder.empty() &&
            (fs::create_directories(perUser, error), fs::is_directory(perUser, error)))
            folder = perUser;
    }
    return PathString((folder / ToPath(SettingsFileName(programPath))).make_preferred());
}

} // namespace ktr::app
