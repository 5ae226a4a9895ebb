/*
 * Implements the session's state machine. In command mode, each line is checked against the
 * dialogue by Track, looked up in the family table and answered. A reply that enters data mode
 * switches HandleLine to summing S-records until a termination record, which leaves data mode and
 * sends the program-end reply with the image sum. Every reply passes through Deliver, where
 * configured faults can drop, replace or delay it, prefix it with noise, precede it with a break,
 * or put a flood in its place. Every deviation goes into log_.problems, and Correct requires that
 * list to be empty.
 */
#include "tools/bootsim/Session.h"

#include <cstdio>
#include <utility>

#include "codec/SRecord.h"

namespace ktr::bootsim {
namespace {

constexpr std::string_view kCrLf = "\r\n";
// Beyond this many, corrupt data lines are only counted.
constexpr std::size_t kMaxLineProblems = 50;

std::string Quoted(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted.append(1, '"').append(text).append(1, '"');
    return quoted;
}

std::string FaultName(FaultKind kind) {
    switch (kind) {
    case FaultKind::NoReply:
        return "no-reply";
    case FaultKind::WrongReply:
        return "wrong-reply";
    case FaultKind::DelayReply:
        return "delay-reply";
    case FaultKind::Noise:
        return "noise";
    case FaultKind::Break:
        return "break";
    case FaultKind::Flood:
        return "flood";
    }
    return "?";
}

} // namespace

std::string Hex4(std::uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value));
    return text;
}

// Holds one counter per reply fault, indexed like replyFaults, counting how often that fault's key
// matched.
Session::Session(SessionConfig config)
    : config_(std::move(config)), faultCounts_(config_.faults.replyFaults.size(), 0) {}

Actions Session::HandleLine(std::string_view line, int rate, std::uint32_t timeMs) {
    // After a hang-up every line is ignored and nothing is answered.
    if (hungUp_) return {};
    return dataMode_ ? HandleDataLine(line, rate, timeMs) : HandleCommand(line, rate, timeMs);
}

void Session::Noise(std::size_t bytes, int lineRate, int simRate, std::uint32_t timeMs) {
    // A burst is told apart by the number of lines received before it, so noise interrupted by a
    // line starts a new entry.
    const std::size_t lines = log_.commands.size() + log_.dataLines;
    if (!log_.noise.empty()) {
        NoiseSeen &last = log_.noise.back();
        if (last.afterLines == lines && last.lineRate == lineRate && last.simRate == simRate) {
            last.bytes += bytes; // the same burst, read in pieces
            return;
        }
    }
    log_.noise.push_back({bytes, lineRate, simRate, timeMs, lines});
    // Before the probe has found the rate, bytes at other rates are the loader searching.
    if (next_ > 0)
        Problem(std::to_string(bytes) + " byte(s) at " + std::to_string(lineRate) +
                " bit/s while the boot loader listened at " + std::to_string(simRate) + " bit/s");
}

void Session::ReplyGarbled(int lineRate, int simRate, std::uint32_t timeMs) {
    Problem("a reply went out at " + std::to_string(simRate) +
            " bit/s while the loader listened at " + std::to_string(lineRate) + " bit/s (" +
            std::to_string(timeMs) + " ms)");
}

void Session::FloodSent(std::size_t bytes) {
    // floodsSent_ walks log_.floods in order; a report beyond the logged floods is ignored.
    if (floodsSent_ < log_.floods.size()) log_.floods[floodsSent_++].sent = bytes;
}

void Session::Finish() {
    if (Seen() && !Complete()) Problem("the update stopped before " + Quoted(NextStep()));
}

bool Session::IsRestart(std::string_view line) const {
    // At next_ of 0 or 1 a lone CR still belongs to the probe (see Track), so it does not restart
    // the session.
    return line.empty() && !dataMode_ && next_ > 1;
}

std::string_view Session::NextStep() const {
    const auto &dialogue = config_.table->dialogue;
    return next_ < dialogue.size() ? dialogue[next_] : std::string_view{};
}

