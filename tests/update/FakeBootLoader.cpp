/*
 * A scripted boot loader for update tests. Each sent line is logged with the port rate, and a
 * canned answer is scheduled on a fake clock only when the port rate equals the loader's. Answers
 * wait in a time-ordered queue until Deliver moves those due into reply lines. TakeReplyLine and
 * PendingReplyLines do this on demand, unless heldUntilCollected leaves it to CollectArrived. With
 * modelQueue set, a transmit queue drained at drainPerMs bytes per millisecond delays when each
 * command is heard; the progress setters only log what the view was told.
 */
#include "FakeBootLoader.h"

#include <algorithm>
#include <limits>

#include "update/DataQueue.h"

namespace ktr::update::test {

FakeBootLoader::FakeBootLoader(std::filesystem::path path_, std::string model_)
    : path(std::move(path_)), model(std::move(model_)) {
    // Default answers for every command of the dialogue; an entry holding no Answer gets no reply
    // at all.
    answers[""] = Answer{"BOOT"};
    answers["*MDL"] = Answer{model};
    answers["*SUM"] = Answer{SumLine("0000")};
    answers["*SPD 3"] = Answer{"SPEED 38400 bps"};
    answers["*SPD 4"] = Answer{"SPEED 57600 bps"};
    answers["*SPD 5"] = Answer{"SPEED 115200 bps"};
    for (const char *ok :
         {"*PGL 11000000000", "*PGL 110000000", "*PGL 1000000000000000000", "*ULE", "*PRG", "*OFF"})
        answers[ok] = Answer{"OK"};
    answers["*SCB 1"] = Answer{"SCB 1"};
}

// Wakes the clock at the arrival time so a waiting worker sees the bytes.
void FakeBootLoader::Arrive(std::string bytes, std::uint32_t delay) {
    incoming_.push_back({clock.now_ms() + delay, std::move(bytes)});
    clock.wake_at(incoming_.back().at);
}

void FakeBootLoader::SendText(const std::string &text) {
    sent.push_back({text, portRate});
    sentAt.push_back(clock.now_ms());
    if (modelQueue) {
        Drain();
        // A data line starts with 'S' and differs from lastLine. The queue depth just before it is
        // tracked as a maximum, and each line adds its text plus one CR.
        const bool dataLine = !text.empty() && text[0] == 'S' && text != lastLine;
        if (dataLine) maxPendingAtDataSend = std::max(maxPendingAtDataSend, pendingBytes);
        pendingBytes += static_cast<long>(text.size()) + 1;
    }
    // The boot loader hears the command once its last byte has left the queue.
    const auto heard =
        static_cast<std::uint32_t>(modelQueue ? (pendingBytes + drainPerMs - 1) / drainPerMs : 0);
    // A command sent at a rate other than the loader's is logged but never answered.
    if (portRate == loaderRate) Respond(text, heard);
    if (onSend) onSend(*this);
}

void FakeBootLoader::SendLines(const std::vector<std::string> &texts) {
    // From the second batch on, this records the lowest queue depth seen as a batch starts; -1
    // means none yet.
    if (modelQueue && batches++ > 0) {
        Drain();
        minPendingAtBatch =
            minPendingAtBatch < 0 ? pendingBytes : std::min(minPendingAtBatch, pendingBytes);
    }
    for (const auto &text : texts) {
        const Wakeup::Ticket ticket = activity.ticket();
        SendText(text);
        // The rest of the batch is dropped once the activity ticket moves during a send or the
        // link is lost.
        if (activity.ticket() != ticket || LinkLost()) return;
    }
}

void FakeBootLoader::Respond(const std::string &text, std::uint32_t heard) {
    static const std::map<std::string, int> kSpeeds = {
        {"*SPD 3", 38400}, {"*SPD 4", 57600}, {"*SPD 5", 115200}};
    // A replyDelayAt entry keyed by this line's index in sent replaces the answer's own delay.
    auto delayed = replyDelayAt.find(sent.size() - 1);
    auto delay = [&](const Answer &a) {
        return heard + (delayed == replyDelayAt.end() ? a.delay : delayed->second);
    };
    // Sending lastLine again is answered with programEnd and sumLine, whichever are set, instead
    // of the table.
    if (!lastLine.empty() && text == lastLine) {
        if (programEnd) Arrive(programEnd->text + "\r\n", delay(*programEnd));
        if (sumLine) Arrive(sumLine->text + "\r\n", delay(*sumLine));
        return;
    }
    auto answer = answers.find(text);
    if (answer == answers.end() || !answer->second) return;
    Arrive(answer->second->text + "\r\n", delay(*answer->second));
    // Later commands must come at the new rate to be answered.
    if (auto speed = kSpeeds.find(text); speed != kSpeeds.end()) loaderRate = speed->second;
}

// Moves what has arrived by now into the reply lines. Like bytes on a line, nothing overtakes
// what was sent before it.
void FakeBootLoader::Deliver() {
    // The time difference is read as signed 32-bit so the comparison holds across wraparound of
    // the millisecond counter.
    while (!incoming_.empty() &&
           static_cast<std::int32_t>(clock.now_ms() - incoming_.front().at) >= 0) {
        replyLines_.Append(incoming_.front().bytes, partialLine_);
        incoming_.pop_front();
    }
}

std::string FakeBootLoader::TakeReplyLine() {
    if (!heldUntilCollected) Deliver();
    return replyLines_.Take();
}

std::size_t FakeBootLoader::PendingReplyLines() {
    if (!heldUntilCollected) Deliver();
    return replyLines_.Count();
}

void FakeBootLoader::CollectArrived() {
    ++collects;
    Deliver();
}

bool FakeBootLoader::SetPortBitRate(int rate, std::string &reason) {
    if (refusedRates.count(rate)) {
        reason = "refused by the fake port";
        return false;
    }
    portRate = rate;
    return true;
}

void FakeBootLoader::SetProgressRange(int minimum, int maximum) {
    view.push_back("range " + std::to_string(minimum) + " " + std::to_string(maximum));
}

void FakeBootLoader::SetProgressBytes(TransferProgress bytes) {
    view.push_back("bytes " +
                   std::to_string(bytes.At(0, std::numeric_limits<int>::max(), 0).bytesAll));
    progressBytes = std::move(bytes);
}

void FakeBootLoader::Drain() {
    const auto now = clock.now_ms();
    // Drains drainPerMs bytes per elapsed millisecond, never below zero; for example, 100 pending
    // bytes at 12/ms after 5 ms leave 40.
    pendingBytes = std::max(0L, pendingBytes - drainPerMs * static_cast<long>(now - drainedAt_));
    drainedAt_ = now;
}

long FakeBootLoader::PendingTransmitBytes() {
    if (modelQueue) {
        Drain();
        // The moments the queue will have fallen to the data phase's levels and to none wake a
        // worker waiting for them.
        const DataQueueLevels levels = DataQueueLevelsFor(portRate);
        // For each level still below the queue, the clock is woken at the rounded-up millisecond
        // when draining reaches it.
        for (long level : {levels.fill, levels.refill, 0L})
            if (pendingBytes > level)
                clock.wake_at(clock.now_ms() +
                              (pendingBytes - level + drainPerMs - 1) / drainPerMs);
    }
    return pendingBytes;
}

void FakeBootLoader::SetProgressPosition(int position) {
    view.push_back("pos " + std::to_string(position));
    positions.push_back(position);
    sentAtPos.push_back(sent.size());
}

} // namespace ktr::update::test
