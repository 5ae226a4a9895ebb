#pragma once
// A scripted boot loader behind the worker's session seam, on a virtual clock: it hears a
// command only at its own line rate, answers from a table (with an optional delay), changes its
// rate after a speed reply, and answers the firmware's last line with "PROGRAM END" and its sum
// line. Everything the worker does is recorded for the tests to compare.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "update/ReplyLines.h"
#include "update/SessionLink.h"

namespace ktr::update::test {

struct Answer {
    std::string text;        // sent followed by CR LF
    std::uint32_t delay = 0; // ms after the command
};

struct SentLine {
    std::string text;
    int rate;
    bool operator==(const SentLine &) const = default;
};

class FakeBootLoader : public SessionLink {
public:
    // The usual answers of a healthy boot loader of any family.
    FakeBootLoader(std::filesystem::path path, std::string model);

    VirtualClock clock{5000};
    Wakeup activity;
    std::filesystem::path path;
    std::string model;
    int bitRate = 115200;                                 // the user's transfer rate (family 880)
    int portRate = 9600;                                  // what the worker set last
    int loaderRate = 9600;                                // what the boot loader listens at
    std::map<std::string, std::optional<Answer>> answers; // nullopt or absent: silent
    std::string lastLine; // the firmware line that draws "PROGRAM END"
    std::optional<Answer> programEnd = Answer{"PROGRAM END"};
    std::optional<Answer> sumLine; // the boot loader's sum line after "PROGRAM END"
    std::set<int> refusedRates;    // rates the port refuses
    // The port's transmit queue: each send adds its bytes, drainPerMs leave per millisecond. The
    // data phase must never hand over a line (but the last) while more than its fill level
    // (DataQueue.h) waits.
    bool modelQueue = false;
    long drainPerMs = 16;
    long pendingBytes = 0;
    long maxPendingAtDataSend = 0;
    std::function<void(FakeBootLoader &)> onSend; // runs after each recorded send
    // How late the reply to the n-th line sent (counting from 0) comes after the line was heard,
    // in place of its answer's own delay; for the last firmware line it delays "PROGRAM END" and
    // the sum line alike.
    std::map<std::size_t, std::uint32_t> replyDelayAt;
    bool linkLost = false;   // part of what was sent never reached the line
    bool deviceGone = false; // the device went away (what it took before, it delivered)

    std::vector<SentLine> sent;
    std::vector<std::uint32_t> sentAt; // the clock at each send
    std::vector<std::string> boxes;    // "error: ..." / "info: ..."
    // "bytes B", "range 0 N", "pos j", "blink on", "hide", "beep", "close"
    std::vector<std::string> view;
    std::vector<int> positions;         // each "pos" ...
    std::vector<std::size_t> sentAtPos; // ... and sent.size() when it came
    // The data phase: how many batches handed the lines over, and the least that was on its way
    // when one but the first began (0: the line ran dry meanwhile).
    int batches = 0;
    long minPendingAtBatch = -1;
    std::optional<TransferProgress> progressBytes; // what the worker counted of the file's lines

    // The firmware's last line draws "PROGRAM END" and then the sum line with this sum.
    void AnswerLastLine(std::string line, const std::string &sum) {
        lastLine = std::move(line);
        sumLine = Answer{SumLine(sum)};
    }
    // Bytes that arrive delay ms from now.
    void Arrive(std::string bytes, std::uint32_t delay = 0);
    // The sum line "CHECKSUM: " + sum (its characters 11 to 14 are the sum).
    static std::string SumLine(const std::string &sum) { return "CHECKSUM: " + sum; }

    const std::filesystem::path &FirmwarePath() const override { return path; }
    const std::string &ModelName() const override { return model; }
    int BitRate() const override { return bitRate; }
    void SendText(const std::string &text) override;
    // A cancel or a lost link while a batch goes out drops the lines behind it, as the session's
    // queue is dropped then: news on the activity wake-up during a send is one of those.
    void SendLines(const std::vector<std::string> &texts) override;
    std::string TakeReplyLine() override;
    // The owner thread is held up (a stopped or busy process): what arrives reaches the reply
    // lines only when the worker collects it.
    bool heldUntilCollected = false;
    int collects = 0;
    void CollectArrived() override;
    std::size_t PendingReplyLines() override;
    long PendingTransmitBytes() override;
    bool SetPortBitRate(int bitRate, std::string &reason) override;
    Wakeup &Activity() override { return activity; }
    bool LinkLost() const override { return linkLost || deviceGone; }
    bool SentDataLost() const override { return linkLost; }
    void SetProgressRange(int minimum, int maximum) override;
    void SetProgressPosition(int position) override;
    void SetProgressBytes(TransferProgress bytes) override;
    void SetBlinkTimer(bool enabled) override {
        view.push_back(enabled ? "blink on" : "blink off");
    }
    void HideLabel1() override { view.push_back("hide"); }
    void Beep() override { view.push_back("beep"); }
    void StartCloseTimer() override { view.push_back("close"); }
    void ShowErrorBox(const std::string &text) override { boxes.push_back("error: " + text); }
    void ShowInfoBox(const std::string &text) override { boxes.push_back("info: " + text); }
    void AwakeNotHeld(const std::string &) override {} // the session's, never the worker's

private:
    void Respond(const std::string &text, std::uint32_t heard);
    void Deliver();
    void Drain();
    std::uint32_t drainedAt_ = 0;
    struct Incoming {
        std::uint32_t at;
        std::string bytes;
    };
    std::deque<Incoming> incoming_;
    ReplyLines replyLines_;
    std::string partialLine_;
};

} // namespace ktr::update::test
