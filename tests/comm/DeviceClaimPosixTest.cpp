// Who else is on a serial device: other processes' descriptors, UUCP lock files in a lock folder
// (taken, held, stale, released), and the pseudo-terminal that is never refused.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include <gtest/gtest.h>

#include "Pty.h"
#include "comm/port/DeviceClaimPosix.h"
#include "tests/support/Files.h"

namespace ktr::comm {
namespace {

namespace fs = std::filesystem;
using testsupport::MakeTempDir;
using testsupport::ReadFile;

// A process that holds path open with a plain open() (no lock of any kind) until destroyed.
class PlainHolder {
public:
    // Forks a child that opens the path, reports through the ready pipe whether the open worked,
    // then blocks on the release pipe; the constructor returns only after that report, so the
    // device is already held.
    explicit PlainHolder(const std::string &path) {
        int ready[2], release[2];
        EXPECT_EQ(::pipe(ready), 0);
        EXPECT_EQ(::pipe(release), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            // One byte, 1 if the open succeeded and 0 if it failed; the parent's expectation fails
            // on 0 or on a short read.
            const char ok = ::open(path.c_str(), O_RDWR | O_NOCTTY) >= 0 ? 1 : 0;
            [[maybe_unused]] auto w = ::write(ready[1], &ok, 1);
            char c;
            // Blocks until the parent closes its write end of the release pipe; the read then
            // returns end-of-file and the child exits, which drops its descriptor.
            [[maybe_unused]] auto r = ::read(release[0], &c, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        char ok = 0;
        // Waits for the child's report, which keeps the tests from checking for a holder that has
        // not opened the device yet.
        EXPECT_TRUE(::read(ready[0], &ok, 1) == 1 && ok == 1);
        ::close(ready[0]);
    }
    ~PlainHolder() { End(); }
    // Closing release_ lets the child exit and waitpid reaps it; negating pid_ makes a second End,
    // such as the one from the destructor, return at once while Pid still reports the number.
    void End() {
        if (pid_ <= 0) return;
        ::close(release_);
        int status;
        ::waitpid(pid_, &status, 0);
        pid_ = -pid_; // remembered, no longer running
    }
    pid_t Pid() const { return pid_ < 0 ? -pid_ : pid_; }

private:
    pid_t pid_ = -1;
    int release_ = -1;
};

// Gives st_rdev, the number of the device the special file stands for, which is what
// IsPseudoTerminal and OtherHolders are asked about.
dev_t DeviceOf(const std::string &path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_rdev;
}

bool Has(const std::vector<pid_t> &pids, pid_t pid) {
    return std::find(pids.begin(), pids.end(), pid) != pids.end();
}

TEST(DeviceClaim, AnotherProcessWithTheDeviceOpenIsSeen) {
    test::Pty far;
    const dev_t device = DeviceOf(far.SlavePath());
    EXPECT_TRUE(IsPseudoTerminal(device));
    EXPECT_FALSE(IsPseudoTerminal(DeviceOf("/dev/null")));
    PlainHolder holder(far.SlavePath());
    EXPECT_TRUE(Has(OtherHolders(device), holder.Pid()));
    holder.End();
    EXPECT_FALSE(Has(OtherHolders(device), holder.Pid()));
}

class LockFolder : public ::testing::Test {
protected:
    void TearDown() override { fs::remove_all(dir); }
    void WriteLock(const std::string &bytes) const {
        std::ofstream(dir / "LCK..ttyUSB0", std::ios::binary) << bytes;
    }
    // Writes the pid right-aligned in ten characters plus a newline, so pid 42 becomes eight
    // spaces, "42" and a newline.
    static std::string Ascii(pid_t pid) {
        char text[16];
        std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(pid));
        return text;
    }
    fs::path dir = MakeTempDir("ktr_lock_");
};

TEST_F(LockFolder, TakenHeldStaleAndReleased) {
    // Both children hold /dev/null only to have pids; ending gone leaves a pid with no running
    // process, for the stale lock case.
    PlainHolder running("/dev/null"), gone("/dev/null");
    gone.End();
    // The running pid's four raw bytes make the binary form of a lock file.
    const int runningBinary = running.Pid();
    struct Case {
        const char *what;
        std::string lockFile; // empty: none
        UucpLock::Result result;
        pid_t heldBy;
    };
    const Case cases[] = {
        {"free", "", UucpLock::Result::Taken, 0},
        {"ascii, running", Ascii(running.Pid()), UucpLock::Result::Held, running.Pid()},
        {"binary, running", std::string(reinterpret_cast<const char *>(&runningBinary), 4),
         UucpLock::Result::Held, running.Pid()},
        {"stale", Ascii(gone.Pid()), UucpLock::Result::Taken, 0},
        {"garbage", "none", UucpLock::Result::Taken, 0},
    };
    for (const auto &c : cases) {
        // Each case starts from a folder with no lock file, so what the previous case left cannot
        // change its result.
        fs::remove(dir / "LCK..ttyUSB0");
        if (!c.lockFile.empty()) WriteLock(c.lockFile);
        {
            UucpLock lock;
            EXPECT_EQ(lock.Take(dir.string(), "ttyUSB0"), c.result) << c.what;
            EXPECT_EQ(lock.HeldBy(), c.heldBy) << c.what;
            // A Taken lock rewrites the file with this process's pid in the text form; a Held one
            // leaves the other's file exactly as written.
            const std::string expected =
                c.result == UucpLock::Result::Taken ? Ascii(::getpid()) : c.lockFile;
            EXPECT_EQ(ReadFile(dir / "LCK..ttyUSB0"), expected) << c.what;
        }
        // Ours goes with the object; another's stays.
        EXPECT_EQ(fs::exists(dir / "LCK..ttyUSB0"), c.result == UucpLock::Result::Held) << c.what;
    }
    // A lock folder that does not exist gives Unavailable, not Taken.
    UucpLock nowhere;
    EXPECT_EQ(nowhere.Take((dir / "missing").string(), "ttyUSB0"), UucpLock::Result::Unavailable);
}

// /dev/full stands in for a serial adapter: a character device that is no pseudo-terminal.
TEST_F(LockFolder, AnOpenIsRefusedNamingTheProcessOrItsLock) {
    PlainHolder locker("/dev/null"); // before fd is open: a child would inherit it
    const int fd = ::open("/dev/full", O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Any earlier holder of /dev/full would show up in the refusal, so the test is skipped rather
    // than failed.
    if (!OtherHolders(DeviceOf("/dev/full")).empty()) GTEST_SKIP() << "/dev/full is in use";
    UucpLock lock;
    {
        PlainHolder holder("/dev/full");
        const auto refused = ClaimDevice(fd, "/dev/full", lock, dir.string());
        EXPECT_EQ(refused.error, OpenError::Busy);
        EXPECT_NE(refused.detail.find("in use by another program, process " +
                                      std::to_string(holder.Pid())),
                  std::string::npos)
            << refused.detail;
    }
    // A lock file naming a running process refuses the claim even though no process has the device
    // open.
    std::ofstream(dir / "LCK..full") << Ascii(locker.Pid());
    auto refused = ClaimDevice(fd, "/dev/full", lock, dir.string());
    EXPECT_EQ(refused.error, OpenError::Busy);
    EXPECT_NE(refused.detail.find("which holds " + (dir / "LCK..full").string()), std::string::npos)
        << refused.detail;
    locker.End(); // now stale: taken over, and ours until released
    // With locker gone the lock is stale, so the claim succeeds and rewrites the file with this
    // process's pid.
    EXPECT_TRUE(ClaimDevice(fd, "/dev/full", lock, dir.string()));
    EXPECT_EQ(ReadFile(dir / "LCK..full"), Ascii(::getpid()));
    lock.Release();
    EXPECT_FALSE(fs::exists(dir / "LCK..full"));

    // A pseudo-terminal is the simulators' port: held by design, never refused, never locked.
    test::Pty far;
    // The pseudo-terminal is held by another process, yet the claim succeeds and, since the folder
    // stays empty, writes no lock file.
    PlainHolder holder(far.SlavePath());
    const int pty = ::open(far.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_TRUE(ClaimDevice(pty, far.SlavePath(), lock, dir.string()));
    EXPECT_TRUE(fs::is_empty(dir));
    ::close(pty);
    ::close(fd);
}

} // namespace
} // namespace ktr::comm
