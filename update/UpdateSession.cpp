#include "update/UpdateSession.h"

#include <utility>

#include <algorithm>
#include <array>
#include <vector>

#include "base/Exception.h"
#include "update/DataQueue.h"
#include "update/Unit880_2.h"
#include "update/Workers.h"

namespace ktr::update {
namespace {

constexpr int kReceiveBufferSize = 1024;
// The port wakes a worker waiting for room once there is room; this only bounds one sleep.
constexpr std::uint32_t kRoomWaitMs = 100;

} // namespace

std::string &UpdateSession::PartialLine(Family family) {
    static std::array<std::string, 4> partialLines;
    return partialLines[static_cast<std::size_t>(family)];
}

UpdateSession::UpdateSession(Family family, comm::Dispatcher &owner, UpdateView &view, Clock &clock,
                             comm::PortFactory makePort, AwakeHoldFactory makeHold)
    : family_(family), view_(view), clock_(clock), makeHold_(std::move(makeHold)),
      commX1_(owner, std::move(makePort), clock), gate_(owner) {
    commX1_.SetFlowCtrl(comm::cfcNone);
    commX1_.SetOnReceive([this](comm::TCustomCommX &sender, int receiveSize) {
        CommX1Receive(sender, receiveSize);
    });
    commX1_.SetOnError([this](comm::TCustomCommX &, int errorState) { CommX1Error(errorState); });
    commX1_.SetTransWakeup(&activity_);
}

template <class Write> void UpdateSession::ToLineSinks(Write write) {
    for (LineSink *sink : {static_cast<LineSink *>(trace_), static_cast<LineSink *>(record_)})
        if (sink) write(*sink);
}

UpdateSession::~UpdateSession() {
    if (worker_) worker_->Terminate();
    gate_.close();
    if (thread_.joinable()) thread_.join();
    commX1_.PortClose();
}

void UpdateSession::StartUpdate(const UpdateRequest &request) {
    if (worker_ || startFailure_ != Outcome::Running)
        throw Exception("This update dialog has already started its update.");
    request_ = request;
    try {
        OpenPort();
    } catch (...) {
        startFailure_ = Outcome::PortProblem;
        throw;
    }
    worker_ = MakeWorker(family_, *this, clock_);
    thread_ = std::thread([this] { RunWorker(); });
}

void UpdateSession::OpenPort() {
    if (request_.portDevice.empty())
        commX1_.SetPortNo(request_.portNo);
    else
        commX1_.SetPortDevice(request_.portDevice);
    commX1_.PortOpen();
    const int rate = commX1_.BitRate();
    std::lock_guard sinks(sinkLock_);
    ToLineSinks([rate](LineSink &sink) { sink.RateChanged(rate); });
}

void UpdateSession::RunWorker() {
    {
        std::string problem;
        const auto awake = makeHold_(problem);
        if (!awake) AwakeNotHeld(problem);
        worker_->Run();
    } // the system is let go before anyone hears that the worker has ended
    const Outcome outcome = worker_->Result();
    {
        std::lock_guard lock(endMutex_);
        workerEnded_ = true;
    }
    ended_.notify_all();
    gate_.post([this, outcome] {
        if (endListener_) endListener_->WorkerEnded(outcome);
    });
}

bool UpdateSession::Cancel(std::uint32_t waitMs) {
    if (!worker_) return true;
    // A worker that has ended is not touched; its thread is only joined.
    if (WorkerRunning()) {
        worker_->Terminate();
        // Nothing goes out after "Cancel" but what the system has already taken: the lines
        // queued ahead of the line are dropped (a SendLines either queued before or sees the
        // termination).
        std::lock_guard lock(sendLock_);
        commX1_.DiscardQueuedBlocks();
    } else {
        return JoinWithin(0);
    }
    // A worker waiting for a box, or about to post, is released; nothing more reaches the view.
    gate_.close();
    return JoinWithin(waitMs);
}

bool UpdateSession::JoinWithin(std::uint32_t waitMs) {
    std::unique_lock lock(endMutex_);
    if (!ended_.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return workerEnded_; }))
        return false;
    lock.unlock();
    if (thread_.joinable()) thread_.join();
    return true;
}

