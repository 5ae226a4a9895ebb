#include "comm/port/FakeSerialPort.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

namespace ktr::comm {

namespace {

// Output longer than the 256-byte buffer is cut short by snprintf, not overrun.
std::string Format(const char *fmt, auto... args) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, fmt, args...);
    return buffer;
}

const char *EscapeName(Escape function) {
    switch (function) {
    case Escape::SetRts:
        return "SETRTS";
    case Escape::ClrRts:
        return "CLRRTS";
    case Escape::SetDtr:
        return "SETDTR";
    case Escape::ClrDtr:
        return "CLRDTR";
    }
    // Reached only for a value outside the four named escapes.
    return "?";
}

} // namespace

// The brace casts widen each narrow field without narrowing, so it matches its %u or %d conversion
// and prints as a number.
std::string DescribeDcb(const Dcb &d) {
    return Format("baud=%u size=%u parity=%u stop=%u flags=0x%04X xonlim=%u xofflim=%u xon=%d "
                  "xoff=%d",
                  d.BaudRate, unsigned{d.ByteSize}, unsigned{d.Parity}, unsigned{d.StopBits},
                  d.Flags, unsigned{d.XonLim}, unsigned{d.XoffLim}, int{d.XonChar},
                  int{d.XoffChar});
}

// ---- the test's side ------------------------------------------------------------------------

void FakeLine::AddDevice(const std::string &device) {
    std::lock_guard lock(mutex_);
    devices_.insert(device);
}

void FakeLine::SetOpenError(const std::string &device, OpenError error) {
    std::lock_guard lock(mutex_);
    openErrors_[device] = error;
}

// Replaces any count still left for this name rather than adding to it; Fails uses up one per
// failing call.
void FakeLine::FailNext(const std::string &call, int times) {
    std::lock_guard lock(mutex_);
    failures_[call] = times;
}

int FakeLine::WritesHeld() const {
    std::lock_guard lock(mutex_);
    return writesHeld_;
}

// The notify lets Writes that are blocked in the hold check again, so releasing the hold lets them
// go on.
void FakeLine::HoldWrites(bool hold) {
    std::lock_guard lock(mutex_);
    holdWrites_ = hold;
    changed_.notify_all();
}

void FakeLine::LimitWrites(int maxBytes) {
    std::lock_guard lock(mutex_);
    writeLimit_ = maxBytes;
}

void FakeLine::StallWrites(bool stall) {
    std::lock_guard lock(mutex_);
    stallWrites_ = stall;
}

void FakeLine::StallNextWrite() {
    std::lock_guard lock(mutex_);
    stallNextWrite_ = true;
}

void FakeLine::TimeOutNextWrite(ktr::Clock &clock, int bytes) {
    std::lock_guard lock(mutex_);
    timeOutClock_ = &clock;
    timeOutAfter_ = bytes;
}

// Unlike ArriveUnseen, this raises kEvRxChar, so an event wait whose mask includes it wakes.
void FakeLine::Receive(const std::string &bytes) {
    std::lock_guard lock(mutex_);
    input_ += bytes;
    pendingEvents_ |= kEvRxChar;
    changed_.notify_all();
}

// No event and no notify: a pending event wait stays asleep, but Read and ClearCommError's input
// count see these bytes.
void FakeLine::ArriveUnseen(const std::string &bytes) {
    std::lock_guard lock(mutex_);
    input_ += bytes;
}

// The error flag is for ClearCommError and the event is for event waits; each is cleared on its
// own.
void FakeLine::Break() {
    std::lock_guard lock(mutex_);
    errors_ |= kCeBreak;
    pendingEvents_ |= kEvBreak;
    changed_.notify_all();
}

void FakeLine::LineError(std::uint32_t ceFlags) {
    std::lock_guard lock(mutex_);
    errors_ |= ceFlags;
    pendingEvents_ |= kEvErr;
    changed_.notify_all();
}

// Stays set until the next successful Open clears it.
void FakeLine::Unplug() {
    std::lock_guard lock(mutex_);
    unplugged_ = true;
    changed_.notify_all();
}

