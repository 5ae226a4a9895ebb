#pragma once
// Reading a whole file that the user named, safely: only a regular file is ever opened (a FIFO
// would block for ever, a device such as /dev/zero never ends), and never more than a bound.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace ktr {

enum class ReadStatus {
    Ok,
    Missing,    // no such file
    Folder,     // the path names a folder
    NotRegular, // a FIFO, a device, a socket ... (links are followed)
    TooLarge,   // longer than the bound: bytes holds the first maxBytes of it
    Unreadable, // a regular file that cannot be opened or read
};

struct ReadResult {
    ReadStatus status = ReadStatus::Ok;
    std::string bytes;
    std::string detail; // the system's reason for Missing and Unreadable
};

// Opens `in` on the file when it is a regular file; otherwise says what it is (detail: the
// system's reason for Missing and Unreadable). Never TooLarge: the caller counts what it reads.
inline ReadStatus OpenRegularFile(const std::filesystem::path &path, std::ifstream &in,
                                  std::string &detail) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    // A loop of links, a folder that may not be searched: there, but not to be read.
    if (ec && status.type() != fs::file_type::not_found) {
        detail = ec.message();
        return ReadStatus::Unreadable;
    }
    if (!fs::exists(status)) {
        detail = ec ? ec.message() : std::generic_category().message(ENOENT);
        return ReadStatus::Missing;
    }
    if (fs::is_directory(status)) return ReadStatus::Folder;
    if (!fs::is_regular_file(status)) return ReadStatus::NotRegular;
    in.open(path, std::ios::binary);
    if (!in.is_open()) {
        detail = std::strerror(errno);
        return ReadStatus::Unreadable;
    }
    return ReadStatus::Ok;
}

inline ReadResult ReadRegularFile(const std::filesystem::path &path, std::size_t maxBytes) {
    ReadResult result;
    std::ifstream in;
    result.status = OpenRegularFile(path, in, result.detail);
    if (result.status != ReadStatus::Ok) return result;
    // One byte beyond the bound tells a file of exactly maxBytes from a longer one; the size
    // from stat is not trusted (files under /proc report 0, a file may grow while read).
    constexpr std::size_t kChunk = 64 * 1024;
    while (result.bytes.size() <= maxBytes) {
        const std::size_t old = result.bytes.size();
        const std::size_t want = std::min(kChunk, maxBytes + 1 - old);
        result.bytes.resize(old + want);
        in.read(result.bytes.data() + old, static_cast<std::streamsize>(want));
        result.bytes.resize(old + static_cast<std::size_t>(in.gcount()));
        if (!in) break;
    }
    if (in.bad()) {
        result.status = ReadStatus::Unreadable;
        result.detail = std::strerror(errno);
        result.bytes.clear();
        return result;
    }
    if (result.bytes.size() > maxBytes) {
        result.status = ReadStatus::TooLarge;
        result.bytes.resize(maxBytes);
    }
    return result;
}

} // namespace ktr
