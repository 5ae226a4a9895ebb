// The two reporting paths: message boxes with Talk (or at design time), events otherwise.
#include <gtest/gtest.h>

#include "components/dbf/Messages.h"
#include "tests/components/dbf/DbfTestUtil.h"

using namespace ktr::components;
using namespace ktr::dbftest;
namespace msg = ktr::dbf::msg;

namespace {

// With Talk on, each failure adds one box text, in this order, and no event: a missing table, a
// missing index, record 99 out of range, a Seek with no index open and a Skip after SetUse(false).
// The file name goes on a second line after "\r\n". For the Seek that line is empty, because the
// index named "X" never opened.
TEST(DbfReports, TalkShowsBoxesInsteadOfEvents) {
    TempDir dir;
    TZuDbf t;
    Reports r;
    r.Attach(t);
    t.SetTalk(true);
    EXPECT_FALSE(t.UseDbase(dir / "none", "", false));
    ASSERT_TRUE(t.UseDbase(Fixture("SMALL"), dir / "X", false));
    t.Goto(99);
    EXPECT_FALSE(t.Seek(std::string("A")));
    t.SetUse(false);
    t.Skip();
    EXPECT_TRUE(r.events.empty());
    EXPECT_EQ(r.boxes, (std::vector<std::string>{
                           "The system cannot find the file specified.\r\n" + dir / "none.DBF",
                           std::string(msg::kNoIndex) + "\r\n" + dir / "X.NDX",
                           msg::kOutOfRange,
                           std::string(msg::kNoIndex) + "\r\n",
                           msg::kNotOpen,
                       }));
}

// Design time sends only the opening failure to a box. The later Skip on the closed table still
// fires OnClosed, so design time alone does not silence the events.
TEST(DbfReports, DesignTimeOpeningFailuresGoToABox) {
    TempDir dir;
    TZuDbf t;
    Reports r;
    r.Attach(t);
    t.SetDesigning(true);
    EXPECT_FALSE(t.UseDbase(dir / "none", "", false));
    t.Skip();
    EXPECT_EQ(r.boxes.size(), 1u);
    EXPECT_EQ(r.events, std::vector<std::string>{"OnClosed:" + std::string(msg::kNotOpen)});
}

// With nothing attached, a failure is only kept. Message() and FileName() hold the last one, and
// Talk without dialogs still updates Message().
TEST(DbfReports, NothingHappensWithoutEventsOrDialogs) {
    TempDir dir;
    TZuDbf t;
    EXPECT_FALSE(t.UseDbase(dir / "none", "", false));
    EXPECT_EQ(t.Message(), "The system cannot find the file specified.");
    EXPECT_EQ(t.FileName(), dir / "none.DBF");
    t.SetTalk(true);
    t.Skip();
    EXPECT_EQ(t.Message(), msg::kNotOpen);
}

// Only OnNotFound is assigned, so the failed Seek on the SNAME index fires it once, with kNotFound
// as its text.
TEST(DbfReports, OnlyTheMatchingEventFires) {
    TZuDbf t;
    std::vector<std::string> seen;
    t.OnNotFound = [&](TZuDbf &, const std::string &m) { seen.push_back("nf " + m); };
    ASSERT_TRUE(t.UseDbase(Fixture("SMALL"), Fixture("SNAME"), false));
    t.Goto(0); // out of range: no OnOutOfRangeRec assigned, nothing fires
    EXPECT_FALSE(t.Seek(std::string("ZZZ")));
    EXPECT_EQ(seen, std::vector<std::string>{"nf " + std::string(msg::kNotFound)});
}

// DispStru on a closed table sends no structure. On an open one it sends one, whose second row
// gives the record count (20 for SMALL).
TEST(DbfReports, DispStruGoesToTheDialogs) {
    TZuDbf t;
    Reports r;
    r.Attach(t);
    t.DispStru();
    EXPECT_TRUE(r.structures.empty());
    ASSERT_TRUE(t.UseDbase(Fixture("SMALL"), "", false));
    t.DispStru();
    ASSERT_EQ(r.structures.size(), 1u);
    EXPECT_EQ(r.structures[0][1], "レコード数: 20");
}

} // namespace
