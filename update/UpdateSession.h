#pragma once
// The non-visual half of an update dialog (TForm410 ... share it, with their family as a
// parameter): it owns the port CommX1, assembles reply lines from it, runs the family's worker
// on a thread of its own and carries the worker's view changes over to the owner thread.
//
// Threads: construct, StartUpdate, Cancel and destroy on the owner thread, the one that runs
// the dispatcher's loop (the GUI thread, the CLI's event loop). The view is called only there.
// Destruction cancels the worker and joins its thread before anything it uses goes away; do not
// destroy a session from inside one of its own view calls (close the dialog from a timer).
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/Clock.h"
#include "comm/CommX.h"
#include "comm/Dispatcher.h"
#include "update/AwakeHold.h"
#include "update/LineTrace.h"
#include "update/Outcome.h"
#include "update/ReplyLines.h"
#include "update/Routing.h"
#include "update/SessionLink.h"
#include "update/UpdateRecord.h"
#include "update/UpdateView.h"
#include "update/UpdateWorker.h"

namespace ktr::update {

struct UpdateRequest {
    std::filesystem::path firmwarePath;
    std::string modelName;
    int portNo = 1;
    std::string portDevice; // a device to open instead of COM<portNo> (empty: none)
    // The transfer rate the user chose (the main window's BitRate). Called on the worker thread
    // when family 880 reaches its speed change; it must be safe to call from there.
    std::function<int()> bitRate;
};

class UpdateSession final : private SessionLink {
public:
    // The clock times the worker's waits and the port's own pauses.
    UpdateSession(Family family, comm::Dispatcher &owner, UpdateView &view,
                  Clock &clock = SystemClock(),
                  comm::PortFactory makePort = comm::MakeSystemSerialPort,
                  AwakeHoldFactory makeHold = HoldSystemAwake);
    ~UpdateSession() override;
    UpdateSession(const UpdateSession &) = delete;
    UpdateSession &operator=(const UpdateSession &) = delete;

    // Optional, before StartUpdate: a trace of the wire, the update's record (the wire, and each
    // box with the outcome known by then), and who hears of the worker's end.
    void SetTrace(LineTrace *trace) { trace_ = trace; }
    void SetRecord(UpdateRecord *record) { record_ = record; }
    void SetEndListener(UpdateEndListener *listener) { endListener_ = listener; }

    // Copies the request, opens CommX1 (9600 bit/s, 8N1, no flow control) and starts the
    // family's worker. Raises comm::ECommError when the port cannot be opened; no worker runs
    // then and Result() is PortProblem. A session runs one worker: a second call raises
    // ktr::Exception and changes nothing.
    void StartUpdate(const UpdateRequest &request);

    // "Cancel": asks a running worker to stop and waits up to waitMs for it to leave. A worker
    // that has already ended is left alone. True when no worker runs any more.
    bool Cancel(std::uint32_t waitMs = 2000);

    bool WorkerRunning() const;
    Outcome Result() const;
    comm::TCommX &CommX1() { return commX1_; }

    // Characters received since the last line end, per family: a fragment left when a session
    // ends is put in front of the next session's first line.
    static std::string &PartialLine(Family family);

private:
    void OpenPort();
    void CommX1Receive(comm::TCustomCommX &sender, int receiveSize);
    void CommX1Error(int errorState);
    void RunWorker();
    // Each line goes to the trace and the record alike.
    template <class Write> void ToLineSinks(Write write);
    void Post(std::function<void()> change);
    void FlushProgress();
    bool JoinWithin(std::uint32_t waitMs);
    bool QueueWhole(const std::vector<std::string> &texts);

    // SessionLink, for the worker.
    const std::filesystem::path &FirmwarePath() const override { return request_.firmwarePath; }
    const std::string &ModelName() const override { return request_.modelName; }
    int BitRate() const override;
    void SendText(const std::string &text) override;
    void SendLines(const std::vector<std::string> &texts) override;
    std::string TakeReplyLine() override { return replyLines_.Take(); }
    void CollectArrived() override;
    std::size_t PendingReplyLines() override { return replyLines_.Count(); }
    long PendingTransmitBytes() override { return commX1_.GetTransLength(); }
    bool SetPortBitRate(int bitRate, std::string &reason) override;
    Wakeup &Activity() override { return activity_; }
    bool LinkLost() const override { return linkLost_; }
    bool SentDataLost() const override { return sentDataLost_; }
    void SetProgressRange(int minimum, int maximum) override;
    void SetProgressPosition(int position) override;
    void SetProgressBytes(TransferProgress bytes) override;
    void SetBlinkTimer(bool enabled) override;
    void HideLabel1() override;
    void Beep() override;
    void StartCloseTimer() override;
    void ShowErrorBox(const std::string &text) override;
    void ShowInfoBox(const std::string &text) override;
    void AwakeNotHeld(const std::string &problem) override;

    const Family family_;
    UpdateView &view_;
    Clock &clock_;
    const AwakeHoldFactory makeHold_;
    UpdateRequest request_;
    LineTrace *trace_ = nullptr;
    UpdateRecord *record_ = nullptr;
    UpdateEndListener *endListener_ = nullptr;
    ReplyLines replyLines_;
    // Declared before the port, whose transmit thread notifies it until the port closes.
    Wakeup activity_;
    // A send, against the link being declared lost or a cancel. Held only while lines are
    // queued whole, never while waiting: the transmit thread waits for the owner thread, which
    // may need it.
    std::mutex sendLock_;
    // The trace and the record hear each event once and in the wire's order: a reply line is
    // written before the worker can take it, a command as it is queued. Taken after sendLock_,
    // never before it; never held while waiting.
    std::mutex sinkLock_;
    std::atomic<bool> linkLost_{false};
    std::atomic<bool> sentDataLost_{false};
    comm::TCommX commX1_;
    // The worker's only way to the owner thread; closed before the worker is joined.
    comm::SendGate gate_;
    std::unique_ptr<TUpdateWorker> worker_;
    std::thread thread_;
    mutable std::mutex endMutex_;
    std::condition_variable ended_;
    bool workerEnded_ = false;
    std::atomic<Outcome> startFailure_{Outcome::Running};
    // The worker's side of the coalesced progress (worker thread only).
    static constexpr std::uint32_t kProgressEveryMs = 100;
    int progressMaximum_ = 0;
    int unshownPosition_ = -1; // none
    std::uint32_t progressShownAt_ = 0;
};

} // namespace ktr::update
