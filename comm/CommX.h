#pragma once
// TCommX: one serial (COM) port with its line settings, a transmit thread and a receive thread.
// Received bytes, breaks and line errors are reported as events on the owner thread.
//
// Usage (owner thread = the thread that runs the Dispatcher, e.g. the CLI's EventLoop)
//   ktr::comm::EventLoop loop;
//   ktr::comm::TCommX comm(loop);                 // the system's serial port, the real clock
//   comm.SetFlowCtrl(ktr::comm::cfcNone);
//   comm.SetPortNo(5);                            // COM5; or comm.SetPortDevice("/dev/ttyUSB0")
//   comm.SetOnReceive([&](TCustomCommX &c, int n) {   // runs on the owner thread
//       std::string bytes(n, '\0');
//       int got = c.ReceiveBlock(bytes.data(), n);
//       ...
//   });
//   try { comm.PortOpen(); } catch (const ktr::comm::ECommError &e) { e.what(); e.Hint(); }
//   comm.TransString("VER\r");                    // any thread: queued, returns at once
//   while (comm.GetTransLength() > 0) ...         // bytes queued and not yet written
//   loop.runUntil(...);                           // events run while the loop runs
//   comm.PortClose();                             // also done by the destructor
//
// Threads
// - Owner thread only: construction, destruction, PortOpen, PortClose, SetPortNo,
//   SetPortDevice and the SetOn... event setters. Events run on the owner thread, and may call
//   PortClose.
// - Any thread: the other setters (a worker changes BitRate between commands), TransBlock and
//   its friends, GetTransLength, GetReceiveLength, ReceiveBlock/ReceiveChar (one read at a
//   time), the signal calls and SendBreak.
// - PortClose stops and joins both threads, and ends a ReceiveBlock waiting on another thread
//   (it returns -1). No thread outlives the open port.
//
// Errors: set-up failures raise ECommError with the component's fixed Japanese texts (kMsg...
// below); what() is the text exactly, Hint() adds advice for the user where there is some
// (for example the group that may open a Linux serial device). Data operations never raise:
// they return false or -1, and line errors go to OnError.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "base/Exception.h"
#include "comm/Dispatcher.h"
#include "comm/port/SerialPort.h"

namespace ktr::comm {

class ECommError : public ktr::Exception {
public:
    explicit ECommError(const std::string &message, std::string hint = {})
        : ktr::Exception(message), hint_(std::move(hint)) {}
    // Advice for the user to show beside the message; empty for most errors.
    const std::string &Hint() const { return hint_; }
    // The message with the hint on a line of its own, when there is one: what a box shows.
    std::string MessageWithHint() const {
        return hint_.empty() ? Message() : Message() + "\n" + hint_;
    }

private:
    std::string hint_;
};

// The messages of ECommError, byte-exact (UTF-8).
inline constexpr const char *kMsgAlreadyOpen = "ポートは、すでにオープンされています";
inline constexpr const char *kMsgCannotOpen = "ポートをオープンできませんでした";
inline constexpr const char *kMsgTransThread = "送信用スレッドを生成できませんでした";
inline constexpr const char *kMsgReceiveThread = "受信用スレッドを生成できませんでした";
inline constexpr const char *kMsgBitRate = "通信速度の設定でエラーが発生しました";
inline constexpr const char *kMsgCharSize = "通信ビット数の設定でエラーが発生しました";
inline constexpr const char *kMsgParity = "通信パリティチェックの設定でエラーが発生しました";
inline constexpr const char *kMsgStopBit = "通信ストップビット数の設定でエラーが発生しました";
inline constexpr const char *kMsgFlowCtrl = "通信フロー制御の設定で失敗しました";
inline constexpr const char *kMsgTimeOut = "通信タイムアウト時間の設定で失敗しました";
inline constexpr const char *kMsgXonChar = "Ｘｏｎ文字の設定でエラーが発生しました";
inline constexpr const char *kMsgXoffChar = "Ｘｏｆｆ文字の設定でエラーが発生しました";
inline constexpr const char *kMsgBuffer = "通信用ポートのバッファを準備できませんでした";

// Ordinals as stored; an ordinal outside the named values is stored but applies nothing
// (parity, stop bits) or means "no flow control" (flow).
enum TCommParityBits : int { cpbNone = 0, cpbOdd = 1, cpbEven = 2 };
enum TCommStopBits : int { csb1 = 0, csb1p5 = 1, csb2 = 2 };
enum TCommFlowCtrls : int {
    cfcRtsCts = 0,
    cfcDtrDsr = 1,
    cfcXonXoff = 2,
    cfcHalfHigh = 3,
    cfcHalfLow = 4,
    cfcNone = 5
};

// The flag word that a flow-control mode writes into the device-control block.
std::uint32_t FlowCtrlFlags(int flowCtrl);

// The notifications of the threads to the owner (the component's "window messages").
inline constexpr unsigned kNotifyReceive = 0x500; // characters arrived
inline constexpr unsigned kNotifyBreak = 0x501;   // a break arrived; the value is the event mask
inline constexpr unsigned kNotifyError = 0x502;   // a line error; the value is the error flags
// The line-error flags that OnError reports: overrun, parity, framing ...
inline constexpr std::uint32_t kLineErrorMask = kCeOverrun | kCeRxParity | kCeFrame;
// ... and this one, outside every driver flag: the device vanished (unplugged, hung up). The
// threads stop waiting on it; data calls fail until the port is closed and opened again.
inline constexpr int kErrorDeviceLost = 0x10000;
// ... and this one: the line took no byte of a block for a whole TimeOutTrans, so the transmit
// thread gave up the rest of that block.
inline constexpr int kErrorTransTimeout = 0x20000;
// ... and this one: a write failed, whatever the system's reason, so the transmit thread gave up
// the rest of that block. A port that fails a write does not take bytes again.
inline constexpr int kErrorWriteFailed = 0x40000;
// What each of the three means for a caller: part of what it handed over never reached the line.
inline constexpr int kErrorDataLost = kErrorTransTimeout | kErrorWriteFailed;

// The largest number of blocks queued for the transmit thread at once.
inline constexpr int kMaxTransBlocks = 32;

class TCustomCommX;
class TCommTransThread;
class TCommReceiveThread;

using TCommReceiveEvent = std::function<void(TCustomCommX &Sender, int ReceiveSize)>;
using TCommBreakEvent = std::function<void(TCustomCommX &Sender)>;
using TCommErrEvent = std::function<void(TCustomCommX &Sender, int ErrorState)>;

// Makes the port object that PortOpen opens; tests hand in a FakeSerialPort.
using PortFactory = std::function<std::unique_ptr<SerialPort>()>;

class TCustomCommX {
public:
    explicit TCustomCommX(Dispatcher &owner, PortFactory makePort = MakeSystemSerialPort,
                          ktr::Clock &clock = ktr::SystemClock());
    virtual ~TCustomCommX();
    TCustomCommX(const TCustomCommX &) = delete;
    TCustomCommX &operator=(const TCustomCommX &) = delete;

