#include "cli/ConsoleView.h"

#include <algorithm>
#include <cstdio>

namespace ktr::cli {
namespace {

std::string MinutesSeconds(double seconds) {
    const long s = static_cast<long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

} // namespace

ConsoleView::ConsoleView(std::ostream &out, std::ostream &err, bool showProgress,
                         std::vector<std::size_t> lineBytes)
    : out_(out), err_(err), showProgress_(showProgress) {
    bytesBefore_.reserve(lineBytes.size() + 1);
    std::size_t sum = 0;
    bytesBefore_.push_back(0);
    for (std::size_t bytes : lineBytes)
        bytesBefore_.push_back(sum += bytes);
}

std::string ConsoleView::StatusLine(int position, int maximum, std::size_t bytesDone,
                                    std::size_t bytesAll, double elapsedSeconds) {
    const double fraction = bytesAll ? static_cast<double>(bytesDone) / bytesAll : 0.0;
    const double rate = elapsedSeconds > 0 ? bytesDone / elapsedSeconds : 0.0;
    const double remaining = rate > 0 ? (bytesAll - bytesDone) / rate : 0.0;
    char text[160];
    std::snprintf(text, sizeof text, "%3d%%  %d/%d lines  %.0f B/s  elapsed %s  remaining %s",
                  static_cast<int>(fraction * 100), position, maximum, rate,
                  MinutesSeconds(elapsedSeconds).c_str(),
                  rate > 0 ? MinutesSeconds(remaining).c_str() : "?");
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
    Draw(position >= maximum_);
}

void ConsoleView::SetBlinkTimer(bool enabled) {
    if (enabled && showProgress_) err_ << "Updating firmware....\n" << std::flush;
}

void ConsoleView::Beep() {
    if (showProgress_) err_ << '\a' << std::flush;
}

void ConsoleView::Draw(bool force) {
    if (!showProgress_ || !start_) return;
    const auto now = Clock::now();
    if (!force && now - lastDraw_ < std::chrono::milliseconds(200)) return;
    lastDraw_ = now;
    const auto index = static_cast<std::size_t>(std::clamp(position_, 0, maximum_));
    const std::size_t all =
        bytesBefore_[std::min(bytesBefore_.size() - 1, static_cast<std::size_t>(maximum_))];
    const std::size_t done = bytesBefore_[std::min(bytesBefore_.size() - 1, index)];
    const double elapsed = std::chrono::duration<double>(now - *start_).count();
    err_ << '\r' << StatusLine(position_, maximum_, done, all, elapsed) << "\x1b[K" << std::flush;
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
    if (shown.empty() || shown.back() != '\n') out_ << '\n';
    out_ << std::flush;
}

void ConsoleView::ShowErrorBox(const std::string &text) {
    ShowBox("Error", text);
}
void ConsoleView::ShowInfoBox(const std::string &text) {
    ShowBox("Information", text);
}

} // namespace ktr::cli
