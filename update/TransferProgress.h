#pragma once
// How far the data phase has come, told in bytes on the wire: the figures behind the progress
// status lines of the desktop dialog and of the command line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "codec/LineStore.h"

namespace ktr::update {

struct ProgressFigures {
    int percent = 0;           // of the bytes (of the lines when no byte counts are known)
    std::size_t bytesDone = 0; // of the lines before the bar's position, those on the line
    std::size_t bytesAll = 0;
    double bytesPerSecond = 0; // 0: not known yet
    double secondsLeft = -1;   // negative: not known yet
};

class TransferProgress {
public:
    // lineBytes: what each line of the data phase puts on the wire; empty: nothing is known.
    explicit TransferProgress(const std::vector<std::size_t> &lineBytes = {});
    // One more line of the data phase, putting wireBytes on the wire.
    void AddLine(std::size_t wireBytes);

    // The data phase's lines as the worker holds them; each goes out with a carriage return.
    static TransferProgress ForSentLines(const codec::LineStore &lines);

    // The progress bar at `position` of 0..maximum, `elapsedSeconds` into the data phase, with
    // `inFlight` bytes of the lines before it not yet on the line.
    ProgressFigures At(int position, int maximum, double elapsedSeconds, long inFlight = 0) const;

private:
    // [j]: the bytes of the lines before line j (a file is at most 64 MiB: 4 bytes a line).
    std::vector<std::uint32_t> bytesBefore_{0};
};

// "m:ss", rounded to the second.
std::string MinutesSeconds(double seconds);

} // namespace ktr::update
