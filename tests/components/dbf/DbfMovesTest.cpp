// Moves in natural order: ends, steps with and without Deleted, Goto out of range.
#include <climits>
#include <limits>

#include <gtest/gtest.h>

#include "components/dbf/Messages.h"
#include "tests/components/dbf/DbfTestUtil.h"

using namespace ktr::components;
using namespace ktr::dbftest;
namespace msg = ktr::dbf::msg;

namespace {

// SMALL.DBF: 20 records, 3 and 11 marked as deleted.
std::vector<std::int64_t> WalkForward(TZuDbf &t) {
    // Collects record numbers from GoTop to Eof in whatever order and Deleted mode the table is
    // in.
    std::vector<std::int64_t> seen;
    for (t.GoTop(); !t.Eof(); t.Skip())
        seen.push_back(t.GetRecno());
    return seen;
}

TEST(DbfMoves, NaturalOrderWithAndWithoutDeleted) {
    TZuDbf t;
    ASSERT_TRUE(t.UseDbase(Fixture("SMALL"), "", false));
    EXPECT_EQ(WalkForward(t).size(), 20u);
    // After the walk, the position is one past the last record.
    EXPECT_EQ(t.GetRecno(), 21);
    t.SetDeleted(true);
    auto seen = WalkForward(t);
    EXPECT_EQ(seen.size(), 18u);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 3), 0);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 11), 0);

    // With Deleted on, steps pass over marked records: one step back from 4 lands on 2, and two
    // steps on from 10 land on 13 because 11 is skipped.
    t.Goto(4);
    t.Skip(-1);
    EXPECT_EQ(t.GetRecno(), 2) << "the marked record 3 does not count";
    t.Goto(10);
    t.Skip(2);
    EXPECT_EQ(t.GetRecno(), 13);
    // Steps that overrun stop at the ends: Eof at 21 going forwards, Bof at record 1 going back.
    t.Skip(100);
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(t.GetRecno(), 21);
    t.Skip(-1);
    EXPECT_EQ(t.GetRecno(), 20);
    EXPECT_FALSE(t.Eof());
    t.Skip(-100);
    EXPECT_TRUE(t.Bof());
    EXPECT_EQ(t.GetRecno(), 1);
    t.GoBottom();
    EXPECT_EQ(t.GetRecno(), 20);
}

// With every record marked and Deleted on, GoBottom and GoTop both end at the end position 4, and
// so does a Skip back that hits Bof.
TEST(DbfMoves, EveryRecordMarked) {
    TempDir dir;
    // The leading '*' of each record marks it as deleted; the two characters after it fill field
    // A.
    WriteBytes(dir / "D.DBF", TableBytes(0x03, 99, 1, 1, {{"A", 'C', 2}}, {"*aa", "*bb", "*cc"}));
    TZuDbf t;
    ASSERT_TRUE(t.UseDbase(dir / "D", "", false));
    t.SetDeleted(true);
    t.GoBottom();
    EXPECT_EQ(t.GetRecno(), 4);
    EXPECT_TRUE(t.Eof());
    t.GoTop();
    EXPECT_EQ(t.GetRecno(), 4);
    t.Goto(2);
    t.Skip(-1);
    EXPECT_TRUE(t.Bof());
    EXPECT_EQ(t.GetRecno(), 4) << "no unmarked record after the stop at the beginning";
    // Turning Deleted off makes the marked records reachable again, and the last one reads as
    // "cc".
    t.SetDeleted(false);
    t.GoBottom();
    EXPECT_EQ(t.GetRecno(), 3);
    EXPECT_EQ(std::get<std::string>(t.ReadVal(1)), "cc");
}

// Skip(0) keeps the Eof and Bof states; steps as large as INT_MIN, the int64 minimum and the int64
// maximum stop at the ends, in both natural and index order.
TEST(DbfMoves, SkipZeroStaysAndExtremeCountsStopAtTheEnds) {
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    for (const std::string &index : {std::string(), Fixture("RNAME")}) {
        SCOPED_TRACE(index.empty() ? "natural order" : "index order");
        TZuDbf t;
        ASSERT_TRUE(t.UseDbase(Fixture("RADIO"), index, false));
        const std::int64_t end = t.GetReccount() + 1;

        t.GoBottom();
        t.Skip();
        ASSERT_TRUE(t.Eof());
        t.Skip(0);
        EXPECT_TRUE(t.Eof()) << "Skip(0) at the end";
        EXPECT_EQ(t.GetRecno(), end);

        t.GoTop();
        const std::int64_t first = t.GetRecno();
        t.Skip(-1);
        ASSERT_TRUE(t.Bof());
        t.Skip(0);
        EXPECT_TRUE(t.Bof()) << "Skip(0) at the beginning";
        EXPECT_EQ(t.GetRecno(), first);

        // Any backward step this large from the bottom ends at Bof on the first record, never at
        // Eof.
        for (std::int64_t count : {std::int64_t{INT_MIN}, kMin}) {
            t.GoBottom();
            t.Skip(count);
            EXPECT_TRUE(t.Bof()) << count;
            EXPECT_FALSE(t.Eof()) << count;
            EXPECT_EQ(t.GetRecno(), first) << count;
        }
        t.GoTop();
        t.Skip(kMax);
        EXPECT_TRUE(t.Eof());
        EXPECT_EQ(t.GetRecno(), end);
    }
}

// Goto 0 and Goto -5 land on record 1, and Goto 21 lands on the end position, each reporting
// OnOutOfRangeRec; Goto 20 is in range and reports nothing, so there are three events.
TEST(DbfMoves, GotoOutOfRangeReports) {
    TZuDbf t;
    Reports r;
    r.Attach(t);
    ASSERT_TRUE(t.UseDbase(Fixture("SMALL"), "", false));
    t.Goto(0);
    EXPECT_EQ(t.GetRecno(), 1);
    EXPECT_FALSE(t.Eof());
    t.Goto(21);
    EXPECT_EQ(t.GetRecno(), 21);
    EXPECT_TRUE(t.Eof());
    t.Goto(-5);
    EXPECT_EQ(t.GetRecno(), 1);
    t.Goto(20);
    EXPECT_EQ(t.GetRecno(), 20);
    std::string out = "OnOutOfRangeRec:" + std::string(msg::kOutOfRange);
    EXPECT_EQ(r.events, (std::vector<std::string>{out, out, out}));
}

// On an empty table the top is the end position 1, Skip(-1) sets Bof, and ReadVal gives an empty
// variant.
TEST(DbfMoves, EmptyTable) {
    TempDir dir;
    WriteBytes(dir / "E.DBF", TableBytes(0x03, 99, 1, 1, {{"A", 'C', 2}}, {}));
    TZuDbf t;
    ASSERT_TRUE(t.UseDbase(dir / "E", "", false));
    EXPECT_TRUE(t.Eof());
    t.GoTop();
    EXPECT_EQ(t.GetRecno(), 1);
    EXPECT_TRUE(t.Eof());
    t.Skip(-1);
    EXPECT_TRUE(t.Bof());
    EXPECT_TRUE(std::holds_alternative<std::monostate>(t.ReadVal(1)));
}

// Each move on a table that was never opened reports OnClosed with kNotOpen.
TEST(DbfMoves, MovesOnAClosedTableReport) {
    TZuDbf t;
    Reports r;
    r.Attach(t);
    t.GoTop();
    t.Skip();
    t.Goto(3);
    std::string closed = "OnClosed:" + std::string(msg::kNotOpen);
    EXPECT_EQ(r.events, (std::vector<std::string>{closed, closed, closed}));
}

} // namespace
