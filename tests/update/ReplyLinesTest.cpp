// What the scanner sends cannot make the reply lines grow without bound, and nothing cut short
// passes for a reply.
#include <gtest/gtest.h>

#include "update/ReplyLines.h"
#include "update/UpdateWorker.h"

namespace ktr::update::test {
namespace {

// A scanner that never ends its line: the overflow is a reply at once, one that matches
// nothing, and the rest of the line is dropped up to its end.
TEST(ReplyLines, ALineOverTheLimitIsAWrongReplyAtOnce) {
    ReplyLines lines;
    std::string partial;
    lines.Append("CHECKSUM: 4452", partial);
    const std::string chunk(1024, ' ');
    for (int i = 0; i < 8 * 1024; ++i) // 8 MiB, as the port hands it over
        lines.Append(chunk, partial);
    EXPECT_LE(partial.capacity(), 2 * ReplyLines::kMaxLineBytes);
    EXPECT_EQ(lines.Count(), 1u);
    const std::string taken = lines.Take();
    EXPECT_EQ(taken, ReplyLines::kOverlongLine);
    EXPECT_NE(Chars11To14(taken), "4452");
    // Its end adds nothing; the next line is whole again.
    lines.Append("OK\rPROGRAM END\r", partial);
    EXPECT_EQ(lines.Take(), "PROGRAM END");
    EXPECT_EQ(lines.Count(), 0u);
}

// The scanner may send any text, the marker's own included: it is a line like any other.
TEST(ReplyLines, TheMarkersTextFromTheScannerIsAnOrdinaryLine) {
    ReplyLines lines;
    std::string partial;
    const std::string text(ReplyLines::kOverlongLine);
    lines.Append(text + "T\r", partial);
    EXPECT_EQ(lines.Take(), text + "T");
}

TEST(ReplyLines, ALineOfExactlyTheLimitIsKept) {
    ReplyLines lines;
    std::string partial;
    const std::string full(ReplyLines::kMaxLineBytes, 'A');
    lines.Append(full + "\r", partial);
    EXPECT_EQ(lines.Take(), full);
}

TEST(ReplyLines, EmptyEntriesInARowCountOnceAndWaitingLinesAreBounded) {
    ReplyLines lines;
    std::string partial;
    lines.Append("OK\r\n", partial);
    EXPECT_EQ(lines.Count(), 2u); // "OK" and one empty entry, as ever
    lines.Append(std::string(1 << 20, '\r'), partial);
    EXPECT_EQ(lines.Count(), 2u);

    std::string flood;
    for (int i = 0; i < 10000; ++i)
        flood += "LINE " + std::to_string(i) + "\r";
    lines.Append(flood, partial);
    EXPECT_EQ(lines.Count(), ReplyLines::kMaxLines);
    EXPECT_EQ(lines.Take(), "OK");
    EXPECT_EQ(lines.Take(), "");
    EXPECT_EQ(lines.Take(), "LINE 0");
}

} // namespace
} // namespace ktr::update::test
