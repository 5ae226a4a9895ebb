// The POSIX serial port on its own: exclusive opening, what a vanished far end and Interrupt do
// to the waits, and the words of an open that failed.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <functional>

#include "Pty.h"
#include "comm/port/OpenErrorsPosix.h"
#include "comm/port/SerialPort.h"
#include "tests/support/Termios.h"

namespace ktr::comm {
namespace {

using test::Pty;

// 9600 bit/s, binary, 8 data bits, with the ASCII XON and XOFF codes 17 and 19 in the last two
// fields.
const Dcb k9600{9600, dcb::fBinary, 0, 0, 8, 0, 0, 17, 19};

TEST(SerialPosix, SecondOpenOfTheSameDeviceIsRefusedUntilClosed) {
    Pty far;
    auto first = MakeSystemSerialPort(), second = MakeSystemSerialPort();
    ASSERT_TRUE(first->Open(far.SlavePath()));
    // The first opening holds the slave exclusively, so another port object gets Busy rather than
    // a shared handle.
    EXPECT_EQ(second->Open(far.SlavePath()).error, OpenError::Busy);
    first->Close();
    EXPECT_TRUE(second->Open(far.SlavePath()));
}

TEST(SerialPosix, DevicesThatAreNotThereOrNoSerialPort) {
    auto port = MakeSystemSerialPort();
    EXPECT_EQ(port->Open("/nonexistent/ttyUSB9").error, OpenError::NotFound);
    // /dev/null exists but is no terminal, and it is still reported as NotFound rather than Other.
    EXPECT_EQ(port->Open("/dev/null").error, OpenError::NotFound); // not a terminal
    EXPECT_EQ(port->Open("").error, OpenError::NotFound);
    EXPECT_FALSE(port->IsOpen());
    // A port that never opened reports the all-ones handle, and Read and Write fail with -1
    // instead of blocking.
    EXPECT_EQ(port->NativeHandle(), ~std::uintptr_t{0});
    char c;
    EXPECT_EQ(port->Read(&c, 1), -1);
    EXPECT_EQ(port->Write("x", 1), -1);
}

TEST(SerialPosix, InterruptEndsEveryWaitUntilClose) {
    Pty far;
    auto port = MakeSystemSerialPort();
    ASSERT_TRUE(port->Open(far.SlavePath()));
    // A 5000 ms total read constant: if Interrupt did not end Read, the Read below would take
    // about five seconds.
    ASSERT_TRUE(port->SetCommTimeouts({kMaxDword, 0, 5000, 0, 0}));
    port->SetCommMask(kEvRxChar);
    port->Interrupt();
    std::uint32_t events = 0;
    char c;
    EXPECT_EQ(port->WaitCommEvent(events), WaitResult::Woken);
    EXPECT_EQ(port->Read(&c, 1), -1); // at once, not after 5 s
    EXPECT_EQ(port->Write("x", 1), -1);
    port->Close();
    // Close clears the interrupt, so the reopened port waits normally and the byte from the master
    // ends the wait with Event.
    ASSERT_TRUE(port->Open(far.SlavePath())); // a fresh opening is not interrupted
    ASSERT_TRUE(port->SetCommState(k9600));
    far.Write("k");
    EXPECT_EQ(port->WaitCommEvent(events), WaitResult::Event);
    EXPECT_EQ(events, kEvRxChar);
}

TEST(SerialPosix, VanishedFarEndEndsWaitsAndFailsReads) {
    Pty far;
    auto port = MakeSystemSerialPort();
    ASSERT_TRUE(port->Open(far.SlavePath()));
    port->SetCommMask(kEvRxChar | kEvBreak | kEvErr);
    // Closing the master gives the slave a hang-up, which the wait reports as Gone instead of
    // blocking.
    far.CloseMaster();
    std::uint32_t events = 0;
    char c;
    EXPECT_EQ(port->WaitCommEvent(events), WaitResult::Gone);
    EXPECT_EQ(port->Read(&c, 1), -1);
}

TEST(SerialPosix, OpeningChangesNoSettingUntilSetCommState) {
    Pty far;
    const tcflag_t before = far.InputFlags();
    auto port = MakeSystemSerialPort();
    ASSERT_TRUE(port->Open(far.SlavePath()));
    port->Close();
    EXPECT_EQ(far.InputFlags(), before); // a probe leaves the device as it found it
    ASSERT_TRUE(port->Open(far.SlavePath()));
    ASSERT_TRUE(port->SetCommState(k9600));
    // SetCommState puts the line in raw mode, clearing CR-to-NL translation and XON/XOFF input
    // control.
    EXPECT_EQ(far.InputFlags() & (ICRNL | IXON), 0u); // raw: no translation, no flow control
    Dcb back;
    ASSERT_TRUE(port->GetCommState(back));
    // Reading the state back yields the same Dcb that was set.
    EXPECT_EQ(back, k9600);
}

// Close gives the device back as Open found it, however the opening went: a line left raw at
// another rate breaks the next program on it (a terminal program, the console on ttyS0).
TEST(SerialPosix, CloseGivesBackTheSettingsOpenFound) {
    // Differs from k9600 in rate, flags and the middle fields, so a Close that restored the last
    // state set instead of the one found would show.
    const Dcb k115200{115200, dcb::fBinary | dcb::fOutX | dcb::fInX, 0, 0, 7, 2, 2, 17, 19};
    const struct {
        const char *name;
        std::function<void(SerialPort &)> session;
    } cases[] = {
        {"probed only", [](SerialPort &) {}},
        {"set up twice, as an update changes its rate",
         [&](SerialPort &port) {
             EXPECT_TRUE(port.SetCommState(k9600));
             EXPECT_TRUE(port.SetCommTimeouts({kMaxDword, 0, 500, 0, 3000}));
             EXPECT_TRUE(port.SetCommState(k115200));
         }},
        {"set up, then interrupted, as Cancel ends it",
         [&](SerialPort &port) {
             EXPECT_TRUE(port.SetCommState(k115200));
             port.Interrupt();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Pty far;
        // A cooked line at 4800 bit/s is a state no setup here produces; Describe turns settings
        // into text, so a mismatch prints both sides.
        far.SetSettings(testsupport::CookedAt(far.Settings(), B4800));
        const std::string found = testsupport::Describe(far.Settings());
        auto port = MakeSystemSerialPort();
        ASSERT_TRUE(port->Open(far.SlavePath()));
        c.session(*port);
        port->Close();
        EXPECT_EQ(testsupport::Describe(far.Settings()), found);
    }
}

TEST(SerialPosix, OpenFailuresSayWhatHappened) {
    EXPECT_EQ(OpenFailure(ENOENT, "/dev/ttyUSB3").error, OpenError::NotFound);
    EXPECT_EQ(OpenFailure(EBUSY, "/dev/ttyUSB3").error, OpenError::Busy);
    // EWOULDBLOCK counts as Busy just like EBUSY, while EIO falls to Other.
    EXPECT_EQ(OpenFailure(EWOULDBLOCK, "/dev/ttyUSB3").error, OpenError::Busy);
    EXPECT_EQ(OpenFailure(EIO, "/dev/ttyUSB3").error, OpenError::Other);

    // No permission: the words name a group to join only when that group may use the device.
    struct Case {
        mode_t mode;
        const char *group;
        const char *says, *never;
    };
    // The group is suggested only when its bits give access and it is no privileged group: 0660
    // with dialout names it, 0640 (read only) and root at either mode do not.
    const Case cases[] = {
        {0660, "dialout", "group 'dialout': add your user to it (sudo usermod -aG dialout $USER)",
         ""},
        {0600, "root", "No group that you could join may use it (mode 0600, group 'root')",
         "-aG root"},
        {0660, "root", "No group that you could join", "-aG root"},
        {0640, "dialout", "No group that you could join may use it (mode 0640, group 'dialout')",
         ""},
    };
    // mkstemp creates a temporary file; only its path is used, so the descriptor is closed at
    // once.
    char path[] = "/tmp/ktr-device-XXXXXX";
    ::close(::mkstemp(path));
    for (const auto &c : cases) {
        const struct group *g = ::getgrnam(c.group);
        // Changing the file's group to a named group needs privilege and the group must exist, so
        // without them the test is skipped.
        if (!g || ::chown(path, ::geteuid(), g->gr_gid) != 0)
            GTEST_SKIP() << "needs root and the group " << c.group;
        ASSERT_EQ(::chmod(path, c.mode), 0);
        // Given EACCES, OpenFailure builds its words from the mode and group of the path.
        const OpenResult denied = OpenFailure(EACCES, path);
        EXPECT_EQ(denied.error, OpenError::PermissionDenied);
        EXPECT_NE(denied.detail.find(std::string(path) + ": permission denied."),
                  std::string::npos);
        EXPECT_NE(denied.detail.find(c.says), std::string::npos) << denied.detail;
        // An empty `never` means the case checks no absent words.
        if (*c.never) {
            EXPECT_EQ(denied.detail.find(c.never), std::string::npos) << denied.detail;
        }
    }
    ::unlink(path);
}

} // namespace
} // namespace ktr::comm
