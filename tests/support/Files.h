#pragma once
// Whole files and folders as bytes, for tests that check what a run wrote or left alone.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>

#include "base/PathText.h"

namespace ktr::testsupport {

// The file's bytes; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// File name -> content of every entry of a folder.
inline std::map<std::string, std::string> FolderSnapshot(const std::filesystem::path &dir) {
    std::map<std::string, std::string> files;
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        files[PathString(entry.path().filename())] = ReadFile(entry.path());
    return files;
}

// A new, empty folder of the test's own in the system's temporary folder, named prefix + digits.
inline std::filesystem::path MakeTempDir(const std::string &prefix) {
    std::random_device random;
    for (;;) {
        auto dir = std::filesystem::temp_directory_path() / (prefix + std::to_string(random()));
        if (std::filesystem::create_directory(dir)) return dir;
    }
}

} // namespace ktr::testsupport
