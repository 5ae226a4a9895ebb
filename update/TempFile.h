#pragma once
// A temporary file beside another file, under a name that no existing file has: it is created
// exclusively, so it can never replace the user's file or any other, and it is removed when the
// object goes, on every path.
#include <filesystem>
#include <memory>
#include <string>

#include "base/SignalCleanup.h"

namespace ktr::update {

class TempFile {
public:
    // Reserves "<stem>.ktr-<random><extension>" in the folder of besideFile, the stem shortened
    // when the name would pass the limit. On failure path() is empty and error() says why.
    TempFile(const std::filesystem::path &besideFile, const std::string &extension);
    ~TempFile();
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;

    const std::filesystem::path &path() const { return path_; }
    const std::string &error() const { return error_; }
    // The last name tried: the file's own, or the one that failed.
    const std::filesystem::path &tried() const { return tried_; }

private:
    std::filesystem::path path_, tried_;
    std::string error_;
    std::unique_ptr<RemovedOnSignal> cleanup_; // a signal that ends the process removes it too
};

} // namespace ktr::update
