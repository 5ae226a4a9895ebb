// TCommX over the POSIX serial port on a real pseudo-terminal: the slave is the COM port (mapped
// through $KTR_LDR_PORTS), the master is the far end. Real time; each test takes well under a
// second.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Pty.h"
#include "comm/CommX.h"

namespace ktr::comm {
namespace {

using namespace std::chrono;
using test::OtherHolder;
using test::PortDirectory;
using test::Pty;

constexpr char kXoff = 0x13, kXon = 0x11;

class PtyComm : public ::testing::Test {
protected:
    Pty far;
    PortDirectory ports;
    EventLoop loop;
    TCommX comm{loop};

    void SetUp() override {
        ports.Link(7, far.SlavePath());
        comm.SetPortNo(7);
        comm.SetFlowCtrl(cfcNone);
    }
    bool RunUntil(const std::function<bool()> &done) { return loop.runUntil(done, 3000); }
    // Stops the component's output as a far end does with XOFF (the terminal layer honours it
    // once the component has asked for XON/XOFF flow control), and queues one byte that is held
    // back until XON; returns it. The write time-out is lengthened first, so that a slow machine
    // does not see the held byte given up (and counted off) while a test still reasons about it.
    std::string StopOutput() {
        comm.SetTimeOutTrans(60000);
        EXPECT_TRUE(far.StopSlaveOutput(kXoff)) << "the output never stopped";
        EXPECT_TRUE(comm.TransString("p"));
        EXPECT_TRUE(far.Read(1, 100).empty());
        return "p";
    }
};

long ElapsedMs(steady_clock::time_point since) {
    return static_cast<long>(duration_cast<milliseconds>(steady_clock::now() - since).count());
}

TEST_F(PtyComm, BytesBothWaysWithOnReceiveOnTheOwnerThread) {
    const auto owner = std::this_thread::get_id();
    std::string received;
    bool elsewhere = false, emptyEvent = false;
    comm.SetOnReceive([&](TCustomCommX &sender, int size) {
        elsewhere |= std::this_thread::get_id() != owner;
        emptyEvent |= size <= 0;
        std::string chunk(static_cast<std::size_t>(size), '\0');
        const int got = sender.ReceiveBlock(chunk.data(), size);
        EXPECT_EQ(got, size); // the queued count is there to read
        if (got > 0) received.append(chunk, 0, static_cast<std::size_t>(got));
    });
    comm.PortOpen();
    ASSERT_TRUE(comm.TransString("VER\r"));
    EXPECT_EQ(far.Read(4), "VER\r");
    std::string reply = "KLR880V\r\n";
    reply += '\0';
    reply += "\xff\x13\x11";
    far.Write(reply);
    EXPECT_TRUE(RunUntil([&] { return received.size() >= reply.size(); }));
    EXPECT_EQ(received, reply); // raw: no echo, no translation, XON/XOFF bytes are data
    EXPECT_FALSE(elsewhere);
    EXPECT_FALSE(emptyEvent);
}

// A short reply that lands while the owner is still handling the previous, longer one (a fast
// boot loader answering the next command) must raise an event of its own.
TEST_F(PtyComm, ShortReplyArrivingWhileTheLastIsHandledIsNotLost) {
    std::vector<std::string> events;
    comm.SetOnReceive([&](TCustomCommX &sender, int size) {
        std::string chunk(static_cast<std::size_t>(size), '\0');
        const int got = sender.ReceiveBlock(chunk.data(), size);
        events.push_back(chunk.substr(0, static_cast<std::size_t>(std::max(got, 0))));
        if (events.size() == 1) {
            far.Write("OK\r\n");                           // shorter than what was just read
            std::this_thread::sleep_for(milliseconds(50)); // let it reach the input queue
        }
    });
    comm.PortOpen();
    far.Write("MX-QK52\r\n");
    EXPECT_TRUE(RunUntil([&] { return events.size() >= 2; }));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], "MX-QK52\r\n");
    EXPECT_EQ(events[1], "OK\r\n");
}

TEST_F(PtyComm, LineSettingsReachTheDevice) {
    comm.PortOpen();
    EXPECT_EQ(far.Speed(), B9600);
    const struct {
        int rate;
        speed_t code;
    } rates[] = {{38400, B38400}, {57600, B57600}, {115200, B115200}, {1200, B1200}};
    for (const auto &r : rates) {
        comm.SetBitRate(r.rate);
        EXPECT_EQ(far.Speed(), r.code) << r.rate;
    }
    EXPECT_EQ(far.InputFlags() & (IXON | IXOFF), 0u);
    comm.SetFlowCtrl(cfcXonXoff);
    EXPECT_EQ(far.InputFlags() & (IXON | IXOFF), tcflag_t{IXON | IXOFF});
    EXPECT_THROW(comm.SetBitRate(12345), ECommError); // no such rate on this system
}

