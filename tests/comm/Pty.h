#pragma once
// Test tooling: a pseudo-terminal whose slave stands in for a serial device and whose master is
// the far end of the line; and a port directory ($KTR_LDR_PORTS) that maps COM numbers to
// devices for the life of a test.
#include <termios.h>

#include <filesystem>
#include <optional>
#include <string>

namespace ktr::comm::test {

class Pty {
public:
    Pty();
    ~Pty();
    Pty(const Pty &) = delete;
    Pty &operator=(const Pty &) = delete;

    const std::string &SlavePath() const { return slave_; }
    void Write(const std::string &bytes);
    // Reads until `count` bytes arrived or `timeoutMs` passed.
    std::string Read(std::size_t count, int timeoutMs = 2000);
    // The line rate the slave's user set (a master sees the slave's settings).
    speed_t Speed() const;
    tcflag_t InputFlags() const;
    // The slave's whole settings, read and written through the master.
    termios Settings() const;
    void SetSettings(const termios &settings);
    // Sends `stop` (XOFF) and waits until the slave's terminal layer has stopped its output, as
    // the kernel reports it to the master in packet mode; false if it did not within `timeoutMs`.
    // Nothing may be on its way from the slave meanwhile.
    bool StopSlaveOutput(char stop, int timeoutMs = 2000);
    // The far end goes away: the slave sees a hang-up.
    void CloseMaster();

private:
    int master_ = -1;
    std::string slave_;
};

class PortDirectory {
public:
    PortDirectory();
    ~PortDirectory();
    PortDirectory(const PortDirectory &) = delete;
    PortDirectory &operator=(const PortDirectory &) = delete;

    void Link(int portNo, const std::string &device);
    const std::filesystem::path &Path() const { return dir_; }

private:
    std::filesystem::path dir_;
    std::optional<std::string> saved_;
};

// Another process that holds `device` open the way this program does (exclusive), until
// destroyed.
class OtherHolder {
public:
    explicit OtherHolder(const std::string &device);
    ~OtherHolder();
    OtherHolder(const OtherHolder &) = delete;
    OtherHolder &operator=(const OtherHolder &) = delete;
    bool Holding() const { return holding_; }

private:
    int pid_ = -1;
    int release_ = -1; // closing it ends the child
    bool holding_ = false;
};

} // namespace ktr::comm::test
