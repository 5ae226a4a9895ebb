// The figures behind the progress status lines: bytes on the line, rate and time left.
#include <gtest/gtest.h>

#include "update/TransferProgress.h"

namespace ktr::update {
namespace {

// Lines of 17, 43, 45, 31 and 11 bytes on the wire (147 in all). At the bar's position j the
// lines before j have been handed over, and `inFlight` of their bytes are still in the port:
// only what has left counts, so the rate never runs ahead of the line.
TEST(TransferProgress, CountsOnlyTheBytesThatHaveLeftThePort) {
    const TransferProgress progress({17, 43, 45, 31, 11});
    const struct {
        int position;
        long inFlight;
        double elapsed;
        int percent;
        std::size_t done;
        double perSecond, left;
    } cases[] = {
        {0, 0, 0.0, 0, 0, 0, -1},            // nothing known yet
        {2, 0, 1.0, 40, 60, 60, 87.0 / 60},  // all of lines 0 and 1 on the line
        {3, 45, 1.0, 40, 60, 60, 87.0 / 60}, // line 2 handed over, still in the port
        {3, 200, 1.0, 0, 0, 0, -1},          // more in flight than handed: nothing counted
        {5, 11, 2.0, 100, 147, 73.5, 0}, // the end: the last line has been answered
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.position);
        const auto f = progress.At(c.position, 5, c.elapsed, c.inFlight);
        EXPECT_EQ(f.percent, c.percent);
        EXPECT_EQ(f.bytesDone, c.done);
        EXPECT_EQ(f.bytesAll, 147u);
        EXPECT_DOUBLE_EQ(f.bytesPerSecond, c.perSecond);
        EXPECT_DOUBLE_EQ(f.secondsLeft, c.left);
    }
}

} // namespace
} // namespace ktr::update
