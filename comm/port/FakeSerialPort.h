#pragma once
// A scripted serial port for tests. A FakeLine is the test's side of the wire: it lists the
// devices that exist, records every set-up call of the ports made from it (with the block, the
// flag word, the limits and the time-outs), collects the bytes written, and plays back received
// bytes, breaks, line errors and an unplugged device.
//
//   auto line = std::make_shared<FakeLine>();
//   TCommX comm(loop, line->Factory(), virtualClock);
//   comm.PortOpen();
//   EXPECT_EQ(line->Calls()[0], "Open(/dev/ttyS0)");
//   line->Receive("OK\r");              // the receive thread sees kEvRxChar
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "comm/port/SerialPort.h"

namespace ktr::comm {

class FakeLine : public std::enable_shared_from_this<FakeLine> {
public:
    // Devices that Open accepts. Until the first AddDevice every name exists.
    void AddDevice(const std::string &device);
    // Open of this device fails with `error` (Busy: held by another program).
    void SetOpenError(const std::string &device, OpenError error);
    // The next call of this name ("SetCommState", "SetupComm", ...) fails; `times` calls fail.
    void FailNext(const std::string &call, int times = 1);

    // Writes stop taking bytes (they block) until released, a transmit purge or Interrupt.
    void HoldWrites(bool hold);
    // Writes that are in the port now, held or about to be taken.
    int WritesHeld() const;
    // Each write takes at most this many bytes (0: all); a write given nothing to do returns 0.
    void LimitWrites(int maxBytes);
    // Writes take no byte and return 0 at once (the write time-out expired).
    void StallWrites(bool stall);
    // Only the next write takes no byte and returns 0; later ones go through.
    void StallNextWrite();
    // The next write takes at most `bytes` and then stands until the port's write time-out has
    // run out on `clock`: a line that stopped within a write.
    void TimeOutNextWrite(ktr::Clock &clock, int bytes);

    // Models the system's output queue, as a driver or a pseudo-terminal keeps one: a write takes
    // only what fits in `capacity` bytes (none: returns 0), and the queue drains onto the line
    // at `bytesPerSecond` on `clock` (0: the port's bit rate, 10 bits a byte; negative: nothing
    // leaves, as when flow control holds the line). `reports`:
    // OutputQueue tells the count (a UART's driver) or 0 (a pseudo-terminal). Without a model
    // written bytes are on the line at once and OutputQueue cannot tell (-1).
    void ModelOutputQueue(ktr::Clock &clock, int capacity, int bytesPerSecond, bool reports);
    // The bytes that have left the output queue onto the line by now, and when the last of them
    // left (the clock's tick).
    std::string OnLine();
    std::uint32_t LastLeftAt();
    // The most bytes the output queue ever held.
    std::size_t MostQueued() const;

    void Receive(const std::string &bytes); // bytes arrive, kEvRxChar
    // Bytes that wait in the input queue before the receive thread has seen them: what a stopped
    // process finds when it runs again.
    void ArriveUnseen(const std::string &bytes);
    void Break();                          // kEvBreak
    void LineError(std::uint32_t ceFlags); // kEvErr, reported by ClearCommError
    void Unplug();                         // waits end with Gone; reads and writes fail
    // The device fails without a word: writes and status calls fail from now on, but an event
    // wait stays pending (as Wine's driver leaves it when the far end went away).
    void FailQuietly();

    // Set-up calls and completed writes ("Write(2048)") in order; waits, reads and error
    // queries are not recorded.
    std::vector<std::string> Calls() const;
    void ClearCalls();
    std::string Written() const;
    // The block and time-outs as the last Set call left them, also after Close: the fake does
    // not put back what Open found (the system ports do, and their own tests check it), so a
    // test can read what a finished session set.
    Dcb State() const;
    CommTimeouts Timeouts() const;
    bool IsOpen() const;
    bool Rts() const; // as the escape functions left them
    bool Dtr() const;
    bool BreakOn() const;

    std::function<std::unique_ptr<SerialPort>()> Factory();

private:
    friend class FakeSerialPort;
    void Record(const std::string &call);
    void Drain();                        // moves the output queue to the clock's now
    bool Fails(const std::string &call); // records and consumes a FailNext

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::set<std::string> devices_;
    std::map<std::string, OpenError> openErrors_;
    std::map<std::string, int> failures_;
    std::vector<std::string> calls_;
    std::string written_;
    struct OutputModel {
        ktr::Clock *clock = nullptr;
        int capacity = 0;
        int bytesPerSecond = 0;
        bool reports = false;
        std::string queued;           // taken, not yet on the line
        std::string onLine;           // left, in order
        std::uint32_t lastMs = 0;     // the clock when the queue was last drained
        std::uint64_t carry = 0;      // part of a byte already on its way, in byte-milliseconds
        std::uint32_t lastLeftAt = 0; // when the last byte left
        std::size_t mostQueued = 0;
    } out_;
    std::string input_;
    // A device that starts at 1200 bit/s, 7 data bits, even parity, 2 stop bits, so that every
    // step of an opening shows in the block.
    Dcb dcb_{1200, dcb::fBinary, 0, 0, 7, 2, 2, 1, 2};
    CommTimeouts timeouts_;
    std::uint32_t mask_ = 0;
    std::uint32_t pendingEvents_ = 0;
    std::uint32_t errors_ = 0;
    std::uint32_t txAborts_ = 0;
    bool open_ = false;
    bool interrupted_ = false;
    bool unplugged_ = false;
    bool failed_ = false; // FailQuietly
    bool holdWrites_ = false;
    int writesHeld_ = 0;
    bool stallWrites_ = false;
    bool stallNextWrite_ = false;
    int writeLimit_ = 0;
    ktr::Clock *timeOutClock_ = nullptr; // TimeOutNextWrite
    int timeOutAfter_ = 0;
    bool rts_ = false, dtr_ = false, break_ = false;
};

class FakeSerialPort final : public SerialPort {
public:
    explicit FakeSerialPort(std::shared_ptr<FakeLine> line) : line_(std::move(line)) {}

    OpenResult Open(const std::string &device) override;
    void Close() override;
    bool IsOpen() const override;
    std::uintptr_t NativeHandle() const override;
    bool SetupComm(std::uint32_t inQueue, std::uint32_t outQueue) override;
    bool Purge(std::uint32_t flags) override;
    bool GetCommState(Dcb &dcb) override;
    bool SetCommState(const Dcb &dcb) override;
    bool GetCommTimeouts(CommTimeouts &timeouts) override;
    bool SetCommTimeouts(const CommTimeouts &timeouts) override;
    bool SetCommMask(std::uint32_t mask) override;
    WaitResult WaitCommEvent(std::uint32_t &events) override;
    void Interrupt() override;
    bool ClearCommError(std::uint32_t &errors, std::uint32_t &inQueue) override;
    int OutputQueue() override;
    bool EscapeCommFunction(Escape function) override;
    bool GetCommModemStatus(std::uint32_t &status) override;
    bool SetCommBreak() override;
    bool ClearCommBreak() override;
    int Read(char *buffer, int count) override;
    int Write(const char *data, int count) override;

private:
    std::shared_ptr<FakeLine> line_;
    bool mine_ = false; // this object opened the line
};

// "SetCommState(baud=9600 size=8 parity=0 stop=0 flags=0x1013 xonlim=512 xofflim=512 xon=17
// xoff=19)": how the fake records a block.
std::string DescribeDcb(const Dcb &dcb);

} // namespace ktr::comm