    // Properties (defaults in brackets).
    int PortNo() const { return FPortNo; }                        // [1]
    const std::string &PortDevice() const { return FPortDevice; } // [""]: from PortNo
    int BitRate() const { return FBitRate; }                      // [9600] bit/s
    int CharSize() const { return FCharSize; }                    // [8]
    TCommParityBits ParityBit() const { return FParityBit; }      // [cpbNone]
    TCommStopBits StopBit() const { return FStopBit; }            // [csb1]
    TCommFlowCtrls FlowCtrl() const { return FFlowCtrl; }         // [cfcRtsCts]
    int TimeOutTrans() const { return FTimeOutTrans; }            // [3000] ms
    int TimeOutReceive() const { return FTimeOutReceive; }        // [3000] ms
    char XonChar() const { return FXonChar; }                     // [17]
    char XoffChar() const { return FXoffChar; }                   // [19]
    int BufLenTrans() const { return FBufLenTrans; }              // [2048] bytes
    int BufLenReceive() const { return FBufLenReceive; }          // [2048] bytes
    // The system handle of the open port; all bits set while closed.
    std::uintptr_t Handle() const;
    bool IsOpen() const { return FOpen; }

    // Setters: each stores the value; while the port is open it also applies it (and raises
    // ECommError if the system refuses).
    void SetPortNo(int value);
    // A device to open instead of the one PortNo names (a path such as /dev/ttyUSB0); empty
    // restores PortNo. Applied at the next PortOpen.
    void SetPortDevice(const std::string &device);
    void SetBitRate(int value);
    void SetCharSize(int value);
    void SetParityBit(TCommParityBits value);
    void SetStopBit(TCommStopBits value);
    void SetFlowCtrl(TCommFlowCtrls value);
    void SetTimeOutTrans(int value);
    void SetTimeOutReceive(int value);
    void SetXonChar(char value);
    void SetXoffChar(char value);
    void SetBufLenTrans(int value);
    void SetBufLenReceive(int value);
    void SetOnReceive(TCommReceiveEvent handler) { FOnReceive = std::move(handler); }
    void SetOnBreak(TCommBreakEvent handler) { FOnBreak = std::move(handler); }
    void SetOnError(TCommErrEvent handler) { FOnError = std::move(handler); }
    // Notified (on the transmit thread) whenever GetTransLength has fallen, so that a caller
    // waiting for the queue to empty needs no polling. Owner thread, like the event setters.
    void SetTransWakeup(ktr::Wakeup *wakeup) { FTransWakeup = wakeup; }
    // Notifies that wakeup only when GetTransLength falls to `bytes` or below from above, falls
    // to 0, or loses bytes that never went out, instead of at every fall: a caller that tops
    // the queue up at that level is not woken for nothing. Negative: every fall (the default).
    // Any thread.
    void SetTransWakeLevel(int bytes) { FTransWakeLevel = bytes; }

    void PortOpen();
    void PortClose();

    void SetRtsSignal(bool on);
    void SetDtrSignal(bool on);
    bool IsCtsSignal();
    bool IsDsrSignal();
    bool IsRingSignal();
    bool IsRlsdSignal();
    bool IsSignal(std::uint32_t mask);
    // Holds a break on the line for 300 ms.
    void SendBreak();

