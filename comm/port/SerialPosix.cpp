// The serial seam on POSIX: termios in raw mode, "no sharing" as flock + TIOCEXCL, line events
// with poll() beside a wake-up pipe, modem lines through the modem-control ioctls where the
// device has them (pseudo-terminals do not, which is no error).
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>

#include "comm/port/DeviceClaimPosix.h"
#include "comm/port/LineCountersPosix.h"
#include "comm/port/OpenErrorsPosix.h"
#include "comm/port/SerialPort.h"

namespace ktr::comm {

namespace {

using SteadyClock = std::chrono::steady_clock;

struct RateCode {
    std::uint32_t rate;
    speed_t code;
};

constexpr RateCode kRates[] = {
    {50, B50},       {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},     {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

bool RateToCode(std::uint32_t rate, speed_t &code) {
    for (const auto &r : kRates)
        if (r.rate == rate) {
            code = r.code;
            return true;
        }
    return false;
}

std::uint32_t CodeToRate(speed_t code) {
    for (const auto &r : kRates)
        if (r.code == code) return r.rate;
    return 9600;
}

// Modem-control ioctls fail with ENOTTY or EINVAL on devices without modem lines (ptys): that
// is no error for the line.
bool ModemIoctl(int fd, unsigned long request, int bits) {
    if (::ioctl(fd, request, &bits) == 0) return true;
    return errno == ENOTTY || errno == EINVAL;
}

int RemainingMs(SteadyClock::time_point deadline) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

class PosixSerialPort final : public SerialPort {
public:
    ~PosixSerialPort() override { Close(); }

    OpenResult Open(const std::string &device) override;
    void Close() override;
    bool IsOpen() const override { return fd_ >= 0; }
    std::uintptr_t NativeHandle() const override {
        return fd_ >= 0 ? static_cast<std::uintptr_t>(fd_) : ~std::uintptr_t{0};
    }
    // Linux sizes its queues itself.
    bool SetupComm(std::uint32_t, std::uint32_t) override { return fd_ >= 0; }
    bool Purge(std::uint32_t flags) override;
    bool GetCommState(Dcb &dcb) override;
    bool SetCommState(const Dcb &dcb) override;
    bool GetCommTimeouts(CommTimeouts &timeouts) override;
    bool SetCommTimeouts(const CommTimeouts &timeouts) override;
    bool SetCommMask(std::uint32_t mask) override {
        mask_ = mask;
        return fd_ >= 0;
    }
    WaitResult WaitCommEvent(std::uint32_t &events) override;
    void Interrupt() override;
    bool ClearCommError(std::uint32_t &errors, std::uint32_t &inQueue) override;
    int OutputQueue() override;
    bool EscapeCommFunction(Escape function) override;
    bool GetCommModemStatus(std::uint32_t &status) override;
    bool SetCommBreak() override { return fd_ >= 0 && ::ioctl(fd_, TIOCSBRK) == 0; }
    bool ClearCommBreak() override { return fd_ >= 0 && ::ioctl(fd_, TIOCCBRK) == 0; }
    int Read(char *buffer, int count) override;
    int Write(const char *data, int count) override;

private:
    bool Usable() const { return fd_ >= 0 && !interrupted_ && !gone_; }
    int InQueue();
    // Polls the device for `events` and the wake-up pipe; false when woken, on a hang-up or
    // when the device failed (gone_ tells which).
    bool PollDevice(short events, int timeoutMs, bool &ready);
    void ApplyModemLines(const Dcb &dcb);

    int fd_ = -1;
    int wakeRead_ = -1, wakeWrite_ = -1;
    termios found_{}; // the settings Open found, put back by Close
    UucpLock lock_;   // held while open
    std::atomic<bool> interrupted_{false};
    std::atomic<bool> gone_{false};
    std::atomic<std::uint32_t> mask_{0};
    std::atomic<std::uint32_t> txAborts_{0};
    std::mutex mutex_; // dcb_, timeouts_, errorBase_
    Dcb dcb_;
    CommTimeouts timeouts_;
    LineCounters errorBase_; // counters at the last ClearCommError
    LineCounters eventBase_; // counters at the last line event (receive thread only)
    int rxBase_ = 0;         // input bytes at the last look (receive thread only)
    // Bumped by every read and input purge. The input count alone cannot tell new bytes from old
    // ones once someone has taken bytes out: a reply that arrives right after the owner emptied
    // the queue may be no longer than what was there before, and would raise no event.
    std::atomic<std::uint32_t> rxTaken_{0};
    std::uint32_t rxTakenSeen_ = 0; // rxTaken_ at the last look (receive thread only)
};

OpenResult PosixSerialPort::Open(const std::string &device) {
    if (device.empty()) return {OpenError::NotFound, "no device for this port"};
    int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return OpenFailure(errno, device);
    auto fail = [&](OpenResult result) {
        lock_.Release();
        ::close(fd);
        return result;
    };
    if (!::isatty(fd)) return fail({OpenError::NotFound, device + ": not a serial device"});
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(OpenFailure(errno, device));
    // Programs that neither flock nor keep TIOCEXCL: their descriptors and their lock files.
    if (OpenResult claimed = ClaimDevice(fd, device, lock_); !claimed) return fail(claimed);
    ::ioctl(fd, TIOCEXCL); // keeps out programs that do not lock (root passes it anyway)
    // The settings stay as they are until SetCommState (probing a port changes nothing), and
    // Close puts back what is read here.
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) return fail(OpenFailure(errno, device));
    int pipeFds[2];
    if (::pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) != 0) return fail(OpenFailure(errno, device));

    fd_ = fd;
    found_ = tio;
    wakeRead_ = pipeFds[0];
    wakeWrite_ = pipeFds[1];
    interrupted_ = gone_ = false;
    std::lock_guard lock(mutex_);
    dcb_ = Dcb{};
    dcb_.BaudRate = CodeToRate(::cfgetospeed(&tio));
    dcb_.Flags = dcb::fBinary;
    timeouts_ = CommTimeouts{};
    errorBase_ = eventBase_ = ReadLineCounters(fd_);
    rxBase_ = 0;
    return {};
}

void PosixSerialPort::Close() {
    if (fd_ < 0) return;
    // TCSANOW: output that is still held (flow control, a stopped line) must not hold the close.
    // A vanished device refuses, which changes nothing.
    ::tcsetattr(fd_, TCSANOW, &found_);
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_); // also drops the flock
    lock_.Release();
    ::close(wakeRead_);
    ::close(wakeWrite_);
    fd_ = wakeRead_ = wakeWrite_ = -1;
}

void PosixSerialPort::Interrupt() {
    interrupted_ = true;
    if (wakeWrite_ >= 0) {
        const char byte = 1;
        [[maybe_unused]] auto n = ::write(wakeWrite_, &byte, 1); // stays readable: level-triggered
    }
}

bool PosixSerialPort::Purge(std::uint32_t flags) {
    if (fd_ < 0) return false;
    if (flags & kPurgeTxAbort) ++txAborts_;
    if (flags & kPurgeTxClear) ::tcflush(fd_, TCOFLUSH);
    if (flags & kPurgeRxClear) {
        ::tcflush(fd_, TCIFLUSH);
        ++rxTaken_;
    }
    return true;
}

bool PosixSerialPort::GetCommState(Dcb &dcb) {
    if (fd_ < 0) return false;
    std::lock_guard lock(mutex_);
    dcb = dcb_;
    return true;
}

bool PosixSerialPort::SetCommState(const Dcb &dcb) {
    if (fd_ < 0) return false;
    termios tio{};
    if (::tcgetattr(fd_, &tio) != 0) return false;
    speed_t speed;
    if (!RateToCode(dcb.BaudRate, speed)) return false;
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    // Non-blocking with VMIN 1: an empty queue reads EAGAIN, and 0 means a hang-up.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    switch (dcb.ByteSize) {
    case 5:
        tio.c_cflag |= CS5;
        break;
    case 6:
        tio.c_cflag |= CS6;
        break;
    case 7:
        tio.c_cflag |= CS7;
        break;
    case 8:
        tio.c_cflag |= CS8;
        break;
    default:
        return false;
    }
    if (dcb.Parity == 1) tio.c_cflag |= PARENB | PARODD;
    if (dcb.Parity == 2) tio.c_cflag |= PARENB;
    if (dcb.Parity > 2) return false;             // mark and space parity: not offered here
    if (dcb.StopBits != 0) tio.c_cflag |= CSTOPB; // 1.5 stop bits: what the UART does with 2
    const std::uint32_t rts = dcb.Flags & dcb::RtsControlMask;
    if ((dcb.Flags & dcb::fOutxCtsFlow) || rts == dcb::RtsControlHandshake) tio.c_cflag |= CRTSCTS;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | IGNPAR | PARMRK | ISTRIP | IGNBRK | BRKINT);
    if (dcb.Flags & dcb::fOutX) tio.c_iflag |= IXON;
    if (dcb.Flags & dcb::fInX) tio.c_iflag |= IXOFF;
    if ((dcb.Flags & dcb::fParity) && dcb.Parity != 0) tio.c_iflag |= INPCK;
    tio.c_cc[VSTART] = static_cast<cc_t>(dcb.XonChar);
    tio.c_cc[VSTOP] = static_cast<cc_t>(dcb.XoffChar);
    if (::tcsetattr(fd_, TCSANOW, &tio) != 0) return false;
    ApplyModemLines(dcb);
    std::lock_guard lock(mutex_);
    dcb_ = dcb;
    return true;
}