Actions Session::HandleCommand(std::string_view line, int rate, std::uint32_t timeMs) {
    // Logged and tracked before the lookup, so unknown commands also appear in the report and the
    // dialogue check.
    log_.commands.push_back({std::string(line), rate, timeMs, std::nullopt, {}});
    Track(line);
    const CommandRow *row = config_.table->Find(line);
    if (row == nullptr) Problem("unknown command " + Quoted(line));
    // With the silent fault nothing is answered, but the command is still logged and tracked.
    if (config_.faults.silent) return {};

    Reply reply;
    if (row != nullptr) {
        reply.text = AnswerFor(*row);
        reply.delayMs = row->answer == Answer::AfterUleDelay ? config_.uleDelayMs : 0;
        reply.switchToRate = row->switchToRate;
        reply.entersDataMode = row->answer == Answer::EnterDataMode;
    } else {
        reply.text = kErrorReply;
    }
    // Faults are matched against kLoneCrKey in place of an empty line.
    return Deliver(line.empty() ? kLoneCrKey : line, std::move(reply), log_.commands.back());
}

Actions Session::HandleDataLine(std::string_view line, int rate, std::uint32_t timeMs) {
    // Every data-mode line counts, corrupt ones included, so the hang-up fault counts lines
    // received.
    ++log_.dataLines;
    const bool termination = TakeRecordData(line);
    // The hang-up takes precedence even over a termination record on the same line.
    if (config_.faults.hangupAfter && log_.dataLines >= *config_.faults.hangupAfter) {
        hungUp_ = true;
        Action hangUp;
        hangUp.kind = Action::Kind::HangUp;
        return {hangUp};
    }
    return termination ? EndOfData(line, rate, timeMs) : Actions{};
}

bool Session::TakeRecordData(std::string_view line) {
    std::string error;
    const auto rec = codec::ReadRecordStrict(line, &error);
    if (!rec) {
        ++log_.corruptLines;
        if (log_.corruptLines <= kMaxLineProblems)
            Problem("data line " + std::to_string(log_.dataLines) + " is corrupt (" + error +
                    "): " + Quoted(line));
        return false;
    }
    // The header sum is the last two data bytes, read big-endian; for example, bytes 0x12 0x34
    // give 0x1234.
    if (rec->type == 0 && rec->dataLength >= 2) {
        const auto *d = rec->data.data() + rec->dataLength - 2;
        log_.headerSum = static_cast<std::uint16_t>(d[0] << 8 | d[1]);
    }
    if (rec->type >= 1 && rec->type <= 3) {
        for (std::size_t i = 0; i < rec->dataLength; ++i)
            log_.imageSum = static_cast<std::uint16_t>(log_.imageSum + rec->data[i]);
        log_.dataBytes += rec->dataLength;
    }
    // Only S7, S8 and S9 end data mode; corrupt lines never do.
    return rec->type >= 7 && rec->type <= 9;
}

Actions Session::EndOfData(std::string_view line, int rate, std::uint32_t timeMs) {
    dataMode_ = false;
    log_.commands.push_back({std::string(line), rate, timeMs, std::nullopt, {}});
    // The data transfer counts as one dialogue step, tracked as kDataStep.
    Track(kDataStep);
    // Compared only when an S0 header supplied a sum.
    if (log_.headerSum && *log_.headerSum != log_.imageSum)
        Problem("the image's sum " + Hex4(log_.imageSum) + " differs from the header's " +
                Hex4(*log_.headerSum));

    Reply reply;
    reply.text = kProgramEnd;
    if (!config_.faults.noSum) {
        const std::uint16_t sum =
            config_.faults.wrongSum ? static_cast<std::uint16_t>(log_.imageSum + 1) : log_.imageSum;
        reply.trailer = std::string(kDataSumPrefix) + Hex4(sum);
    }
    return Deliver(kEndKey, std::move(reply), log_.commands.back());
}

