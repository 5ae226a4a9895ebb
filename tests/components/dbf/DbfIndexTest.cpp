// Index order and Seek, checked against the key order that DBD::XBase reads from the same NDX
// files (the *.order.txt fixtures): multi-level trees (RADIO) and libxbase64 indexes (SMALL).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "components/dbf/Messages.h"
#include "tests/components/dbf/DbfTestUtil.h"

using namespace ktr::components;
using namespace ktr::dbftest;
namespace msg = ktr::dbf::msg;

namespace {

struct Entry {
    std::int64_t record;
    std::string key;
};

// Column 0 is the record number and column 1 the key; the rows keep the listing's order, which the
// tests take as the expected index order.
std::vector<Entry> Order(const std::string &ndx) {
    std::vector<Entry> entries;
    for (const auto &cols : Listing(ndx + ".order.txt"))
        entries.push_back({std::stoll(cols[0]), cols.size() > 1 ? cols[1] : ""});
    return entries;
}

// Rows whose second column is "*" are the marked records, the ones that SetDeleted(true) must
// skip.
std::set<std::int64_t> MarkedRecords(const std::string &table) {
    std::set<std::int64_t> marked;
    for (const auto &row : Listing(table + ".txt"))
        if (row[1] == "*") marked.insert(std::stoll(row[0]));
    return marked;
}

struct IndexCase {
    const char *table;
    const char *ndx;
    // C, N or D, as in dBASE field types; KeyVariant uses it to decide how to turn the listed key
    // text into a Seek argument.
    char kind;
};

const IndexCase kIndexes[] = {{"RADIO", "RNAME", 'C'},  {"RADIO", "RFREQ", 'N'},
                              {"RADIO", "RADDED", 'D'}, {"RADIO", "RNAMECH", 'C'},
                              {"SMALL", "SNAME", 'C'},  {"SMALL", "SVAL", 'N'},
                              {"SMALL", "SADDED", 'C'}};

// The key as a variant of the index's kind, from its text in the order listing.
Variant KeyVariant(const IndexCase &c, const std::string &text) {
    if (c.kind == 'N') return std::stod(text);
    if (c.kind == 'D') return std::stod(text) - 2415019; // a day count, as date variants hold
    return text;
}

class DbfIndex : public ::testing::TestWithParam<IndexCase> {};

TEST_P(DbfIndex, WalksInTheOrderTheOtherLibraryReads) {
    const IndexCase &c = GetParam();
    TZuDbf t;
    // OrderTo being 1 shows that the single index opened and became the controlling order.
    ASSERT_TRUE(t.UseDbase(Fixture(c.table), Fixture(c.ndx), false)) << t.Message();
    ASSERT_EQ(t.OrderTo(), 1) << t.Message();
    auto marked = MarkedRecords(c.table);
    // With Deleted on, the expected sequence drops the marked records but otherwise keeps the
    // listing's order.
    for (bool deleted : {false, true}) {
        SCOPED_TRACE(deleted);
        t.SetDeleted(deleted);
        std::vector<std::int64_t> want, forward, backward;
        for (const auto &e : Order(c.ndx))
            if (!deleted || !marked.count(e.record)) want.push_back(e.record);
        // At Eof the record number is one past the last record, whatever the index order.
        for (t.GoTop(); !t.Eof(); t.Skip())
            forward.push_back(t.GetRecno());
        EXPECT_EQ(forward, want);
        EXPECT_EQ(t.GetRecno(), t.GetReccount() + 1);
        // The backward walk from the bottom to Bof, once reversed, must give the same sequence as
        // the forward walk.
        for (t.GoBottom(); !t.Bof(); t.Skip(-1))
            backward.push_back(t.GetRecno());
        std::reverse(backward.begin(), backward.end());
        EXPECT_EQ(backward, want);
    }
}

TEST_P(DbfIndex, SeeksEveryKeyToItsFirstEntry) {
    const IndexCase &c = GetParam();
    TZuDbf t;
    ASSERT_TRUE(t.UseDbase(Fixture(c.table), Fixture(c.ndx), false));
    auto marked = MarkedRecords(c.table);
    auto order = Order(c.ndx);
    for (bool deleted : {false, true}) {
        t.SetDeleted(deleted);
        t.SetExact(deleted); // the keys are whole keys: Exact changes nothing here
        for (const auto &e : order) {
            // The expected hit is the earliest entry in index order with that key, skipping marked
            // records when Deleted is on, so a duplicate key must land on its first occurrence.
            auto first = std::find_if(order.begin(), order.end(), [&](const Entry &o) {
                return o.key == e.key && !(deleted && marked.count(o.record));
            });
            // If every entry with this key is marked and Deleted is on, Seek has to fail.
            bool found = t.Seek(KeyVariant(c, e.key));
            ASSERT_EQ(found, first != order.end()) << e.key;
            if (found) {
                EXPECT_EQ(t.GetRecno(), first->record) << e.key;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DbfIndex, ::testing::ValuesIn(kIndexes),
                         [](const auto &info) { return std::string(info.param.ndx); });

TEST(DbfSeek, CharacterKeysWithAndWithoutExact) {
    TZuDbf t;
    Reports r;
    r.Attach(t);
    ASSERT_TRUE(t.UseDbase(Fixture("RADIO"), Fixture("RNAME"), false));
    // Without Exact, a key matches as a prefix of the index key; with Exact, only the whole key
    // padded with spaces matches, as the "ALP" row with trailing spaces shows. The empty key
    // prefixes every key and lands where "ALP" does.
    struct Case {
        std::string key;
        bool exact;
        std::int64_t record; // 0: not found
    } cases[] = {{"ALPH", false, 1},      {"ALPH", true, 0},         {"ALP", false, 7},
                 {"ALP", true, 0},        {"ALP         ", true, 7}, {"ALPHABET", false, 4},
                 {"ALPHABETX", false, 0}, {"golf", false, 5},        {"ZULU", false, 0},
                 {"", false, 7}};
    for (const auto &c : cases) {
        t.SetExact(c.exact);
        // Each case starts from record 30, so a failed Seek can be seen to leave the record
        // unchanged.
        t.Goto(30);
        EXPECT_EQ(t.Seek(c.key), c.record != 0) << c.key << " exact " << c.exact;
        EXPECT_EQ(t.GetRecno(), c.record ? c.record : 30) << c.key;
    }
    // The four failures (ALPH and ALP with Exact, ALPHABETX and ZULU) each report OnNotFound once.
    auto notFound =
        std::count(r.events.begin(), r.events.end(), "OnNotFound:" + std::string(msg::kNotFound));
    EXPECT_EQ(notFound, 4);
}

// A failed Seek stays on the record it was on, HOTEL here, and Skip then continues from that place
// in the index.
TEST(DbfSeek, NotFoundLeavesThePlaceInTheIndex) {
    TZuDbf t;
    ASSERT_TRUE(t.UseDbase(Fixture("RADIO"), Fixture("RNAME"), false));
    ASSERT_TRUE(t.Seek(std::string("HOTEL")));
    std::int64_t hotel = t.GetRecno();
    t.Skip();
    std::int64_t next = t.GetRecno();
    t.Skip(-1);
    EXPECT_FALSE(t.Seek(std::string("HOTELS")));
    EXPECT_EQ(t.GetRecno(), hotel);
    t.Skip();
    EXPECT_EQ(t.GetRecno(), next);
}

TEST(DbfSeek, NumericAndDateKeys) {
    TZuDbf t;
    // Index names may be separated by ';' as well as ','; tags are numbered from 1 in the order
    // given, so RFREQ is 1 and RADDED is 2.
    ASSERT_TRUE(t.UseDbase(Fixture("RADIO"), Fixture("RFREQ") + ";" + Fixture("RADDED"), false));
    // Numeric keys match exactly, not within a whole unit.
    EXPECT_TRUE(t.Seek(12.5));
    EXPECT_EQ(std::get<double>(t.ReadVal("FREQ")), 12.5);
    // A numeric key may also be given as text, which is converted before the comparison.
    EXPECT_TRUE(t.Seek(std::string("12.50125")));
    EXPECT_EQ(std::get<double>(t.ReadVal("FREQ")), 12.50125);
    EXPECT_FALSE(t.Seek(13.0));
    // An integer key works against the numeric index; record 1's frequency is -100, as its RFREQ
    // key in KeysOfTheCurrentRecord shows.
    EXPECT_TRUE(t.Seek(std::int64_t{-100}));
    EXPECT_EQ(t.GetRecno(), 1);
    t.SetOrderTo(2);
    EXPECT_TRUE(t.Seek(ktr::dbf::Date{2005, 4, 10}));
    EXPECT_EQ(t.GetRecno(), 4);
    // A date key can be a Date, text with slashes, or eight digits.
    EXPECT_TRUE(t.Seek(std::string("2005/04/10")));
    EXPECT_EQ(t.GetRecno(), 4);
    EXPECT_TRUE(t.Seek(std::string("19900101")));
    EXPECT_EQ(t.GetRecno(), 1);
    EXPECT_FALSE(t.Seek(ktr::dbf::Date{2005, 4, 11}));
}

// Text that is not a number, an empty variant, a bool and an impossible date each report
// OnInvalidKey. A seek in natural order reports OnInvalidNdx with an empty file name instead.
TEST(DbfSeek, KeysThatDoNotConvert) {
    TZuDbf t;
    Reports r;
    r.Attach(t);
    ASSERT_TRUE(t.UseDbase(Fixture("RADIO"), Fixture("RFREQ") + "," + Fixture("RADDED"), false));
    EXPECT_FALSE(t.Seek(std::string("abc")));
    EXPECT_FALSE(t.Seek(Variant{}));
    t.SetOrderTo(2);
    EXPECT_FALSE(t.Seek(true));
    EXPECT_FALSE(t.Seek(std::string("2005/02/30")));
    t.SetOrderTo(0);
    EXPECT_FALSE(t.Seek(std::string("x")));
    std::string bad = "OnInvalidKey:" + std::string(msg::kBadKey);
    EXPECT_EQ(r.events,
              (std::vector<std::string>{bad, bad, bad, bad,
                                        "OnInvalidNdx:" + std::string(msg::kNoIndex) + ":"}));
}

// Skip(-1) at the first entry sets Bof and stays there, and the next Skip from that state lands on
// the first entry, not the second. Past the end the record number is 61, one past RADIO's last
// record, and Skip(-1) from there goes back to the last entry.
TEST(DbfIndexOrder, BeginningAndEndStates) {
    TZuDbf t;
    ASSERT_TRUE(t.UseDbase(Fixture("RADIO"), Fixture("RNAME"), false));
    auto order = Order("RNAME");
    EXPECT_EQ(t.GetRecno(), order[0].record) << "opening goes to the first entry";
    t.Skip(-1);
    EXPECT_TRUE(t.Bof());
    EXPECT_EQ(t.GetRecno(), order[0].record);
    t.Skip(-1);
    EXPECT_TRUE(t.Bof());
    t.Skip();
    EXPECT_FALSE(t.Bof());
    EXPECT_EQ(t.GetRecno(), order[0].record) << "from the beginning state: the first entry";
    t.Skip(3);
    EXPECT_EQ(t.GetRecno(), order[3].record);
    t.GoBottom();
    t.Skip(5);
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(t.GetRecno(), 61);
    t.Skip();
    EXPECT_TRUE(t.Eof());
    t.Skip(-1);
    EXPECT_EQ(t.GetRecno(), order.back().record) << "from the end: the last entry";
    t.Skip(-2);
    EXPECT_EQ(t.GetRecno(), order[order.size() - 3].record);
}

TEST(DbfIndexOrder, GotoAndOrderChangesRelocate) {
    TZuDbf t;
    Reports r;
    r.Attach(t);
    ASSERT_TRUE(t.UseDbase(Fixture("RADIO"), Fixture("RNAME") + "," + Fixture("RFREQ"), false));
    EXPECT_EQ(t.GetTagCount(), 2);
    EXPECT_EQ(t.GetKeyDef(2), "FREQ");
    EXPECT_EQ(t.GetKeyDef(3), "");
    auto names = Order("RNAME"), freqs = Order("RFREQ");
    // Gives the record that follows rec in a listing; rec must be present and must not be the last
    // entry.
    auto after = [](const std::vector<Entry> &o, std::int64_t rec) {
        auto it = std::find_if(o.begin(), o.end(), [&](const Entry &e) { return e.record == rec; });
        return (it + 1)->record;
    };
    t.Goto(30);
    t.Skip();
    EXPECT_EQ(t.GetRecno(), after(names, 30));
    std::int64_t here = t.GetRecno();
    // Changing the order keeps the current record, and later Skips follow the new order from it;
    // orders outside 0 to the tag count are clamped without any event.
    t.SetOrderTo(2);
    EXPECT_EQ(t.GetRecno(), here);
    t.Skip();
    EXPECT_EQ(t.GetRecno(), after(freqs, here));
    t.SetOrderTo(0);
    here = t.GetRecno();
    t.Skip();
    EXPECT_EQ(t.GetRecno(), here + 1);
    t.SetOrderTo(7);
    EXPECT_EQ(t.OrderTo(), 2);
    t.SetOrderTo(-3);
    EXPECT_EQ(t.OrderTo(), 0);
    EXPECT_TRUE(r.events.empty());
}

// KeyOfRecord gives the key text that each index holds for the current record: the character key
// padded to its width, and the numeric key right-aligned with five decimals. Tag 3 does not exist,
// so its key is empty.
TEST(DbfIndexOrder, KeysOfTheCurrentRecord) {
    TZuDbf t;
    ASSERT_TRUE(t.UseDbase(Fixture("RADIO"), Fixture("RNAMECH") + "," + Fixture("RFREQ"), false));
    t.Goto(1);
    EXPECT_EQ(t.KeyOfRecord(1), "ALPHA       $*");
    EXPECT_EQ(t.KeyOfRecord(2), " -100.00000");
    EXPECT_EQ(t.KeyOfRecord(3), "");
}

// A missing file reports kNoIndex with .NDX added. A file cut to 700 bytes (not a whole number of
// 512-byte pages) or one whose key names no field reports kIndexBad. In every case the table still
// opens in natural order at record 1 with one event, even when a good SNAME is listed before the
// bad file. SetIndexTo then opens SNAME on the open table.
TEST(DbfIndexOrder, IndexChecksAtOpening) {
    TempDir dir;
    WriteBytes(dir / "SHORT.NDX", ReadBytes(Fixture("SNAME.NDX")).substr(0, 700));
    std::string other = ReadBytes(Fixture("SNAME.NDX"));
    // The key expression starts at offset 24, as in the hand-built index of
    // EmptyIndexOfAnEmptyTable, and XYZ is no field of SMALL.
    other.replace(24, 4, std::string("XYZ\0", 4)); // names no field of the table
    WriteBytes(dir / "OTHER.NDX", other);
    struct Case {
        std::string names;
        std::string event;
    } cases[] = {
        {dir / "NONE", "OnInvalidNdx:" + std::string(msg::kNoIndex) + ":" + dir / "NONE.NDX"},
        {Fixture("SNAME") + ";" + dir / "SHORT",
         "OnInvalidNdx:" + std::string(msg::kIndexBad) + ":" + dir / "SHORT.NDX"},
        {dir / "OTHER", "OnInvalidNdx:" + std::string(msg::kIndexBad) + ":" + dir / "OTHER.NDX"},
    };
    for (const auto &c : cases) {
        TZuDbf t;
        Reports r;
        r.Attach(t);
        ASSERT_TRUE(t.UseDbase(Fixture("SMALL"), c.names, false));
        EXPECT_EQ(t.OrderTo(), 0);
        EXPECT_EQ(t.GetRecno(), 1);
        EXPECT_EQ(r.events, std::vector<std::string>{c.event});
        t.SetIndexTo(Fixture("SNAME"));
        EXPECT_EQ(t.OrderTo(), 1) << "setting IndexTo on an open table checks and opens";
    }
}

} // namespace

namespace {

TEST(DbfIndexOrder, EmptyIndexOfAnEmptyTable) {
    TempDir dir;
    WriteBytes(dir / "E.DBF", TableBytes(0x03, 99, 1, 1, {{"A", 'C', 4}}, {}));
    // A hand-built header: root page 1 at offset 0, key length 4 (the width of field A) at offset
    // 12, and entry size 12 at offset 18. Four zero bytes and the key expression "A" follow at
    // offset 24, and padding to 1024 bytes leaves page 1 without keys.
    std::string ndx = Le(1, 4) + Le(2, 4) + Le(0, 4) + Le(4, 2) + Le(42, 2) + Le(0, 2) + Le(12, 2);
    ndx += std::string(4, '\0') + "A";
    ndx.resize(1024, '\0'); // page 1: no keys
    WriteBytes(dir / "E.NDX", ndx);
    TZuDbf t;
    Reports r;
    r.Attach(t);
    // One base name serves for both table and index, each getting its own extension.
    ASSERT_TRUE(t.UseDbase(dir / "E", dir / "E", false));
    EXPECT_EQ(t.OrderTo(), 1);
    EXPECT_TRUE(t.Eof());
    t.GoBottom();
    // Every move on the empty index ends at record 1, which is Reccount + 1 for a table with no
    // records.
    t.Skip(-1);
    t.Skip();
    EXPECT_EQ(t.GetRecno(), 1);
    EXPECT_FALSE(t.Seek(std::string("X")));
    EXPECT_EQ(r.events, std::vector<std::string>{"OnNotFound:" + std::string(msg::kNotFound)});
}

} // namespace
