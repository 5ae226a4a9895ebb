// The serial seam on Windows: the communications API with overlapped I/O. The block, flag word,
// masks and flags of the seam are the Windows values and pass through unchanged. Each blocking
// call waits on its own event and on one manual-reset interrupt event, so closing never leaves a
// thread blocked.
#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstring>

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

std::string LastErrorText(const std::string &device, DWORD error) {
    char text[256] = {};
    ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                     text, sizeof text, nullptr);
    return device + ": " + text;
}

bool Gone(DWORD error) {
    return error == ERROR_DEVICE_REMOVED || error == ERROR_BAD_COMMAND ||
           error == ERROR_ACCESS_DENIED || error == ERROR_GEN_FAILURE ||
           error == ERROR_INVALID_HANDLE || error == ERROR_DEVICE_NOT_CONNECTED;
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
    // Waits for an overlapped operation that returned ERROR_IO_PENDING (or the interrupt); on an
    // interrupt the operation is cancelled and its end awaited, so `ov` can go out of scope.
    Outcome Finish(OVERLAPPED &ov, DWORD &transferred);
    // The outcome of an overlapped call that has just returned `ok`.
    Outcome Complete(BOOL ok, OVERLAPPED &ov, DWORD &transferred);
    template <typename Start> int Transfer(const Event &event, Start start);

    HANDLE h_ = INVALID_HANDLE_VALUE;
    Event interrupt_{true};
    Event readEvent_{true}, writeEvent_{true}, waitEvent_{true};
    std::atomic<bool> gone_{false};
};

OpenResult Win32SerialPort::Open(const std::string &device) {
    HANDLE h = ::CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                             OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        OpenError kind = OpenError::Other;
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            kind = OpenError::NotFound;
        else if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION)
            kind = OpenError::Busy; // a port held by another program reads as "access denied"
        return {kind, LastErrorText(device, error)};
    }
    h_ = h;
    gone_ = false;
    ::ResetEvent(interrupt_.get());
    return {};
}

void Win32SerialPort::Close() {
    if (h_ == INVALID_HANDLE_VALUE) return;
    ::CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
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
    return ::SetCommTimeouts(h_, &w) != FALSE;
}

Win32SerialPort::Outcome Win32SerialPort::Finish(OVERLAPPED &ov, DWORD &transferred) {
    HANDLE handles[2] = {ov.hEvent, interrupt_.get()};
    const DWORD which = ::WaitForMultipleObjects(2, handles, FALSE, INFINITE);
    if (which != WAIT_OBJECT_0) {
        ::CancelIo(h_);
        ::GetOverlappedResult(h_, &ov, &transferred, TRUE);
        return Outcome::Interrupted;
    }
    if (::GetOverlappedResult(h_, &ov, &transferred, FALSE)) return Outcome::Done;
    const DWORD error = ::GetLastError();
    if (error == ERROR_OPERATION_ABORTED) return Outcome::Done; // a purge: what was done counts
    if (Gone(error)) gone_ = true;
    return Outcome::Failed;
}

Win32SerialPort::Outcome Win32SerialPort::Complete(BOOL ok, OVERLAPPED &ov, DWORD &transferred) {
    if (ok) return Outcome::Done;
    const DWORD error = ::GetLastError();
    if (error == ERROR_IO_PENDING) return Finish(ov, transferred);
    if (Gone(error)) gone_ = true;
    return Outcome::Failed;
}

WaitResult Win32SerialPort::WaitCommEvent(std::uint32_t &events) {
    if (h_ == INVALID_HANDLE_VALUE || gone_) return WaitResult::Gone;
    if (::WaitForSingleObject(interrupt_.get(), 0) == WAIT_OBJECT_0) return WaitResult::Woken;
    OVERLAPPED ov{};
    ov.hEvent = waitEvent_.get();
    ::ResetEvent(ov.hEvent);
    DWORD mask = 0, transferred = 0;
    switch (Complete(::WaitCommEvent(h_, &mask, &ov), ov, transferred)) {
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
    if (!::ClearCommError(h_, &e, &stat)) return false;
    errors = e;
    inQueue = stat.cbInQue;
    return true;
}

bool Win32SerialPort::GetCommModemStatus(std::uint32_t &status) {
    DWORD s = 0;
    const bool ok = ::GetCommModemStatus(h_, &s) != FALSE;
    status = s;
    return ok;
}

// One overlapped read or write on its own event: the bytes transferred, or -1.
template <typename Start> int Win32SerialPort::Transfer(const Event &event, Start start) {
    if (h_ == INVALID_HANDLE_VALUE || gone_) return -1;
    if (::WaitForSingleObject(interrupt_.get(), 0) == WAIT_OBJECT_0) return -1;
    OVERLAPPED ov{};
    ov.hEvent = event.get();
    ::ResetEvent(ov.hEvent);
    DWORD transferred = 0;
    const BOOL ok = start(ov, transferred);
    return Complete(ok, ov, transferred) == Outcome::Done ? static_cast<int>(transferred) : -1;
}

int Win32SerialPort::Read(char *buffer, int count) {
    return Transfer(readEvent_, [&](OVERLAPPED &ov, DWORD &got) {
        return ::ReadFile(h_, buffer, static_cast<DWORD>(count), &got, &ov);
    });
}

int Win32SerialPort::Write(const char *data, int count) {
    return Transfer(writeEvent_, [&](OVERLAPPED &ov, DWORD &written) {
        return ::WriteFile(h_, data, static_cast<DWORD>(count), &written, &ov);
    });
}

} // namespace

std::unique_ptr<SerialPort> MakeSystemSerialPort() {
    return std::make_unique<Win32SerialPort>();
}

} // namespace ktr::comm