// DTR and RTS as the block's control modes ask (handshake modes: on; the hardware then drives
// RTS itself).
void PosixSerialPort::ApplyModemLines(const Dcb &dcb) {
    const std::uint32_t dtr = dcb.Flags & dcb::DtrControlMask;
    const std::uint32_t rts = dcb.Flags & dcb::RtsControlMask;
    ModemIoctl(fd_, dtr != 0 ? TIOCMBIS : TIOCMBIC, TIOCM_DTR);
    if (rts != dcb::RtsControlToggle) ModemIoctl(fd_, rts != 0 ? TIOCMBIS : TIOCMBIC, TIOCM_RTS);
}

bool PosixSerialPort::GetCommTimeouts(CommTimeouts &timeouts) {
    if (fd_ < 0) return false;
    std::lock_guard lock(mutex_);
    timeouts = timeouts_;
    return true;
}

bool PosixSerialPort::SetCommTimeouts(const CommTimeouts &timeouts) {
    if (fd_ < 0) return false;
    std::lock_guard lock(mutex_);
    timeouts_ = timeouts;
    return true;
}

int PosixSerialPort::InQueue() {
    int n = 0;
    if (::ioctl(fd_, FIONREAD, &n) != 0) return 0;
    return n;
}

bool PosixSerialPort::PollDevice(short events, int timeoutMs, bool &ready) {
    pollfd fds[2] = {{fd_, events, 0}, {wakeRead_, POLLIN, 0}};
    ready = false;
    int rc = ::poll(fds, 2, timeoutMs);
    if (rc < 0) return errno == EINTR;
    if (interrupted_ || (fds[1].revents & POLLIN)) return false;
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
        gone_ = true;
        return false;
    }
    ready = (fds[0].revents & events) != 0;
    return true;
}