bool UpdateSession::WorkerRunning() const {
    std::lock_guard lock(endMutex_);
    return worker_ && !workerEnded_;
}

Outcome UpdateSession::Result() const {
    if (!worker_) return startFailure_;
    return WorkerRunning() ? Outcome::Running : worker_->Result();
}

// The lines reach the trace and the record before the worker can take them, so that both show
// a reply before the command the worker sends because of it.
void UpdateSession::CommX1Receive(comm::TCustomCommX &sender, int receiveSize) {
    char buffer[kReceiveBufferSize];
    std::string bytes;
    while (receiveSize > 0) {
        const int got = sender.ReceiveBlock(buffer, std::min(receiveSize, kReceiveBufferSize));
        if (got <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
        receiveSize -= got;
    }
    {
        std::lock_guard sinks(sinkLock_);
        std::vector<std::string> completed;
        replyLines_.Append(bytes, PartialLine(family_), trace_ || record_ ? &completed : nullptr);
        const int rate = commX1_.BitRate();
        for (const auto &line : completed)
            if (!line.empty()) ToLineSinks([&](LineSink &sink) { sink.Received(line, rate); });
    }
    activity_.notify();
}

// A block given up after the write time-out or a failed write, or a device that went away: part
// of a firmware line or command never reached the scanner, or nothing more will, so the worker
// ends the run with the communication error.
// The blocks queued behind it are dropped before the transmit thread goes on (it waits for this
// handler), and SendText sends nothing more. Overrun, parity and framing errors are left to the
// reply checks.
void UpdateSession::CommX1Error(int errorState) {
    if ((errorState & (comm::kErrorDataLost | comm::kErrorDeviceLost)) == 0) return;
    {
        std::lock_guard lock(sendLock_);
        if (errorState & comm::kErrorDataLost) sentDataLost_ = true;
        linkLost_ = true;
        commX1_.DiscardQueuedBlocks();
    }
    activity_.notify();
}

int UpdateSession::BitRate() const {
    return request_.bitRate ? request_.bitRate() : ProposedTransferRate880(false);
}

void UpdateSession::SendText(const std::string &text) {
    SendLines({text});
}

// Lines more than the port ever queues at once (a short BufLenTrans) go one by one.
void UpdateSession::SendLines(const std::vector<std::string> &texts) {
    if (QueueWhole(texts)) return;
    for (const auto &text : texts)
        QueueWhole({text});
}

// Queued whole, under the same lock as a lost link or a cancel drops the queue, so the lines go
// out before the loss or not at all; one string, so that the transmit thread hands them to the
// system in as few writes as the line's lead allows. When the port has no room for them the
// worker waits with no lock held, until room has been made, the link is lost or the worker is
// asked to stop. False, with nothing queued, for more than one line that the port can never
// hold at once.
bool UpdateSession::QueueWhole(const std::vector<std::string> &texts) {
    std::string wire;
    for (const auto &text : texts) {
        wire += text;
        wire += '\r';
    }
    for (;;) {
        const Wakeup::Ticket ticket = activity_.ticket();
        {
            std::lock_guard lock(sendLock_);
            if (linkLost_ || worker_->Terminated()) return true;
            std::lock_guard sinks(sinkLock_);
            switch (commX1_.TryTransString(wire)) {
            case comm::TCustomCommX::QueueResult::Queued:
                for (const auto &text : texts)
                    ToLineSinks(
                        [&, rate = commX1_.BitRate()](LineSink &sink) { sink.Sent(text, rate); });
                return true;
            case comm::TCustomCommX::QueueResult::NoRoom:
                break;
            case comm::TCustomCommX::QueueResult::TooLarge:
                if (texts.size() > 1) return false;
                [[fallthrough]];
            case comm::TCustomCommX::QueueResult::Closed:
                // Never sent in part: the run cannot succeed without it.
                sentDataLost_ = true;
                linkLost_ = true;
                activity_.notify();
                return true;
            }
        }
        clock_.wait_ms(activity_, ticket, kRoomWaitMs);
    }
}

// Runs on the owner thread after everything already queued there, the port's own news
// included, and reads whatever the port holds besides.
void UpdateSession::CollectArrived() {
    gate_.send([this] { commX1_.ReceiveEvent(); });
}

bool UpdateSession::SetPortBitRate(int bitRate, std::string &reason) {
    try {
        commX1_.SetBitRate(bitRate);
    } catch (const comm::ECommError &e) {
        reason = e.MessageWithHint();
        return false;
    }
    // The worker waits for the data phase's queue to fall to its refill level, or for it to
    // empty: the port wakes it for those, not at every step of the line.
    commX1_.SetTransWakeLevel(static_cast<int>(DataQueueLevelsFor(bitRate).refill));
    std::lock_guard sinks(sinkLock_);
    ToLineSinks([bitRate](LineSink &sink) { sink.RateChanged(bitRate); });
    return true;
}

// Every view call finds the bar where the worker last put it.
void UpdateSession::Post(std::function<void()> change) {
    FlushProgress();
    gate_.post(std::move(change));
}

void UpdateSession::AwakeNotHeld(const std::string &problem) {
    Post([this, problem] { view_.AwakeNotHeld(problem); });
}

void UpdateSession::SetProgressRange(int minimum, int maximum) {
    progressMaximum_ = maximum;
    Post([this, minimum, maximum] { view_.SetProgressRange(minimum, maximum); });
}

// The worker moves the bar once a line, hundreds of times a second at the higher rates: the owner
// thread hears of it at most every kProgressEveryMs, and always of the last data line's position
// and the end, so that the bar and its status line never stand behind while the worker waits.
void UpdateSession::SetProgressPosition(int position) {
    unshownPosition_ = position;
    const bool last = position >= progressMaximum_ - 2;
    if (!last && clock_.now_ms() - progressShownAt_ < kProgressEveryMs) return;
    FlushProgress();
}

void UpdateSession::FlushProgress() {
    if (unshownPosition_ < 0) return;
    const int position = std::exchange(unshownPosition_, -1);
    const long inFlight = commX1_.GetTransLength();
    progressShownAt_ = clock_.now_ms();
    gate_.post([this, position, inFlight] {
        view_.SetProgressInFlight(inFlight);
        view_.SetProgressPosition(position);
    });
}
void UpdateSession::SetProgressBytes(TransferProgress bytes) {
    Post([this, bytes = std::move(bytes)]() mutable { view_.SetProgressBytes(std::move(bytes)); });
}
void UpdateSession::SetBlinkTimer(bool enabled) {
    Post([this, enabled] { view_.SetBlinkTimer(enabled); });
}
void UpdateSession::HideLabel1() {
    Post([this] { view_.HideLabel1(); });
}
void UpdateSession::Beep() {
    Post([this] { view_.Beep(); });
}
void UpdateSession::StartCloseTimer() {
    Post([this] { view_.StartCloseTimer(); });
}

// Synchronize: the box runs on the owner thread and the worker waits until it is dismissed.
// After Cancel the gate is closed and the box is not shown.
// The record hears of the box first, so that the box's window can name the record as it ends.
void UpdateSession::ShowErrorBox(const std::string &text) {
    FlushProgress();
    if (record_) record_->Shown("Error", text, worker_->Result());
    gate_.send([this, &text] { view_.ShowErrorBox(text); });
}
void UpdateSession::ShowInfoBox(const std::string &text) {
    FlushProgress();
    if (record_) record_->Shown("Information", text, worker_->Result());
    gate_.send([this, &text] { view_.ShowInfoBox(text); });
}

} // namespace ktr::update
