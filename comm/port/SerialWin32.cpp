// The serial seam on Windows: the communications API with overlapped I/O. The block, flag word,
// masks and flags of the seam are the Windows values and pass through unchanged.
//
// Each kind of blocking call (event wait, read, write) has its own OVERLAPPED, event and buffer
// in the port object and waits on them and on one manual-reset interrupt event. Ending a call
// early asks the driver to end the operation (SetCommMask for the event wait, as Windows
// documents it; CancelIoEx for a transfer) and waits a bounded time for it; Wine, for one, never
// ends a pending WaitCommEvent on CancelIo. An operation that still does not end is left to
// Close, and since it only ever touches the port's own memory, no call blocks for ever and none
// leaves the kernel writing into a caller's buffer.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <mutex>
#include <optional>
#include <vector>

#include "base/Text.h"
#include "base/win32/WideText.h"
#include "comm/port/PortClaimWin32.h"
#include "comm/port/SerialPort.h"

namespace ktr::comm {

namespace {

// RAII for an event handle.
class Event {
public:
    explicit Event(bool manualReset) : h_(::CreateEventW(nullptr, manualReset, FALSE, nullptr)) {}
    ~Event() {
        if (h_) ::CloseHandle(h_);
    }
    Event(const Event &) = delete;
    Event &operator=(const Event &) = delete;
    HANDLE get() const { return h_; }

private:
    HANDLE h_;
};

// Another program has the port: said plainly, with the system's words where there are some.
// They are a sentence of their own ("Access is denied."); in parentheses they lose their full
// stop, and a box that ends the text with one shows only its own.
OpenResult InUse(const std::string &device, const std::string &why) {
    return {OpenError::Busy, device + ": in use by another program (" + WithoutFullStop(why) + ")"};
}

// The DCB's bit-field word sits right after BaudRate.
constexpr std::size_t kFlagsOffset = offsetof(DCB, BaudRate) + sizeof(DWORD);
static_assert(kFlagsOffset == 8 && sizeof(DCB) == 28, "the DCB layout of the Windows API");

// The fields that the seam's block and the DCB share by name, copied either way.
template <typename From, typename To> void CopyNamedFields(const From &in, To &out) {
    out.BaudRate = in.BaudRate;
    out.XonLim = in.XonLim;
    out.XoffLim = in.XoffLim;
    out.ByteSize = in.ByteSize;
    out.Parity = in.Parity;
    out.StopBits = in.StopBits;
    out.XonChar = in.XonChar;
    out.XoffChar = in.XoffChar;
}

void ToWin(const Dcb &in, DCB &out) {
    out.DCBlength = sizeof(DCB);
    CopyNamedFields(in, out);
    std::memcpy(reinterpret_cast<char *>(&out) + kFlagsOffset, &in.Flags, sizeof in.Flags);
}

void FromWin(const DCB &in, Dcb &out) {
    CopyNamedFields(in, out);
    std::memcpy(&out.Flags, reinterpret_cast<const char *>(&in) + kFlagsOffset, sizeof out.Flags);
}

// How long an operation that was asked to end may take to do so.
constexpr DWORD kCancelWaitMs = 1000;
// What a read or write may take beyond its own time-out before it is cancelled.
constexpr DWORD kDriverSlackMs = 1000;

// One kind of overlapped operation: at most one runs at a time.
struct Operation {
    Event event{true};
    OVERLAPPED ov{};
    std::vector<char> buffer; // the bytes in flight, so that no caller's memory is lent out
    bool abandoned = false;   // did not end when cancelled: Close ends it
};

class Win32SerialPort final : public SerialPort {
public:
    ~Win32SerialPort() override { Close(); }

