/*
 * Shows the update on a console: boxes become titled text on the output stream, and progress
 * becomes a status line redrawn in place on the error stream. SetProgressRange starts the clock
 * and draws at once. Later positions redraw at most every 200 ms, unless the last line is reached.
 * Draw remembers how long the drawn line was, so LineTail can clear what a shorter line would
 * leave behind. FinishProgress ends that line before any box or message, so no text lands on top
 * of the status line.
 */
#include "cli/ConsoleView.h"

#include <algorithm>
#include <cstdio>

#include "update/Messages.h"

namespace ktr::cli {

using update::MinutesSeconds;

ConsoleView::ConsoleView(std::ostream &out, std::ostream &err, bool showProgress, LineClear clear)
    : out_(out), err_(err), showProgress_(showProgress), clear_(clear) {}

std::string ConsoleView::LineTail(LineClear clear, std::size_t length, std::size_t previous) {
    if (clear == LineClear::Escape) return "\x1b[K";
    // With blanks, a 40-character line drawn over a 52-character one gets 12 spaces; an equal or
    // longer line gets none.
    return std::string(previous > length ? previous - length : 0, ' ');
}

std::string ConsoleView::StatusLine(int position, int maximum, const update::ProgressFigures &f,
                                    double elapsedSeconds) {
    char text[160];
    // A remaining time below zero is shown as "?".
    std::snprintf(text, sizeof text, "%3d%%  %d/%d lines  %.0f B/s  elapsed %s  remaining %s",
                  f.percent, position, maximum, f.bytesPerSecond,
                  MinutesSeconds(elapsedSeconds).c_str(),
                  f.secondsLeft >= 0 ? MinutesSeconds(f.secondsLeft).c_str() : "?");
    return text;
}

void ConsoleView::SetProgressRange(int, int maximum) {
    maximum_ = maximum;
    position_ = 0;
    start_ = Clock::now();
    Draw(true);
}

void ConsoleView::SetProgressPosition(int position) {
    position_ = position;
    // Reaching the maximum forces a draw, so the final 100% line is never skipped by the 200 ms
    // limit.
    Draw(position >= maximum_);
}

void ConsoleView::SetBlinkTimer(bool enabled) {
    if (enabled && showProgress_) err_ << "Updating firmware....\n" << std::flush;
}

void ConsoleView::Beep() {
    if (showProgress_) err_ << '\a' << std::flush;
}

void ConsoleView::Draw(bool force) {
    // Nothing is drawn until SetProgressRange has set start_, or at all when progress is off.
    if (!showProgress_ || !start_) return;
    const auto now = Clock::now();
    if (!force && now - lastDraw_ < std::chrono::milliseconds(200)) return;
    lastDraw_ = now;
    const double elapsed = std::chrono::duration<double>(now - *start_).count();
    const std::string line = StatusLine(
        position_, maximum_, progress_.At(position_, maximum_, elapsed, inFlight_), elapsed);
    // The earlier length counts only while a line is open; after FinishProgress the cursor starts
    // a fresh row with nothing to clear.
    err_ << '\r' << line << LineTail(clear_, line.size(), lineOpen_ ? drawnLength_ : 0)
         << std::flush;
    drawnLength_ = line.size();
    lineOpen_ = true;
}

void ConsoleView::FinishProgress() {
    if (!lineOpen_) return;
    err_ << '\n' << std::flush;
    lineOpen_ = false;
}

// A carriage return inside a box text breaks the line on screen, as the box would show it.
void ConsoleView::ShowBox(const char *title, const std::string &text) {
    FinishProgress();
    std::string shown = text;
    std::replace(shown.begin(), shown.end(), '\r', '\n');
    out_ << title << ":\n" << shown;
    // The box ends with a newline even if the text is empty.
    if (shown.empty() || shown.back() != '\n') out_ << '\n';
    out_ << std::flush;
}

// One line, whether progress is shown or not: the update goes on.
void ConsoleView::AwakeNotHeld(const std::string &problem) {
    FinishProgress();
    err_ << update::msg::AwakeNotHeld(problem) << '\n' << std::flush;
}

void ConsoleView::ShowErrorBox(const std::string &text) {
    ShowBox("Error", text);
}
void ConsoleView::ShowInfoBox(const std::string &text) {
    ShowBox("Information", text);
}

} // namespace ktr::cli