    // Queue bytes for the transmit thread; true = queued (not yet written). While 32 blocks are
    // queued they wait for room.
    bool TransChar(char c);
    bool TransString(const std::string &s);
    virtual bool TransBlock(const char *data, int count);
    // Queues every block of `s` at once, or none, and never waits: for a caller that must not
    // wait for the line while it holds a lock of its own. It waits for room itself, woken by
    // SetTransWakeup's wakeup once the blocks that NoRoom found missing are free.
    enum class QueueResult {
        Queued,
        NoRoom,   // fewer blocks free now than `s` needs
        TooLarge, // needs more blocks than are ever queued at once
        Closed,
    };
    QueueResult TryTransString(const std::string &s);
    // The next byte (0..255), or -1 when none arrives within TimeOutReceive or the port is
    // closed.
    int ReceiveChar();
    // Reads up to `count` bytes (waiting at most TimeOutReceive for them); the number read, or
    // -1 (closed, no buffer, device failed or the port closed meanwhile).
    virtual int ReceiveBlock(char *buffer, int count);
    // Discards everything queued and pending for output / pending input.
    void ClearTransBuf();
    // Drops the blocks still queued for the transmit thread and the part of the one it is
    // writing that the system has not taken yet, without waiting for it: what the system holds
    // still goes out and is counted off as it leaves. Unlike ClearTransBuf it may run in an
    // OnError handler while the transmit thread waits for that handler.
    void DiscardQueuedBlocks();
    void ClearReceiveBuf();
    // Bytes queued for the transmit thread and not yet written; 0 while closed.
    int GetTransLength();
    // Bytes waiting in the driver's input queue; 0 while closed.
    int GetReceiveLength();

    // The owner-thread side of the notifications (runs the events).
    void WndProc(unsigned message, long value);
    void ReceiveEvent();
    void BreakEvent();
    void ErrEvent(int errorState);

private:
    friend class TCommTransThread;
    friend class TCommReceiveThread;

    void ThreadCreate();
    void StopThreads();
    void OpenDevice();
    void CloseDevice();
    void SetTimeOut();
    void SetBufferLength();
    bool QueueBlock(std::string block);
    bool PostCounted(std::vector<std::string> blocks);
    // Edits the device-control block under its lock and applies it; raises `message` when the
    // system refuses. Does nothing while closed.
    void ApplyDcb(const std::function<void(Dcb &)> &edit, const char *message);
    // Sends a notification to the owner thread and waits until it ran (or the port closes).
    void Notify(unsigned message, long value);
    // The line errors the driver holds (masked), and reporting them if there are any; the
    // threads report, callers holding the handle lock only fetch.
    std::uint32_t PendingLineErrors();
    void ReportLineErrors();
    void TransLengthFell();
    void TransLengthFell(int before, int after);
    bool Escape(ktr::comm::Escape function);

    Dispatcher &FOwner;
    ktr::Clock &FClock;
    std::unique_ptr<SerialPort> FPort;
    SendGate FGate;

    std::atomic<int> FPortNo{1};
    std::string FPortDevice;
    std::atomic<int> FBitRate{9600};
    std::atomic<int> FCharSize{8};
    std::atomic<TCommParityBits> FParityBit{cpbNone};
    std::atomic<TCommStopBits> FStopBit{csb1};
    std::atomic<TCommFlowCtrls> FFlowCtrl{cfcRtsCts};
    std::atomic<int> FTimeOutTrans{3000};
    std::atomic<int> FTimeOutReceive{3000};
    std::atomic<char> FXonChar{17};
    std::atomic<char> FXoffChar{19};
    std::atomic<int> FBufLenTrans{2048};
    std::atomic<int> FBufLenReceive{2048};
    TCommReceiveEvent FOnReceive;
    TCommBreakEvent FOnBreak;
    TCommErrEvent FOnError;
    std::atomic<ktr::Wakeup *> FTransWakeup{nullptr};
    std::atomic<int> FTransWakeLevel{-1};

    std::atomic<bool> FOpen{false};
    // Shared by every call that uses the open port, exclusive while it is opened or closed, so
    // the device is never closed under a call from another thread.
    mutable std::shared_mutex FHandleLock;
    std::mutex FDcbLock; // FDcb: setters may run on two threads
    Dcb FDcb;
    std::mutex FReadLock; // one ReceiveBlock at a time

    std::unique_ptr<TCommTransThread> FTransThread;
    std::unique_ptr<TCommReceiveThread> FReceiveThread;
    std::mutex FPortLock;  // around each write and each transmit purge
    std::mutex FCountLock; // FTransBytes, FTransBlocks, FRoomWanted
    int FTransBytes = 0;
    int FTransBlocks = 0;
    int FRoomWanted = 0; // blocks the last TryTransString lacked room for (0: none)
};

// The component as the forms use it: every property published, nothing added.
class TCommX : public TCustomCommX {
public:
    using TCustomCommX::TCustomCommX;
};

} // namespace ktr::comm