    OpenResult Open(const std::string &device) override;
    void Close() override;
    bool IsOpen() const override { return h_ != INVALID_HANDLE_VALUE; }
    std::uintptr_t NativeHandle() const override { return reinterpret_cast<std::uintptr_t>(h_); }
    bool SetupComm(std::uint32_t inQueue, std::uint32_t outQueue) override {
        return ::SetupComm(h_, inQueue, outQueue) != FALSE;
    }
    bool Purge(std::uint32_t flags) override { return ::PurgeComm(h_, flags) != FALSE; }
    bool GetCommState(Dcb &dcb) override;
    bool SetCommState(const Dcb &dcb) override;
    bool GetCommTimeouts(CommTimeouts &timeouts) override;
    bool SetCommTimeouts(const CommTimeouts &timeouts) override;
    bool SetCommMask(std::uint32_t mask) override { return ::SetCommMask(h_, mask) != FALSE; }
    WaitResult WaitCommEvent(std::uint32_t &events) override;
    void Interrupt() override { ::SetEvent(interrupt_.get()); }
    bool ClearCommError(std::uint32_t &errors, std::uint32_t &inQueue) override;
    int OutputQueue() override;
    bool EscapeCommFunction(Escape function) override {
        return ::EscapeCommFunction(h_, static_cast<DWORD>(function)) != FALSE;
    }
    bool GetCommModemStatus(std::uint32_t &status) override;
    bool SetCommBreak() override { return ::SetCommBreak(h_) != FALSE; }
    bool ClearCommBreak() override { return ::ClearCommBreak(h_) != FALSE; }
    int Read(char *buffer, int count) override;
    int Write(const char *data, int count) override;

private:
    enum class Outcome { Done, Interrupted, Failed };
    // Starts an operation with `start` and waits for it, for the interrupt, or `boundMs`. An
    // interrupted or overdue operation is ended with `cancel` (then CancelIoEx) before this
    // returns, unless it does not end within the cancel waits.
    template <typename Start, typename Cancel>
    Outcome Run(Operation &op, DWORD boundMs, Start start, Cancel cancel, DWORD &transferred);
    // The outcome of an operation that has ended.
    Outcome Ended(Operation &op, DWORD &transferred);
    Outcome Failed(DWORD error);
    // Whether `op` may start: an abandoned operation of its kind must have ended first.
    bool Settled(Operation &op);
    bool Interrupted() const { return ::WaitForSingleObject(interrupt_.get(), 0) == WAIT_OBJECT_0; }
    CommTimeouts Timeouts() const {
        std::lock_guard lock(timeoutsLock_);
        return timeouts_;
    }