// Sets no event, and WaitCommEvent's wake-up test ignores `failed_`, so a pending wait is not
// ended by this.
void FakeLine::FailQuietly() {
    std::lock_guard lock(mutex_);
    failed_ = true;
    changed_.notify_all();
}

std::vector<std::string> FakeLine::Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

void FakeLine::ClearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

// Replacing the whole model drops any queued and on-line bytes and carry. `lastMs` starts at now,
// so time before this call drains nothing.
void FakeLine::ModelOutputQueue(ktr::Clock &clock, int capacity, int bytesPerSecond, bool reports) {
    std::lock_guard lock(mutex_);
    out_ = OutputModel{};
    out_.clock = &clock;
    out_.capacity = capacity;
    out_.bytesPerSecond = bytesPerSecond;
    out_.reports = reports;
    out_.lastMs = clock.now_ms();
}

// Bytes leave one after another; the part of a byte not yet out is carried to the next look.
void FakeLine::Drain() {
    // Called with the mutex already held. Without a model there is nothing to move.
    if (out_.clock == nullptr) return;
    const std::uint32_t now = out_.clock->now_ms();
    // Unsigned subtraction gives the right interval even when the 32-bit millisecond count wraps.
    const std::uint32_t elapsed = now - out_.lastMs;
    out_.lastMs = now;
    // `lastMs` has already moved on, so time spent idle or held back earns no credit later.
    // Zeroing the carry keeps a part-sent byte from outliving an empty queue.
    if (out_.queued.empty() || out_.bytesPerSecond < 0) {
        out_.carry = 0;
        return;
    }
    // A rate of 0 means the bit rate at 10 bits a byte: 1200 baud gives 120 bytes/s. The floor of
    // 1 keeps the later division by `rate` from dividing by zero.
    const std::uint64_t rate = out_.bytesPerSecond > 0
                                   ? static_cast<std::uint64_t>(out_.bytesPerSecond)
                                   : std::max<std::uint64_t>(dcb_.BaudRate / 10, 1);
    // Each byte costs 1000 byte-milliseconds. At 960 bytes/s, 5 ms with no carry gives 4800: four
    // bytes leave, and with ten queued the other 800 is carried forward.
    const std::uint64_t budget = out_.carry + std::uint64_t{elapsed} * rate;
    const std::uint64_t whole = std::min<std::uint64_t>(budget / 1000, out_.queued.size());
    if (whole == out_.queued.size()) {
        // The last byte left within this step: when exactly, rounded up to the tick.
        const std::uint64_t needed = whole * 1000 - std::min(out_.carry, whole * 1000);
        // The step started at now - elapsed. With three bytes queued, no carry, rate 960 and 10 ms
        // elapsed, needed is 3000, so ceil(3000/960) gives 4 and the last byte left 4 ms into the
        // step.
        out_.lastLeftAt = now - elapsed + static_cast<std::uint32_t>((needed + rate - 1) / rate);
        out_.carry = 0;
    } else {
        out_.carry = budget - whole * 1000;
    }
    out_.onLine.append(out_.queued, 0, whole);
    out_.queued.erase(0, whole);
}

// Without a model, written bytes count as on the line at once, so everything written is returned.
std::string FakeLine::OnLine() {
    std::lock_guard lock(mutex_);
    if (out_.clock == nullptr) return written_;
    Drain();
    return out_.onLine;
}

// Without a model Drain does nothing and this stays 0.
std::uint32_t FakeLine::LastLeftAt() {
    std::lock_guard lock(mutex_);
    Drain();
    return out_.lastLeftAt;
}

std::size_t FakeLine::MostQueued() const {
    std::lock_guard lock(mutex_);
    return out_.mostQueued;
}

std::string FakeLine::Written() const {
    std::lock_guard lock(mutex_);
    return written_;
}

Dcb FakeLine::State() const {
    std::lock_guard lock(mutex_);
    return dcb_;
}

CommTimeouts FakeLine::Timeouts() const {
    std::lock_guard lock(mutex_);
    return timeouts_;
}

