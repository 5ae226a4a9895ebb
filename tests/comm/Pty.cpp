/*
 * Test tooling built on POSIX terminal calls. Pty opens a pseudo-terminal master in non-blocking
 * mode and keeps the slave's path, so the code under test opens the slave as its device while the
 * test writes, reads and inspects settings through the master. PortDirectory creates a temporary
 * directory, points $KTR_LDR_PORTS at it for its lifetime and restores the earlier value when
 * destroyed; Link adds comN symlinks to it. OtherHolder forks a child that opens a device through
 * the system serial port and keeps it open until the parent's destructor releases it.
 */
#include "Pty.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "comm/port/SerialPort.h"

namespace ktr::comm::test {

Pty::Pty() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // The slave cannot be opened until grantpt and unlockpt have both succeeded, so any failure
    // here ends construction.
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        throw std::runtime_error("no pseudo-terminal");
    // ptsname returns a static buffer; assigning it to the string keeps the path past later calls.
    slave_ = ::ptsname(master_);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

Pty::~Pty() {
    CloseMaster();
}

void Pty::CloseMaster() {
    // Resetting to -1 makes a second call, such as the destructor after an explicit CloseMaster,
    // close nothing.
    if (master_ >= 0) ::close(master_);
    master_ = -1;
}

void Pty::Write(const std::string &bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        // The master is non-blocking, so a full buffer shows as a write that makes no progress;
        // waiting 2 s for room and then throwing keeps a stuck test from hanging.
        pollfd p{master_, POLLOUT, 0};
        if (::poll(&p, 1, 2000) <= 0) throw std::runtime_error("pty master write stalled");
    }
}

std::string Pty::Read(std::size_t count, int timeoutMs) {
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds(timeoutMs);
    std::string out;
    char buffer[4096];
    while (out.size() < count) {
        // Asks only for what is still missing, so the result never exceeds `count`: with count 10
        // and 6 bytes held, at most 4 are read.
        ssize_t n = ::read(master_, buffer, std::min(sizeof buffer, count - out.size()));
        if (n > 0) {
            out.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
        // Once the deadline passes, the bytes gathered so far are returned, possibly fewer than
        // `count`.
        if (left <= 0) break;
        pollfd p{master_, POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(left));
    }
    return out;
}

bool Pty::StopSlaveOutput(char stop, int timeoutMs) {
    using namespace std::chrono;
    int on = 1, off = 0;
    // In packet mode every read from the master starts with a status byte: TIOCPKT_DATA precedes
    // the slave's data, while flow-control changes arrive as that byte alone.
    if (::ioctl(master_, TIOCPKT, &on) != 0) return false;
    Write(std::string(1, stop));
    const auto deadline = steady_clock::now() + milliseconds(timeoutMs);
    bool stopped = false;
    for (;;) {
        unsigned char packet[64]; // a lone status byte, or TIOCPKT_DATA and what the slave sent
        const ssize_t n = ::read(master_, packet, sizeof packet);
        if (n > 0 && packet[0] == TIOCPKT_DATA) break; // data from the slave: not expected
        if (n == 1 && (packet[0] & TIOCPKT_STOP) != 0) {
            stopped = true;
            break;
        }
        auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
        if (left <= 0) break;
        pollfd p{master_, POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(left));
    }
    ::ioctl(master_, TIOCPKT, &off);
    // Packet mode is switched off on every way out of the loop, so later Reads see plain data
    // again.
    return stopped;
}

speed_t Pty::Speed() const {
    termios t{};
    ::tcgetattr(master_, &t);
    return ::cfgetospeed(&t);
}

tcflag_t Pty::InputFlags() const {
    termios t{};
    ::tcgetattr(master_, &t);
    return t.c_iflag;
}

termios Pty::Settings() const {
    termios t{};
    ::tcgetattr(master_, &t);
    return t;
}

void Pty::SetSettings(const termios &settings) {
    if (::tcsetattr(master_, TCSANOW, &settings) != 0)
        throw std::runtime_error("cannot set the pty's settings");
}

PortDirectory::PortDirectory() {
    char pattern[] = "/tmp/ktr-comm-ports-XXXXXX";
    // mkdtemp replaces the X's in place and creates the directory.
    dir_ = ::mkdtemp(pattern);
    if (const char *old = std::getenv("KTR_LDR_PORTS")) saved_ = old;
    ::setenv("KTR_LDR_PORTS", dir_.c_str(), 1);
}

PortDirectory::~PortDirectory() {
    saved_ ? ::setenv("KTR_LDR_PORTS", saved_->c_str(), 1) : ::unsetenv("KTR_LDR_PORTS");
    // The error_code overload keeps a failing removal from throwing out of a destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

void PortDirectory::Link(int portNo, const std::string &device) {
    // Port 3 becomes dir_/com3; the target need not exist, which lets tests make dangling links.
    std::filesystem::create_symlink(device, dir_ / ("com" + std::to_string(portNo)));
}

OtherHolder::OtherHolder(const std::string &device) {
    int ready[2], release[2];
    // `ready` carries the child's one-byte open result; `release` keeps the child blocked until
    // the parent closes its writing end.
    if (::pipe(ready) != 0 || ::pipe(release) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(ready[0]);
        ::close(release[1]);
        auto port = MakeSystemSerialPort();
        const char ok = port->Open(device) ? 1 : 0;
        [[maybe_unused]] auto w = ::write(ready[1], &ok, 1);
        char c;
        // Returns with end-of-file once the parent closes release_; _exit then ends the child
        // without running the parent's atexit handlers.
        [[maybe_unused]] auto r = ::read(release[0], &c, 1); // until the parent lets go
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char ok = 0;
    // A read that gets no byte, because the child ended first, leaves holding_ false just like a
    // failed open.
    holding_ = ::read(ready[0], &ok, 1) == 1 && ok == 1;
    ::close(ready[0]);
}

OtherHolder::~OtherHolder() {
    ::close(release_);
    int status;
    ::waitpid(pid_, &status, 0);
}

} // namespace ktr::comm::test
