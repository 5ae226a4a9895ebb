#pragma once
// The update dialog on a console: message boxes become text on standard output, the progress
// bar a status line on standard error (only when that is a terminal): percent, lines, bytes/s,
// elapsed and remaining time.
#include <chrono>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/ConsoleLine.h"
#include "update/TransferProgress.h"
#include "update/UpdateView.h"

namespace ktr::cli {

class ConsoleView final : public update::UpdateView, public update::UpdateEndListener {
public:
    // clear: how the status line clears the rest of the one it is drawn over (ConsoleLine).
    ConsoleView(std::ostream &out, std::ostream &err, bool showProgress,
                LineClear clear = LineClear::Escape);

    void SetProgressRange(int minimum, int maximum) override;
    void SetProgressPosition(int position) override;
    void SetProgressInFlight(long bytes) override { inFlight_ = bytes; }
    void SetProgressBytes(update::TransferProgress bytes) override { progress_ = std::move(bytes); }
    void SetBlinkTimer(bool enabled) override;
    void HideLabel1() override {}
    void Beep() override;
    void StartCloseTimer() override {}
    void ShowErrorBox(const std::string &text) override;
    void ShowInfoBox(const std::string &text) override;
    void AwakeNotHeld(const std::string &problem) override;
    void WorkerEnded(update::Outcome outcome) override { ended_ = outcome; }

    std::optional<update::Outcome> Ended() const { return ended_; }
    // Ends the status line so that what follows starts on a line of its own.
    void FinishProgress();

    // "42%  120/300 lines  11520 B/s  elapsed 0:12  remaining 0:16"
    static std::string StatusLine(int position, int maximum, const update::ProgressFigures &figures,
                                  double elapsedSeconds);
    // What follows a status line of `length` characters drawn over one of `previous`.
    static std::string LineTail(LineClear clear, std::size_t length, std::size_t previous);

private:
    using Clock = std::chrono::steady_clock;
    void ShowBox(const char *title, const std::string &text);
    void Draw(bool force);

    std::ostream &out_;
    std::ostream &err_;
    const bool showProgress_;
    update::TransferProgress progress_; // the worker's counts, once it has read the file
    const LineClear clear_;
    std::size_t drawnLength_ = 0; // of the status line on screen
    int maximum_ = 0;
    int position_ = 0;
    long inFlight_ = 0;
    std::optional<Clock::time_point> start_;
    Clock::time_point lastDraw_{};
    bool lineOpen_ = false;
    std::optional<update::Outcome> ended_;
};

} // namespace ktr::cli
