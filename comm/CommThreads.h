#pragma once
// The two threads of an open TCommX. The transmit thread hands queued blocks to the port at the
// pace of the line and counts each byte off once it has left (see LinePacer.h); it switches RTS
// around each burst in the half-duplex modes. The receive thread waits for line events and
// notifies the owner thread. The component starts them when the port opens and stops
// and joins them before it closes the port.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/Clock.h"
#include "comm/LinePacer.h"
#include "comm/port/SerialPort.h"

namespace ktr::comm {

class TCustomCommX;

class TCommTransThread {
public:
    TCommTransThread(TCustomCommX &owner, SerialPort &port);
    ~TCommTransThread(); // stops and joins
    TCommTransThread(const TCommTransThread &) = delete;
    TCommTransThread &operator=(const TCommTransThread &) = delete;

    void Start();
    // Blocks to send, in order (the component has already counted them in FTransBytes and
    // FTransBlocks). All or none join the queue.
    void Post(std::vector<std::string> blocks);
    // Sets the terminated flag and wakes the thread; Join waits for it to end.
    void Terminate();
    void Join();

    // Takes every queued block off the queue unwritten and counts it off, and gives up what the
    // system has not taken yet of the block being written.
    void DropQueued();
    void SetPurging(bool on) {
        FPurging = on;
        FWake.notify();
    }
    bool Purging() const { return FPurging; }
    // Half-duplex guard time in milliseconds.
    void SetHalfDelay(int ms) { FHalfDelay = ms; }
    int HalfDelay() const { return FHalfDelay; }

private:
    void Execute();
    bool TakeBlock(std::string &block);
    // Hands over what the line has room for of `block` from `done` on; false when it has none.
    bool HandOver(const std::string &block, std::size_t &done);
    // Counts off what has left the line by now.
    void CountLeft();
    // Gives up whatever is on its way: the backlog in the system and the rest of the block.
    void GiveUp(const std::string &block, std::size_t &done);
    // A line that has taken nothing for a whole TimeOutTrans: purged and reported.
    bool Stalled();
    std::uint32_t PaceStep(std::uint64_t backlog);
    void Sleep(Wakeup::Ticket ticket, std::uint32_t ms);
    void WaitForWork();
    void CountOff(std::uint64_t bytes);
    void FinishBlock(int unsentBytes, int blocks = 1);
    // The block being written, with every block joined to it, leaves the queue.
    void FinishCurrent(int unsentBytes);
    void JoinQueued(std::string &block, std::size_t &done);
    void HalfCtrlStart();
    void HalfCtrlEnd();
    bool Stopping() const { return FPurging || FTerminated; }

    TCustomCommX &FOwner;
    SerialPort &FPort;
    std::atomic<bool> FPurging{false};
    std::atomic<bool> FTerminated{false};
    std::atomic<int> FHalfDelay{0};
    std::mutex FQueueLock;
    std::condition_variable FQueueWake;
    std::deque<std::string> FQueue;
    bool FStarved = true;       // the thread found the queue empty at its last look (FQueueLock)
    std::uint64_t FTaken = 0;   // blocks taken off the queue so far (FQueueLock)
    std::uint64_t FCurrent = 0; // the number of the block being written (the thread's own)
    int FJoined = 0;            // blocks joined to the one being written (the thread's own)
    // Blocks up to this number lose what the system has not taken yet (DropQueued).
    std::atomic<std::uint64_t> FDropThrough{0};
    Wakeup FWake; // a purge or the end cuts a pacing sleep short
    LinePacer FPacer;
    std::uint32_t FLastProgress = 0; // when the line last took a byte
    std::thread FThread;
};

class TCommReceiveThread {
public:
    TCommReceiveThread(TCustomCommX &owner, SerialPort &port);
    ~TCommReceiveThread(); // stops and joins
    TCommReceiveThread(const TCommReceiveThread &) = delete;
    TCommReceiveThread &operator=(const TCommReceiveThread &) = delete;

    void Start();
    // Sets the terminated flag and wakes the thread's wait (through the port).
    void Terminate();
    void Join();

private:
    void Execute();

    TCustomCommX &FOwner;
    SerialPort &FPort;
    std::atomic<bool> FTerminated{false};
    std::thread FThread;
};

} // namespace ktr::comm
