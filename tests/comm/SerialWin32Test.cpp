// The Win32 serial port on a real port: read time-outs, interrupts, a close that ends whatever
// is pending and gives the port back as it was found, and one opening at a time. It needs a port
// with nothing answering on it, named by KTR_TEST_COM_PORT ("\\.\COM5");
// tests/wine/update_under_wine.sh gives it a pty under Wine. Without one only the tests that need
// no port run.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>

#include "base/win32/WideText.h"
#include "comm/CommX.h"
#include "comm/port/PortClaimWin32.h"
#include "comm/port/SerialPort.h"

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

// Needs no port: a device that refuses to be opened reads as "in use", with the system's words
// in parentheses but without their full stop, which the box that shows the text adds. A folder
// gives the refusal (access denied) without another program.
TEST(SerialWin32Open, RefusedDeviceIsInUseWithTheSystemsWordsWithoutTheirFullStop) {
    wchar_t temp[MAX_PATH];
    ASSERT_NE(::GetTempPathW(MAX_PATH, temp), 0u);
    const std::string folder = Utf8(temp);
    const auto port = MakeSystemSerialPort();
    const OpenResult result = port->Open(folder);
    EXPECT_EQ(result.error, OpenError::Busy) << result.detail;
    const std::string words = SystemErrorText(ERROR_ACCESS_DENIED);
    ASSERT_TRUE(words.ends_with('.')) << words;
    EXPECT_EQ(result.detail,
              folder + ": in use by another program (" + words.substr(0, words.size() - 1) + ")");
}

// One claim per port, however its name is written; it goes with its holder.
TEST(PortClaimWin32, OnePerPortHoweverItIsNamed) {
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

// A port's block and time-outs as the next program sees them, through a handle of its own
// ("unreadable" when it cannot be opened); first set to `set` when given.
struct PortSettings {
    DCB dcb{};
    COMMTIMEOUTS timeouts{};
};

std::string Settings(const std::string &device, const PortSettings *set = nullptr) {
    const HANDLE h = ::CreateFileW(Wide(device).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "unreadable";
    PortSettings s;
    s.dcb.DCBlength = sizeof(DCB);
    bool ok = !set || (::SetCommState(h, const_cast<DCB *>(&set->dcb)) &&
                       ::SetCommTimeouts(h, const_cast<COMMTIMEOUTS *>(&set->timeouts)));
    ok = ok && ::GetCommState(h, &s.dcb) && ::GetCommTimeouts(h, &s.timeouts);
    ::CloseHandle(h);
    if (!ok) return "unreadable";
    std::uint32_t flags;
    std::memcpy(&flags, reinterpret_cast<const char *>(&s.dcb) + sizeof(DWORD) * 2, sizeof flags);
    const COMMTIMEOUTS &t = s.timeouts;
    char text[256];
    std::snprintf(text, sizeof text,
                  "%lu bit/s, flags 0x%04x, %u bits, parity %u, stop %u, xon/xoff %d/%d at %u/%u, "
                  "time-outs %lu %lu %lu %lu %lu",
                  s.dcb.BaudRate, flags, s.dcb.ByteSize, s.dcb.Parity, s.dcb.StopBits,
                  s.dcb.XonChar, s.dcb.XoffChar, s.dcb.XonLim, s.dcb.XoffLim, t.ReadIntervalTimeout,
                  t.ReadTotalTimeoutMultiplier, t.ReadTotalTimeoutConstant,
                  t.WriteTotalTimeoutMultiplier, t.WriteTotalTimeoutConstant);
    return text;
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

// The port is given back as it was found: the next program sees the block and time-outs of
// before the opening, also when a wait was interrupted just before the close (as Cancel does).
TEST_F(SerialWin32, CloseGivesBackTheBlockAndTimeOutsOpenFound) {
    port->Close();
    // A state that no opening of the loader leaves: 4800 bit/s, two stop bits, XON/XOFF both
    // ways (a pty keeps 8 bits without parity whatever it is given).
    PortSettings start;
    start.dcb.DCBlength = sizeof(DCB);
    start.dcb.BaudRate = 4800;
    start.dcb.fBinary = TRUE;
    start.dcb.fOutX = start.dcb.fInX = TRUE;
    start.dcb.ByteSize = 8;
    start.dcb.StopBits = TWOSTOPBITS;
    start.dcb.XonChar = 17;
    start.dcb.XoffChar = 19;
    start.dcb.XonLim = 100;
    start.dcb.XoffLim = 200;
    start.timeouts = {50, 10, 100, 20, 200};
    for (const bool interrupted : {false, true}) {
        SCOPED_TRACE(interrupted ? "a wait interrupted before the close" : "set up and closed");
        // Read back by a handle of its own: time-outs belong to a handle under Wine, to the
        // device on Windows.
        ASSERT_NE(Settings(device, &start), "unreadable");
        const std::string found = Settings(device);
        ASSERT_TRUE(port->Open(device));
        ASSERT_TRUE(port->SetCommState({115200, dcb::fBinary, 512, 512, 8, 0, 0, 17, 19}));
        ASSERT_TRUE(port->SetCommTimeouts({kMaxDword, 0, 500, 0, 3000}));
        if (interrupted) {
            ASSERT_TRUE(port->SetCommMask(kEvRxChar));
            auto wait = std::async(std::launch::async, [this] {
                std::uint32_t events = 0;
                return port->WaitCommEvent(events);
            });
            port->Interrupt();
            EXPECT_EQ(wait.get(), WaitResult::Woken);
        }
        port->Close();
        EXPECT_EQ(Settings(device), found);
    }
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
