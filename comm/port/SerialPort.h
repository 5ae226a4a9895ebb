#pragma once
// The serial seam: the operations TCommX needs from an operating system's serial port, in the
// terms of the Windows communications API that the component was designed around. The values
// (device-control block, flag word, purge flags, event mask, error flags, modem status) are the
// Windows values, so the component passes them unchanged and tests can check them on the fake.
// SerialPosix.cpp maps them onto termios, SerialWin32.cpp passes them to the Win32 calls.
//
// Contract
// - Units: queue sizes and counts in bytes, time-outs in milliseconds, rates in bit/s.
// - Open/Close: Open takes the system device name ("\\.\COM5" on Windows, "/dev/ttyUSB0" on
//   POSIX; see PortNames.h) and opens it exclusively: a port that another program (or another
//   SerialPort) holds open fails with OpenError::Busy. Open leaves the device's settings alone
//   (probing a port changes nothing); SetCommState puts the line in raw binary mode with the
//   block's settings, and Read, Write and WaitCommEvent expect it to have run. Open and Close
//   must not run while any other call is in progress on the same object; every other call on
//   a closed port fails (false, -1, or WaitResult::Gone) without touching a device.
// - The port is given back as it was found. Open saves the device's settings before anything
//   changes them (termios on POSIX; the DCB and time-outs on Windows), and Close puts back what
//   the opening changed before it lets the device go, whatever ended the session (completion, an
//   error, Cancel, a signal, the destructor): the next program on the line (a terminal, a
//   console on ttyS0) finds its rate and modes. The settings go back at once, not after pending
//   output (the component has purged it); on a vanished device the attempt fails quietly, so
//   Close never blocks and never fails.
// - Blocking calls are WaitCommEvent, Read and Write. Each may run on its own thread at the
//   same time as the others and as every non-blocking call (the transmit thread writes, the
//   receive thread waits for events, a third thread reads). At most one call of each of the
//   three kinds runs at a time.
// - Interrupt() (any thread) makes every blocking call in progress return at once, and every
//   later one until the next Close, so that closing never leaves a thread blocked.
// - A vanished device (unplugged adapter, hang-up) ends WaitCommEvent with WaitResult::Gone and
//   makes Read and Write return -1; nothing spins on it.
// - Time-outs (SetCommTimeouts): Read waits until `count` bytes have arrived or
//   ReadTotalTimeoutConstant milliseconds have passed, and returns what it has; with
//   ReadIntervalTimeout = MAXDWORD and both read totals 0 it returns at once with what is
//   queued. Write returns when every byte has been handed to the driver, or once the driver has
//   taken no byte for WriteTotalTimeoutConstant milliseconds (0: no limit) with the count written
//   so far, or early when a transmit purge (kPurgeTxAbort) aborts it. (Windows counts the
//   time-out from the call; the component's writes are a few tens of milliseconds of line time,
//   so the two differ by no more.) Handed to the driver is not on the line:
//   the system may hold kilobytes, which OutputQueue counts where it can.
#include <cstdint>
#include <memory>
#include <string>