WaitResult PosixSerialPort::WaitCommEvent(std::uint32_t &events) {
    for (;;) {
        if (fd_ < 0 || gone_) return WaitResult::Gone;
        if (interrupted_) return WaitResult::Woken;
        std::uint32_t happened = 0;
        const LineCounters now = ReadLineCounters(fd_);
        if (now.breaks != eventBase_.breaks) happened |= kEvBreak;
        if (now.Errors() != eventBase_.Errors()) happened |= kEvErr;
        eventBase_ = now;
        const std::uint32_t taken = rxTaken_.load();
        if (taken != rxTakenSeen_) {
            rxTakenSeen_ = taken;
            rxBase_ = 0; // bytes were taken out: whatever is queued now is news
        }
        const int queued = InQueue();
        if (queued > rxBase_) happened |= kEvRxChar;
        rxBase_ = queued;
        happened &= mask_;
        if (happened != 0) {
            events = happened;
            return WaitResult::Event;
        }
        // With unread bytes in the queue the device stays readable: wait for news in short
        // steps instead of spinning on it.
        bool ready;
        if (!PollDevice(queued == 0 ? POLLIN : 0, queued == 0 ? -1 : 20, ready))
            return interrupted_ ? WaitResult::Woken : WaitResult::Gone;
    }
}

bool PosixSerialPort::ClearCommError(std::uint32_t &errors, std::uint32_t &inQueue) {
    if (fd_ < 0) return false;
    const LineCounters now = ReadLineCounters(fd_);
    {
        std::lock_guard lock(mutex_);
        errors = now.FlagsSince(errorBase_);
        errorBase_ = now;
    }
    inQueue = static_cast<std::uint32_t>(InQueue());
    return true;
}