bool FakeLine::IsOpen() const {
    std::lock_guard lock(mutex_);
    return open_;
}

bool FakeLine::Rts() const {
    std::lock_guard lock(mutex_);
    return rts_;
}

bool FakeLine::Dtr() const {
    std::lock_guard lock(mutex_);
    return dtr_;
}

bool FakeLine::BreakOn() const {
    std::lock_guard lock(mutex_);
    return break_;
}

// The weak capture keeps the factory from holding the line alive. It needs the FakeLine to be
// owned by a shared_ptr, and each call makes a new port on the same line.
std::function<std::unique_ptr<SerialPort>()> FakeLine::Factory() {
    std::weak_ptr<FakeLine> self = weak_from_this();
    return [self] { return std::make_unique<FakeSerialPort>(self.lock()); };
}

// Record and Fails expect the caller to hold the mutex.
void FakeLine::Record(const std::string &call) {
    calls_.push_back(call);
}

// A count at or below zero means no scripted failure; each true result uses up one.
bool FakeLine::Fails(const std::string &call) {
    auto it = failures_.find(call);
    if (it == failures_.end() || it->second <= 0) return false;
    --it->second;
    return true;
}

// ---- the port -------------------------------------------------------------------------------

OpenResult FakeSerialPort::Open(const std::string &device) {
    // Recording comes first, so refused opens also show in Calls. A scripted error outranks the
    // device list, and the list outranks Busy.
    std::lock_guard lock(line_->mutex_);
    line_->Record("Open(" + device + ")");
    auto error = line_->openErrors_.find(device);
    if (error != line_->openErrors_.end()) return {error->second, device + ": scripted failure"};
    if (!line_->devices_.empty() && !line_->devices_.count(device))
        return {OpenError::NotFound, device + ": no such device"};
    // Busy whenever any port object holds the line, this one included.
    if (line_->open_) return {OpenError::Busy, device + ": in use"};
    line_->open_ = mine_ = true;
    // A new session starts with no interrupt, no unplug, no quiet failure and empty input. The
    // block, time-outs, calls and written bytes carry over.
    line_->interrupted_ = line_->unplugged_ = line_->failed_ = false;
    line_->input_.clear();
    line_->pendingEvents_ = line_->errors_ = 0;
    return {};
}

void FakeSerialPort::Close() {
    std::lock_guard lock(line_->mutex_);
    // Only the object that opened the line can close it. The notify ends this port's event wait
    // with Gone.
    if (!mine_) return;
    line_->Record("Close");
    line_->open_ = mine_ = false;
    line_->changed_.notify_all();
}

bool FakeSerialPort::IsOpen() const {
    return mine_;
}

std::uintptr_t FakeSerialPort::NativeHandle() const {
    return mine_ ? std::uintptr_t{42} : ~std::uintptr_t{0};
}

// Because of the short-circuit, a scripted failure is used up only while the port is open.
// SetCommState and SetCommTimeouts behave the same way.
bool FakeSerialPort::SetupComm(std::uint32_t inQueue, std::uint32_t outQueue) {
    std::lock_guard lock(line_->mutex_);
    line_->Record(Format("SetupComm(%u,%u)", inQueue, outQueue));
    return mine_ && !line_->Fails("SetupComm");
}

bool FakeSerialPort::Purge(std::uint32_t flags) {
    std::lock_guard lock(line_->mutex_);
    line_->Record(Format("Purge(%u)", flags));
    if (!mine_) return false;
    if (flags & kPurgeRxClear) line_->input_.clear();
    // Bumping the abort count makes any held Write see a change and return 0.
    if (flags & kPurgeTxAbort) ++line_->txAborts_;
    if (flags & kPurgeTxClear) {
        // Draining first keeps the bytes that left up to now on the line; only the rest is
        // dropped.
        line_->Drain();
        line_->out_.queued.clear();
    }
    line_->changed_.notify_all();
    return true;
}

bool FakeSerialPort::GetCommState(Dcb &dcb) {
    std::lock_guard lock(line_->mutex_);
    line_->Record("GetCommState");
    dcb = line_->dcb_;
    return mine_;
}