namespace ktr::comm {

// The Windows device-control block, the fields the component uses. `Flags` is the DCB's
// 32-bit bit-field word (fBinary = bit 0 ... fAbortOnError = bit 14).
struct Dcb {
    std::uint32_t BaudRate = 0;
    std::uint32_t Flags = 0;
    std::uint16_t XonLim = 0;
    std::uint16_t XoffLim = 0;
    std::uint8_t ByteSize = 8;
    std::uint8_t Parity = 0;   // NOPARITY 0, ODDPARITY 1, EVENPARITY 2, MARKPARITY 3, SPACEPARITY 4
    std::uint8_t StopBits = 0; // ONESTOPBIT 0, ONE5STOPBITS 1, TWOSTOPBITS 2
    char XonChar = 17;
    char XoffChar = 19;
    bool operator==(const Dcb &) const = default;
};

// Bits of Dcb::Flags.
namespace dcb {
constexpr std::uint32_t fBinary = 0x0001;
constexpr std::uint32_t fParity = 0x0002;
constexpr std::uint32_t fOutxCtsFlow = 0x0004;
constexpr std::uint32_t fOutxDsrFlow = 0x0008;
constexpr std::uint32_t DtrControlMask = 0x0030; // DISABLE 0x00, ENABLE 0x10, HANDSHAKE 0x20
constexpr std::uint32_t DtrControlEnable = 0x0010;
constexpr std::uint32_t DtrControlHandshake = 0x0020;
constexpr std::uint32_t fOutX = 0x0100;
constexpr std::uint32_t fInX = 0x0200;
constexpr std::uint32_t RtsControlMask = 0x3000; // DISABLE 0, ENABLE 0x1000, HANDSHAKE 0x2000
constexpr std::uint32_t RtsControlEnable = 0x1000;
constexpr std::uint32_t RtsControlHandshake = 0x2000;
constexpr std::uint32_t RtsControlToggle = 0x3000;
} // namespace dcb

struct CommTimeouts {
    std::uint32_t ReadIntervalTimeout = 0;
    std::uint32_t ReadTotalTimeoutMultiplier = 0;
    std::uint32_t ReadTotalTimeoutConstant = 0;
    std::uint32_t WriteTotalTimeoutMultiplier = 0;
    std::uint32_t WriteTotalTimeoutConstant = 0;
    bool operator==(const CommTimeouts &) const = default;
};

constexpr std::uint32_t kMaxDword = 0xFFFFFFFFu;

// Purge flags (PURGE_TXABORT ...).
constexpr std::uint32_t kPurgeTxAbort = 0x1;
constexpr std::uint32_t kPurgeRxAbort = 0x2;
constexpr std::uint32_t kPurgeTxClear = 0x4;
constexpr std::uint32_t kPurgeRxClear = 0x8;

// Event mask bits (EV_RXCHAR ...).
constexpr std::uint32_t kEvRxChar = 0x01;
constexpr std::uint32_t kEvBreak = 0x40;
constexpr std::uint32_t kEvErr = 0x80;

// Line-error bits of ClearCommError (CE_OVERRUN ...).
constexpr std::uint32_t kCeRxOver = 0x01;
constexpr std::uint32_t kCeOverrun = 0x02;
constexpr std::uint32_t kCeRxParity = 0x04;
constexpr std::uint32_t kCeFrame = 0x08;
constexpr std::uint32_t kCeBreak = 0x10;

// Modem status bits (MS_CTS_ON ...).
constexpr std::uint32_t kMsCtsOn = 0x10;
constexpr std::uint32_t kMsDsrOn = 0x20;
constexpr std::uint32_t kMsRingOn = 0x40;
constexpr std::uint32_t kMsRlsdOn = 0x80;

// EscapeCommFunction codes.
enum class Escape : std::uint32_t { SetRts = 3, ClrRts = 4, SetDtr = 5, ClrDtr = 6 };

enum class OpenError {
    None,
    NotFound,         // no such device
    Busy,             // held open by another program
    PermissionDenied, // exists, but this user may not open it
    Other,
};

struct OpenResult {
    OpenError error = OpenError::None;
    std::string detail; // the system's own words, for a log or a hint; empty on success
    explicit operator bool() const { return error == OpenError::None; }
};

enum class WaitResult {
    Event, // `events` holds what happened (bits of the event mask)
    Woken, // Interrupt() was called
    Gone,  // the device vanished or the port is closed
};

class SerialPort {
public:
    virtual ~SerialPort() = default;

    virtual OpenResult Open(const std::string &device) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // The system's handle (a file descriptor on POSIX, a HANDLE on Windows), all bits set when
    // closed.
    virtual std::uintptr_t NativeHandle() const = 0;

    virtual bool SetupComm(std::uint32_t inQueue, std::uint32_t outQueue) = 0;
    virtual bool Purge(std::uint32_t flags) = 0;
    virtual bool GetCommState(Dcb &dcb) = 0;
    virtual bool SetCommState(const Dcb &dcb) = 0;
    virtual bool GetCommTimeouts(CommTimeouts &timeouts) = 0;
    virtual bool SetCommTimeouts(const CommTimeouts &timeouts) = 0;
    virtual bool SetCommMask(std::uint32_t mask) = 0;
    // Blocks until an event of the mask occurs (the receive thread's wait).
    virtual WaitResult WaitCommEvent(std::uint32_t &events) = 0;
    // Makes every blocking call return now and until the next Close.
    virtual void Interrupt() = 0;
    // Line errors since the last call (CE_* bits), and the bytes waiting in the input queue.
    virtual bool ClearCommError(std::uint32_t &errors, std::uint32_t &inQueue) = 0;
    // Bytes written that the system still holds for output, or -1 when it cannot tell. Leaves
    // the line errors for ClearCommError. Never blocks.
    virtual int OutputQueue() = 0;
    virtual bool EscapeCommFunction(Escape function) = 0;
    virtual bool GetCommModemStatus(std::uint32_t &status) = 0;
    virtual bool SetCommBreak() = 0;
    virtual bool ClearCommBreak() = 0;

    // Bytes read (0..count), or -1 when the port failed, vanished or was interrupted.
    virtual int Read(char *buffer, int count) = 0;
    // Bytes written (0..count), or -1 when the port failed, vanished or was interrupted.
    virtual int Write(const char *data, int count) = 0;
};

// The port of the system this program was built for (POSIX or Win32).
std::unique_ptr<SerialPort> MakeSystemSerialPort();

} // namespace ktr::comm