// A UART's driver reports its queue; a pseudo-terminal always reports 0, and the line model alone
// paces it.
int PosixSerialPort::OutputQueue() {
    int queued = 0;
    if (fd_ < 0 || ::ioctl(fd_, TIOCOUTQ, &queued) != 0) return -1;
    return queued;
}

bool PosixSerialPort::EscapeCommFunction(Escape function) {
    if (fd_ < 0) return false;
    switch (function) {
    case Escape::SetRts:
        return ModemIoctl(fd_, TIOCMBIS, TIOCM_RTS);
    case Escape::ClrRts:
        return ModemIoctl(fd_, TIOCMBIC, TIOCM_RTS);
    case Escape::SetDtr:
        return ModemIoctl(fd_, TIOCMBIS, TIOCM_DTR);
    case Escape::ClrDtr:
        return ModemIoctl(fd_, TIOCMBIC, TIOCM_DTR);
    }
    return false;
}

bool PosixSerialPort::GetCommModemStatus(std::uint32_t &status) {
    status = 0;
    int bits = 0;
    if (fd_ < 0 || ::ioctl(fd_, TIOCMGET, &bits) != 0) return false;
    if (bits & TIOCM_CTS) status |= kMsCtsOn;
    if (bits & TIOCM_DSR) status |= kMsDsrOn;
    if (bits & TIOCM_RNG) status |= kMsRingOn;
    if (bits & TIOCM_CAR) status |= kMsRlsdOn;
    return true;
}

int PosixSerialPort::Read(char *buffer, int count) {
    CommTimeouts t;
    {
        std::lock_guard lock(mutex_);
        t = timeouts_;
    }
    const bool immediate = t.ReadIntervalTimeout == kMaxDword &&
                           t.ReadTotalTimeoutMultiplier == 0 && t.ReadTotalTimeoutConstant == 0;
    const auto deadline =
        SteadyClock::now() + std::chrono::milliseconds(t.ReadTotalTimeoutConstant +
                                                       std::uint64_t{t.ReadTotalTimeoutMultiplier} *
                                                           static_cast<std::uint32_t>(count));
    int got = 0;
    while (got < count) {
        if (!Usable()) return -1;
        ssize_t n = ::read(fd_, buffer + got, static_cast<std::size_t>(count - got));
        if (n > 0) {
            got += static_cast<int>(n);
            ++rxTaken_;
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            gone_ = true; // end of file on a terminal: hung up
            return got > 0 ? got : -1;
        }
        const int left = RemainingMs(deadline);
        if (immediate || left == 0) break;
        bool ready;
        if (!PollDevice(POLLIN, left, ready)) return got > 0 && !interrupted_ ? got : -1;
    }
    return got;
}

int PosixSerialPort::Write(const char *data, int count) {
    std::uint32_t limit;
    {
        std::lock_guard lock(mutex_);
        limit = timeouts_.WriteTotalTimeoutConstant;
    }
    const std::uint32_t aborts = txAborts_;
    // The time-out counts from the last byte the device took, not from the call.
    auto deadline = SteadyClock::now() + std::chrono::milliseconds(limit);
    int done = 0;
    while (done < count) {
        if (!Usable()) return -1;
        if (txAborts_ != aborts) break;
        ssize_t n = ::write(fd_, data + done, static_cast<std::size_t>(count - done));
        if (n > 0) {
            done += static_cast<int>(n);
            deadline = SteadyClock::now() + std::chrono::milliseconds(limit);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            gone_ = errno == EIO || errno == ENXIO;
            return done > 0 ? done : -1;
        }
        // Short steps, so that a purge (which cannot wake poll) ends the wait soon.
        int step = 20;
        if (limit != 0) {
            const int left = RemainingMs(deadline);
            if (left == 0) break;
            step = std::min(step, left);
        }
        bool ready;
        if (!PollDevice(POLLOUT, step, ready)) return done > 0 && !interrupted_ ? done : -1;
    }
    return done;
}

} // namespace

std::unique_ptr<SerialPort> MakeSystemSerialPort() {
    return std::make_unique<PosixSerialPort>();
}

} // namespace ktr::comm