bool FakeSerialPort::SetCommState(const Dcb &dcb) {
    std::lock_guard lock(line_->mutex_);
    line_->Record("SetCommState(" + DescribeDcb(dcb) + ")");
    if (!mine_ || line_->Fails("SetCommState")) return false;
    line_->dcb_ = dcb;
    // Like the Windows driver: the control modes set the lines (toggle mode leaves RTS alone).
    line_->dtr_ = (dcb.Flags & dcb::DtrControlMask) != 0;
    const std::uint32_t rts = dcb.Flags & dcb::RtsControlMask;
    if (rts != dcb::RtsControlToggle) line_->rts_ = rts != 0;
    return true;
}

bool FakeSerialPort::GetCommTimeouts(CommTimeouts &timeouts) {
    std::lock_guard lock(line_->mutex_);
    line_->Record("GetCommTimeouts");
    timeouts = line_->timeouts_;
    return mine_;
}

bool FakeSerialPort::SetCommTimeouts(const CommTimeouts &t) {
    std::lock_guard lock(line_->mutex_);
    line_->Record(Format("SetCommTimeouts(%u,%u,%u,%u,%u)", t.ReadIntervalTimeout,
                         t.ReadTotalTimeoutMultiplier, t.ReadTotalTimeoutConstant,
                         t.WriteTotalTimeoutMultiplier, t.WriteTotalTimeoutConstant));
    if (!mine_ || line_->Fails("SetCommTimeouts")) return false;
    line_->timeouts_ = t;
    return true;
}

bool FakeSerialPort::SetCommMask(std::uint32_t mask) {
    std::lock_guard lock(line_->mutex_);
    line_->Record(Format("SetCommMask(0x%X)", mask));
    line_->mask_ = mask;
    // The notify makes a pending wait test the new mask against the events already pending.
    line_->changed_.notify_all();
    return mine_;
}

WaitResult FakeSerialPort::WaitCommEvent(std::uint32_t &events) {
    std::unique_lock lock(line_->mutex_);
    auto &l = *line_;
    l.changed_.wait(lock, [&] {
        return l.interrupted_ || l.unplugged_ || !mine_ || (l.pendingEvents_ & l.mask_);
    });
    // An interrupt is tested before Gone and is cleared only by Open, so later waits also return
    // Woken at once.
    if (l.interrupted_) return WaitResult::Woken;
    if (l.unplugged_ || !mine_) return WaitResult::Gone;
    events = l.pendingEvents_ & l.mask_;
    // Only the reported bits are cleared; unmasked events stay pending for a later mask.
    l.pendingEvents_ &= ~events;
    return WaitResult::Event;
}

void FakeSerialPort::Interrupt() {
    std::lock_guard lock(line_->mutex_);
    line_->interrupted_ = true;
    line_->changed_.notify_all();
}

int FakeSerialPort::OutputQueue() {
    std::lock_guard lock(line_->mutex_);
    auto &out = line_->out_;
    // -1 means the queue cannot be told. A model with `reports` off answers 0 even while bytes are
    // queued.
    if (!mine_ || line_->failed_ || out.clock == nullptr) return -1;
    line_->Drain();
    return out.reports ? static_cast<int>(out.queued.size()) : 0;
}

bool FakeSerialPort::ClearCommError(std::uint32_t &errors, std::uint32_t &inQueue) {
    std::lock_guard lock(line_->mutex_);
    // The error flags are read and reset together and not recorded. The input count includes bytes
    // from ArriveUnseen.
    if (!mine_ || line_->failed_) return false;
    errors = line_->errors_;
    line_->errors_ = 0;
    inQueue = static_cast<std::uint32_t>(line_->input_.size());
    return true;
}

bool FakeSerialPort::EscapeCommFunction(Escape function) {
    std::lock_guard lock(line_->mutex_);
    line_->Record(std::string("Escape(") + EscapeName(function) + ")");
    if (!mine_) return false;
    switch (function) {
    case Escape::SetRts:
    case Escape::ClrRts:
        line_->rts_ = function == Escape::SetRts;
        break;
    case Escape::SetDtr:
    case Escape::ClrDtr:
        line_->dtr_ = function == Escape::SetDtr;
        break;
    }
    return true;
}

