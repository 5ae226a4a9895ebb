// The line model of the transmit side: what has left the line by when, how much may be handed
// over, and the system's own count where it has one.
#include <gtest/gtest.h>

#include "comm/LinePacer.h"

namespace ktr::comm {
namespace {

// 9600 bit/s carries 960 bytes a second, 115200 bit/s 11520.
TEST(LinePacer, BytesLeaveAtTheRateFromWhenTheyWereHandedOver) {
    LinePacer pacer;
    pacer.Update(1000, 9600, -1);
    pacer.Handed(960, 1000);
    EXPECT_EQ(pacer.Update(1000, 9600, -1), 0u);
    EXPECT_EQ(pacer.Update(1500, 9600, -1), 480u);
    EXPECT_EQ(pacer.Backlog(), 480u);
    EXPECT_EQ(pacer.MsUntilBacklog(1500, 0), 500u);
    EXPECT_EQ(pacer.MsUntilBacklog(1500, 479), 2u); // the byte leaves in the second ms
    EXPECT_EQ(pacer.Update(3000, 9600, -1), 480u);  // nothing leaves twice
    EXPECT_EQ(pacer.Backlog(), 0u);

    // An idle line starts on new bytes when they come, not when it fell idle.
    pacer.Handed(96, 5000);
    EXPECT_EQ(pacer.Update(5050, 9600, -1), 48u);
    EXPECT_EQ(pacer.Update(5100, 9600, -1), 48u);
}

TEST(LinePacer, BytesHandedWhileTheLineIsBusyQueueBehindTheOthers) {
    LinePacer pacer;
    pacer.Update(0, 115200, -1);
    pacer.Handed(1152, 0); // 100 ms of line
    pacer.Update(50, 115200, -1);
    pacer.Handed(1152, 50);
    EXPECT_EQ(pacer.Update(150, 115200, -1), 1152u);
    EXPECT_EQ(pacer.Update(200, 115200, -1), 576u);
    EXPECT_EQ(pacer.Backlog(), 0u);
}

TEST(LinePacer, ANewRateHoldsFromTheMomentItIsSet) {
    LinePacer pacer;
    pacer.Update(0, 9600, -1);
    pacer.Handed(2000, 0);
    EXPECT_EQ(pacer.Update(1000, 9600, -1), 960u);
    EXPECT_EQ(pacer.Update(1000, 115200, -1), 0u);
    EXPECT_EQ(pacer.Update(1010, 115200, -1), 115u);
}

// The line is fed only a lead ahead: about 80 ms of line time, never less than 32 bytes.
TEST(LinePacer, RoomKeepsTheSystemAShortLeadAhead) {
    const struct {
        int rate;
        std::uint64_t lead;
    } cases[] = {{1200, 32}, {9600, 76}, {57600, 460}, {115200, 921}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rate);
        LinePacer pacer;
        pacer.Update(0, c.rate, -1);
        EXPECT_EQ(pacer.Room(), c.lead);
        pacer.Handed(c.lead, 0);
        EXPECT_EQ(pacer.Room(), 0u);
        pacer.Update(pacer.MsUntilBacklog(0, 0), c.rate, -1);
        EXPECT_EQ(pacer.Room(), c.lead);
    }
}

// Flow control or a slower device: the system still holds bytes the rate says have gone.
TEST(LinePacer, TheSystemsQueueHoldsBytesBackLongerThanTheRate) {
    LinePacer pacer;
    pacer.Update(0, 9600, -1);
    pacer.Handed(100, 0);
    EXPECT_EQ(pacer.Update(200, 9600, 100), 0u); // nothing left yet, whatever the rate says
    EXPECT_EQ(pacer.Backlog(), 100u);
    EXPECT_EQ(pacer.Room(), 0u);
    EXPECT_EQ(pacer.MsUntilBacklog(200, 0), LinePacer::kHeldLookMs);
    EXPECT_EQ(pacer.Update(300, 9600, 40), 60u);
    EXPECT_EQ(pacer.Update(300, 9600, 0), 40u);
    // ... and a queue that empties faster than the rate does not count bytes early.
    pacer.Handed(96, 1000);
    EXPECT_EQ(pacer.Update(1050, 9600, 0), 48u);
}

TEST(LinePacer, DiscardCountsTheBacklogAsGoneAndTheClockMayWrap) {
    LinePacer pacer;
    const std::uint32_t start = 0xFFFFFFFFu - 20;
    pacer.Update(start, 9600, -1);
    pacer.Handed(96, start);
    EXPECT_EQ(pacer.Update(start + 50, 9600, -1), 48u); // across the wrap
    EXPECT_EQ(pacer.Discard(), 48u);
    EXPECT_EQ(pacer.Backlog(), 0u);
    EXPECT_EQ(pacer.Update(start + 200, 9600, -1), 0u);
}

} // namespace
} // namespace ktr::comm
