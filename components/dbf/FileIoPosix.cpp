// POSIX side of the file interface: open(2) with an advisory lock standing in for the share
// mode, pread(2) for positioned reads, errno mapped onto the codes the reader distinguishes.
#include "components/dbf/FileIo.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ktr::dbf {
namespace {

// ENOENT means "path not found" when the folder itself is missing, as the Windows codes do.
int NotFoundCode(const std::string &path) {
    // A name with no '/' or directly under the root counts as file not found. Otherwise the
    // parent's existence decides: "/data/missing/t.dbf" with no /data/missing gives kPathNotFound.
    auto cut = path.find_last_of('/');
    if (cut == std::string::npos || cut == 0) return kFileNotFound;
    struct stat st {};
    std::string dir = path.substr(0, cut);
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? kFileNotFound : kPathNotFound;
}

// The path matters only for ENOENT; ReadAt passes an empty one, which yields kFileNotFound.
// Unlisted errno values become 1000+err, which can't equal any of the named codes.
OsError FromErrno(int err, const std::string &path) {
    switch (err) {
    case ENOENT:
        if (NotFoundCode(path) == kFileNotFound)
            return {kFileNotFound, "The system cannot find the file specified."};
        return {kPathNotFound, "The system cannot find the path specified."};
    case ENOTDIR:
        return {kPathNotFound, "The system cannot find the path specified."};
    // flock with LOCK_NB reports a conflicting holder this way.
    case EWOULDBLOCK:
        return {kSharingViolation,
                "The process cannot access the file because it is being used by another process."};
    case EACCES:
    case EPERM:
    case EISDIR:
        return {5, "Access is denied."};
    default:
        return {1000 + err, std::strerror(err)};
    }
}

class PosixFile final : public RandomFile {
public:
    PosixFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    ~PosixFile() override { ::close(fd_); }
    PosixFile(const PosixFile &) = delete;
    PosixFile &operator=(const PosixFile &) = delete;

    std::uint64_t Size() const override { return size_; }

    // The bounds test is written as count > size_ - offset so offset+count can't overflow. With
    // size 100, offset 90 and count 20, it fails with code 0.
    bool ReadAt(std::uint64_t offset, std::size_t count, std::string &out) override {
        readError_ = {};
        if (offset > size_ || count > size_ - offset) return false;
        std::string buf(count, '\0');
        std::size_t done = 0;
        while (done < count) {
            ssize_t n =
                ::pread(fd_, buf.data() + done, count - done, static_cast<off_t>(offset + done));
            // An interrupted call is retried, and short reads loop until count bytes arrive.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) readError_ = FromErrno(errno, {});
            if (n <= 0) return false; // 0: the file became shorter since it was opened
            done += static_cast<std::size_t>(n);
        }
        out = std::move(buf);
        return true;
    }

private:
    int fd_;
    std::uint64_t size_;
};

class PosixFileSystem final : public FileSystem {
public:
    std::unique_ptr<RandomFile> Open(const std::string &path, bool exclusive,
                                     OsError &error) override {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            error = FromErrno(errno, path);
            return nullptr;
        }
        struct stat st {};
        int failure = 0;
        // A shared lock for plain opens and an exclusive one otherwise, so either kind fails while
        // the other is held. flock is advisory: only openers that also lock are refused.
        if (::fstat(fd, &st) != 0)
            failure = errno;
        else if (S_ISDIR(st.st_mode))
            failure = EISDIR;
        else if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0)
            failure = errno;
        // Closing the descriptor also drops any lock taken.
        if (failure != 0) {
            ::close(fd);
            error = FromErrno(failure, path);
            return nullptr;
        }
        // The size is taken once here; ReadAt never reads past it, even if the file grows.
        return std::make_unique<PosixFile>(fd, static_cast<std::uint64_t>(st.st_size));
    }
};

} // namespace

// One instance serves the whole program.
FileSystem &SystemFiles() {
    static PosixFileSystem files;
    return files;
}

} // namespace ktr::dbf