TEST_F(PtyComm, LargeBlockIsCountedAtOnceAndDrainsToZero) {
    comm.SetFlowCtrl(cfcXonXoff);
    comm.SetBitRate(115200); // the count falls at the line's pace: 0.45 s here
    comm.PortOpen();
    const std::string held = StopOutput();
    ASSERT_EQ(comm.GetTransLength(), static_cast<int>(held.size()));
    std::string data(5000, '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>('A' + i % 26);
    ASSERT_TRUE(comm.TransBlock(data.data(), static_cast<int>(data.size())));
    EXPECT_EQ(comm.GetTransLength(), 5000 + static_cast<int>(held.size()));
    far.Write(std::string(1, kXon));
    EXPECT_EQ(far.Read(held.size() + 5000), held + data);
    EXPECT_TRUE(RunUntil([&] { return comm.GetTransLength() == 0; }));
}

TEST_F(PtyComm, AFurtherBlockWaitsWhile32AreQueued) {
    comm.SetFlowCtrl(cfcXonXoff);
    comm.SetBufLenTrans(16);
    comm.PortOpen();
    const std::string held = StopOutput(); // one block
    const std::string data(40 * 16, 'z');
    std::atomic<bool> returned{false};
    bool queued = false;
    std::thread sender([&] {
        queued = comm.TransString(data);
        returned = true;
    });
    const int full = static_cast<int>(held.size()) + 31 * 16; // 32 blocks
    EXPECT_TRUE(RunUntil([&] { return comm.GetTransLength() == full; }));
    loop.runFor(50);
    EXPECT_FALSE(returned);
    EXPECT_EQ(comm.GetTransLength(), full);
    far.Write(std::string(1, kXon));
    EXPECT_EQ(far.Read(held.size() + data.size()), held + data);
    sender.join();
    EXPECT_TRUE(queued);
}

TEST_F(PtyComm, ReceiveCharGivesUpAfterTimeOutReceive) {
    comm.SetTimeOutReceive(200);
    comm.PortOpen();
    auto start = steady_clock::now();
    EXPECT_EQ(comm.ReceiveChar(), -1);
    EXPECT_GE(ElapsedMs(start), 150);
    EXPECT_LT(ElapsedMs(start), 1500);
    far.Write("\xe9");
    EXPECT_EQ(comm.ReceiveChar(), 0xe9);
    comm.PortClose();
    start = steady_clock::now();
    EXPECT_EQ(comm.ReceiveChar(), -1);
    EXPECT_LT(ElapsedMs(start), 50);
}

TEST_F(PtyComm, ClosingEndsAReceiveBlockWaitingOnAnotherThread) {
    comm.SetTimeOutReceive(5000);
    comm.PortOpen();
    std::atomic<bool> reading{false};
    int result = 0;
    long waited = 0;
    std::thread reader([&] {
        char buffer[16];
        reading = true;
        auto start = steady_clock::now();
        result = comm.ReceiveBlock(buffer, sizeof buffer);
        waited = ElapsedMs(start);
    });
    while (!reading)
        std::this_thread::yield();
    loop.runFor(100);
    comm.PortClose();
    reader.join();
    EXPECT_EQ(result, -1);
    EXPECT_LT(waited, 2000);
}

TEST_F(PtyComm, PortHeldByAnotherProcessIsRefused) {
    {
        OtherHolder other(far.SlavePath());
        ASSERT_TRUE(other.Holding());
        try {
            comm.PortOpen();
            FAIL() << "opened a port held by another process";
        } catch (const ECommError &e) {
            EXPECT_STREQ(e.what(), kMsgCannotOpen);
            EXPECT_FALSE(e.Hint().empty());
        }
        EXPECT_EQ(comm.Handle(), ~std::uintptr_t{0});
    }
    comm.PortOpen(); // free again
    EXPECT_TRUE(comm.IsOpen());
}

TEST_F(PtyComm, VanishedFarEndIsReportedAndEndsTheWaits) {
    std::vector<int> errors;
    comm.SetOnError([&](TCustomCommX &, int state) { errors.push_back(state); });
    comm.PortOpen();
    far.CloseMaster();
    EXPECT_TRUE(RunUntil([&] { return !errors.empty(); }));
    EXPECT_EQ(errors.front(), kErrorDeviceLost);
    auto start = steady_clock::now();
    EXPECT_EQ(comm.ReceiveChar(), -1);
    comm.PortClose();
    EXPECT_LT(ElapsedMs(start), 1500);
}

TEST_F(PtyComm, DevicePathInsteadOfAPortNumber) {
    comm.SetPortNo(99); // not in the port directory
    comm.SetPortDevice(far.SlavePath());
    comm.PortOpen();
    ASSERT_TRUE(comm.TransString("x"));
    EXPECT_EQ(far.Read(1), "x");
}

} // namespace
} // namespace ktr::comm
