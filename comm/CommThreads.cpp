#include "comm/CommThreads.h"

#include "comm/CommX.h"

namespace ktr::comm {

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

void TCommTransThread::Post(std::string block) {
    {
        std::lock_guard lock(FQueueLock);
        FQueue.push_back(std::move(block));
    }
    FQueueWake.notify_one();
}

void TCommTransThread::DropQueued() {
    std::deque<std::string> dropped;
    {
        std::lock_guard lock(FQueueLock);
        dropped.swap(FQueue);
    }
    for (const auto &block : dropped)
        FinishBlock(static_cast<int>(block.size()));
}

void TCommTransThread::Terminate() {
    {
        std::lock_guard lock(FQueueLock);
        FTerminated = true;
    }
    FQueueWake.notify_one();
}

void TCommTransThread::Join() {
    if (FThread.joinable()) FThread.join();
}

// Takes the next queued block; false when the queue is empty.
bool TCommTransThread::TakeBlock(std::string &block) {
    std::lock_guard lock(FQueueLock);
    if (FQueue.empty()) return false;
    block = std::move(FQueue.front());
    FQueue.pop_front();
    return true;
}

void TCommTransThread::Execute() {
    while (!FTerminated) {
        {
            std::unique_lock lock(FQueueLock);
            FQueueWake.wait(lock, [this] { return FTerminated || !FQueue.empty(); });
        }
        bool burst = false;
        std::string block;
        while (TakeBlock(block)) {
            if (!Stopping()) {
                if (!burst) {
                    burst = true;
                    HalfCtrlStart();
                }
                WriteBlock(block);
            }
            FinishBlock(static_cast<int>(block.size()));
        }
        if (burst) HalfCtrlEnd();
    }
    FOwner.FClock.sleep_ms(100);
}

// Writes one block. A write that ends short (the write time-out) goes on with the rest as long
// as the line takes bytes; a whole time-out without progress gives the rest up and reports it,
// so a stuck line neither loses data silently nor blocks the queue for ever.
void TCommTransThread::WriteBlock(const std::string &block) {
    std::size_t done = 0;
    while (done < block.size() && !Stopping()) {
        int n;
        {
            // The purge check and the start of the write happen under the port lock; a purge
            // that still falls into the write aborts it (ClearTransBuf purges until the
            // counters are empty).
            std::lock_guard lock(FOwner.FPortLock);
            if (Stopping()) return;
        }
        n = FPort.Write(block.data() + done, static_cast<int>(block.size() - done));
        if (n < 0) {
            FOwner.ReportLineErrors();
            return;
        }
        if (n == 0) {
            if (!Stopping()) FOwner.Notify(kNotifyError, kErrorTransTimeout);
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

void TCommTransThread::FinishBlock(int size) {
    {
        std::lock_guard lock(FOwner.FCountLock);
        FOwner.FTransBytes -= size;
        if (FOwner.FTransBytes <= 0) FOwner.FTransBytes = 0;
        if (FOwner.FTransBlocks != 0) --FOwner.FTransBlocks;
    }
    FOwner.TransLengthFell();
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
