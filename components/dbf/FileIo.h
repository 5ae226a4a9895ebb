#pragma once
// The file interface the reader works through: open by name (read-only, shared or exclusive),
// size, and positioned reads that never go past the end. The operating system's failures come
// back as the codes the reader distinguishes (2 file not found, 3 path not found, 53 network path
// not found, 32 sharing violation) or another code, each with the system's text for it.
#include <cstdint>
#include <memory>
#include <string>

namespace ktr::dbf {

enum OsCode : int {
    kFileNotFound = 2,
    kPathNotFound = 3,
    kSharingViolation = 32,
    kBadNetworkPath = 53,
};

struct OsError {
    int code = 0;
    std::string message;
};

// True for the codes after which the table is looked for in the next search directory.
inline bool IsNotFound(int code) {
    return code == kFileNotFound || code == kPathNotFound || code == kBadNetworkPath;
}

class RandomFile {
public:
    virtual ~RandomFile() = default;
    virtual std::uint64_t Size() const = 0;
    // Reads count bytes at offset into out; false (and out untouched) when any of them lies
    // past the end or the read fails.
    virtual bool ReadAt(std::uint64_t offset, std::size_t count, std::string &out) = 0;
    // Why the last failed ReadAt failed: code 0 when it asked for bytes past the end (a file cut
    // short), else the system's code and text.
    const OsError &ReadError() const { return readError_; }

protected:
    OsError readError_;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Opens for reading only; exclusive refuses other openers (and is refused while another
    // holds the file exclusively) with kSharingViolation. Null with error set on failure.
    virtual std::unique_ptr<RandomFile> Open(const std::string &path, bool exclusive,
                                             OsError &error) = 0;
};

// The platform's files.
FileSystem &SystemFiles();

} // namespace ktr::dbf