std::string Session::AnswerFor(const CommandRow &row) const {
    const bool other = config_.faults.wrongModel;
    switch (row.answer) {
    case Answer::ModelName:
        return other ? OtherModelName(config_.model) : config_.model;
    case Answer::BootSum:
        return std::string(kBootSumPrefix) +
               std::string(other ? kRefusedBootSum : std::string_view(config_.bootSum));
    case Answer::Fixed:
    case Answer::AfterUleDelay:
    case Answer::EnterDataMode:
        break;
    }
    return std::string(row.text);
}

Actions Session::Deliver(std::string_view key, Reply reply, CommandSeen &seen) {
    bool answer = true;
    bool sendBreak = false;
    std::string noise;
    Actions floods;
    const auto &faults = config_.faults.replyFaults;
    // Every matching fault bumps its own counter even when its occurrence does not apply. So
    // occurrence N fires on the Nth matching line, and occurrence 0 fires every time.
    for (std::size_t i = 0; i < faults.size(); ++i) {
        const ReplyFault &fault = faults[i];
        if (!fault.Matches(key)) continue;
        ++faultCounts_[i];
        if (fault.occurrence != 0 && fault.occurrence != faultCounts_[i]) continue;
        seen.faults.push_back(FaultName(fault.kind));
        switch (fault.kind) {
        case FaultKind::NoReply:
            answer = false;
            break;
        case FaultKind::WrongReply:
            reply.text = fault.text;
            break;
        case FaultKind::DelayReply:
            reply.delayMs += fault.delayMs;
            break;
        case FaultKind::Noise:
            noise += NoiseBytes(fault.noiseBytes);
            break;
        case FaultKind::Break:
            sendBreak = true;
            break;
        case FaultKind::Flood:
            // In place of the reply, and like a missing reply the command has no effect.
            answer = false;
            log_.floods.push_back(
                {seen.command, fault.floodBytes, fault.floodLine, 0, seen.timeMs});
            floods.push_back({Action::Kind::Flood, 0, {}, 0, fault.floodBytes, fault.floodLine});
            break;
        }
    }
    // When the reply is dropped and no flood replaces it, nothing at all goes out, not even a
    // requested break or noise.
    if (!answer && floods.empty()) return {};

    Actions actions;
    // A break, when asked for, always comes before anything else.
    if (sendBreak) actions.push_back({Action::Kind::Break, 0, {}, 0});
    if (!answer) {
        if (!noise.empty()) actions.push_back({Action::Kind::Write, 0, std::move(noise), 0});
        actions.insert(actions.end(), floods.begin(), floods.end());
    } else {
        seen.reply = reply.text;
        if (!reply.trailer.empty()) log_.sumLine = reply.trailer;
        if (reply.entersDataMode) dataMode_ = true;
        // Noise goes in front of the reply in the same write; the trailer, such as the sum line,
        // follows as its own CRLF-ended line.
        std::string bytes = noise + reply.text + std::string(kCrLf);
        if (!reply.trailer.empty()) bytes += reply.trailer + std::string(kCrLf);
        actions.push_back({Action::Kind::Write, 0, std::move(bytes), 0});
        // Queued after the write, so the reply still goes out at the old rate.
        if (reply.switchToRate != 0)
            actions.push_back({Action::Kind::SwitchRate, 0, {}, reply.switchToRate});
    }
    // The whole delay goes on the first action; the later ones carry no delay of their own.
    actions.front().delayMs = reply.delayMs;
    return actions;
}

void Session::Track(std::string_view command) {
    const auto &dialogue = config_.table->dialogue;
    // next_ advances only when the command matches the step that is due.
    if (next_ < dialogue.size() && config_.table->StepMatches(dialogue[next_], command)) {
        ++next_;
        return;
    }
    // Another lone carriage return at the rate just found is harmless.
    if (command.empty() && next_ == 1) return;
    if (next_ < dialogue.size())
        Problem(Quoted(command) + " arrived where " + Quoted(dialogue[next_]) + " was due");
    else
        Problem(Quoted(command) + " arrived after the end of the update");
}

void Session::Problem(std::string text) {
    log_.problems.push_back(std::move(text));
}

} // namespace ktr::bootsim
