#pragma once
// The simulator's line: a pseudo-terminal whose master side it reads and writes. It keeps a
// slave descriptor of its own open, so that the master neither reads EIO nor reports a hang-up
// while no loader has the slave open.
#include <cstddef>
#include <string>
#include <string_view>

#include "tools/bootsim/LineRate.h"

namespace ktr::bootsim {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd &&other) noexcept : fd_(other.release()) {}
    UniqueFd &operator=(UniqueFd &&other) noexcept;
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    int release();
    void reset();

private:
    int fd_ = -1;
};

class Pty {
public:
    // Creates the pair, in raw mode; throws std::system_error.
    Pty();

    int Master() const { return master_.get(); }
    bool IsOpen() const { return master_.get() >= 0; }
    const std::string &SlavePath() const { return slavePath_; }

    // The rate the loader has set on the slave.
    int LineRate() const;
    // Bytes written to the loader that it has not read yet.
    std::size_t UnreadBySlave() const;

    // Writes every byte (waiting up to a second while the line is full); false on failure.
    // written, when given, counts the bytes that went.
    bool WriteAll(std::string_view bytes, std::size_t *written = nullptr);
    // A break on the line, and the 0x00 byte a raw serial port reads for it.
    bool SendBreak();
    // Drops the line: the loader's reads and writes fail from now on.
    void HangUp();

private:
    UniqueFd master_;
    UniqueFd slave_;
    std::string slavePath_;
};

// A symbolic link to the slave, removed again when it is destroyed (only while it still points
// there). An existing path is replaced only when it is a link into /dev/pts, a leftover of an
// earlier run; anything else is left alone and refused (std::runtime_error).
class SlaveLink {
public:
    SlaveLink(std::string path, std::string target);
    SlaveLink(const SlaveLink &) = delete;
    SlaveLink &operator=(const SlaveLink &) = delete;
    ~SlaveLink();

private:
    std::string path_;
    std::string target_;
};

} // namespace ktr::bootsim
