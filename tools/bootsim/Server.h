#pragma once
// The simulator's loop: reads the line at the simulator's rate (bytes at another rate are
// noise), hands whole lines to the session one at a time, carries out its replies when they are
// due, and starts the next session with --repeat.
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/bootsim/LineRate.h"
#include "tools/bootsim/LineSplitter.h"
#include "tools/bootsim/Options.h"
#include "tools/bootsim/Pty.h"
#include "tools/bootsim/Report.h"
#include "tools/bootsim/Session.h"

namespace ktr::bootsim {

class Server {
public:
    Server(const Options &options, Pty &pty, int stopFd);

    // Serves until the session (or, with --repeat, a stop signal) ends it; returns the exit code.
    int Run();
    const std::vector<FinishedSession> &Sessions() const { return finished_; }
    bool Ok() const;

private:
    struct Scheduled {
        std::int64_t dueUs;
        Action action;
    };

    std::int64_t NowUs() const;
    std::uint32_t NowMs() const { return static_cast<std::uint32_t>(NowUs() / 1000); }
    void StartSession();
    void EndSession();
    bool Step(); // one turn of the loop; false when the run is over
    void Wait(std::int64_t nowUs);
    void ReadLine(std::int64_t nowUs);
    void RunDueActions(std::int64_t nowUs);
    void Write(const std::string &bytes);
    void Flood(const Action &flood);
    void HandleLines(std::int64_t nowUs);
    void DrainToLoader();
    bool IdleExpired(std::int64_t nowUs) const;
    void Trace(std::string_view what, std::optional<std::string_view> bytes = {}) const;

    const Options &options_;
    Pty &pty_;
    int stopFd_;
    bool stopped_ = false;
    bool failed_ = false;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    int rate_;
    Pacer pacer_;
    LineSplitter splitter_;
    std::deque<std::string> lines_;
    std::deque<Scheduled> actions_;
    std::int64_t lastActivityUs_ = 0;
    std::unique_ptr<Session> session_;
    std::vector<FinishedSession> finished_;
};

} // namespace ktr::bootsim
