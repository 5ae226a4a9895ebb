/*
 * Checks output paths and writes files by replacement. CheckOutput follows a path's links by hand
 * to the file they end at, tests that file against the caller's OutputRules, and returns either
 * the normalised file or a refusal with its message. OutputFile creates a uniquely named hidden
 * temporary file in the target's folder and writes it through Buffer, which records the first
 * system error. On Commit it flushes and syncs the file, copies the old target's permissions and
 * renames it over the target. The destructor removes the temporary file unless Commit succeeded.
 */
#include "base/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <streambuf>
#include <system_error>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "base/PathText.h"
#include "base/SignalCleanup.h"
#include "base/TempName.h"

namespace ktr {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxLinks = 40; // as the system allows

OutputTarget Refused(OutputProblem problem, std::string message) {
    return {problem, {}, std::move(message)};
}

#ifdef _WIN32
int RawWrite(int fd, const char *data, std::size_t n) {
    return _write(fd, data, static_cast<unsigned>(n));
}
int RawClose(int fd) {
    return _close(fd);
}
int SyncFile(int fd) {
    return _commit(fd);
}
bool MoveIntoPlace(const fs::path &from, const fs::path &to) {
    if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    // MoveFileExW reports through GetLastError, so the result is mapped onto errno for Fail; any
    // reason other than denied access becomes EIO.
    errno = ::GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
    return false;
}
// The old file's permissions carry over (Windows keeps only read-only).
bool CarryOver(const fs::path &old, const fs::path &temp) {
    std::error_code ec;
    const auto status = fs::status(old, ec);
    if (!fs::is_regular_file(status)) return true; // a new file
    fs::permissions(temp, status.permissions(), ec);
    errno = ec ? ec.value() : 0;
    return !ec;
}
#else
int RawWrite(int fd, const char *data, std::size_t n) {
    return static_cast<int>(::write(fd, data, n));
}
int RawClose(int fd) {
    return ::close(fd);
}
int SyncFile(int fd) {
    return ::fsync(fd);
}
bool MoveIntoPlace(const fs::path &from, const fs::path &to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
}
// The old file's permissions and, where this user may set them, its owner and group carry over,
// as they would for a file written in place.
bool CarryOver(const fs::path &old, const fs::path &temp) {
    struct stat st {};
    if (::stat(old.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true; // a new file
    // The result of chown is ignored: without the right to give the file away, the temporary file
    // keeps this user as owner and only the mode carries over.
    [[maybe_unused]] const int owned = ::chown(temp.c_str(), st.st_uid, st.st_gid);
    // The mask keeps the permission bits with setuid, setgid and sticky, and drops the file type
    // bits.
    return ::chmod(temp.c_str(), st.st_mode & 07777) == 0;
}
#endif

// Creation fails with EEXIST when the name is taken and never opens an existing file; the
// constructor relies on that error to try another name.
int CreateExclusive(const fs::path &path) {
#ifdef _WIN32
    return _wopen(path.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
    // 0666 as any new file: the umask decides, as for the file it becomes.
    return ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
#endif
}

// The file that path's links finally name; LinkLoop when they go round.
OutputProblem FollowLinks(const fs::path &path, fs::path &file, std::error_code &ec) {
    file = path;
    // There are at most kMaxLinks + 1 lookups. A chain that is still a link after them counts as a
    // loop, as does the system's own too-many-levels error.
    for (int hops = 0; hops <= kMaxLinks; ++hops) {
        const auto status = fs::symlink_status(file, ec);
        if (ec) {
            // A missing final name is no error: the path is new, or a dangling link ends here and
            // file names its missing target.
            if (status.type() == fs::file_type::not_found) {
                ec.clear();
                return OutputProblem::None;
            }
            return ec == std::errc::too_many_symbolic_link_levels ? OutputProblem::LinkLoop
                                                                  : OutputProblem::Unusable;
        }
        if (!fs::is_symlink(status)) return OutputProblem::None;
        const fs::path next = fs::read_symlink(file, ec);
        if (ec) return OutputProblem::Unusable;
        // A relative link target is resolved against the link's folder. For example, a/out ->
        // ../b/out gives a/../b/out.
        file = next.is_absolute() ? next : file.parent_path() / next;
    }
    return OutputProblem::LinkLoop;
}

} // namespace

OutputTarget CheckOutput(const fs::path &path, const OutputRules &rules) {
    const std::string name = ShownPath(path);
    std::error_code ec;
    fs::path file;
    switch (FollowLinks(path, file, ec)) {
    case OutputProblem::LinkLoop:
        return Refused(OutputProblem::LinkLoop, name + " is a loop of links");
    case OutputProblem::Unusable:
        return Refused(OutputProblem::Unusable, name + ": " + ec.message());
    default:
        break;
    }
    const auto status = fs::status(file, ec);
    const bool exists = fs::exists(status);
    // A not-found status also sets ec, so only other errors refuse the path here.
    if (!exists && ec && status.type() != fs::file_type::not_found)
        return Refused(OutputProblem::Unusable, name + ": " + ec.message());
    // equivalent compares file identity, so another name for the input, such as a link to it, is
    // caught. It is asked only when the output exists.
    if (exists && !rules.input.empty() && fs::equivalent(file, rules.input, ec))
        return Refused(OutputProblem::SameAsInput,
                       name + " is " + rules.inputName + " itself, or a link to it");
    if (fs::is_directory(status)) return Refused(OutputProblem::Folder, name + " is a folder");
    if (exists && !fs::is_regular_file(status))
        return Refused(OutputProblem::NotRegular,
                       name + " is not a regular file (a device, a FIFO or a socket)");
    if (exists && !rules.replace) return Refused(OutputProblem::Exists, name + " exists");
    // file != path means at least one link was followed. With nothing at its end, writing would
    // create the link's target, and that needs createThroughLink.
    if (!exists && file != path && !rules.createThroughLink)
        return Refused(OutputProblem::DanglingLink,
                       name + " is a link to " + ShownPath(file) + ", which does not exist");
    // Normalising is lexical and resolves no further links. For example, a/../b/out becomes b/out.
    return {OutputProblem::None, file.lexically_normal(), {}};
}

// Buffered writes to a file descriptor that remember the first failure and its reason.
class OutputFile::Buffer final : public std::streambuf {
public:
    // Writes of at least this 64 KiB size skip the buffer (see xsputn).
    explicit Buffer(int fd) : fd_(fd), bytes_(64 * 1024) {
        setp(bytes_.data(), bytes_.data() + bytes_.size());
    }
    ~Buffer() override { Close(); }
    int Error() const { return error_; }
    bool Close() {
        if (fd_ < 0) return error_ == 0;
        sync();
        // The data reaches the disk before Commit renames the file. Sync and close errors are
        // recorded only when no earlier error was.
        if (error_ == 0 && SyncFile(fd_) != 0) error_ = errno;
        if (RawClose(fd_) != 0 && error_ == 0) error_ = errno;
        // An fd_ of -1 marks the descriptor closed, so the destructor's later Close only reports
        // the result.
        fd_ = -1;
        return error_ == 0;
    }

protected:
    int_type overflow(int_type c) override {
        if (!Drain()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return Drain() ? 0 : -1; }
    // A block as large as the buffer goes to the file as it is, not copied through the buffer.
    std::streamsize xsputn(const char *s, std::streamsize n) override {
        // Smaller blocks are copied in by the base class, which calls overflow when the buffer
        // fills.
        if (n < static_cast<std::streamsize>(bytes_.size())) return std::streambuf::xsputn(s, n);
        // Buffered bytes go first to keep the order. Returning 0 on failure makes the ostream set
        // badbit.
        return Drain() && WriteAll(s, static_cast<std::size_t>(n)) ? n : 0;
    }

private:
    bool Drain() {
        // Any failure is already in error_. The buffer is reset even after a failure, so later
        // bytes are discarded rather than piling up.
        WriteAll(pbase(), static_cast<std::size_t>(pptr() - pbase()));
        setp(bytes_.data(), bytes_.data() + bytes_.size());
        return error_ == 0;
    }
    bool WriteAll(const char *p, std::size_t left) {
        while (left > 0 && error_ == 0) {
            const int n = RawWrite(fd_, p, std::min<std::size_t>(left, 1u << 30)); // fits an int
            // A write interrupted by a signal is retried. A return of 0 with bytes left counts as
            // EIO, so the loop cannot spin.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) error_ = n < 0 ? errno : EIO;
            if (n > 0) {
                p += n;
                left -= static_cast<std::size_t>(n);
            }
        }
        return error_ == 0;
    }

    int fd_;
    std::vector<char> bytes_;
    int error_ = 0;
};

OutputFile::OutputFile(const fs::path &target) : target_(target) {
    std::string stem = "."; // hidden where dot files are
    stem += PathString(target.filename());
    int fd = -1;
    // Up to 100 random names are tried. Only a name collision leads to another attempt; any other
    // error ends the loop and leaves errno for Fail.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp_ = target.parent_path() / FittingTempName(stem, ".ktr-" + RandomTag() + ".tmp");
        fd = CreateExclusive(temp_);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        Fail(errno);
        // An empty temp_ tells the destructor that there is no file to remove.
        temp_.clear();
        return;
    }
    cleanup_ = std::make_unique<RemovedOnSignal>(temp_);
    buffer_ = std::make_unique<Buffer>(fd);
    stream_ = std::make_unique<std::ostream>(buffer_.get());
}

OutputFile::~OutputFile() {
    // The stream goes before the buffer it writes to, and the buffer's destructor closes the
    // descriptor before the file is removed.
    stream_.reset();
    buffer_.reset();
    if (!committed_ && !temp_.empty()) {
        std::error_code ignored;
        fs::remove(temp_, ignored);
    }
}

bool OutputFile::IsOpen() const {
    return buffer_ != nullptr;
}

std::ostream &OutputFile::Stream() {
    static std::ostream closed(nullptr); // badbit: writes go nowhere and show as failed
    return stream_ ? *stream_ : closed;
}

bool OutputFile::Fail(int error) {
    // Only the first reason is kept, and an error number of 0 is reported with EIO's text.
    if (error_.empty()) error_ = std::strerror(error ? error : EIO);
    return false;
}

bool OutputFile::Commit() {
    if (!buffer_) return Fail(EBADF);
    stream_->flush();
    if (!buffer_->Close()) return Fail(buffer_->Error());
    // The stream's own state is checked too, since a failed insertion can set it without any
    // system error being recorded.
    if (!*stream_) return Fail(EIO);
    // errno comes from CarryOver or the rename. On either failure the target is untouched, and the
    // destructor removes the temporary file because committed_ stays false.
    if (!CarryOver(target_, temp_) || !MoveIntoPlace(temp_, target_)) return Fail(errno);
    committed_ = true;
    // The temporary path now names nothing, so its cleanup is released.
    cleanup_.reset();
    return true;
}

} // namespace ktr
