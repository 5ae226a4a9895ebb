#pragma once
// Whole files and folders as bytes, for tests that check what a run wrote or left alone.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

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
        files[entry.path().filename().string()] = ReadFile(entry.path());
    return files;
}

} // namespace ktr::testsupport
