#pragma once
// The two threads of an open TCommX. The transmit thread writes queued blocks to the port (and
// switches RTS around each burst in the half-duplex modes); the receive thread waits for line
// events and notifies the owner thread. The component starts them when the port opens and stops
// and joins them before it closes the port.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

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
    // One block to send (the component has already counted it in FTransBytes/FTransBlocks).
    void Post(std::string block);
    // Sets the terminated flag and wakes the thread; Join waits for it to end.
    void Terminate();
    void Join();

    // Takes every queued block off the queue unwritten and counts it off.
    void DropQueued();
    void SetPurging(bool on) { FPurging = on; }
    bool Purging() const { return FPurging; }
    // Half-duplex guard time in milliseconds.
    void SetHalfDelay(int ms) { FHalfDelay = ms; }
    int HalfDelay() const { return FHalfDelay; }

private:
    void Execute();
    bool TakeBlock(std::string &block);
    void WriteBlock(const std::string &block);
    void FinishBlock(int size);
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
