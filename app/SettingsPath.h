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

// The settings file for the program file `programPath`, in the system's own separators.
std::string SettingsFilePathFor(const std::string &programPath, const SettingsPlaces &places);

} // namespace ktr::app
