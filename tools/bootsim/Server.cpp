/*
 * Drives one pseudo-terminal through a poll loop. Wait reads bytes within the pacer's allowance,
 * ReadLine turns them into queued lines or noise, HandleLines passes lines to the session, and
 * RunDueActions carries out scheduled replies once their time has come. The actions_ queue couples
 * these steps: while it holds anything, no further line is handed over, as with a loader busy
 * answering. With repeat, a new Session follows each ended or idle one. Sessions that saw any
 * traffic are kept in finished_ for the report and the exit code.
 */
#include "tools/bootsim/Server.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <poll.h>
#include <unistd.h>

namespace ktr::bootsim {
namespace {

// A flood goes out in pieces of this size, so that it never lies in memory whole.
constexpr std::size_t kFloodChunk = 64 * 1024;
// How long a finished session waits for the loader to read its last reply.
constexpr std::int64_t kDrainUs = 2'000'000;
// How long the slave's input queue must stay empty before the last reply counts as read.
constexpr std::int64_t kQuietUs = 100'000;

// Rounds up to whole milliseconds so poll does not wake just before the due time, and caps the
// value at 60 s so the int cast cannot overflow; for example 1500 µs becomes 2 ms.
int ToPollMs(std::int64_t us) {
    return static_cast<int>(std::min<std::int64_t>((us + 999) / 1000, 60'000));
}

void PrintSummary(std::size_t number, const Session &session) {
    const SessionLog &log = session.Log();
    std::cerr << "bootsim: session " << number << ": "
              << (session.Correct()    ? "complete and correct"
                  : session.Complete() ? "complete, with problems"
                                       : "incomplete")
              << " (" << log.dataLines << " data lines, " << log.dataBytes << " bytes, sum "
              << Hex4(log.imageSum) << ")\n";
    for (const std::string &problem : log.problems)
        std::cerr << "bootsim:   " << problem << "\n";
}

} // namespace

// rate_ starts at the configured rate and changes only through SwitchRate actions or the reset
// after a completed session.
Server::Server(const Options &options, Pty &pty, int stopFd)
    : options_(options), pty_(pty), stopFd_(stopFd), rate_(options.rate), pacer_(options.pace) {}

std::int64_t Server::NowUs() const {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 start_)
        .count();
}

int Server::Run() {
    StartSession();
    while (Step()) {
    }
    EndSession();
    // A system failure wins over the update's outcome.
    if (failed_) return kExitSystem;
    return Ok() ? kExitUpdateOk : kExitUpdateNotOk;
}

bool Server::Ok() const {
    // A run in which no session saw any traffic counts as not ok.
    return !finished_.empty() && std::all_of(finished_.begin(), finished_.end(),
                                             [](const auto &f) { return f.session.Correct(); });
}

void Server::StartSession() {
    SessionConfig config;
    config.table = TableFor(options_.family);
    config.model = options_.model;
    config.bootSum = options_.bootSum;
    config.uleDelayMs = options_.uleDelayMs;
    config.faults = options_.faults;
    session_ = std::make_unique<Session>(std::move(config));
    // The idle timeout counts from the start of each session, not from the previous session's last
    // byte.
    lastActivityUs_ = NowUs();
}

void Server::EndSession() {
    if (!session_) return;
    // Pending replies are dropped so that nothing scheduled for this session is written during the
    // next one.
    actions_.clear();
    session_->Finish();
    // A session that saw neither a command nor noise is discarded, so idle rollovers add nothing
    // to the report.
    if (session_->Seen()) {
        finished_.push_back({std::move(*session_), rate_});
        PrintSummary(finished_.size(), finished_.back().session);
    }
    session_.reset();
}

bool Server::Step() {
    if (stopped_ || failed_ || !pty_.IsOpen()) return false;
    const std::int64_t now = NowUs();
    RunDueActions(now);
    // A due action may hang up the line or fail, so this is checked again before any more lines
    // are handled.
    if (!pty_.IsOpen() || failed_) return false;
    HandleLines(now);
    // A session rolls over only when no reply is pending and it has either ended (complete or hung
    // up) or been idle for the timeout.
    if (actions_.empty() && (session_->Ended() || IdleExpired(now))) {
        // Read before EndSession moves the session into finished_.
        const bool completed = session_->Complete();
        if (session_->Ended()) DrainToLoader();
        // Without repeat, or after a hang-up, the run ends here, leaving EndSession to Run.
        if (!options_.repeat || session_->HungUp()) return false;
        if (session_->Seen()) {
            EndSession();
            if (completed) rate_ = options_.rate; // the scanner was switched off and on again
        }
        StartSession();
        // Skips the poll so that the queued lines are handled by the new session on the next Step.
        if (!lines_.empty()) return true; // lines that came after the end go to the new session
    }
    if (actions_.empty() || actions_.front().dueUs > now) Wait(now);
    return true;
}

bool Server::IdleExpired(std::int64_t nowUs) const {
    return options_.idleTimeoutMs != 0 &&
           nowUs - lastActivityUs_ >= static_cast<std::int64_t>(options_.idleTimeoutMs) * 1000;
}

// waitUs stays -1, so poll blocks with no timeout, when nothing is scheduled, no idle timeout is
// set and the pacer allows reading.
void Server::Wait(std::int64_t nowUs) {
    std::int64_t waitUs = -1;
    auto earliest = [&](std::int64_t us) { waitUs = waitUs < 0 ? us : std::min(waitUs, us); };
    if (!actions_.empty()) earliest(std::max<std::int64_t>(0, actions_.front().dueUs - nowUs));
    if (options_.idleTimeoutMs != 0)
        earliest(std::max<std::int64_t>(
            0, lastActivityUs_ + static_cast<std::int64_t>(options_.idleTimeoutMs) * 1000 - nowUs));
    // When the pacer's budget is spent, the master is polled with no events, so only the stop
    // descriptor can wake poll, and the timeout is cut to when the budget returns.
    const bool mayRead = pacer_.Allowance(nowUs, rate_) > 0;
    if (!mayRead) earliest(pacer_.WaitUs(nowUs));

    pollfd fds[2] = {{stopFd_, POLLIN, 0},
                     {pty_.Master(), static_cast<short>(mayRead ? POLLIN : 0), 0}};
    const int n = ::poll(fds, 2, waitUs < 0 ? -1 : ToPollMs(waitUs));
    // EINTR just ends this wait and the next Step tries again; any other poll error ends the run.
    if (n < 0 && errno != EINTR) failed_ = true;
    if (n <= 0) return;
    if (fds[0].revents != 0) stopped_ = true;
    // Takes the time again, because poll may have slept.
    if (mayRead && fds[1].revents != 0) ReadLine(NowUs());
}

void Server::ReadLine(std::int64_t nowUs) {
    // Reads no more than the pacer allows, so the loader's bytes are taken in at roughly the
    // simulated rate.
    const std::size_t asked = pacer_.Allowance(nowUs, rate_);
    std::string buffer(asked, '\0');
    const ssize_t n = ::read(pty_.Master(), buffer.data(), buffer.size());
    if (n < 0) {
        if (errno != EAGAIN && errno != EINTR) {
            std::cerr << "bootsim: reading the line failed\n";
            failed_ = true;
        }
        return;
    }
    buffer.resize(static_cast<std::size_t>(n));
    lastActivityUs_ = nowUs;
    pacer_.Consumed(buffer.size(), asked, nowUs, rate_);
    // Bytes read while the loader's rate differs from rate_ are logged as noise and never reach
    // the line splitter.
    const int lineRate = pty_.LineRate();
    if (lineRate != rate_) {
        session_->Noise(buffer.size(), lineRate, rate_, NowMs());
        Trace("noise at " + std::to_string(lineRate) + " bit/s:", buffer);
        return;
    }
    for (std::string &text : splitter_.Feed(buffer))
        lines_.push_back(std::move(text));
}

void Server::HandleLines(std::int64_t nowUs) {
    // The boot loader takes the next line only when it has finished answering the last one.
    while (actions_.empty() && !lines_.empty() && !session_->Ended()) {
        std::string line = std::move(lines_.front());
        lines_.pop_front();
        Trace("<-", line);
        // In repeat mode a lone CR after the probe starts a fresh session, and that same line is
        // then handled by the new session.
        if (options_.repeat && session_->IsRestart(line)) {
            EndSession();
            StartSession();
        }
        // Delays add up from now; for example, actions with delays of 500 and 0 ms are both due
        // 500 ms from now.
        std::int64_t due = nowUs;
        for (Action &action : session_->HandleLine(line, rate_, NowMs())) {
            due += static_cast<std::int64_t>(action.delayMs) * 1000;
            actions_.push_back({due, std::move(action)});
        }
    }
}

// A loader listening at another rate receives garbage of the same length, as from a UART.
void Server::Write(const std::string &bytes) {
    const int lineRate = pty_.LineRate();
    const bool garbled = lineRate != rate_;
    if (garbled) session_->ReplyGarbled(lineRate, rate_, NowMs());
    const std::string sent = garbled ? NoiseBytes(bytes.size()) : bytes;
    Trace(garbled ? "-> (garbled at the loader's rate)" : "->", sent);
    // A failed write is only reported; the session goes on.
    if (!pty_.WriteAll(sent)) std::cerr << "bootsim: the loader does not read\n";
}

// As fast as the pty takes it, like every reply: bootsim paces only what it reads. A stop signal
// ends it between two pieces.
void Server::Flood(const Action &flood) {
    const int lineRate = pty_.LineRate();
    const bool garbled = lineRate != rate_;
    if (garbled) session_->ReplyGarbled(lineRate, rate_, NowMs());
    Trace("-> flood of " + std::to_string(flood.floodBytes) + " bytes" +
          (flood.floodLine ? ", a line end after every " + std::to_string(flood.floodLine)
                           : std::string(", no line end")) +
          (garbled ? " (garbled at the loader's rate)" : ""));
    // The loop ends at the first empty piece that Next returns.
    FloodText text(flood.floodBytes, flood.floodLine);
    std::size_t sent = 0;
    for (std::string piece = text.Next(kFloodChunk); !piece.empty();
         piece = text.Next(kFloodChunk)) {
        if (garbled) piece = NoiseBytes(piece.size());
        // sent is passed to every WriteAll, and it is what the message and FloodSent report,
        // including after a write that stopped partway.
        if (!pty_.WriteAll(piece, &sent)) {
            std::cerr << "bootsim: the loader does not read (flood stopped after " << sent
                      << " bytes)\n";
            break;
        }
        pollfd stop{stopFd_, POLLIN, 0};
        // A zero timeout only checks for a pending stop signal without waiting.
        if (::poll(&stop, 1, 0) > 0) {
            stopped_ = true;
            break;
        }
    }
    // Called once per flood action, so FloodSent fills the logged floods in the order Deliver
    // added them.
    session_->FloodSent(sent);
}

void Server::RunDueActions(std::int64_t nowUs) {
    // Stops as soon as the pty closes, for example after a HangUp action. Each action refreshes
    // lastActivityUs_, so a long run of replies does not trip the idle timeout.
    while (!actions_.empty() && actions_.front().dueUs <= nowUs && pty_.IsOpen()) {
        // Moved out before pop_front, because the queue element is destroyed by it.
        const Action action = std::move(actions_.front().action);
        actions_.pop_front();
        lastActivityUs_ = nowUs;
        switch (action.kind) {
        case Action::Kind::Write:
            Write(action.bytes);
            break;
        case Action::Kind::Break:
            pty_.SendBreak();
            break;
        case Action::Kind::SwitchRate:
            // Changes only the simulator's side. Until the loader sets the same rate on the slave,
            // its bytes count as noise and replies go out garbled.
            rate_ = action.rate;
            Trace("now at " + std::to_string(rate_) + " bit/s");
            break;
        case Action::Kind::HangUp:
            pty_.HangUp();
            break;
        case Action::Kind::Flood:
            Flood(action);
            break;
        }
    }
}

// One line on stderr with the time since the start; bytes shown printable, others as \xNN.
void Server::Trace(std::string_view what, std::optional<std::string_view> bytes) const {
    if (!options_.verbose) return;
    char time[32];
    std::snprintf(time, sizeof time, "%10.3f", static_cast<double>(NowUs()) / 1e6);
    std::cerr << "bootsim: " << time << " " << what;
    if (bytes) {
        std::cerr << " \"";
        for (const char c : *bytes) {
            const auto u = static_cast<unsigned char>(c);
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            // Backslash is escaped too, so a literal backslash cannot be mistaken for an \xNN
            // escape.
            std::cerr << (u >= 32 && u < 127 && c != '\\' ? std::string(1, c) : std::string(hex));
        }
        std::cerr << '"';
    }
    std::cerr << "\n";
}

void Server::DrainToLoader() {
    // Bytes written to the master reach the slave's input queue a moment later, and closing the
    // master discards what the loader has not read: wait until the queue has stayed empty.
    const std::int64_t until = NowUs() + kDrainUs;
    // emptySince is reset while bytes are still queued, so the loop ends after 100 ms of an empty
    // queue or 2 s in all, whichever comes first.
    std::int64_t emptySince = NowUs();
    while (pty_.IsOpen() && !stopped_) {
        const std::int64_t now = NowUs();
        if (pty_.UnreadBySlave() > 0) emptySince = now;
        if (now - emptySince >= kQuietUs || now >= until) break;
        pollfd stop{stopFd_, POLLIN, 0};
        // The 5 ms poll on the stop descriptor also sets how often the queue is sampled.
        if (::poll(&stop, 1, 5) > 0) stopped_ = true;
    }
}

} // namespace ktr::bootsim
