// TCommX on the scripted port: the calls it makes to the system, the line settings, the data
// path and the events. The component's fixed waits run on a virtual clock. COMn opens the
// system's device name for it: "\\.\COMn" on Windows, "/ports/comN" on POSIX (the port
// directory is set for this test).
#include <gtest/gtest.h>

#include <thread>

#include "comm/CommX.h"
#include "comm/LinePacer.h"
#include "comm/port/FakeSerialPort.h"
#include "comm/port/PortNames.h"

namespace ktr::comm {
namespace {

using Calls = std::vector<std::string>;

class FakeComm : public ::testing::Test {
protected:
    EventLoop loop;
    VirtualClock clock;
    std::shared_ptr<FakeLine> line = std::make_shared<FakeLine>();
    TCommX comm{loop, line->Factory(), clock};

    bool RunUntil(const std::function<bool()> &done) { return loop.runUntil(done, 3000); }
    void OpenFresh() {
        comm.PortOpen();
        line->ClearCalls();
    }
    bool Recorded(const std::string &call) {
        auto calls = line->Calls();
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
    std::string LastCall() { return line->Calls().back(); }
};

constexpr std::uintptr_t kInvalid = ~std::uintptr_t{0};

TEST_F(FakeComm, OpenAppliesEveryStoredSettingInOrder) {
    EXPECT_EQ(comm.Handle(), kInvalid);
    comm.PortOpen();
    const Calls expected = {
        "Open(" + PortDeviceName(1) + ")",
        "SetupComm(2048,2048)",
        "Purge(5)",
        "Purge(10)",
        "GetCommState",
        "SetCommState(baud=9600 size=7 parity=2 stop=2 flags=0x0001 xonlim=0 xofflim=0 xon=1 "
        "xoff=2)",
        "SetCommState(baud=9600 size=8 parity=2 stop=2 flags=0x0001 xonlim=0 xofflim=0 xon=1 "
        "xoff=2)",
        "SetCommState(baud=9600 size=8 parity=0 stop=2 flags=0x0001 xonlim=0 xofflim=0 xon=1 "
        "xoff=2)",
        "SetCommState(baud=9600 size=8 parity=0 stop=0 flags=0x0001 xonlim=0 xofflim=0 xon=1 "
        "xoff=2)",
        "SetCommState(baud=9600 size=8 parity=0 stop=0 flags=0x2017 xonlim=512 xofflim=512 xon=1 "
        "xoff=2)",
        "GetCommTimeouts",
        "SetCommTimeouts(4294967295,0,3000,0,3000)",
        "SetCommState(baud=9600 size=8 parity=0 stop=0 flags=0x2017 xonlim=512 xofflim=512 "
        "xon=17 xoff=2)",
        "SetCommState(baud=9600 size=8 parity=0 stop=0 flags=0x2017 xonlim=512 xofflim=512 "
        "xon=17 xoff=19)",
        "SetCommMask(0xC1)",
    };
    EXPECT_EQ(line->Calls(), expected);
    EXPECT_TRUE(comm.IsOpen());
    EXPECT_NE(comm.Handle(), kInvalid);
}

TEST_F(FakeComm, CloseDropsDtrAndRtsPurgesAndClosesOnce) {
    comm.SetFlowCtrl(cfcNone);
    OpenFresh();
    EXPECT_TRUE(line->Dtr());
    EXPECT_TRUE(line->Rts());
    comm.PortClose();
    const Calls expected = {"Escape(CLRDTR)", "Escape(CLRRTS)",   "Purge(5)",
                            "Purge(10)",      "SetCommMask(0x0)", "Close"};
    EXPECT_EQ(line->Calls(), expected);
    EXPECT_FALSE(line->Dtr());
    EXPECT_FALSE(line->Rts());
    EXPECT_EQ(comm.Handle(), kInvalid);

    line->ClearCalls();
    comm.PortClose(); // closed: touches nothing
    EXPECT_TRUE(line->Calls().empty());
}

TEST_F(FakeComm, NeverOpenedComponentTouchesNoPort) {
    { TCommX idle(loop, line->Factory(), clock); }
    EXPECT_TRUE(line->Calls().empty());
}

TEST_F(FakeComm, FlagWordAndLimitsForEveryFlowCtrl) {
    const struct {
        int flow;
        std::uint32_t flags;
    } cases[] = {
        {cfcRtsCts, 0x2017},  {cfcDtrDsr, 0x102B}, {cfcXonXoff, 0x1313}, {cfcHalfHigh, 0x0013},
        {cfcHalfLow, 0x1013}, {cfcNone, 0x1013},   {9, 0x1013}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.flow);
        comm.SetFlowCtrl(static_cast<TCommFlowCtrls>(c.flow));
        comm.PortOpen();
        EXPECT_EQ(line->State().Flags, c.flags);
        EXPECT_EQ(line->State().XonLim, 512);
        EXPECT_EQ(line->State().XoffLim, 512);
        comm.PortClose();
    }
}

TEST_F(FakeComm, SettersWhileClosedOnlyStoreAndOpenAppliesThem) {
    comm.SetBitRate(57600);
    comm.SetCharSize(7);
    comm.SetParityBit(cpbEven);
    comm.SetStopBit(csb1p5);
    comm.SetFlowCtrl(cfcXonXoff);
    comm.SetTimeOutTrans(700);
    comm.SetTimeOutReceive(500);
    comm.SetXonChar('A');
    comm.SetXoffChar('B');
    comm.SetBufLenTrans(3000);
    comm.SetBufLenReceive(1000);
    EXPECT_TRUE(line->Calls().empty());
    EXPECT_EQ(comm.BitRate(), 57600);
    EXPECT_EQ(comm.TimeOutReceive(), 500);

    comm.PortOpen();
    const Dcb expected{57600, 0x1313, 250, 250, 7, 2, 1, 'A', 'B'};
    EXPECT_EQ(DescribeDcb(line->State()), DescribeDcb(expected));
    EXPECT_EQ(line->Timeouts(), (CommTimeouts{kMaxDword, 0, 500, 0, 700}));
    EXPECT_TRUE(Recorded("SetupComm(1000,3000)"));
}

TEST_F(FakeComm, SettersWhileOpenApplyAtOnce) {
    OpenFresh();
    const struct {
        std::function<void()> set;
        std::string call;
    } cases[] = {
        {[&] { comm.SetBitRate(115200); }, "baud=115200 size=8"},
        {[&] { comm.SetCharSize(7); }, "size=7 parity=0"},
        {[&] { comm.SetParityBit(cpbOdd); }, "parity=1 stop=0"},
        {[&] { comm.SetStopBit(csb2); }, "stop=2 flags"},
        {[&] { comm.SetFlowCtrl(cfcDtrDsr); }, "flags=0x102B"},
        {[&] { comm.SetXonChar(5); }, "xon=5 "},
        {[&] { comm.SetXoffChar(6); }, "xoff=6)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.call);
        c.set();
        EXPECT_NE(LastCall().find(c.call), std::string::npos) << LastCall();
    }
    comm.SetTimeOutTrans(100);
    EXPECT_EQ(LastCall(), "SetCommTimeouts(4294967295,0,3000,0,100)");
    comm.SetTimeOutReceive(200);
    EXPECT_EQ(LastCall(), "SetCommTimeouts(4294967295,0,200,0,100)");
    comm.SetBufLenTrans(1024);
    EXPECT_EQ(LastCall(), "SetupComm(2048,1024)");
}

TEST_F(FakeComm, BufLenReceiveWhileOpenResizesQueuesAndLimits) {
    OpenFresh();
    comm.SetBufLenReceive(4000);
    const Calls calls = line->Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], "SetupComm(4000,2048)");
    EXPECT_EQ(line->State().XonLim, 1000);
    EXPECT_EQ(line->State().XoffLim, 1000);
}

TEST_F(FakeComm, OutOfRangeParityAndStopOrdinalsAreStoredOnly) {
    OpenFresh();
    comm.SetParityBit(static_cast<TCommParityBits>(7));
    comm.SetStopBit(static_cast<TCommStopBits>(-1));
    EXPECT_TRUE(line->Calls().empty());
    EXPECT_EQ(comm.ParityBit(), 7);
}

TEST_F(FakeComm, RefusedSettingRaisesItsMessageAndKeepsTheValue) {
    OpenFresh();
    const struct {
        const char *failing;
        std::function<void()> set;
        const char *message;
    } cases[] = {
        {"SetCommState", [&] { comm.SetBitRate(19200); }, kMsgBitRate},
        {"SetCommState", [&] { comm.SetCharSize(6); }, kMsgCharSize},
        {"SetCommState", [&] { comm.SetParityBit(cpbOdd); }, kMsgParity},
        {"SetCommState", [&] { comm.SetStopBit(csb2); }, kMsgStopBit},
        {"SetCommState", [&] { comm.SetFlowCtrl(cfcNone); }, kMsgFlowCtrl},
        {"SetCommState", [&] { comm.SetXonChar(1); }, kMsgXonChar},
        {"SetCommState", [&] { comm.SetXoffChar(2); }, kMsgXoffChar},
        {"SetCommTimeouts", [&] { comm.SetTimeOutTrans(1); }, kMsgTimeOut},
        {"SetupComm", [&] { comm.SetBufLenTrans(1); }, kMsgBuffer},
        {"SetupComm", [&] { comm.SetBufLenReceive(1); }, kMsgBuffer},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        line->FailNext(c.failing);
        try {
            c.set();
            ADD_FAILURE() << "no ECommError";
        } catch (const ECommError &e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    EXPECT_EQ(comm.BitRate(), 19200);
    EXPECT_EQ(comm.FlowCtrl(), cfcNone);
    EXPECT_EQ(comm.BufLenReceive(), 1);
    EXPECT_TRUE(comm.IsOpen());
}

TEST_F(FakeComm, FailureDuringOpenClosesThePortAgain) {
    line->FailNext("SetCommState");
    try {
        comm.PortOpen();
        FAIL() << "no ECommError";
    } catch (const ECommError &e) {
        EXPECT_STREQ(e.what(), kMsgBitRate);
    }
    EXPECT_FALSE(comm.IsOpen());
    EXPECT_FALSE(line->IsOpen());
    EXPECT_EQ(LastCall(), "Close");
    EXPECT_EQ(comm.Handle(), kInvalid);
    comm.PortOpen(); // and it can be opened again
    EXPECT_TRUE(comm.IsOpen());
}

TEST_F(FakeComm, SecondOpenRaisesAndLeavesTheFirstIntact) {
    OpenFresh();
    try {
        comm.PortOpen();
        FAIL() << "no ECommError";
    } catch (const ECommError &e) {
        EXPECT_STREQ(e.what(), kMsgAlreadyOpen);
    }
    EXPECT_TRUE(line->Calls().empty());
    EXPECT_TRUE(comm.IsOpen());
    EXPECT_TRUE(comm.TransString("still open"));
    EXPECT_TRUE(RunUntil([&] { return line->Written() == "still open"; }));
}

TEST_F(FakeComm, PortThatCannotBeOpenedRaisesWithAHint) {
    line->AddDevice(PortDeviceName(2));
    line->SetOpenError(PortDeviceName(3), OpenError::Busy);
    for (int port : {1, 3}) {
        SCOPED_TRACE(port);
        comm.SetPortNo(port);
        try {
            comm.PortOpen();
            FAIL() << "no ECommError";
        } catch (const ECommError &e) {
            EXPECT_STREQ(e.what(), kMsgCannotOpen);
            EXPECT_NE(e.Hint().find(PortDeviceName(port)), std::string::npos);
        }
        EXPECT_EQ(comm.Handle(), kInvalid);
        EXPECT_FALSE(comm.IsOpen());
    }
}

TEST_F(FakeComm, PortNoWhileOpenMovesToTheNewPort) {
    line->AddDevice(PortDeviceName(1));
    line->AddDevice(PortDeviceName(2));
    OpenFresh();
    comm.SetPortNo(2);
    Calls calls = line->Calls();
    auto close = std::find(calls.begin(), calls.end(), "Close");
    auto open = std::find(calls.begin(), calls.end(), "Open(" + PortDeviceName(2) + ")");
    ASSERT_NE(close, calls.end());
    EXPECT_EQ(open, close + 1);
    EXPECT_TRUE(comm.IsOpen());

    // A new port that cannot be opened leaves the component closed, with the error raised.
    EXPECT_THROW(comm.SetPortNo(4), ECommError);
    EXPECT_FALSE(comm.IsOpen());
    EXPECT_FALSE(line->IsOpen());
    EXPECT_EQ(comm.PortNo(), 4);
}

TEST_F(FakeComm, BitRateBelowTenIsRefused) {
    for (int rate : {9, 0, -9600}) {
        SCOPED_TRACE(rate);
        comm.SetBitRate(rate); // closed: stored only
        EXPECT_EQ(comm.BitRate(), rate);
        EXPECT_THROW(comm.PortOpen(), ECommError);
        EXPECT_FALSE(comm.IsOpen());
    }
    comm.SetBitRate(10); // the lowest rate that works: a guard time of 1001 ms
    OpenFresh();
    EXPECT_THROW(comm.SetBitRate(5), ECommError);
    EXPECT_TRUE(line->Calls().empty()); // the line keeps its rate
    EXPECT_EQ(line->State().BaudRate, 10u);
}

TEST_F(FakeComm, DataCallsOnAClosedPortFail) {
    char buffer[4];
    EXPECT_FALSE(comm.TransString("x"));
    EXPECT_TRUE(comm.TransString("")); // nothing to send is always done
    EXPECT_EQ(comm.ReceiveChar(), -1);
    EXPECT_EQ(comm.ReceiveBlock(buffer, 4), -1);
    EXPECT_EQ(comm.GetTransLength(), 0);
    EXPECT_EQ(comm.GetReceiveLength(), 0);
    EXPECT_FALSE(comm.IsCtsSignal());
    comm.SendBreak();
    comm.ClearTransBuf();
    comm.SetRtsSignal(true);
    EXPECT_TRUE(line->Calls().empty());
}

TEST_F(FakeComm, TransBlockQueuesChunksOfBufLenTransAndCountsThemAtOnce) {
    OpenFresh();
    line->HoldWrites(true);
    std::string data(5000, '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    ASSERT_TRUE(comm.TransBlock(data.data(), static_cast<int>(data.size())));
    EXPECT_EQ(comm.GetTransLength(), 5000);
    line->HoldWrites(false);
    EXPECT_TRUE(RunUntil([&] { return comm.GetTransLength() == 0; }));
    EXPECT_EQ(line->Written(), data);
}

// The system takes kilobytes at once, but a byte counts as sent only once the line has carried
// it: the count never runs ahead of what has left the system's queue, and reaches 0 soon after
// the last byte has left. A pseudo-terminal reports no queue, a UART's driver does, and a slower
// device drains its queue at less than the line rate.
TEST_F(FakeComm, ByteCountsAsSentOnlyOnceItHasLeftTheSystemsQueue) {
    const struct {
        const char *name;
        int capacity, bytesPerSecond;
        bool reports;
    } cases[] = {{"pseudo-terminal", 20000, 0, false},
                 {"UART driver", 4096, 0, true},
                 {"slower device", 4096, 480, true}};
    const std::string data(3000, 'S'); // over 3 s at 9600 bit/s
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        line = std::make_shared<FakeLine>();
        TCommX port{loop, line->Factory(), clock};
        port.SetBitRate(9600);
        port.PortOpen();
        line->ModelOutputQueue(clock, c.capacity, c.bytesPerSecond, c.reports);
        const std::uint32_t start = clock.now_ms();
        ASSERT_TRUE(port.TransString(data));
        int pending = 0;
        do {
            pending = port.GetTransLength();
            const std::size_t onLine = line->OnLine().size(); // looked at later: no more than now
            ASSERT_GE(pending + onLine, data.size()) << "at " << clock.now_ms() - start << " ms";
        } while (pending > 0);
        EXPECT_LE(clock.now_ms() - line->LastLeftAt(), 50u);
        EXPECT_EQ(line->OnLine(), data);
        // The system was fed a short lead ahead.
        EXPECT_LE(line->MostQueued(), 9600 / 10 * LinePacer::kLeadMs / 1000 + 16);
        const std::uint32_t lineTime = c.bytesPerSecond > 0 ? 6250 : 3125;
        EXPECT_GE(clock.now_ms() - start, lineTime);
        port.PortClose();
    }
}

// Flow control that never lets a byte out: the bytes held are given up after the write time-out
// and reported, so a caller waiting for the count to fall does not wait for ever.
TEST_F(FakeComm, ALineThatTakesNothingIsPurgedAndReportedAfterTheWriteTimeOut) {
    std::vector<int> errors;
    comm.SetOnError([&](TCustomCommX &, int state) { errors.push_back(state); });
    OpenFresh();
    line->ModelOutputQueue(clock, 4096, -1, true);
    const std::uint32_t start = clock.now_ms();
    ASSERT_TRUE(comm.TransString(std::string(200, 'h')));
    EXPECT_TRUE(RunUntil([&] { return comm.GetTransLength() == 0; }));
    EXPECT_EQ(errors, std::vector<int>{kErrorTransTimeout});
    EXPECT_GE(clock.now_ms() - start, 3000u);
    EXPECT_TRUE(Recorded("Purge(5)"));
    EXPECT_EQ(line->OnLine(), "");
}

TEST_F(FakeComm, AtMost32BlocksAreQueued) {
    comm.SetBufLenTrans(1);
    OpenFresh();
    line->HoldWrites(true);
    const std::string data = "0123456789abcdefghijklmnopqrstuvwxyzABCD"; // 40 one-byte blocks
    std::atomic<bool> returned{false};
    bool queued = false;
    std::thread sender([&] {
        queued = comm.TransString(data);
        returned = true;
    });
    EXPECT_TRUE(RunUntil([&] { return comm.GetTransLength() == 32; }));
    loop.runFor(50);
    EXPECT_FALSE(returned);
    EXPECT_EQ(comm.GetTransLength(), 32);
    line->HoldWrites(false);
    sender.join();
    EXPECT_TRUE(queued);
    EXPECT_TRUE(RunUntil([&] { return line->Written() == data; }));
}

// A caller holding a lock of its own never waits inside the component: a string joins the
// queue whole, or not at all.
TEST_F(FakeComm, TryTransStringQueuesAllOrNothingAndNeverWaits) {
    using R = TCustomCommX::QueueResult;
    comm.SetBufLenTrans(1);
    EXPECT_EQ(comm.TryTransString("x"), R::Closed);
    OpenFresh();
    line->HoldWrites(true);
    EXPECT_EQ(comm.TryTransString(std::string(33, 'a')), R::TooLarge);
    EXPECT_EQ(comm.TryTransString(std::string(30, 'b')), R::Queued);
    EXPECT_EQ(comm.TryTransString("ccc"), R::NoRoom);
    EXPECT_EQ(comm.GetTransLength(), 30);
    EXPECT_EQ(comm.TryTransString("dd"), R::Queued);
    line->HoldWrites(false);
    EXPECT_TRUE(RunUntil([&] { return comm.GetTransLength() == 0; }));
    EXPECT_EQ(line->Written(), std::string(30, 'b') + "dd");
}

// The line takes part of a write and then stands: the rest of the block is given up once the
// write time-out has run from the last byte taken, not after a second write's time-out.
TEST_F(FakeComm, AWriteThatRunsOutItsTimeOutGivesTheRestUpAtOnce) {
    std::vector<int> errors;
    comm.SetOnError([&](TCustomCommX &, int state) { errors.push_back(state); });
    OpenFresh();
    line->TimeOutNextWrite(clock, 6);
    const std::uint32_t start = clock.now_ms();
    ASSERT_TRUE(comm.TransString(std::string(20, 'p')));
    EXPECT_TRUE(RunUntil([&] { return !errors.empty() && comm.GetTransLength() == 0; }));
    EXPECT_EQ(errors, std::vector<int>{kErrorTransTimeout});
    EXPECT_EQ(line->Written(), "pppppp");
    EXPECT_LT(clock.now_ms() - start, 3500u);
}

TEST_F(FakeComm, ShortWritesGoOnWithTheRestOfTheBlock) {
    OpenFresh();
    line->LimitWrites(300);
    const std::string data(1000, 'x');
    ASSERT_TRUE(comm.TransString(data));
    EXPECT_TRUE(RunUntil([&] { return comm.GetTransLength() == 0; }));
    EXPECT_EQ(line->Written(), data);
}

TEST_F(FakeComm, ABlockTheLineDoesNotTakeIsReportedNotDroppedSilently) {
    std::vector<int> errors;
    comm.SetOnError([&](TCustomCommX &, int state) { errors.push_back(state); });
    OpenFresh();
    line->StallWrites(true);
    ASSERT_TRUE(comm.TransString("lost"));
    EXPECT_TRUE(RunUntil([&] { return !errors.empty(); }));
    EXPECT_EQ(errors, std::vector<int>{kErrorTransTimeout});
    EXPECT_TRUE(RunUntil([&] { return comm.GetTransLength() == 0; }));
}

// The transmit thread waits for the owner to take its report before it counts the block off:
// ClearTransBuf on the owner thread lets the report through instead of waiting out its bound.
TEST_F(FakeComm, ClearTransBufDoesNotWaitForAReportItHolds) {
    std::vector<int> errors;
    comm.SetOnError([&](TCustomCommX &, int state) { errors.push_back(state); });
    OpenFresh();
    line->StallWrites(true);
    ASSERT_TRUE(comm.TransString("stuck"));
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the report is waiting
    const auto start = std::chrono::steady_clock::now();
    comm.ClearTransBuf();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_EQ(errors, std::vector<int>{kErrorTransTimeout});
    EXPECT_EQ(comm.GetTransLength(), 0);
}

// What an owner does that gives up the transfer when a block is lost: the transmit thread waits
// for the handler, so the blocks behind the lost one are gone before it could write them.
TEST_F(FakeComm, AnErrorHandlerDropsTheBlocksQueuedBehindALostOne) {
    std::vector<int> errors;
    comm.SetOnError([&](TCustomCommX &c, int state) {
        errors.push_back(state);
        c.DiscardQueuedBlocks();
    });
    OpenFresh();
    line->StallNextWrite();
    for (const char *block : {"lost", "dropped", "dropped too"})
        ASSERT_TRUE(comm.TransString(block));
    EXPECT_TRUE(RunUntil([&] { return !errors.empty() && comm.GetTransLength() == 0; }));
    EXPECT_EQ(errors, std::vector<int>{kErrorTransTimeout});
    ASSERT_TRUE(comm.TransString("next"));
    EXPECT_TRUE(RunUntil([&] { return comm.GetTransLength() == 0; }));
    EXPECT_EQ(line->Written(), "next");
}

// Discarding stops the block being written where the system stopped taking it: the system's
// part still leaves and is counted off as it does, the rest never goes, and a block queued
// afterwards goes out whole.
TEST_F(FakeComm, DiscardQueuedBlocksCutsTheBlockBeingWrittenAtWhatTheSystemTook) {
    comm.SetBitRate(9600);
    OpenFresh();
    line->HoldWrites(true); // the first write of the block is under way and waits
    ASSERT_TRUE(comm.TransString(std::string(2000, 'a')));
    ASSERT_TRUE(comm.TransString("queued"));
    ASSERT_TRUE(RunUntil([&] { return line->WritesHeld() == 1; }));
    comm.DiscardQueuedBlocks();
    line->HoldWrites(false);
    EXPECT_TRUE(RunUntil([&] { return comm.GetTransLength() == 0; }));
    // The write under way when it came, no more: at most the lead.
    const std::string taken = line->Written();
    EXPECT_GT(taken.size(), 0u);
    EXPECT_LE(taken.size(), 9600 / 10 * LinePacer::kLeadMs / 1000);
    EXPECT_EQ(taken, std::string(taken.size(), 'a'));
    ASSERT_TRUE(comm.TransString("next"));
    EXPECT_TRUE(RunUntil([&] { return comm.GetTransLength() == 0; }));
    EXPECT_EQ(line->Written(), taken + "next");
}

TEST_F(FakeComm, ClearTransBufDropsEverythingQueued) {
    OpenFresh();
    line->HoldWrites(true);
    ASSERT_TRUE(comm.TransString(std::string(10000, 'q')));
    comm.ClearTransBuf();
    EXPECT_EQ(comm.GetTransLength(), 0);
    line->HoldWrites(false);
    ASSERT_TRUE(comm.TransString("next"));
    EXPECT_TRUE(RunUntil([&] { return comm.GetTransLength() == 0; }));
    EXPECT_EQ(line->Written(), "next");
}

TEST_F(FakeComm, EventsRunOnTheOwnerThread) {
    const auto owner = std::this_thread::get_id();
    std::string received;
    std::vector<int> sizes, errors;
    int breaks = 0;
    bool elsewhere = false;
    comm.SetOnReceive([&](TCustomCommX &sender, int size) {
        elsewhere |= std::this_thread::get_id() != owner;
        sizes.push_back(size);
        std::string chunk(static_cast<std::size_t>(size), '\0');
        EXPECT_EQ(sender.ReceiveBlock(chunk.data(), size), size);
        received += chunk;
    });
    comm.SetOnBreak([&](TCustomCommX &) {
        elsewhere |= std::this_thread::get_id() != owner;
        ++breaks;
    });
    comm.SetOnError([&](TCustomCommX &, int state) {
        elsewhere |= std::this_thread::get_id() != owner;
        errors.push_back(state);
    });
    OpenFresh();
    line->Receive("HELLO");
    EXPECT_TRUE(RunUntil([&] { return received == "HELLO"; }));
    EXPECT_EQ(sizes, std::vector<int>{5});
    line->Break();
    EXPECT_TRUE(RunUntil([&] { return breaks == 1; }));
    line->LineError(kCeFrame | kCeRxOver);
    EXPECT_TRUE(RunUntil([&] { return !errors.empty(); }));
    EXPECT_EQ(errors, std::vector<int>{static_cast<int>(kCeFrame)}); // only 0x0E is reported
    EXPECT_FALSE(elsewhere);
}

TEST_F(FakeComm, NoReceiveEventForAnEmptyQueue) {
    int events = 0;
    comm.SetOnReceive([&](TCustomCommX &, int) { ++events; });
    OpenFresh();
    line->Receive("x");
    comm.ClearReceiveBuf(); // before the owner thread handles the notification
    loop.runFor(50);
    EXPECT_EQ(events, 0);
}

TEST_F(FakeComm, UnpluggedDeviceIsReportedAndEndsTheWaits) {
    std::vector<int> errors;
    comm.SetOnError([&](TCustomCommX &, int state) { errors.push_back(state); });
    OpenFresh();
    line->Unplug();
    EXPECT_TRUE(RunUntil([&] { return !errors.empty(); }));
    EXPECT_EQ(errors, std::vector<int>{kErrorDeviceLost});
    EXPECT_EQ(comm.ReceiveChar(), -1);
    comm.PortClose();
    EXPECT_FALSE(comm.IsOpen());
}

TEST_F(FakeComm, EventHandlerMayCloseThePort) {
    comm.SetOnReceive([&](TCustomCommX &sender, int) { sender.PortClose(); });
    OpenFresh();
    line->Receive("bye");
    EXPECT_TRUE(RunUntil([&] { return !comm.IsOpen(); }));
    EXPECT_FALSE(line->IsOpen());
}

TEST_F(FakeComm, SendBreakHoldsTheBreakFor300ms) {
    OpenFresh();
    const auto before = clock.now_ms();
    comm.SendBreak();
    EXPECT_EQ(clock.now_ms() - before, 300u);
    EXPECT_EQ(line->Calls(), (Calls{"SetCommBreak", "ClearCommBreak"}));
    EXPECT_FALSE(line->BreakOn());
}

TEST_F(FakeComm, SignalsAndModemStatus) {
    OpenFresh();
    comm.SetDtrSignal(false);
    comm.SetRtsSignal(true);
    EXPECT_EQ(line->Calls(), (Calls{"Escape(CLRDTR)", "Escape(SETRTS)"}));
    EXPECT_TRUE(comm.IsCtsSignal()); // the fake reports CTS and DSR on
    EXPECT_TRUE(comm.IsDsrSignal());
    EXPECT_FALSE(comm.IsRingSignal());
    EXPECT_FALSE(comm.IsRlsdSignal());
}

// One burst in a half-duplex mode costs 50 ms + guard before the first block and the guard after
// the last byte has left the line; the guard is 1000 / (BitRate / 10) + 1 ms.
TEST_F(FakeComm, HalfDuplexSwitchesRtsAroundABurst) {
    const struct {
        TCommFlowCtrls mode;
        int rate;
        std::uint32_t guard, lineTime; // 5 bytes on the line, in ms rounded up
        const char *before, *after;
    } cases[] = {{cfcHalfHigh, 9600, 2, 6, "Escape(SETRTS)", "Escape(CLRRTS)"},
                 {cfcHalfHigh, 57600, 1, 1, "Escape(SETRTS)", "Escape(CLRRTS)"},
                 {cfcHalfLow, 1200, 9, 42, "Escape(CLRRTS)", "Escape(SETRTS)"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rate);
        comm.SetFlowCtrl(c.mode);
        comm.SetBitRate(c.rate);
        OpenFresh();
        EXPECT_EQ(line->Rts(), c.mode == cfcHalfLow); // idle level
        const auto before = clock.now_ms();
        ASSERT_TRUE(comm.TransString("burst"));
        EXPECT_TRUE(RunUntil([&] { return line->Calls().size() == 3; }));
        EXPECT_EQ(line->Calls(), (Calls{c.before, "Write(5)", c.after}));
        EXPECT_EQ(clock.now_ms() - before, 50 + 2 * c.guard + c.lineTime);
        comm.PortClose();
    }
}

} // namespace
} // namespace ktr::comm
