#pragma once
// What a worker reaches of its dialog ("Form"): the firmware it was given, the port, and the
// controls it drives. The update session implements it over the real port and the owner thread;
// unit tests implement it with a scripted boot loader on a virtual clock.
//
// Threads: every call comes from the worker. The view calls are carried over to the owner
// thread in the order they are made and return at once; the two boxes return once dismissed.
#include <filesystem>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "update/UpdateView.h"

namespace ktr::update {

class SessionLink : public UpdateView {
public:
    // Copies made when the session started.
    virtual const std::filesystem::path &FirmwarePath() const = 0;
    virtual const std::string &ModelName() const = 0;
    // The transfer rate the user chose (family 880), read when the speed change is reached.
    virtual int BitRate() const = 0;

    // The text followed by one carriage return.
    virtual void SendText(const std::string &text) = 0;
    // Each text followed by one carriage return, in order: a batch of firmware lines handed
    // over at one wake-up. The session queues them together, all or none.
    virtual void SendLines(const std::vector<std::string> &texts) {
        for (const auto &text : texts)
            SendText(text);
    }
    // The oldest reply line not taken yet, or the empty text.
    virtual std::string TakeReplyLine() = 0;
    // Brings in what has arrived but not reached the reply lines yet: bytes waiting in the port
    // and news queued for the owner thread. A wait calls it before it gives up, so that a reply
    // that came in time is not lost to a process that was stopped or busy (a sleep of the
    // computer) and woke with its deadline already past.
    virtual void CollectArrived() = 0;
    // Entries not taken yet, empty ones included.
    virtual std::size_t PendingReplyLines() = 0;
    // Bytes handed to the port that have not left it for the line yet.
    virtual long PendingTransmitBytes() = 0;
    // False, with the port's reason, when the port refuses the rate.
    virtual bool SetPortBitRate(int bitRate, std::string &reason) = 0;
    // Notified whenever there is news for a waiting worker: a reply line, the transmit queue
    // fallen to the data phase's refill level (DataQueue.h) or empty, room in it, the link lost.
    // The worker's waits sleep on it instead of polling.
    virtual Wakeup &Activity() = 0;
    // True once part of what was handed to the port never reached the line (a block given up
    // after the write time-out) or the device went away: nothing more goes out or comes in.
    virtual bool LinkLost() const = 0;
    // True once part of what was handed to the port never reached the line: the run cannot
    // succeed any more, whatever line is waiting. (A device that went away has still delivered
    // what it took before, and the replies that came before it went are replies.)
    virtual bool SentDataLost() const = 0;

    // The view calls of UpdateView, made here from the worker thread.
};

} // namespace ktr::update
