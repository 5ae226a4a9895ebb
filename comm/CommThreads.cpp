#include "comm/CommThreads.h"

#include "comm/CommX.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>

namespace ktr::comm {
namespace {

// While the last bytes are on their way the thread looks at the line at least this often, so the
// count falls in small steps and a wait for the last byte ends soon after it left.
constexpr std::uint32_t kPaceSliceMs = 10;

} // namespace

// ---- transmit thread ------------------------------------------------------------------------

TCommTransThread::TCommTransThread(TCustomCommX &owner, SerialPort &port)
    : FOwner(owner), FPort(port) {}

TCommTransThread::~TCommTransThread() {
    Terminate();
    Join();
}

void TCommTransThread::Start() {
    FThread = std::thread([this] { Execute(); });
}

void TCommTransThread::Post(std::vector<std::string> blocks) {
    bool starved;
    {
        std::lock_guard lock(FQueueLock);
        const std::size_t before = FQueue.size();
        try {
            for (auto &block : blocks)
                FQueue.push_back(std::move(block));
        } catch (const std::bad_alloc &) {
            FQueue.resize(before);
            throw;
        }
        starved = FStarved;
    }
    FQueueWake.notify_one();
    // A thread that has run out of blocks ends its pacing sleep: the block goes out as soon as
    // the line has room. One that still writes a block takes this one when that one is done,
    // and is not woken for it.
    if (starved) FWake.notify();
}

void TCommTransThread::DropQueued() {
    std::deque<std::string> dropped;
    {
        std::lock_guard lock(FQueueLock);
        dropped.swap(FQueue);
        FDropThrough = FTaken; // the block being written, if any, and none taken later
    }
    for (const auto &block : dropped)
        FinishBlock(static_cast<int>(block.size()));
    FWake.notify();
}

void TCommTransThread::Terminate() {
    {
        std::lock_guard lock(FQueueLock);
        FTerminated = true;
    }
    FQueueWake.notify_one();
    FWake.notify();
}

void TCommTransThread::Join() {
    if (FThread.joinable()) FThread.join();
}

// Takes the next queued block; false when the queue is empty.
bool TCommTransThread::TakeBlock(std::string &block) {
    std::lock_guard lock(FQueueLock);
    FStarved = FQueue.empty();
    if (FStarved) return false;
    block = std::move(FQueue.front());
    FQueue.pop_front();
    FCurrent = ++FTaken;
    return true;
}

void TCommTransThread::WaitForWork() {
    std::unique_lock lock(FQueueLock);
    FQueueWake.wait(lock, [this] { return FTerminated || !FQueue.empty(); });
}

// A burst runs from the first block taken after an idle spell until the queue is empty and the
// line has carried the last byte, so that RTS falls only after it.
void TCommTransThread::Execute() {
    std::string block;
    std::size_t done = 0; // bytes of `block` handed over (or given up)
    bool burst = false;
    while (!FTerminated) {
        const Wakeup::Ticket ticket = FWake.ticket();
        CountLeft();
        if (Stopping() || Stalled()) GiveUp(block, done);
        if (done < block.size() && FCurrent <= FDropThrough) {
            // Dropped with the queue: what the system has taken still goes out and is counted
            // as it leaves; the rest never goes.
            FinishCurrent(static_cast<int>(block.size() - done));
            done = block.size();
        }
        if (done == block.size()) {
            done = 0;
            block.clear();
            if (TakeBlock(block) && Stopping()) {
                FinishCurrent(static_cast<int>(block.size()));
                block.clear();
                continue;
            }
        }
        if (!block.empty()) {
            if (!burst) {
                burst = true;
                HalfCtrlStart();
            } else if (JoinQueued(block, done); !HandOver(block, done)) {
                // The system holds the whole lead: look again once half of it has left, and
                // hand over that much in one write.
                Sleep(ticket,
                      FPacer.MsUntilBacklog(FOwner.FClock.now_ms(), FPacer.LeadBytes() / 2));
            }
        } else if (FPacer.Backlog() > 0) {
            Sleep(ticket, PaceStep(0));
        } else {
            if (burst) HalfCtrlEnd();
            burst = false;
            WaitForWork();
        }
    }
    FOwner.FClock.sleep_ms(100);
}

// Hands over as much of the block as the lead allows; false when the line has no room now. A
// write that fails, that takes nothing, or that ends short after the port's write time-out
// (counted from the last byte the device took) gives the rest of the block up and reports it,
// so a stuck or vanished line neither loses data silently nor blocks the queue for ever. A write
// that ends short sooner (a driver that takes what fits) goes on with the rest.
bool TCommTransThread::HandOver(const std::string &block, std::size_t &done) {
    const std::uint64_t room = FPacer.Room();
    if (room == 0) return false;
    const int want = static_cast<int>(std::min<std::uint64_t>(room, block.size() - done));
    {
        // The purge check and the start of the write happen under the port lock; a purge
        // that still falls into the write aborts it (ClearTransBuf purges until the
        // counters are empty).
        std::lock_guard lock(FOwner.FPortLock);
        if (Stopping()) return true;
    }
    const std::uint32_t started = FOwner.FClock.now_ms();
    const int n = FPort.Write(block.data() + done, want);
    if (n > 0) {
        const std::uint32_t now = FOwner.FClock.now_ms();
        if (FPacer.Backlog() == 0) FLastProgress = now;
        FPacer.Handed(static_cast<std::uint64_t>(n), now);
        done += static_cast<std::size_t>(n);
        if (done == block.size()) {
            FinishCurrent(0);
            return true;
        }
        const int limit = FOwner.TimeOutTrans();
        const bool timedOut =
            n < want && limit > 0 && now - started >= static_cast<std::uint32_t>(limit);
        if (!timedOut || Stopping()) return true;
    }
    if (n < 0) FOwner.ReportLineErrors();
    if (!Stopping()) FOwner.Notify(kNotifyError, n < 0 ? kErrorWriteFailed : kErrorTransTimeout);
    FinishCurrent(static_cast<int>(block.size() - done));
    done = block.size();
    return true;
}

void TCommTransThread::CountLeft() {
    const std::uint32_t now = FOwner.FClock.now_ms();
    const int queued = FPacer.Backlog() > 0 ? FPort.OutputQueue() : -1;
    const std::uint64_t gone = FPacer.Update(now, FOwner.BitRate(), queued);
    if (gone > 0) {
        FLastProgress = now;
        CountOff(gone);
    }
}

// Only the system's own count can stand still: the rate alone always moves on.
bool TCommTransThread::Stalled() {
    const int limit = FOwner.TimeOutTrans();
    if (Stopping() || FPacer.Backlog() == 0 || limit <= 0) return false;
    const std::uint32_t now = FOwner.FClock.now_ms();
    if (now - FLastProgress <= static_cast<std::uint32_t>(limit)) return false;
    {
        std::lock_guard lock(FOwner.FPortLock);
        FPort.Purge(kPurgeTxAbort | kPurgeTxClear);
    }
    CountOff(FPacer.Discard());
    FOwner.Notify(kNotifyError, kErrorTransTimeout);
    return true;
}

void TCommTransThread::GiveUp(const std::string &block, std::size_t &done) {
    CountOff(FPacer.Discard());
    if (done < block.size()) FinishCurrent(static_cast<int>(block.size() - done));
    done = block.size();
}

// Until the backlog has fallen to `backlog` bytes, and no longer than a slice.
std::uint32_t TCommTransThread::PaceStep(std::uint64_t backlog) {
    return std::min(kPaceSliceMs, FPacer.MsUntilBacklog(FOwner.FClock.now_ms(), backlog));
}

void TCommTransThread::Sleep(Wakeup::Ticket ticket, std::uint32_t ms) {
    FOwner.FClock.wait_ms(FWake, ticket, ms);
}

void TCommTransThread::CountOff(std::uint64_t bytes) {
    if (bytes == 0) return;
    int before, after;
    {
        std::lock_guard lock(FOwner.FCountLock);
        before = FOwner.FTransBytes;
        FOwner.FTransBytes -= static_cast<int>(std::min<std::uint64_t>(bytes, INT32_MAX));
        if (FOwner.FTransBytes <= 0) FOwner.FTransBytes = 0;
        after = FOwner.FTransBytes;
    }
    FOwner.TransLengthFell(before, after);
}

// Blocks leave the queue: handed over whole, or given up with `unsentBytes` never sent.
void TCommTransThread::FinishBlock(int unsentBytes, int blocks) {
    bool room = false;
    {
        std::lock_guard lock(FOwner.FCountLock);
        FOwner.FTransBytes -= unsentBytes;
        if (FOwner.FTransBytes <= 0) FOwner.FTransBytes = 0;
        FOwner.FTransBlocks = std::max(0, FOwner.FTransBlocks - blocks);
        if (FOwner.FRoomWanted > 0 && kMaxTransBlocks - FOwner.FTransBlocks >= FOwner.FRoomWanted) {
            FOwner.FRoomWanted = 0;
            room = true;
        }
    }
    if (unsentBytes > 0 || room) FOwner.TransLengthFell();
}

void TCommTransThread::FinishCurrent(int unsentBytes) {
    FinishBlock(unsentBytes, 1 + std::exchange(FJoined, 0));
}

// Joins the blocks queued behind the one being written to what is left of it while the line has
// room for more, so that one write carries them all, in their order.
void TCommTransThread::JoinQueued(std::string &block, std::size_t &done) {
    const std::uint64_t room = FPacer.Room();
    if (block.size() - done >= room) return;
    std::lock_guard lock(FQueueLock);
    if (FQueue.empty()) return;
    block.erase(0, done);
    done = 0;
    while (!FQueue.empty() && block.size() < room) {
        try {
            block += FQueue.front();
        } catch (const std::bad_alloc &) {
            return; // what is joined so far goes out; the next block follows it
        }
        FQueue.pop_front();
        FCurrent = ++FTaken;
        ++FJoined;
    }
}

void TCommTransThread::HalfCtrlStart() {
    TCommFlowCtrls mode = FOwner.FlowCtrl();
    if (mode != cfcHalfHigh && mode != cfcHalfLow) return;
    FOwner.FClock.sleep_ms(50);
    FPort.EscapeCommFunction(mode == cfcHalfHigh ? Escape::SetRts : Escape::ClrRts);
    FOwner.FClock.sleep_ms(static_cast<std::uint32_t>(FHalfDelay.load()));
}

void TCommTransThread::HalfCtrlEnd() {
    TCommFlowCtrls mode = FOwner.FlowCtrl();
    if (mode != cfcHalfHigh && mode != cfcHalfLow) return;
    FOwner.FClock.sleep_ms(static_cast<std::uint32_t>(FHalfDelay.load()));
    FPort.EscapeCommFunction(mode == cfcHalfHigh ? Escape::ClrRts : Escape::SetRts);
}

// ---- receive thread -------------------------------------------------------------------------

TCommReceiveThread::TCommReceiveThread(TCustomCommX &owner, SerialPort &port)
    : FOwner(owner), FPort(port) {}

TCommReceiveThread::~TCommReceiveThread() {
    Terminate();
    Join();
}

void TCommReceiveThread::Start() {
    FThread = std::thread([this] { Execute(); });
}

void TCommReceiveThread::Terminate() {
    FTerminated = true;
    FPort.Interrupt();
}

void TCommReceiveThread::Join() {
    if (FThread.joinable()) FThread.join();
}

void TCommReceiveThread::Execute() {
    while (!FTerminated) {
        std::uint32_t events = 0;
        WaitResult result = FPort.WaitCommEvent(events);
        if (FTerminated || result == WaitResult::Woken) break;
        if (result == WaitResult::Gone) {
            // An unplugged device: report it once and stop waiting on it.
            FOwner.Notify(kNotifyError, kErrorDeviceLost);
            break;
        }
        FOwner.ReportLineErrors();
        if (events & kEvBreak) FOwner.Notify(kNotifyBreak, static_cast<long>(events));
        if (events & kEvRxChar) FOwner.Notify(kNotifyReceive, 0);
    }
    FPort.SetCommMask(0);
    FOwner.FClock.sleep_ms(100);
}

} // namespace ktr::comm
