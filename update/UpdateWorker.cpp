#include "update/UpdateWorker.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <utility>

#include "base/Text.h"
#include "update/DataQueue.h"
#include "update/FirmwareSource.h"
#include "update/Messages.h"
#include "update/Routing.h"
#include "update/TransferProgress.h"

namespace ktr::update {
namespace {

constexpr std::uint32_t kProbeTimeout = 1000;
constexpr std::uint32_t kModelTimeout = kReplyTimeout;
constexpr std::uint32_t kProgramEndTimeout = kReplyTimeout;
constexpr std::uint32_t kSumTimeout = kReplyTimeout;
constexpr std::uint32_t kSpeedTimeout = kReplyTimeout;
constexpr std::uint32_t kPauseAfterSpeedChange = 1000;
// The transmit thread wakes the data phase whenever bytes leave; this only bounds one sleep in
// case a wake-up is missed.
constexpr std::uint32_t kTransmitWaitSlice = 100;

} // namespace

const char *OutcomeName(Outcome outcome) {
    switch (outcome) {
    case Outcome::Running:
        return "running";
    case Outcome::Completed:
        return "completed";
    case Outcome::FileProblem:
        return "file problem";
    case Outcome::CommError:
        return "communication error";
    case Outcome::WrongModel:
        return "wrong model";
    case Outcome::ProgramError:
        return "programming error";
    case Outcome::Checksum:
        return "checksum error";
    case Outcome::PortProblem:
        return "port problem";
    case Outcome::Cancelled:
        return "cancelled";
    case Outcome::Failed:
        return "failed";
    }
    return "failed";
}

std::string Chars11To14(std::string_view reply) {
    if (reply.size() <= 10) return {};
    return std::string(reply.substr(10, 4));
}

void TUpdateWorker::Run() {
    try {
        Execute();
    } catch (const std::exception &e) {
        End(Outcome::Failed);
        ReportError(std::string("Unexpected error: ") + e.what());
        Form.StartCloseTimer();
    }
    if (outcome_ == Outcome::Running) End(Outcome::Failed);
}

void TUpdateWorker::Terminate() {
    terminated_ = true;
    Form.Activity().notify();
}

bool TUpdateWorker::SendLine(const std::string &text) {
    Form.SendText(text);
    return true;
}

bool TUpdateWorker::SendAndWaitReply(const std::string &command, std::string &reply,
                                     std::uint32_t timeout) {
    SendLine(command);
    return WaitFrom(clock_.now_ms(), reply, timeout);
}

bool TUpdateWorker::WaitReply(std::string &reply, std::uint32_t timeout) {
    return WaitFrom(clock_.now_ms(), reply, timeout);
}

// Looks at once, then sleeps until there is news (a line, a cancel, a lost link, bytes gone out)
// or the time-out is up. The time-out counts from when the last byte sent has left the port: the
// boot loader cannot answer a command it has not received, and at a low rate the line may still
// be busy for a while (the port gives up bytes the line does not take, so this ends). Elapsed
// time is an unsigned difference, so a wrap of the tick counter during the wait does not end it
// early. Lost data wins over a line already queued: that line cannot make the run succeed; a
// device that went away ends the wait only once what it sent before has been taken.
bool TUpdateWorker::WaitFrom(std::uint32_t start, std::string &reply, std::uint32_t timeout) {
    Wakeup &activity = Form.Activity();
    bool lineBusy = false;
    bool collected = false; // what had arrived by the deadline was brought in
    for (;;) {
        const Wakeup::Ticket ticket = activity.ticket();
        reply.clear();
        if (Form.SentDataLost()) return false;
        reply = Form.TakeReplyLine();
        if (!reply.empty()) return true;
        if (Form.PendingReplyLines() > 0) continue; // an empty entry: skipped
        if (Terminated()) return false;
        if (Form.LinkLost()) {
            // Gone: what it said before it went may still be on its way to the reply lines.
            if (std::exchange(collected, true)) return false;
            Form.CollectArrived();
            continue;
        }
        const std::uint32_t now = clock_.now_ms();
        if (Form.PendingTransmitBytes() > 0) {
            lineBusy = true;
        } else if (lineBusy) {
            lineBusy = false;
            start = now; // the first look at an empty port
        }
        if (lineBusy) start = now;
        const std::uint32_t elapsed = now - start;
        if (elapsed > timeout) {
            // Past the deadline is not yet a time-out: a stopped or busy process wakes late,
            // with the reply perhaps still in the port or on its way to the reply lines.
            if (std::exchange(collected, true)) return false;
            Form.CollectArrived();
            continue;
        }
        // The last look falls on the first tick past the time-out.
        const std::uint64_t left = std::uint64_t{timeout} - elapsed + 1;
        clock_.wait_ms(activity, ticket,
                       static_cast<std::uint32_t>(std::min<std::uint64_t>(
                           left, std::numeric_limits<std::uint32_t>::max())));
    }
}

bool TUpdateWorker::WaitTransmitRoom(long level) {
    Wakeup &activity = Form.Activity();
    for (;;) {
        const Wakeup::Ticket ticket = activity.ticket();
        if (Terminated() || Form.LinkLost()) return false;
        if (Form.PendingTransmitBytes() <= level) return true;
        clock_.wait_ms(activity, ticket, kTransmitWaitSlice);
    }
}

void TUpdateWorker::Pause(std::uint32_t ms) {
    Wakeup &activity = Form.Activity();
    const std::uint32_t start = clock_.now_ms();
    for (;;) {
        const Wakeup::Ticket ticket = activity.ticket();
        const std::uint32_t elapsed = clock_.now_ms() - start;
        if (Terminated() || elapsed >= ms) return;
        clock_.wait_ms(activity, ticket, ms - elapsed);
    }
}

bool TUpdateWorker::SendAndExpect(const std::string &command, std::string_view expected,
                                  std::uint32_t timeout) {
    std::string reply;
    if (!SendAndWaitReply(command, reply, timeout)) return false;
    return Trim(UpperAscii(reply)) == Trim(UpperAscii(expected));
}

void TUpdateWorker::ReportError(const std::string &text) {
    Form.ShowErrorBox(text);
}
void TUpdateWorker::ReportInfo(const std::string &text) {
    Form.ShowInfoBox(text);
}

void TUpdateWorker::GuardedReport(std::string_view text) {
    if (!Terminated()) ReportError(std::string(text));
}

void TUpdateWorker::ReportCommError() {
    GuardedReport(CommErrorText());
}
void TUpdateWorker::ReportProgramError() {
    GuardedReport(msg::kProgramError);
}
void TUpdateWorker::ReportWrongModel() {
    GuardedReport(msg::WrongModel(ModelName()));
}

// Once termination has been requested every ending but success counts as cancelled.
void TUpdateWorker::End(Outcome outcome) {
    if (Terminated() && outcome != Outcome::Completed) outcome = Outcome::Cancelled;
    outcome_ = outcome;
}

void TUpdateWorker::Fail(Failure failure) {
    // Whatever step noticed it, a lost block or a vanished device is why the run failed.
    if (Form.LinkLost()) failure = Failure::Comm;
    switch (failure) {
    case Failure::Comm:
        End(Outcome::CommError);
        ReportCommError();
        break;
    case Failure::Program:
        End(Outcome::ProgramError);
        ReportProgramError();
        break;
    case Failure::WrongModel:
        End(Outcome::WrongModel);
        ReportWrongModel();
        break;
    }
    Form.StartCloseTimer();
}

void TUpdateWorker::FailWithError(const std::string &text, Outcome outcome) {
    if (Form.LinkLost()) return Fail(Failure::Comm);
    End(outcome);
    ReportError(text);
    Form.StartCloseTimer();
}

void TUpdateWorker::EndSilently() {
    End(Outcome::Cancelled);
    Form.StartCloseTimer();
}

bool TUpdateWorker::LoadFirmware(const FirmwarePlan &plan) {
    auto load = LoadFirmwareLines(plan, Form.FirmwarePath());
    if (!load.ok) {
        End(Outcome::FileProblem);
        GuardedReport(load.message);
        Form.StartCloseTimer();
        return false;
    }
    FirmwareLines = std::move(load.lines);
    ExpectedSum = ExpectedSumOf(FirmwareLines.front());
    // Counted here, where the file is read anyway, and not on the dialog's thread.
    Form.SetProgressBytes(TransferProgress::ForSentLines(FirmwareLines));
    return true;
}

bool TUpdateWorker::SwitchBitRate(int bitRate) {
    std::string reason;
    if (Form.SetPortBitRate(bitRate, reason)) {
        portRate_ = bitRate;
        return true;
    }
    if (Form.LinkLost()) {
        Fail(Failure::Comm);
        return false;
    }
    End(Outcome::PortProblem);
    GuardedReport(msg::RateRefused(bitRate, reason));
    Form.StartCloseTimer();
    return false;
}

// Stops at once on termination rather than stepping through the rest of the table: nothing more
// goes to the scanner after "Cancel".
bool TUpdateWorker::FindBootLoader(std::span<const int> probeBitRates) {
    std::string reply;
    for (int rate : probeBitRates) {
        if (Terminated()) {
            EndSilently();
            return false;
        }
        if (Form.LinkLost()) break;
        if (!SwitchBitRate(rate)) return false;
        if (SendAndWaitReply("", reply, kProbeTimeout)) return true;
    }
    Fail(Failure::Comm);
    return false;
}

bool TUpdateWorker::CheckModel() {
    std::string reply;
    if (!SendAndWaitReply("*MDL", reply, kModelTimeout)) {
        Fail(Failure::Program);
        return false;
    }
    if (reply != ModelName()) {
        Fail(Failure::WrongModel);
        return false;
    }
    return true;
}

bool TUpdateWorker::Require(const std::string &command, std::string_view expected,
                            std::uint32_t timeout) {
    if (SendAndExpect(command, expected, timeout)) return true;
    Fail(Failure::Program);
    return false;
}

bool TUpdateWorker::ChangeSpeed(const std::string &command, std::string_view reply, int bitRate) {
    if (!Require(command, reply, kSpeedTimeout)) return false;
    if (!SwitchBitRate(bitRate)) return false;
    Pause(kPauseAfterSpeedChange);
    return true;
}

void TUpdateWorker::StartBlinking() {
    Form.SetBlinkTimer(true);
}

// Lines go out in batches: once the queue ahead of the line has fallen to its refill level, the
// worker hands over every line it may at once (the next one while no more than the fill level is
// on its way). The bar moves to the first line not handed over yet once the batch is queued: it
// never counts a line still in the worker's hands, nor leaves out one already queued (the bytes
// not yet on the line are told apart by the port's own count).
bool TUpdateWorker::SendFirmwareLines() {
    const int count = static_cast<int>(FirmwareLines.size());
    Form.SetProgressRange(0, count);
    const DataQueueLevels levels = DataQueueLevelsFor(portRate_);
    std::vector<std::string> batch;
    // Termination in the data phase ends the run at once: no message, no close timer.
    const auto stop = [this] {
        if (Terminated()) {
            End(Outcome::Cancelled);
        } else {
            Fail(Failure::Comm);
        }
        return false;
    };
    for (int j = 0; j + 1 < count;) {
        if (!WaitTransmitRoom(j == 0 ? levels.fill : levels.refill)) return stop();
        batch.clear();
        for (long ahead = Form.PendingTransmitBytes(); j + 1 < count && ahead <= levels.fill; ++j) {
            batch.emplace_back(FirmwareLines[j]);
            ahead += static_cast<long>(batch.back().size()) + 1;
        }
        Form.SendLines(batch);
        // A cancel or a lost link drops what the batch left queued: none of it counts as sent.
        if (Terminated() || Form.LinkLost()) return stop();
        Form.SetProgressPosition(j);
    }
    if (!Require(std::string(FirmwareLines.back()), "PROGRAM END", kProgramEndTimeout))
        return false;
    Form.SetProgressPosition(count);
    FirmwareLines.clear();
    return true;
}

TUpdateWorker::SumResult TUpdateWorker::CheckFinalSum() {
    std::string reply;
    if (!WaitReply(reply, kSumTimeout)) return SumResult::NoLine;
    return UpperAscii(Chars11To14(reply)) == UpperAscii(ExpectedSum) ? SumResult::Match
                                                                     : SumResult::Mismatch;
}

bool TUpdateWorker::RequireFinalSum() {
    switch (CheckFinalSum()) {
    case SumResult::Match:
        return true;
    case SumResult::NoLine:
        Fail(Failure::Program);
        return false;
    case SumResult::Mismatch:
        FailWithError(ChecksumFailedText(), Outcome::Checksum);
        return false;
    }
    return false;
}

void TUpdateWorker::SuccessfulEnd() {
    Form.SetBlinkTimer(false);
    Form.HideLabel1();
    Form.Beep();
    End(Outcome::Completed);
    ReportInfo(std::string(msg::kCompleted));
    Form.StartCloseTimer();
}

} // namespace ktr::update
