/*
 * Starts the bootsim simulator as a child process and drives the loader's end of its
 * pseudo-terminal from tests. BootsimProcess spawns the binary with its stdout on a pipe and takes
 * the slave path from the first output line. It later reaps the child with Wait or Stop, killing
 * it after a time-out. LoaderLine opens that path raw and non-blocking at a chosen rate, writes
 * CR-ended commands, and cuts incoming bytes into a queue of lines kept between calls. The family
 * 880 helpers chain Send and ReadLine into the dialogue up to data mode, the data lines and the
 * closing commands.
 */
#include "BootsimHarness.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

// Passed to posix_spawn so the child gets the test's own environment.
extern char **environ;

namespace ktr::bootsim::test {
namespace {

using Clock = std::chrono::steady_clock;

// Truncates to whole milliseconds on the monotonic clock; the int cast is ample for test time-outs
// of a few seconds.
int ElapsedMs(Clock::time_point since) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// Only these five rates are accepted; any other rate throws invalid_argument, which then escapes
// SetRate and the LoaderLine constructor.
speed_t SpeedCode(int rate) {
    switch (rate) {
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    }
    throw std::invalid_argument("rate not used in tests");
}

// Reads one line from fd within timeoutMs.
std::string ReadFirstLine(int fd, int timeoutMs) {
    std::string line;
    const auto start = Clock::now();
    char c;
    // Polls in 50 ms slices so the deadline is checked at least that often; reading one byte at a
    // time leaves nothing past the newline taken from the pipe.
    while (ElapsedMs(start) < timeoutMs) {
        pollfd pfd{fd, POLLIN, 0};
        if (::poll(&pfd, 1, 50) <= 0) continue;
        // A read error, end of file (the child exited) or the newline ends the line, and the
        // newline is not kept; a time-out returns whatever came, possibly an empty string.
        if (::read(fd, &c, 1) != 1 || c == '\n') break;
        line.push_back(c);
    }
    return line;
}

} // namespace

// mkdtemp rewrites the XXXXXX in the buffer itself, so pattern then holds the created directory's
// path.
TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "bootsim-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

// The error_code overload keeps a failed removal from throwing out of the destructor.
TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

BootsimProcess::BootsimProcess(const std::vector<std::string> &args) {
    int out[2];
    // Close-on-exec keeps both ends out of any other child; the dup2 action still gives this child
    // the write end as stdout, because dup2 clears that flag on the new descriptor.
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    // cargv points into argv's strings, so argv must stay alive until posix_spawn has returned.
    std::vector<std::string> argv{BOOTSIM_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char *> cargv;
    for (std::string &a : argv)
        cargv.push_back(a.data());
    cargv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    const int rc = ::posix_spawn(&pid_, cargv[0], &actions, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // The parent closes its write end first, so ReadFirstLine sees end of file once the child
    // closes stdout or exits; rc is an error number, not -1 with errno.
    if (rc != 0) {
        ::close(out[0]);
        throw std::runtime_error("cannot start bootsim");
    }
    // Waits up to 5 s; an empty path is not an error here, and opening it later in LoaderLine then
    // fails.
    slavePath_ = ReadFirstLine(out[0], 5000);
    ::close(out[0]);
}

// pid_ is positive only while an unreaped child exists, so a process already waited for is not
// signalled again.
BootsimProcess::~BootsimProcess() {
    if (pid_ > 0) Stop(2000);
}

// Polls waitpid with WNOHANG every 5 ms. On time-out the child is killed and reaped, so no zombie
// is left, and -1 is returned; a child ended by a signal also gives -1. Once reaped, pid_ is -1
// and later calls return the stored code.
int BootsimProcess::Wait(int timeoutMs) {
    if (pid_ <= 0) return exitCode_;
    const auto start = Clock::now();
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) break;
        if (ElapsedMs(start) >= timeoutMs) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
            return exitCode_ = -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_ = -1;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return exitCode_;
}

int BootsimProcess::Stop(int timeoutMs) {
    if (pid_ > 0) ::kill(pid_, SIGTERM);
    return Wait(timeoutMs);
}

LoaderLine::LoaderLine(const std::string &slavePath, int rate) {
    // O_NOCTTY keeps the pty from becoming the test's controlling terminal; O_NONBLOCK makes I/O
    // return EAGAIN instead of blocking, which Send, Fill and ReadRaw pair with poll.
    fd_ = ::open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error("cannot open " + slavePath);
    SetRate(rate);
}

LoaderLine::~LoaderLine() {
    if (fd_ >= 0) ::close(fd_);
}

// Raw mode turns off echo, line editing and CR/NL translation so bytes pass unchanged; CLOCAL
// ignores modem lines and CREAD enables receiving.
void LoaderLine::SetRate(int rate) {
    termios tio{};
    ::tcgetattr(fd_, &tio);
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    ::cfsetispeed(&tio, SpeedCode(rate));
    ::cfsetospeed(&tio, SpeedCode(rate));
    if (::tcsetattr(fd_, TCSANOW, &tio) != 0) throw std::runtime_error("tcsetattr failed");
}

// Loops over partial writes. On EAGAIN it waits up to 100 ms for room and retries, so a full
// buffer slows the send rather than failing it; a zero write or any other error throws.
void LoaderLine::Send(std::string_view text) {
    std::string bytes(text);
    bytes.push_back('\r');
    std::string_view rest = bytes;
    while (!rest.empty()) {
        const ssize_t n = ::write(fd_, rest.data(), rest.size());
        if (n > 0) {
            rest.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EAGAIN) {
            pollfd pfd{fd_, POLLOUT, 0};
            ::poll(&pfd, 1, 100);
        } else {
            throw std::runtime_error("write to the line failed");
        }
    }
}

// Makes one read of up to 4096 bytes. CR and LF each end a line and empty lines are dropped, so
// "OK\r\n" yields just "OK". Bytes after the last line end wait in partial_ for the next call; a
// time-out, end of file or error returns false.
bool LoaderLine::Fill(int timeoutMs) {
    pollfd pfd{fd_, POLLIN, 0};
    if (::poll(&pfd, 1, timeoutMs) <= 0) return false;
    char buffer[4096];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n <= 0) return false;
    for (ssize_t i = 0; i < n; ++i) {
        const char c = buffer[i];
        if (c == '\r' || c == '\n') {
            // A moved-from string is not guaranteed empty, hence the clear.
            if (!partial_.empty()) lines_.push_back(std::move(partial_));
            partial_.clear();
        } else {
            partial_.push_back(c);
        }
    }
    return true;
}

// Queued lines are served without touching the descriptor; otherwise Fill gets only the time left.
// For example, with 2000 ms, if the first Fill brings just "SPE" after 300 ms, the next one waits
// at most 1700 ms.
std::optional<std::string> LoaderLine::ReadLine(int timeoutMs) {
    const auto start = Clock::now();
    while (lines_.empty()) {
        const int left = timeoutMs - ElapsedMs(start);
        if (left <= 0 || !Fill(left)) break;
    }
    if (lines_.empty()) return std::nullopt;
    std::string line = std::move(lines_.front());
    lines_.pop_front();
    return line;
}

// Each poll gets the full timeoutMs, so the call returns only after the line has been quiet that
// long. While data keeps coming the total can exceed timeoutMs, and the bytes bypass the line
// buffers.
std::string LoaderLine::ReadRaw(int timeoutMs) {
    std::string bytes;
    char buffer[4096];
    pollfd pfd{fd_, POLLIN, 0};
    while (::poll(&pfd, 1, timeoutMs) > 0) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

// A poll time-out counts as still connected. Hang-up or error flags, a zero read, or EIO count as
// dropped. A data byte that arrives instead is consumed and lost, and false is returned.
bool LoaderLine::HungUp(int timeoutMs) {
    pollfd pfd{fd_, POLLIN, 0};
    if (::poll(&pfd, 1, timeoutMs) <= 0) return false;
    if (pfd.revents & (POLLHUP | POLLERR)) return true;
    char c;
    const ssize_t n = ::read(fd_, &c, 1);
    return n == 0 || (n < 0 && errno == EIO);
}

nlohmann::json ReadJson(const std::filesystem::path &path) {
    std::ifstream in(path);
    // A missing file throws runtime_error; bad JSON throws nlohmann's parse exception.
    if (!in) throw std::runtime_error("no report at " + path.string());
    return nlohmann::json::parse(in);
}

} // namespace ktr::bootsim::test

namespace ktr::bootsim::test {
namespace {

// A missing reply (nullopt) never equals a string, so a time-out also gives false.
bool Expect(LoaderLine &line, const std::string &command, const std::string &reply) {
    line.Send(command);
    return line.ReadLine() == reply;
}

} // namespace

// The probe and "*MDL" replies must only arrive, not match. The port switches to 57600 only after
// the SPEED reply has been read at the old rate, and the && chain stops at the first wrong reply.
bool Speak880UntilData(LoaderLine &line) {
    line.Send("");
    if (!line.ReadLine()) return false;
    line.Send("*MDL");
    if (!line.ReadLine()) return false;
    if (!Expect(line, "*SPD 4", "SPEED 57600 bps")) return false;
    line.SetRate(57600);
    return Expect(line, "*PGL 1000000000000000000", "OK") && Expect(line, "*ULE", "OK") &&
           Expect(line, "*SCB 1", "SCB 1") && Expect(line, "*PRG", "OK");
}

// Every line is written before any reply is read. At most two reply lines are collected, each
// waited for up to timeoutMs, so fewer than two means the end replies did not all come; any extra
// lines stay queued in line.
std::vector<std::string> SendData(LoaderLine &line, const std::vector<std::string> &lines,
                                  int timeoutMs) {
    for (const std::string &text : lines)
        line.Send(text);
    std::vector<std::string> replies;
    while (replies.size() < 2) {
        auto reply = line.ReadLine(timeoutMs);
        if (!reply) break;
        replies.push_back(*reply);
    }
    return replies;
}

bool Close880(LoaderLine &line) {
    return Expect(line, "*PGL 1000000000000000000", "OK") && Expect(line, "*OFF", "OK");
}

} // namespace ktr::bootsim::test
