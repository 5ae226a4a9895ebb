#pragma once
// Test side of bootsim: the simulator as a child process, and a loader's end of its line.
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include <nlohmann/json.hpp>

namespace ktr::bootsim::test {

// A temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path &Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// bootsim started with the given arguments; the slave path is its first line of output.
class BootsimProcess {
public:
    explicit BootsimProcess(const std::vector<std::string> &args);
    BootsimProcess(const BootsimProcess &) = delete;
    BootsimProcess &operator=(const BootsimProcess &) = delete;
    ~BootsimProcess(); // stops and reaps it when it still runs

    const std::string &SlavePath() const { return slavePath_; }
    // Its exit code once it has ended by itself, or -1 when it is still running after timeoutMs
    // (it is then killed).
    int Wait(int timeoutMs = 5000);
    // SIGTERM, then Wait().
    int Stop(int timeoutMs = 5000);

private:
    pid_t pid_ = -1;
    int exitCode_ = -1;
    std::string slavePath_;
};

// The loader's end: the slave opened and set up like a serial port (raw, a rate).
class LoaderLine {
public:
    LoaderLine(const std::string &slavePath, int rate);
    LoaderLine(const LoaderLine &) = delete;
    LoaderLine &operator=(const LoaderLine &) = delete;
    ~LoaderLine();

    void SetRate(int rate);
    // The text and one carriage return, as the loader sends a command or a firmware line.
    void Send(std::string_view text);
    // The next non-empty reply line, or nothing within timeoutMs.
    std::optional<std::string> ReadLine(int timeoutMs = 2000);
    // Raw bytes that arrive within timeoutMs (reads until the line falls quiet).
    std::string ReadRaw(int timeoutMs);
    // True when the line has been dropped (reads fail or see end of file).
    bool HungUp(int timeoutMs = 2000);

private:
    bool Fill(int timeoutMs);

    int fd_ = -1;
    std::string partial_;
    std::deque<std::string> lines_;
};

nlohmann::json ReadJson(const std::filesystem::path &path);

} // namespace ktr::bootsim::test

namespace ktr::bootsim::test {

// Family 880 up to its data mode: probe, "*MDL", "*SPD 4" (then 57600 bit/s), "*PGL", "*ULE",
// "*SCB 1", "*PRG"; true when every reply came.
bool Speak880UntilData(LoaderLine &line);
// Every line, then the answer to the last: "PROGRAM END" and the sum line, when they come.
std::vector<std::string> SendData(LoaderLine &line, const std::vector<std::string> &lines,
                                  int timeoutMs = 500);
// The closing "*PGL" and "*OFF" of family 880.
bool Close880(LoaderLine &line);

} // namespace ktr::bootsim::test
