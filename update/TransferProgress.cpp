/*
 * Keeps running sums of wire bytes per data line, so that a progress bar position becomes bytes
 * done and bytes in all, and elapsed time becomes a rate and a time left. The constructor or
 * ForSentLines fills the sums once; At only reads them.
 */
#include "update/TransferProgress.h"

#include <algorithm>
#include <cstdio>

namespace ktr::update {

TransferProgress::TransferProgress(const std::vector<std::size_t> &lineBytes) {
    bytesBefore_.reserve(lineBytes.size() + 1);
    for (std::size_t bytes : lineBytes)
        AddLine(bytes);
}

void TransferProgress::AddLine(std::size_t wireBytes) {
    // bytesBefore_ starts as {0}, so back() always exists; lines of 10 and 20 bytes give {0, 10,
    // 30}.
    bytesBefore_.push_back(bytesBefore_.back() + static_cast<std::uint32_t>(wireBytes));
}

TransferProgress TransferProgress::ForSentLines(const codec::LineStore &lines) {
    TransferProgress progress;
    progress.bytesBefore_.reserve(lines.size() + 1);
    for (std::size_t j = 0; j < lines.size(); ++j)
        progress.AddLine(lines[j].size() + 1);
    return progress;
}

ProgressFigures TransferProgress::At(int position, int maximum, double elapsedSeconds,
                                     long inFlight) const {
    ProgressFigures f;
    maximum = std::max(maximum, 0);
    const int index = std::clamp(position, 0, maximum);
    // Positions past the known lines clamp to the last sum. An empty table therefore gives 0
    // bytes, and the percent is then taken from line counts.
    const std::size_t last = bytesBefore_.size() - 1;
    f.bytesAll = bytesBefore_[std::min(last, static_cast<std::size_t>(maximum))];
    f.bytesDone = bytesBefore_[std::min(last, static_cast<std::size_t>(index))];
    // At the end the boot loader has answered the last line: everything has arrived.
    if (index < maximum)
        f.bytesDone -= std::min(f.bytesDone, static_cast<std::size_t>(std::max(inFlight, 0L)));
    if (f.bytesAll > 0)
        f.percent = static_cast<int>(f.bytesDone * 100 / f.bytesAll);
    else if (maximum > 0)
        f.percent = index * 100 / maximum;
    if (elapsedSeconds > 0 && f.bytesDone > 0) {
        f.bytesPerSecond = static_cast<double>(f.bytesDone) / elapsedSeconds;
        f.secondsLeft = static_cast<double>(f.bytesAll - f.bytesDone) / f.bytesPerSecond;
    }
    return f;
}

std::string MinutesSeconds(double seconds) {
    const long s = static_cast<long>(std::max(seconds, 0.0) + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

} // namespace ktr::update
