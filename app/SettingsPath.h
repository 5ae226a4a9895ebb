#pragma once
// Where the settings file lives: the program file's path with its extension replaced by ".ini".
// When the program's folder cannot be written, or is the folder the program is installed into,
// the same file name in a per-user folder, which is created when needed: there the file can be
// read and written alike. Standard C++; paths are UTF-8.
#include <string>

namespace ktr::app {

struct SettingsPlaces {
    // The folder an installed program lives in, which belongs to the package manager even where
    // it can be written (by root). Empty: the program is never installed that way (Windows).
    std::string installedProgramFolder;
    // The per-user configuration folder for this program. Empty: none is known, and the file
    // stays beside the program.
    std::string perUserFolder;
};

// The settings file's name for a program file: its name with the extension (from the last ".")
// replaced by ".ini".
std::string SettingsFileName(const std::string &programPath);

// The settings file for a program, in the system's own separators.
struct SettingsFiles {
    std::string path; // read and written
    // Set when `path` lies in the per-user folder because the program's folder cannot be written:
    // the file beside the program, where the folder may still be stored (written before the
    // folder was made read-only). A first run reads from it while `path` does not exist yet.
    std::string besideProgram;
};

// The settings files for the program file `programPath`.
SettingsFiles SettingsFilesFor(const std::string &programPath, const SettingsPlaces &places);
// Their `path`.
std::string SettingsFilePathFor(const std::string &programPath, const SettingsPlaces &places);

} // namespace ktr::app
