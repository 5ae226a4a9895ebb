/*
 * Finds the settings file. Its name is the program's with ".ini", and it stays beside the program.
 * The exception is a program folder that is the installed-program folder or where no file can be
 * created: then the per-user folder is used, if it exists or can be made. Writability is tested by
 * creating and then removing a randomly named probe file.
 */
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
    // Two random numbers make a clash unlikely; a file already there means "not writable", so it
    // is never opened or removed.
    const fs::path probe =
        folder / (".ktr_ldr-probe-" + std::to_string(random()) + std::to_string(random()));
    if (fs::exists(probe, error)) return false;
    bool created = false;
    {
        // The inner scope closes the stream before the probe is removed.
        std::ofstream file(probe, std::ios::binary);
        created = file.is_open();
    }
    if (created) fs::remove(probe, error);
    return created;
}

bool IsSameFolder(const fs::path &a, const fs::path &b) {
    std::error_code error;
    // Any error, such as a missing folder, counts as not the same.
    return fs::equivalent(a, b, error); // "/bin" is "/usr/bin"
}

} // namespace

std::string SettingsFileName(const std::string &programPath) {
    const fs::path name = ToPath(programPath).filename();
    const std::string text = PathString(name);
    const auto dot = text.rfind('.');
    // "ktr_ldr.exe" gives "ktr_ldr.ini", "a.b.c" gives "a.b.ini", and a name with no dot just gets
    // ".ini" added.
    return (dot == std::string::npos ? text : text.substr(0, dot)) + ".ini";
}

SettingsFiles SettingsFilesFor(const std::string &programPath, const SettingsPlaces &places) {
    std::error_code error;
    const fs::path program = fs::absolute(ToPath(programPath), error);
    const fs::path programFolder = program.parent_path();
    const fs::path name = ToPath(SettingsFileName(programPath));
    const auto native = [](fs::path path) { return PathString(path.make_preferred()); };
    const bool installed = !places.installedProgramFolder.empty() &&
                           IsSameFolder(programFolder, ToPath(places.installedProgramFolder));
    // The probe runs only when the folder is not the installed one.
    const bool readOnly = !installed && !CanCreateFilesIn(programFolder);
    if (installed || readOnly) {
        const fs::path perUser = ToPath(places.perUserFolder);
        // The comma operator ignores the creation's result; the folder counts if it is a directory
        // afterwards, new or old.
        if (!places.perUserFolder.empty() &&
            (fs::create_directories(perUser, error), fs::is_directory(perUser, error)))
            return {native(perUser / name), readOnly ? native(programFolder / name) : ""};
    }
    // Also the fallback when no per-user folder is known or it cannot be made, even if this folder
    // is read-only.
    return {native(programFolder / name), ""};
}

std::string SettingsFilePathFor(const std::string &programPath, const SettingsPlaces &places) {
    return SettingsFilesFor(programPath, places).path;
}

} // namespace ktr::app
