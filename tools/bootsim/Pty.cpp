/*
 * Sets up the pseudo-terminal the simulator talks through. UniqueFd owns a descriptor and closes
 * it when reset or moved over. Pty opens the master without blocking, opens its slave, and puts
 * the slave in raw mode, keeping its speed. It reads the rate the loader set, counts bytes waiting
 * for the slave, writes with a bounded wait, sends breaks and hangs up. SlaveLink points a chosen
 * path at the slave and removes it later, but only if it still points there.
 */
#include "tools/bootsim/Pty.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>

namespace ktr::bootsim {
namespace {

// errno is read when the exception is built, so this must be called right after the failing call.
[[noreturn]] void ThrowErrno(const std::string &what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// How long WriteAll waits for room on a full master before it gives up.
constexpr int kWriteWaitMs = 1000;

} // namespace

// The self-move check keeps reset() from closing the descriptor that is about to be taken over.
UniqueFd &UniqueFd::operator=(UniqueFd &&other) noexcept {
    if (this != &other) {
        reset();
        fd_ = other.release();
    }
    return *this;
}

int UniqueFd::release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
}

void UniqueFd::reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

Pty::Pty() {
    master_ = UniqueFd(::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (master_.get() < 0) ThrowErrno("posix_openpt");
    if (::grantpt(master_.get()) != 0 || ::unlockpt(master_.get()) != 0) ThrowErrno("unlockpt");
    char name[128];
    // ptsname_r is the reentrant form and fills a caller-owned buffer.
    if (::ptsname_r(master_.get(), name, sizeof name) != 0) ThrowErrno("ptsname");
    slavePath_ = name;
    slave_ = UniqueFd(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (slave_.get() < 0) ThrowErrno("open " + slavePath_);
    // A fresh pty echoes and edits lines; a serial line does neither. The rate is left to the
    // loader.
    termios tio{};
    if (::tcgetattr(slave_.get(), &tio) != 0) ThrowErrno("tcgetattr");
    // The speed is read before cfmakeraw and set again after it, so raw mode leaves the rate as
    // the loader finds it.
    const speed_t speed = cfgetospeed(&tio);
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    if (::tcsetattr(slave_.get(), TCSANOW, &tio) != 0) ThrowErrno("tcsetattr");
}

int Pty::LineRate() const {
    termios tio{};
    // A failed tcgetattr and an unusual rate both give 0.
    return ::tcgetattr(master_.get(), &tio) == 0 ? RateOf(tio) : 0;
}

std::size_t Pty::UnreadBySlave() const {
    int count = 0;
    // After HangUp the slave descriptor is -1, so this reports 0 and does not call ioctl. An ioctl
    // failure also gives 0.
    if (slave_.get() < 0 || ::ioctl(slave_.get(), FIONREAD, &count) != 0) return 0;
    return static_cast<std::size_t>(count);
}

// written is added to, not set, so the caller must start it at zero. It also counts partial writes
// when false is returned. A full master (EAGAIN or a zero-byte write) waits up to kWriteWaitMs for
// room. A timeout, a poll failure or any other write error returns false, and EINTR retries the
// write.
bool Pty::WriteAll(std::string_view bytes, std::size_t *written) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(master_.get(), bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            if (written) *written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return false;
        pollfd pfd{master_.get(), POLLOUT, 0};
        if (::poll(&pfd, 1, kWriteWaitMs) <= 0) return false;
    }
    return true;
}

bool Pty::SendBreak() {
    ::tcsendbreak(master_.get(), 0);
    return WriteAll(std::string_view("\0", 1));
}

// Both descriptors are closed. Because reset leaves them at -1, later calls on this Pty find
// closed descriptors.
void Pty::HangUp() {
    master_.reset();
    slave_.reset();
}

// An existing path is replaced only when it is a symlink into /dev/pts/. A regular file, any other
// link, or an unreadable link target throws, and so does a failed create.
SlaveLink::SlaveLink(std::string path, std::string target)
    : path_(std::move(path)), target_(std::move(target)) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path_, ec);
    if (fs::exists(status)) {
        const bool staleLink =
            fs::is_symlink(status) && fs::read_symlink(path_, ec).string().starts_with("/dev/pts/");
        if (!staleLink)
            throw std::runtime_error("will not replace " + path_ +
                                     ": it exists and is not a pty link");
        fs::remove(path_, ec);
    }
    fs::create_symlink(target_, path_, ec);
    if (ec) throw std::runtime_error("cannot create link " + path_ + ": " + ec.message());
}

SlaveLink::~SlaveLink() {
    std::error_code ec;
    // Removes the link only while it still names this target, so a link another process has since
    // pointed elsewhere stays.
    if (std::filesystem::read_symlink(path_, ec) == target_) std::filesystem::remove(path_, ec);
}

} // namespace ktr::bootsim
