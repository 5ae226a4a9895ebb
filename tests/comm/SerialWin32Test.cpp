// The Win32 serial port on a real port: read time-outs, interrupts, a close that ends whatever
// is pending, and one opening at a time. It needs a port with nothing answering on it, named by
// KTR_TEST_COM_PORT ("\\.\COM5"); tests/wine/update_under_wine.sh gives it a pty under Wine.
// Without one only the tests that need no port run.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>

#include "base/WideText.h"
#include "comm/CommX.h"
#include "comm/port/SerialPort.h"
#include "comm/port/Win32PortClaim.h"

namespace ktr::comm {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

long long MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
}

// Needs no port: the system's words for a missing device end without a line break, so that a
// box adding its "." does not put it on a line of its own.
TEST(SerialWin32Open, MissingDeviceIsNotFoundInOneLine) {
    const auto port = MakeSystemSerialPort();
    const OpenResult result = port->Open("\\\\.\\COM254");
    EXPECT_EQ(result.error, OpenError::NotFound);
    EXPECT_NE(result.detail.find("COM254: "), std::string::npos) << result.detail;
    ASSERT_FALSE(result.detail.empty());
    EXPECT_EQ(result.detail.find_first_of("\r\n"), std::string::npos) << result.detail;
}

// One claim per port, however its name is written; it goes with its holder.
TEST(Win32PortClaim, OnePerPortHoweverItIsNamed) {
    for (const char *name : {"\\\\.\\COM77", "\\\\.\\com77", "COM77", "\\\\?\\COM77"})
        EXPECT_EQ(Utf8(PortClaimName(name)), "Local\\ktr_ldr.port.COM77") << name;
    EXPECT_EQ(Utf8(PortClaimName("\\\\.\\GLOBALROOT\\Device\\Serial0")),
              "Local\\ktr_ldr.port.GLOBALROOT/DEVICE/SERIAL0");

    PortClaim first, second, other;
    EXPECT_EQ(first.Take("\\\\.\\COM77"), PortClaim::Result::Taken);
    EXPECT_EQ(second.Take("com77"), PortClaim::Result::Held);
    EXPECT_EQ(other.Take("\\\\.\\COM78"), PortClaim::Result::Taken);
    first.Release();
    EXPECT_EQ(second.Take("COM77"), PortClaim::Result::Taken);
}

class SerialWin32 : public ::testing::Test {
protected:
    void SetUp() override {
        const char *name = std::getenv("KTR_TEST_COM_PORT");
        if (!name || !*name) GTEST_SKIP() << "KTR_TEST_COM_PORT names no port";
        device = name;
        ASSERT_TRUE(port->Open(device)) << device;
        Dcb dcb;
        ASSERT_TRUE(port->GetCommState(dcb));
        dcb.BaudRate = 9600;
        dcb.Flags = dcb::fBinary;
        dcb.ByteSize = 8;
        ASSERT_TRUE(port->SetCommState(dcb));
    }
    std::string device;
    std::unique_ptr<SerialPort> port = MakeSystemSerialPort();
};

TEST_F(SerialWin32, ReadTimeOutsEndWithWhatArrivedNotWithAFailure) {
    const struct {
        CommTimeouts timeouts;
        long long atLeastMs, atMostMs;
    } cases[] = {
        {{kMaxDword, 0, 300, 0, 0}, 250, 1500}, // the component's setting
        {{kMaxDword, 0, 0, 0, 0}, 0, 200},      // what is queued, at once
        {{0, 0, 300, 0, 0}, 250, 1500},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.timeouts.ReadTotalTimeoutConstant);
        ASSERT_TRUE(port->SetCommTimeouts(c.timeouts));
        char buffer[16];
        const auto start = Clock::now();
        EXPECT_EQ(port->Read(buffer, sizeof buffer), 0);
        EXPECT_GE(MsSince(start), c.atLeastMs);
        EXPECT_LE(MsSince(start), c.atMostMs);
    }
}

TEST_F(SerialWin32, InterruptEndsAPendingEventWaitAndCloseIsQuick) {
    ASSERT_TRUE(port->SetCommMask(kEvRxChar | kEvBreak | kEvErr));
    auto wait = std::async(std::launch::async, [this] {
        std::uint32_t events = 0;
        return port->WaitCommEvent(events);
    });
    EXPECT_EQ(wait.wait_for(milliseconds(300)), std::future_status::timeout) << "nothing arrives";
    const auto start = Clock::now();
    port->Interrupt();
    ASSERT_EQ(wait.wait_for(milliseconds(3000)), std::future_status::ready);
    EXPECT_EQ(wait.get(), WaitResult::Woken);
    char buffer[4];
    EXPECT_EQ(port->Read(buffer, sizeof buffer), -1); // and every later call until Close
    port->Close();
    EXPECT_LT(MsSince(start), 3000);
}

// Wine lets a pty be opened twice; a second loader in the middle of an update would wreck it.
TEST_F(SerialWin32, ASecondOpeningIsRefusedAsInUseUntilTheFirstCloses) {
    const auto second = MakeSystemSerialPort();
    const OpenResult refused = second->Open(device);
    EXPECT_EQ(refused.error, OpenError::Busy);
    EXPECT_NE(refused.detail.find("in use by another program"), std::string::npos)
        << refused.detail;
    EXPECT_FALSE(second->IsOpen());
    port->Close();
    EXPECT_TRUE(second->Open(device));
}

TEST_F(SerialWin32, ComponentOpensAndClosesInBoundedTime) {
    port->Close();
    EventLoop loop;
    TCommX comm{loop};
    comm.SetPortDevice(device);
    for (int round = 0; round < 3; ++round) {
        comm.PortOpen();
        const auto start = Clock::now();
        comm.PortClose();
        EXPECT_LT(MsSince(start), 2500) << "round " << round;
    }
}

} // namespace
} // namespace ktr::comm