    HANDLE h_ = INVALID_HANDLE_VALUE;
    PortClaim claim_; // from Open to Close
    // The settings Open found (none for a device that has no DCB), put back by Close where the
    // opening set them. Only there: Wine's SetCommState makes a pty raw even with the block it
    // found, and Windows drives DTR and RTS from it, so a probe that changed nothing sets nothing.
    std::optional<DCB> foundDcb_;
    std::optional<COMMTIMEOUTS> foundTimeouts_;
    std::atomic<bool> dcbSet_{false}, timeoutsSet_{false};
    Event interrupt_{true};
    Operation wait_, read_, write_;
    std::atomic<bool> gone_{false};
    std::atomic<std::uint32_t> heldErrors_{0}; // line errors seen by OutputQueue, not yet reported
    mutable std::mutex timeoutsLock_;
    CommTimeouts timeouts_; // as last set, for the bounds of reads and writes
};

OpenResult Win32SerialPort::Open(const std::string &device) {
    if (claim_.Take(device) == PortClaim::Result::Held)
        return InUse(device, "another copy of the loader has it open");
    HANDLE h = ::CreateFileW(Wide(device).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                             OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        claim_.Release();
        // A port held by another program reads as "access denied".
        if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION)
            return InUse(device, SystemErrorText(error));
        const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        return {missing ? OpenError::NotFound : OpenError::Other,
                device + ": " + SystemErrorText(error)};
    }
    h_ = h;
    gone_ = false;
    ::ResetEvent(interrupt_.get());
    // Read before anything changes them: Close puts them back.
    DCB dcb{};
    dcb.DCBlength = sizeof(DCB);
    foundDcb_.reset();
    if (::GetCommState(h_, &dcb)) foundDcb_ = dcb;
    COMMTIMEOUTS w{};
    foundTimeouts_.reset();
    if (::GetCommTimeouts(h_, &w)) foundTimeouts_ = w;
    dcbSet_ = timeoutsSet_ = false;
    std::lock_guard lock(timeoutsLock_);
    timeouts_ = {w.ReadIntervalTimeout, w.ReadTotalTimeoutMultiplier, w.ReadTotalTimeoutConstant,
                 w.WriteTotalTimeoutMultiplier, w.WriteTotalTimeoutConstant};
    return {};
}

void Win32SerialPort::Close() {
    if (h_ == INVALID_HANDLE_VALUE) return;
    // Neither call waits for output (the component has purged it); a vanished device refuses
    // them, which changes nothing.
    if (foundDcb_ && dcbSet_) ::SetCommState(h_, &*foundDcb_);
    if (foundTimeouts_ && timeoutsSet_) ::SetCommTimeouts(h_, &*foundTimeouts_);
    foundDcb_.reset();
    foundTimeouts_.reset();
    ::CloseHandle(h_); // ends whatever is still pending on the handle
    h_ = INVALID_HANDLE_VALUE;
    for (Operation *op : {&wait_, &read_, &write_}) {
        if (op->abandoned) ::WaitForSingleObject(op->event.get(), kCancelWaitMs);
        op->abandoned = false;
    }
    claim_.Release(); // once the device is closed, so that the next program finds it free
}

bool Win32SerialPort::GetCommState(Dcb &dcb) {
    DCB d{};
    d.DCBlength = sizeof(DCB);
    if (!::GetCommState(h_, &d)) return false;
    FromWin(d, dcb);
    return true;
}

bool Win32SerialPort::SetCommState(const Dcb &dcb) {
    DCB d{};
    d.DCBlength = sizeof(DCB);
    ::GetCommState(h_, &d); // keeps the fields the seam does not carry
    ToWin(dcb, d);
    dcbSet_ = true; // a refusal may have set a part
    return ::SetCommState(h_, &d) != FALSE;
}

bool Win32SerialPort::GetCommTimeouts(CommTimeouts &t) {
    COMMTIMEOUTS w{};
    if (!::GetCommTimeouts(h_, &w)) return false;
    t = {w.ReadIntervalTimeout, w.ReadTotalTimeoutMultiplier, w.ReadTotalTimeoutConstant,
         w.WriteTotalTimeoutMultiplier, w.WriteTotalTimeoutConstant};
    return true;
}

bool Win32SerialPort::SetCommTimeouts(const CommTimeouts &t) {
    COMMTIMEOUTS w{t.ReadIntervalTimeout, t.ReadTotalTimeoutMultiplier, t.ReadTotalTimeoutConstant,
                   t.WriteTotalTimeoutMultiplier, t.WriteTotalTimeoutConstant};
    timeoutsSet_ = true;
    if (!::SetCommTimeouts(h_, &w)) return false;
    std::lock_guard lock(timeoutsLock_);
    timeouts_ = t;
    return true;
}

bool Win32SerialPort::Settled(Operation &op) {
    if (!op.abandoned) return true;
    if (::WaitForSingleObject(op.event.get(), 0) != WAIT_OBJECT_0) return false;
    DWORD ignored = 0;
    ::GetOverlappedResult(h_, &op.ov, &ignored, FALSE);
    op.abandoned = false;
    return true;
}

template <typename Start, typename Cancel>
Win32SerialPort::Outcome Win32SerialPort::Run(Operation &op, DWORD boundMs, Start start,
                                              Cancel cancel, DWORD &transferred) {
    transferred = 0;
    if (h_ == INVALID_HANDLE_VALUE || gone_ || !Settled(op)) return Outcome::Failed;
    if (Interrupted()) return Outcome::Interrupted;
    op.ov = OVERLAPPED{};
    op.ov.hEvent = op.event.get();
    ::ResetEvent(op.ov.hEvent);
    if (start(op.ov, transferred)) return Outcome::Done;
    const DWORD error = ::GetLastError();
    if (error != ERROR_IO_PENDING) return Failed(error);

    HANDLE handles[2] = {op.event.get(), interrupt_.get()};
    const DWORD which = ::WaitForMultipleObjects(2, handles, FALSE, boundMs);
    if (which == WAIT_OBJECT_0) return Ended(op, transferred);
    cancel(op.ov);
    if (::WaitForSingleObject(op.event.get(), kCancelWaitMs) != WAIT_OBJECT_0) {
        ::CancelIoEx(h_, &op.ov);
        if (::WaitForSingleObject(op.event.get(), kCancelWaitMs) != WAIT_OBJECT_0) {
            op.abandoned = true;
            return which == WAIT_TIMEOUT ? Outcome::Failed : Outcome::Interrupted;
        }
    }
    const Outcome outcome = Ended(op, transferred);
    return which == WAIT_TIMEOUT ? outcome : Outcome::Interrupted;
}

Win32SerialPort::Outcome Win32SerialPort::Ended(Operation &op, DWORD &transferred) {
    if (::GetOverlappedResult(h_, &op.ov, &transferred, FALSE)) return Outcome::Done;
    const DWORD error = ::GetLastError();
    // A purge, or a changed event mask: what was done counts. A read time-out: Windows ends
    // it with success and the bytes that arrived, Wine with ERROR_TIMEOUT and the same bytes.
    if (error == ERROR_OPERATION_ABORTED || error == ERROR_TIMEOUT || error == ERROR_SEM_TIMEOUT)
        return Outcome::Done;
    return Failed(error);
}

// Whatever the system's reason (a driver gone, a USB adapter pulled, a far end that closed: each
// has codes of its own, and no list of them is complete), a port whose transfer or event wait
// fails takes no part in the line any more.
Win32SerialPort::Outcome Win32SerialPort::Failed(DWORD) {
    gone_ = true;
    return Outcome::Failed;
}

WaitResult Win32SerialPort::WaitCommEvent(std::uint32_t &events) {
    if (h_ == INVALID_HANDLE_VALUE || gone_) return WaitResult::Gone;
    DWORD mask = 0, transferred = 0;
    const Outcome outcome = Run(
        wait_, INFINITE, [&](OVERLAPPED &ov, DWORD &) { return ::WaitCommEvent(h_, &mask, &ov); },
        // Setting the mask, even to the same value, ends a pending wait.
        [&](OVERLAPPED &) {
            DWORD current = 0;
            if (::GetCommMask(h_, &current)) ::SetCommMask(h_, current);
        },
        transferred);
    switch (outcome) {
    case Outcome::Done:
        events = mask;
        return WaitResult::Event;
    case Outcome::Interrupted:
        return WaitResult::Woken;
    case Outcome::Failed:
        break;
    }
    return WaitResult::Gone;
}

bool Win32SerialPort::ClearCommError(std::uint32_t &errors, std::uint32_t &inQueue) {
    DWORD e = 0;
    COMSTAT stat{};
    if (!::ClearCommError(h_, &e, &stat)) {
        gone_ = h_ != INVALID_HANDLE_VALUE; // the line's state cannot be read: the device failed
        return false;
    }
    errors = e | heldErrors_.exchange(0);
    inQueue = stat.cbInQue;
    return true;
}

// The system tells the output queue only through ClearCommError, which also clears the line
// errors: they are kept for the next ClearCommError, whose caller reports them.
int Win32SerialPort::OutputQueue() {
    DWORD e = 0;
    COMSTAT stat{};
    if (!::ClearCommError(h_, &e, &stat)) {
        gone_ = h_ != INVALID_HANDLE_VALUE;
        return -1;
    }
    heldErrors_ |= e;
    return static_cast<int>(std::min<DWORD>(stat.cbOutQue, 0x7FFFFFFF));
}

bool Win32SerialPort::GetCommModemStatus(std::uint32_t &status) {
    DWORD s = 0;
    const bool ok = ::GetCommModemStatus(h_, &s) != FALSE;
    status = s;
    return ok;
}

// A read or write may take its total time-out and a little more; without one it is unbounded,
// as the time-outs ask, and only the interrupt ends it.
DWORD TransferBound(std::uint32_t multiplier, std::uint32_t constant, int count) {
    const std::uint64_t total =
        std::uint64_t{multiplier} * static_cast<std::uint64_t>(count) + constant;
    if (total == 0) return INFINITE;
    return static_cast<DWORD>(std::min<std::uint64_t>(total + kDriverSlackMs, INFINITE - 1));
}

int Win32SerialPort::Read(char *buffer, int count) {
    if (count <= 0) return 0;
    const CommTimeouts t = Timeouts();
    if (t.ReadIntervalTimeout == kMaxDword && t.ReadTotalTimeoutMultiplier == 0 &&
        t.ReadTotalTimeoutConstant == 0) {
        // "Return at once with what is queued": Wine leaves such a read pending on an empty
        // queue, so only what the queue holds is asked for.
        if (h_ == INVALID_HANDLE_VALUE || gone_) return -1;
        DWORD errors = 0;
        COMSTAT stat{};
        if (!::ClearCommError(h_, &errors, &stat)) return -1;
        count = static_cast<int>(std::min<DWORD>(static_cast<DWORD>(count), stat.cbInQue));
        if (count == 0) return 0;
    }
    read_.buffer.resize(static_cast<std::size_t>(count));
    DWORD got = 0;
    const Outcome outcome = Run(
        read_, TransferBound(t.ReadTotalTimeoutMultiplier, t.ReadTotalTimeoutConstant, count),
        [&](OVERLAPPED &ov, DWORD &n) {
            return ::ReadFile(h_, read_.buffer.data(), static_cast<DWORD>(count), &n, &ov);
        },
        [&](OVERLAPPED &ov) { ::CancelIoEx(h_, &ov); }, got);
    if (outcome != Outcome::Done) return -1;
    std::memcpy(buffer, read_.buffer.data(), got);
    return static_cast<int>(got);
}

int Win32SerialPort::Write(const char *data, int count) {
    if (count <= 0) return 0;
    const CommTimeouts t = Timeouts();
    write_.buffer.assign(data, data + count);
    DWORD written = 0;
    const Outcome outcome = Run(
        write_, TransferBound(t.WriteTotalTimeoutMultiplier, t.WriteTotalTimeoutConstant, count),
        [&](OVERLAPPED &ov, DWORD &n) {
            return ::WriteFile(h_, write_.buffer.data(), static_cast<DWORD>(count), &n, &ov);
        },
        [&](OVERLAPPED &ov) { ::CancelIoEx(h_, &ov); }, written);
    return outcome == Outcome::Done ? static_cast<int>(written) : -1;
}

} // namespace

std::unique_ptr<SerialPort> MakeSystemSerialPort() {
    return std::make_unique<Win32SerialPort>();
}

} // namespace ktr::comm
