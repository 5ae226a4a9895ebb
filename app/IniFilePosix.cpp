// Profile files on POSIX systems: our own reader and writer. A write goes to a fresh file beside
// the old one, which then replaces it in one rename, so a failed write never costs the old file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <random>
#include <string>

#include "app/IniFile.h"
#include "base/Exception.h"
#include "base/ReadFile.h"

namespace ktr {
namespace {

namespace fs = std::filesystem;

// A file descriptor for the temporary file, removed again unless Keep() was called.
class TempFile {
public:
    explicit TempFile(const fs::path &target) {
        // Hidden, and beside the target so that rename() stays in one file system.
        std::random_device random;
        for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
            path_ = target.parent_path() /
                    ("." + target.filename().string() + "." + std::to_string(random()) + ".tmp");
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ < 0 && errno != EEXIST) break;
        }
    }
    ~TempFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!kept_) ::unlink(path_.c_str());
    }
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;

    bool Opened() const { return fd_ >= 0; }
    bool Write(const std::string &bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }
    // The old file's permissions carry over; a new file gets the umask's.
    bool CopyMode(mode_t mode) { return ::fchmod(fd_, mode & 07777) == 0; }
    bool Close() {
        const bool synced = ::fsync(fd_) == 0;
        const bool closed = ::close(fd_) == 0;
        fd_ = -1;
        return synced && closed;
    }
    bool RenameTo(const fs::path &target) {
        kept_ = ::rename(path_.c_str(), target.c_str()) == 0;
        return kept_;
    }

private:
    fs::path path_;
    int fd_ = -1;
    bool kept_ = false;
};

// The file that a write replaces: a link is followed, so that a linked settings file stays linked.
fs::path WriteTarget(const fs::path &path) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(path, ec))) return path;
    const fs::path resolved = fs::weakly_canonical(path, ec);
    return ec ? path : resolved;
}

} // namespace

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
    auto read = ReadRegularFile(path_, ini::kMaxFileBytes);
    if (read.status == ReadStatus::TooLarge) {
        // Read what fits, but not a line cut in two.
        const auto lastEnd = read.bytes.find_last_of("\r\n");
        read.bytes.resize(lastEnd == std::string::npos ? 0 : lastEnd + 1);
    } else if (read.status != ReadStatus::Ok) {
        return std::string(defaultValue);
    }
    return ini::FindValue(read.bytes, section, key).value_or(std::string(defaultValue));
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    const auto fail = [this] { throw Exception(ini::UnableToWrite(path_)); };
    if (!ini::CanStore(section, key, value)) fail();

    const fs::path target = WriteTarget(path_);
    // Only a regular file of sane size is rewritten: anything else would be lost in the rename.
    const auto old = ReadRegularFile(target, ini::kMaxFileBytes);
    if (old.status != ReadStatus::Ok && old.status != ReadStatus::Missing) fail();
    struct stat oldStat {};
    const bool hadFile = old.status == ReadStatus::Ok && ::stat(target.c_str(), &oldStat) == 0;

    TempFile temp(target);
    if (!temp.Opened()) fail();
    if (!temp.Write(ini::WithValue(old.bytes, section, key, value, "\n"))) fail();
    if (hadFile && !temp.CopyMode(oldStat.st_mode)) fail();
    if (!temp.Close() || !temp.RenameTo(target)) fail();
}

} // namespace ktr