bool FakeSerialPort::GetCommModemStatus(std::uint32_t &status) {
    std::lock_guard lock(line_->mutex_);
    // Both lines always read as on; the only failure is a port that is not open.
    status = kMsCtsOn | kMsDsrOn;
    return mine_;
}

bool FakeSerialPort::SetCommBreak() {
    std::lock_guard lock(line_->mutex_);
    line_->Record("SetCommBreak");
    // The flag changes even when the port is not open; only the return value tells.
    line_->break_ = true;
    return mine_;
}

bool FakeSerialPort::ClearCommBreak() {
    std::lock_guard lock(line_->mutex_);
    line_->Record("ClearCommBreak");
    line_->break_ = false;
    return mine_;
}

int FakeSerialPort::Read(char *buffer, int count) {
    std::unique_lock lock(line_->mutex_);
    auto &l = *line_;
    const auto want = static_cast<std::size_t>(count);
    // FailQuietly has no effect here; only an interrupt or an unplug ends the wait early.
    auto ready = [&] { return l.interrupted_ || l.unplugged_ || l.input_.size() >= want; };
    // Waits in real time for ReadTotalTimeoutConstant milliseconds, not on the test clock. After
    // that it takes whatever is there, so it may return 0.
    const auto wait = std::chrono::milliseconds(l.timeouts_.ReadTotalTimeoutConstant);
    l.changed_.wait_for(lock, wait, ready);
    if (l.interrupted_ || l.unplugged_ || !mine_) return -1;
    const std::size_t n = std::min(want, l.input_.size());
    l.input_.copy(buffer, n);
    l.input_.erase(0, n);
    return static_cast<int>(n);
}

int FakeSerialPort::Write(const char *data, int count) {
    std::unique_lock lock(line_->mutex_);
    auto &l = *line_;
    // A transmit purge during the hold changes the count, which both ends the wait and makes this
    // write return 0.
    const std::uint32_t aborts = l.txAborts_;
    // WritesHeld reports this count, so a test can tell that a writer is inside before it releases
    // the hold.
    ++l.writesHeld_;
    l.changed_.wait(lock, [&] {
        return !l.holdWrites_ || l.interrupted_ || l.unplugged_ || l.failed_ ||
               l.txAborts_ != aborts;
    });
    --l.writesHeld_;
    // Fails("Write") is used up only when no earlier condition has already failed the write.
    if (l.interrupted_ || l.unplugged_ || l.failed_ || !mine_ || l.Fails("Write")) return -1;
    if (l.txAborts_ != aborts || l.stallWrites_ || std::exchange(l.stallNextWrite_, false))
        return 0;
    // A limit of 0 or below means no limit.
    int n = l.writeLimit_ > 0 ? std::min(count, l.writeLimit_) : count;
    if (ktr::Clock *clock = std::exchange(l.timeOutClock_, nullptr)) {
        n = std::min(n, l.timeOutAfter_);
        // Sleeps on the test's clock while holding the mutex, so every other call on the line
        // waits too.
        clock->sleep_ms(l.timeouts_.WriteTotalTimeoutConstant);
    }
    if (l.out_.clock != nullptr) {
        l.Drain();
        // The write takes only the free room: with capacity 16, 10 queued and 32 offered, it takes
        // 6.
        n = std::min(n, l.out_.capacity - static_cast<int>(l.out_.queued.size()));
        // A full queue records nothing and adds nothing to Written.
        if (n <= 0) return 0;
        l.out_.queued.append(data, static_cast<std::size_t>(n));
        l.out_.mostQueued = std::max(l.out_.mostQueued, l.out_.queued.size());
    }
    l.written_.append(data, static_cast<std::size_t>(n));
    l.Record(Format("Write(%d)", n));
    l.changed_.notify_all();
    return n;
}

} // namespace ktr::comm
