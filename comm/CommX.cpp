#include "comm/CommX.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <thread>

#include "comm/CommThreads.h"
#include "comm/port/PortNames.h"

namespace ktr::comm {

namespace {

// Below 10 bit/s the half-duplex guard time would divide by zero: such rates are refused.
constexpr int kMinBitRate = 10;

int HalfDelayFor(int bitRate) {
    return 1000 / std::max(bitRate / 10, 1) + 1;
}

// A wait step on a waiting loop: the component's clock, plus a yield so that the thread being
// waited for runs even when a virtual clock makes the sleep free.
void WaitStep(ktr::Clock &clock) {
    clock.sleep_ms(1);
    std::this_thread::yield();
}

} // namespace

std::uint32_t FlowCtrlFlags(int flowCtrl) {
    switch (flowCtrl) {
    case cfcRtsCts:
        return 0x2017;
    case cfcDtrDsr:
        return 0x102B;
    case cfcXonXoff:
        return 0x1313;
    case cfcHalfHigh:
        return 0x0013;
    case cfcHalfLow:
    default:
        return 0x1013;
    }
}

TCustomCommX::TCustomCommX(Dispatcher &owner, PortFactory makePort, ktr::Clock &clock)
    : FOwner(owner), FClock(clock), FPort(makePort()), FGate(owner) {
    FGate.close(); // nothing reaches the owner while the port is closed
}

TCustomCommX::~TCustomCommX() {
    try {
        PortClose();
    } catch (...) {
        // Closing raises nothing today; a destructor must not pass anything on regardless.
    }
}

std::uintptr_t TCustomCommX::Handle() const {
    std::shared_lock lock(FHandleLock);
    return FPort->NativeHandle();
}

// ---- open and close -------------------------------------------------------------------------

void TCustomCommX::PortOpen() {
    if (FOpen) throw ECommError(kMsgAlreadyOpen);
    OpenDevice();
    try {
        {
            std::lock_guard count(FCountLock);
            FTransBytes = 0;
            FTransBlocks = 0;
        }
        SetBufferLength();
        FPort->Purge(kPurgeTxAbort | kPurgeTxClear);
        FPort->Purge(kPurgeRxAbort | kPurgeRxClear);
        {
            std::lock_guard dcb(FDcbLock);
            FPort->GetCommState(FDcb);
        }
        SetBitRate(FBitRate);
        SetCharSize(FCharSize);
        SetParityBit(FParityBit);
        SetStopBit(FStopBit);
        SetFlowCtrl(FFlowCtrl);
        SetTimeOut();
        SetXonChar(FXonChar);
        SetXoffChar(FXoffChar);
        FPort->SetCommMask(kEvRxChar | kEvBreak | kEvErr);
        ThreadCreate();
    } catch (...) {
        PortClose();
        throw;
    }
}

void TCustomCommX::OpenDevice() {
    const std::string device = FPortDevice.empty() ? PortDeviceName(FPortNo) : FPortDevice;
    OpenResult result;
    {
        std::unique_lock lock(FHandleLock);
        result = FPort->Open(device);
        FOpen = static_cast<bool>(result);
    }
    if (!result) throw ECommError(kMsgCannotOpen, result.detail);
    FGate.open();
}

void TCustomCommX::ThreadCreate() {
    std::unique_ptr<TCommTransThread> trans;
    try {
        trans = std::make_unique<TCommTransThread>(*this, *FPort);
        trans->SetHalfDelay(HalfDelayFor(FBitRate));
        trans->Start();
    } catch (const std::exception &) {
        throw ECommError(kMsgTransThread);
    }
    {
        std::unique_lock lock(FHandleLock);
        FTransThread = std::move(trans);
    }
    std::unique_ptr<TCommReceiveThread> receive;
    try {
        receive = std::make_unique<TCommReceiveThread>(*this, *FPort);
        receive->Start();
    } catch (const std::exception &) {
        throw ECommError(kMsgReceiveThread);
    }
    {
        std::unique_lock lock(FHandleLock);
        FReceiveThread = std::move(receive);
    }
    FClock.sleep_ms(100);
}

void TCustomCommX::PortClose() {
    if (!FOpen) return;
    SetDtrSignal(false);
    SetRtsSignal(false);
    ClearTransBuf();
    ClearReceiveBuf();
    FClock.sleep_ms(100);
    StopThreads();
    CloseDevice();
    FClock.sleep_ms(200);
}

// Ends every wait of the threads and of other callers, then joins both threads. Nothing of the
// old opening reaches the owner afterwards.
void TCustomCommX::StopThreads() {
    FGate.close();
    FOpen = false;
    std::shared_lock lock(FHandleLock);
    if (FTransThread) FTransThread->Terminate();
    if (FReceiveThread) FReceiveThread->Terminate();
    FPort->Interrupt();
    if (FTransThread) FTransThread->Join();
    if (FReceiveThread) FReceiveThread->Join();
}

void TCustomCommX::CloseDevice() {
    std::unique_lock lock(FHandleLock);
    FTransThread.reset();
    FReceiveThread.reset();
    FPort->Close();
}

// ---- property setters -----------------------------------------------------------------------

void TCustomCommX::SetPortNo(int value) {
    FPortNo = value;
    if (FOpen) {
        PortClose();
        PortOpen();
    }
}

void TCustomCommX::SetPortDevice(const std::string &device) {
    FPortDevice = device;
}

void TCustomCommX::ApplyDcb(const std::function<void(Dcb &)> &edit, const char *message) {
    std::shared_lock lock(FHandleLock);
    if (!FOpen) return;
    std::lock_guard dcb(FDcbLock);
    edit(FDcb);
    if (!FPort->SetCommState(FDcb)) throw ECommError(message);
}

void TCustomCommX::SetBitRate(int value) {
    FBitRate = value;
    if (!FOpen) return;
    if (value < kMinBitRate) throw ECommError(kMsgBitRate);
    ApplyDcb([value](Dcb &d) { d.BaudRate = static_cast<std::uint32_t>(value); }, kMsgBitRate);
    std::shared_lock lock(FHandleLock);
    if (FTransThread) FTransThread->SetHalfDelay(HalfDelayFor(value));
}

void TCustomCommX::SetCharSize(int value) {
    FCharSize = value;
    ApplyDcb([value](Dcb &d) { d.ByteSize = static_cast<std::uint8_t>(value); }, kMsgCharSize);
}

void TCustomCommX::SetParityBit(TCommParityBits value) {
    FParityBit = value;
    if (value < cpbNone || value > cpbEven) return;
    ApplyDcb([value](Dcb &d) { d.Parity = static_cast<std::uint8_t>(value); }, kMsgParity);
}

void TCustomCommX::SetStopBit(TCommStopBits value) {
    FStopBit = value;
    if (value < csb1 || value > csb2) return;
    ApplyDcb([value](Dcb &d) { d.StopBits = static_cast<std::uint8_t>(value); }, kMsgStopBit);
}

void TCustomCommX::SetFlowCtrl(TCommFlowCtrls value) {
    FFlowCtrl = value;
    const auto limit = static_cast<std::uint16_t>(FBufLenReceive / 4);
    ApplyDcb(
        [value, limit](Dcb &d) {
            d.Flags = FlowCtrlFlags(value);
            d.XonLim = limit;
            d.XoffLim = limit;
        },
        kMsgFlowCtrl);
}

void TCustomCommX::SetTimeOutTrans(int value) {
    FTimeOutTrans = value;
    SetTimeOut();
}

void TCustomCommX::SetTimeOutReceive(int value) {
    FTimeOutReceive = value;
    SetTimeOut();
}

void TCustomCommX::SetTimeOut() {
    std::shared_lock lock(FHandleLock);
    if (!FOpen) return;
    CommTimeouts timeouts;
    FPort->GetCommTimeouts(timeouts);
    timeouts.ReadIntervalTimeout = kMaxDword;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = static_cast<std::uint32_t>(FTimeOutReceive.load());
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = static_cast<std::uint32_t>(FTimeOutTrans.load());
    if (!FPort->SetCommTimeouts(timeouts)) throw ECommError(kMsgTimeOut);
}

void TCustomCommX::SetXonChar(char value) {
    FXonChar = value;
    ApplyDcb([value](Dcb &d) { d.XonChar = value; }, kMsgXonChar);
}

void TCustomCommX::SetXoffChar(char value) {
    FXoffChar = value;
    ApplyDcb([value](Dcb &d) { d.XoffChar = value; }, kMsgXoffChar);
}

void TCustomCommX::SetBufLenTrans(int value) {
    FBufLenTrans = value;
    SetBufferLength();
}

void TCustomCommX::SetBufLenReceive(int value) {
    FBufLenReceive = value;
    if (!FOpen) return;
    SetBufferLength();
    SetFlowCtrl(FFlowCtrl); // the flow-control limits follow the input queue
}

void TCustomCommX::SetBufferLength() {
    std::shared_lock lock(FHandleLock);
    if (!FOpen) return;
    if (!FPort->SetupComm(static_cast<std::uint32_t>(FBufLenReceive.load()),
                          static_cast<std::uint32_t>(FBufLenTrans.load())))
        throw ECommError(kMsgBuffer);
}

// ---- signals --------------------------------------------------------------------------------

bool TCustomCommX::Escape(ktr::comm::Escape function) {
    std::shared_lock lock(FHandleLock);
    return FOpen && FPort->EscapeCommFunction(function);
}

void TCustomCommX::SetRtsSignal(bool on) {
    Escape(on ? Escape::SetRts : Escape::ClrRts);
}
void TCustomCommX::SetDtrSignal(bool on) {
    Escape(on ? Escape::SetDtr : Escape::ClrDtr);
}

bool TCustomCommX::IsSignal(std::uint32_t mask) {
    std::shared_lock lock(FHandleLock);
    if (!FOpen) return false;
    std::uint32_t status = 0;
    FPort->GetCommModemStatus(status);
    return (status & mask) != 0;
}

bool TCustomCommX::IsCtsSignal() {
    return IsSignal(kMsCtsOn);
}
bool TCustomCommX::IsDsrSignal() {
    return IsSignal(kMsDsrOn);
}
bool TCustomCommX::IsRingSignal() {
    return IsSignal(kMsRingOn);
}
bool TCustomCommX::IsRlsdSignal() {
    return IsSignal(kMsRlsdOn);
}

void TCustomCommX::SendBreak() {
    std::shared_lock lock(FHandleLock);
    if (!FOpen) return;
    FPort->SetCommBreak();
    FClock.sleep_ms(300);
    FPort->ClearCommBreak();
}

// ---- data path ------------------------------------------------------------------------------

bool TCustomCommX::TransChar(char c) {
    return TransBlock(&c, 1);
}

bool TCustomCommX::TransString(const std::string &s) {
    if (s.empty()) return true;
    return TransBlock(s.data(), static_cast<int>(s.size()));
}

bool TCustomCommX::TransBlock(const char *data, int count) {
    if (count <= 0) return true;
    if (data == nullptr) return false;
    while (count > 0) {
        // A zero or negative BufLenTrans would never advance: such a length sends byte by byte.
        const int chunk = std::min(count, std::max(FBufLenTrans.load(), 1));
        std::string block;
        try {
            block.assign(data, static_cast<std::size_t>(chunk));
        } catch (const std::bad_alloc &) {
            return false; // nothing of this chunk or later ones is queued: the caller knows
        }
        if (!QueueBlock(std::move(block))) return false;
        data += chunk;
        count -= chunk;
    }
    return true;
}

// Hands one block to the transmit thread once fewer than 32 are queued; false when the port is
// closed (also while waiting).
bool TCustomCommX::QueueBlock(std::string block) {
    const int size = static_cast<int>(block.size());
    for (;;) {
        {
            std::shared_lock lock(FHandleLock);
            if (!FOpen || !FTransThread) return false;
            bool room;
            {
                std::lock_guard count(FCountLock);
                room = FTransBlocks < kMaxTransBlocks;
                if (room) {
                    FTransBytes += size;
                    ++FTransBlocks;
                }
            }
            if (room) {
                std::vector<std::string> blocks;
                blocks.push_back(std::move(block));
                return PostCounted(std::move(blocks));
            }
        }
        FOwner.processPending();
        WaitStep(FClock);
    }
}

TCustomCommX::QueueResult TCustomCommX::TryTransString(const std::string &s) {
    if (s.empty()) return QueueResult::Queued;
    const std::size_t size = static_cast<std::size_t>(std::max(FBufLenTrans.load(), 1));
    const std::size_t needed = (s.size() + size - 1) / size;
    if (needed > static_cast<std::size_t>(kMaxTransBlocks)) return QueueResult::TooLarge;
    std::vector<std::string> blocks;
    try {
        for (std::size_t at = 0; at < s.size(); at += size)
            blocks.push_back(s.substr(at, size));
    } catch (const std::bad_alloc &) {
        return QueueResult::NoRoom;
    }
    std::shared_lock lock(FHandleLock);
    if (!FOpen || !FTransThread) return QueueResult::Closed;
    {
        std::lock_guard count(FCountLock);
        if (FTransBlocks + static_cast<int>(needed) > kMaxTransBlocks) {
            FRoomWanted = static_cast<int>(needed); // the wakeup tells when there is room
            return QueueResult::NoRoom;
        }
        FRoomWanted = 0;
        FTransBytes += static_cast<int>(s.size());
        FTransBlocks += static_cast<int>(needed);
    }
    return PostCounted(std::move(blocks)) ? QueueResult::Queued : QueueResult::NoRoom;
}

// Posts blocks already counted, all under one hold of the queue; when the queue cannot grow,
// nothing is posted and the count is taken back.
bool TCustomCommX::PostCounted(std::vector<std::string> blocks) {
    int bytes = 0;
    for (const auto &block : blocks)
        bytes += static_cast<int>(block.size());
    const int count = static_cast<int>(blocks.size());
    try {
        FTransThread->Post(std::move(blocks));
        return true;
    } catch (const std::bad_alloc &) {
        std::lock_guard lock(FCountLock);
        FTransBytes -= bytes;
        FTransBlocks -= count;
        return false;
    }
}

int TCustomCommX::ReceiveChar() {
    unsigned char c = 0;
    return ReceiveBlock(reinterpret_cast<char *>(&c), 1) == 1 ? c : -1;
}

int TCustomCommX::ReceiveBlock(char *buffer, int count) {
    if (buffer == nullptr) return -1;
    std::uint32_t errors;
    {
        std::lock_guard reading(FReadLock);
        std::shared_lock lock(FHandleLock);
        if (!FOpen || !FReceiveThread) return -1;
        if (count <= 0) return 0;
        const int n = FPort->Read(buffer, count);
        if (n >= 0) return n;
        errors = PendingLineErrors();
    }
    // Reported with no lock held: the handler runs at once on the owner thread and may close.
    if (errors != 0) Notify(kNotifyError, static_cast<long>(errors));
    return -1;
}

// Locks are taken and dropped on each round, and the owner's pending work runs between them:
// the transmit thread may be waiting for the owner to take an error report before it can count
// its block off, and a handler run there may close the port.
void TCustomCommX::ClearTransBuf() {
    {
        std::shared_lock lock(FHandleLock);
        if (!FOpen) return;
        if (!FTransThread) {
            FPort->Purge(kPurgeTxAbort | kPurgeTxClear);
            return;
        }
        FTransThread->SetPurging(true);
    }
    // The thread drops queued blocks at once and each purge aborts a write in progress, so this
    // ends quickly; the bound only guards against a driver that ignores the purge.
    const auto bound = std::chrono::milliseconds(std::max(FTimeOutTrans.load(), 0) + 1000);
    const auto start = std::chrono::steady_clock::now();
    for (bool empty = false; !empty;) {
        {
            std::shared_lock lock(FHandleLock);
            if (!FOpen || !FTransThread) return;
            std::lock_guard port(FPortLock);
            FPort->Purge(kPurgeTxAbort | kPurgeTxClear);
        }
        FOwner.processPending();
        WaitStep(FClock);
        std::lock_guard count(FCountLock);
        empty = FTransBytes == 0;
        if (!empty && std::chrono::steady_clock::now() - start > bound) {
            FTransBytes = 0;
            FTransBlocks = 0;
            empty = true;
            TransLengthFell();
        }
    }
    std::shared_lock lock(FHandleLock);
    if (FTransThread) FTransThread->SetPurging(false);
}

void TCustomCommX::DiscardQueuedBlocks() {
    std::shared_lock lock(FHandleLock);
    if (FOpen && FTransThread) FTransThread->DropQueued();
}

void TCustomCommX::ClearReceiveBuf() {
    std::shared_lock lock(FHandleLock);
    if (FOpen) FPort->Purge(kPurgeRxAbort | kPurgeRxClear);
}

void TCustomCommX::TransLengthFell() {
    if (ktr::Wakeup *wakeup = FTransWakeup.load()) wakeup->notify();
}

void TCustomCommX::TransLengthFell(int before, int after) {
    const int level = FTransWakeLevel;
    if (level < 0 || after == 0 || (before > level && after <= level)) TransLengthFell();
}

int TCustomCommX::GetTransLength() {
    if (!FOpen) return 0;
    std::lock_guard count(FCountLock);
    return FTransBytes;
}

int TCustomCommX::GetReceiveLength() {
    std::shared_lock lock(FHandleLock);
    if (!FOpen) return 0;
    std::uint32_t errors = 0, inQueue = 0;
    FPort->ClearCommError(errors, inQueue);
    return static_cast<int>(inQueue);
}

// ---- notifications and events ---------------------------------------------------------------

std::uint32_t TCustomCommX::PendingLineErrors() {
    std::uint32_t errors = 0, inQueue = 0;
    if (!FPort->ClearCommError(errors, inQueue)) return 0;
    return errors & kLineErrorMask;
}

void TCustomCommX::ReportLineErrors() {
    const std::uint32_t errors = PendingLineErrors();
    if (errors != 0) Notify(kNotifyError, static_cast<long>(errors));
}

void TCustomCommX::Notify(unsigned message, long value) {
    FGate.send([this, message, value] { WndProc(message, value); });
}

void TCustomCommX::WndProc(unsigned message, long value) {
    switch (message) {
    case kNotifyReceive:
        ReceiveEvent();
        break;
    case kNotifyBreak:
        BreakEvent();
        break;
    case kNotifyError:
        ErrEvent(static_cast<int>(value));
        break;
    default:
        break;
    }
}

// A port that cannot tell what it holds has failed: that is the device lost, not an empty
// queue, or the reply waiting in it would be waited for in vain.
void TCustomCommX::ReceiveEvent() {
    if (!FOpen || !FOnReceive) return;
    std::uint32_t errors = 0, inQueue = 0;
    bool told;
    {
        std::shared_lock lock(FHandleLock);
        if (!FOpen) return;
        told = FPort->ClearCommError(errors, inQueue);
    }
    if (!told) return ErrEvent(kErrorDeviceLost);
    const int n = static_cast<int>(inQueue);
    if (n == 0) return;
    auto handler = FOnReceive; // the handler may replace itself
    handler(*this, n);
}

void TCustomCommX::BreakEvent() {
    if (!FOpen || !FOnBreak) return;
    auto handler = FOnBreak;
    handler(*this);
}

void TCustomCommX::ErrEvent(int errorState) {
    if (!FOpen || !FOnError) return;
    auto handler = FOnError;
    handler(*this, errorState);
}

} // namespace ktr::comm
