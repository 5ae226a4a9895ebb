// Opening tables, header dates, names and search paths, field values and memo texts, checked
// against tables written by python3-dbf and small hand-made tables.
#include <gtest/gtest.h>

#include <cmath>

#include "components/dbf/Messages.h"
#include "tests/components/dbf/DbfTestUtil.h"

using namespace ktr::components;
using namespace ktr::dbftest;
namespace msg = ktr::dbf::msg;
using ktr::dbf::Date;

namespace {

// std::get throws std::bad_variant_access when the value holds no string, so a field that reads as
// another type ends the test with an exception instead of a mismatch.
std::string Text(const Variant &v) {
    return std::get<std::string>(v);
}

// The python3-dbf listing of RADIO.DBF and SMALL.DBF, field by field and memo by memo.
TEST(DbfTable, FieldsAndMemosMatchTheWritingLibrary) {
    // Each table is opened shared with no index and compared record by record against its listing,
    // and SCOPED_TRACE names the table in any failure.
    for (const char *name : {"RADIO", "SMALL"}) {
        SCOPED_TRACE(name);
        TZuDbf t;
        ASSERT_TRUE(t.UseDbase(Fixture(name), "", false));
        // A listing row holds the record number in column 0, "*" in column 1 for a deleted record,
        // and field f in column f + 1.
        auto rows = Listing(std::string(name) + ".txt");
        ASSERT_EQ(t.GetReccount(), static_cast<std::int64_t>(rows.size()));
        for (const auto &row : rows) {
            t.Goto(std::stoll(row[0]));
            EXPECT_EQ(t.GetDelMarked(), row[1] == "*");
            for (int f = 1; f <= t.FieldCount(); ++f) {
                const std::string &want = row[static_cast<std::size_t>(f + 1)];
                Variant v = t.ReadVal(f);
                // The variant's alternative follows the field type letter, so each case reads the
                // alternative that type yields.
                switch (t.FieldType(f)[0]) {
                case 'C':
                    EXPECT_EQ(Text(v), want);
                    break;
                case 'N':
                    // Numbers with decimals read as double and are compared within 1e-9; numbers
                    // without decimals read as int64_t.
                    if (t.FieldDecimals(f) > 0)
                        EXPECT_NEAR(std::get<double>(v), std::stod(want), 1e-9);
                    else
                        EXPECT_EQ(std::get<std::int64_t>(v), std::stoll(want));
                    break;
                case 'L':
                    EXPECT_EQ(std::get<bool>(v), want == "True");
                    break;
                case 'D':
                    // An empty listed date reads back as the blank date text, not as a Date.
                    if (want.empty()) {
                        EXPECT_EQ(Text(v), "    /  /  ");
                    } else {
                        // The listing writes a date as YYYYMMDD, which is split here at offsets 0,
                        // 4 and 6.
                        Date d = std::get<Date>(v);
                        EXPECT_EQ(d,
                                  (Date{std::stoi(want.substr(0, 4)), std::stoi(want.substr(4, 2)),
                                        std::stoi(want.substr(6, 2))}));
                    }
                    break;
                case 'M': {
                    // Memo lines are joined with "|" to match the listing, so an empty memo
                    // compares as an empty string.
                    std::string joined;
                    for (const auto &line : t.ReadMemo(f))
                        joined += (joined.empty() ? "" : "|") + line;
                    EXPECT_EQ(joined, want) << "record " << row[0];
                    break;
                }
                }
            }
        }
        // Reading every record and every memo must leave the table open.
        EXPECT_TRUE(t.Use()) << t.Message();
    }
}

TEST(DbfTable, DescriptorsAndReadOnlyValues) {
    TZuDbf t;
    ASSERT_TRUE(t.UseDbase(Fixture("RADIO"), "", false));
    // Dbase() keeps the name as given with ".DBF" added, while GetDbfName() gives the file that
    // was actually opened.
    EXPECT_EQ(t.Dbase(), Fixture("RADIO") + ".DBF");
    EXPECT_EQ(t.GetDbfName(), Fixture("RADIO.DBF"));
    EXPECT_EQ(t.FieldCount(), 6);
    EXPECT_EQ(t.FieldName(2), "FREQ");
    // Field names are looked up without regard to case, so "freq" finds FREQ.
    EXPECT_EQ(t.FieldType("freq"), "N");
    EXPECT_EQ(t.FieldLength("FREQ"), 11);
    EXPECT_EQ(t.FieldLength(6), 10);
    // Field numbers count from 1, so 0 and 7 on this six-field table give empty names; unknown
    // names and numbers give "" or 0.
    EXPECT_EQ(t.FieldName(0), "");
    EXPECT_EQ(t.FieldName(7), "");
    EXPECT_EQ(t.FieldType("NOSUCH"), "");
    EXPECT_EQ(t.FieldLength(99), 0);
    EXPECT_EQ(t.GetRecsize(), 47);
    EXPECT_EQ(t.GetRecno(), 1);
    // A table opened without the exclusive flag reports NoUpdate.
    EXPECT_TRUE(t.NoUpdate());
    EXPECT_TRUE(std::holds_alternative<std::monostate>(t.ReadVal("NOSUCH")));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(t.ReadVal(7)));
    // Record 61 lies past the last record, so reading any field there gives monostate.
    t.Goto(61);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(t.ReadVal(1)));
    // Closing sets the record count and the record number to 0, and reads after that give
    // monostate.
    t.SetUse(false);
    EXPECT_EQ(t.GetReccount(), 0);
    EXPECT_EQ(t.GetRecno(), 0);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(t.ReadVal(1)));
}

// The same stored year byte maps to different years by header version: 5 gives 2005 under 0x03 but
// 1905 under 0x8B, and under 0x83 80 gives 1980 while 79 gives 2079.
TEST(DbfTable, HeaderYearsByVersion) {
    struct Case {
        std::uint8_t version;
        int stored;
        int year;
    } cases[] = {{0x03, 99, 1999}, {0x03, 5, 2005},  {0x03, 126, 2026}, {0x04, 105, 2005},
                 {0x83, 80, 1980}, {0x83, 79, 2079}, {0xF5, 99, 1999},  {0x8B, 5, 1905}};
    TempDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        WriteBytes(dir / "T.DBF",
                   TableBytes(c.version, c.stored, 2, 28, {{"A", 'C', 3}}, {" abc"}));
        // A 512-byte memo file, with next free block 1 at offset 0 and block size 512 at offset
        // 20, lets the versions that look for a memo file open too.
        WriteBytes(dir / "T.DBT",
                   Le(1, 4) + std::string(16, '\0') + Le(512, 2) + std::string(490, '\0'));
        TZuDbf t;
        ASSERT_TRUE(t.UseDbase(dir / "T", "", false)) << t.Message();
        EXPECT_EQ(t.GetLastUpDate(), (Date{c.year, 2, 28}));
    }
}

TEST(DbfTable, RefusesWrongVersionsAndImpossibleDates) {
    struct Case {
        std::uint8_t version;
        int month, day;
    } cases[] = {{0x02, 1, 1}, {0x30, 1, 1}, {0x03, 13, 1}, {0x03, 2, 30}, {0x03, 0, 0}};
    TempDir dir;
    for (const auto &c : cases) {
        WriteBytes(dir / "T.DBF", TableBytes(c.version, 99, c.month, c.day, {{"A", 'C', 3}}, {}));
        TZuDbf t;
        Reports r;
        r.Attach(t);
        // A name given with its extension is used as it stands, and each refusal reports kNotDbf
        // twice with the table's file name: first through OnNoInit, then through OnNoRead.
        EXPECT_FALSE(t.UseDbase(dir / "T.DBF", "", false));
        EXPECT_EQ(r.events, (std::vector<std::string>{
                                "OnNoInit:" + std::string(msg::kNotDbf) + ":" + dir / "T.DBF",
                                "OnNoRead:" + std::string(msg::kNotDbf) + ":" + dir / "T.DBF"}));
    }
}

TEST(DbfTable, FieldValueTypes) {
    TempDir dir;
    std::vector<FieldSpec> fields{{"L", 'L', 1},     {"D", 'D', 8},    {"N0", 'N', 5},
                                  {"N2", 'N', 7, 2}, {"F", 'F', 8, 3}, {"M", 'M', 10}};
    // mark, L(1), D(8), N0(5), N2(7), F(8), M(10)
    WriteBytes(dir / "V.DBF",
               TableBytes(0x03, 99, 1, 1, fields,
                          {std::string(" t") + "20240229" + "   42" + "  -3.25" + "   1.5e2",
                           std::string(" N") + "        " + "   -7" + "       " + "        " +
                               "         0",
                           std::string("  ") + "20230229", std::string(" y") + "20240431"}));
    TZuDbf t;
    ASSERT_TRUE(t.UseDbase(dir / "V", "", false));
    // In the first record, "t" reads true, 20240229 is a valid leap day, "1.5e2" in the F field
    // reads as 150.0, and M reads as block number 0.
    EXPECT_EQ(std::get<bool>(t.ReadVal("L")), true);
    EXPECT_EQ(std::get<Date>(t.ReadVal("D")), (Date{2024, 2, 29}));
    EXPECT_EQ(std::get<std::int64_t>(t.ReadVal("N0")), 42);
    EXPECT_DOUBLE_EQ(std::get<double>(t.ReadVal("N2")), -3.25);
    EXPECT_DOUBLE_EQ(std::get<double>(t.ReadVal("F")), 150.0);
    EXPECT_EQ(std::get<std::int64_t>(t.ReadVal("M")), 0);
    // In the second record, "N" reads false, an all-blank date reads as text, and a memo field of
    // "         0" reads as 0.
    t.Skip();
    EXPECT_EQ(std::get<bool>(t.ReadVal("L")), false);
    EXPECT_EQ(Text(t.ReadVal("D")), "    /  /  ") << "a blank date reads as its rebuilt text";
    EXPECT_EQ(std::get<std::int64_t>(t.ReadVal("N0")), -7);
    EXPECT_EQ(std::get<std::int64_t>(t.ReadVal("M")), 0);
    // In the third record, a blank logical reads false and 29 February 2023 gives an empty Date;
    // the record text ends after the date, and the numeric fields throw EConvertError.
    t.Skip();
    EXPECT_EQ(std::get<bool>(t.ReadVal("L")), false);
    EXPECT_EQ(std::get<Date>(t.ReadVal("D")), Date{}) << "no 29 February in 2023";
    EXPECT_THROW(t.ReadVal("N0"), ktr::dbf::EConvertError);
    EXPECT_THROW(t.ReadVal("N2"), ktr::dbf::EConvertError);
    // In the fourth record, "y" reads true and 31 April gives an empty Date.
    t.Skip();
    EXPECT_EQ(std::get<bool>(t.ReadVal("L")), true);
    EXPECT_EQ(std::get<Date>(t.ReadVal("D")), Date{});
}

TEST(DbfTable, NamesExtensionsAndReadBack) {
    TZuDbf t;
    // SetDbase adds ".DBF" only when the name has no extension.
    t.SetDbase("people");
    EXPECT_EQ(t.Dbase(), "people.DBF");
    t.SetDbase("dir/people.dat");
    EXPECT_EQ(t.Dbase(), "dir/people.dat");
    // Index names may be separated by ";" or ",", and surrounding spaces are dropped; ".NDX" is
    // added where no extension is given, the tag count follows the number of names, and a new list
    // replaces the old one.
    t.SetIndexTo("NAME; FREQ.IDX ,AGE");
    EXPECT_EQ(t.IndexTo(), "NAME.NDX,FREQ.IDX,AGE.NDX");
    EXPECT_EQ(t.GetTagCount(), 3);
    t.SetIndexTo("A;B");
    EXPECT_EQ(t.IndexTo(), "A.NDX,B.NDX");
    EXPECT_EQ(t.GetTagCount(), 2);
    // Both separators become ";", and each entry gains the delimiter unless it already ends with
    // "/".
    t.SetPathTo("one,two/;three");
    EXPECT_EQ(t.PathTo(), "one" + std::string(1, kDirDelimiter) + ";two/;three" + kDirDelimiter);
    // Without an open table the order stays 0.
    t.SetOrderTo(1);
    EXPECT_EQ(t.OrderTo(), 0) << "no open table";
}

TEST(DbfTable, PathToSearchOnlyForNamesWithoutDirectory) {
    TempDir a, b;
    std::string bytes = ReadBytes(Fixture("SMALL.DBF"));
    WriteBytes(b / "T.DBF", bytes);
    WriteBytes(a / "U.DBF", bytes);
    std::filesystem::path cwd = std::filesystem::current_path();
    // The working directory is also the first search folder, so a name in that folder and a name
    // found only in the second folder both open.
    std::filesystem::current_path(a.Path());
    TZuDbf t;
    t.SetPathTo(a.Path() + ";" + b.Path());
    EXPECT_TRUE(t.UseDbase("T", "", false)) << t.Message();
    EXPECT_EQ(t.GetDbfName(), b / "T.DBF");
    EXPECT_TRUE(t.UseDbase("U", "", false));
    EXPECT_EQ(t.GetDbfName(), a / "U.DBF");
    Reports r;
    r.Attach(t);
    // "./T" has a directory part, so it is looked up only relative to the working directory a,
    // where there is no T.DBF, and only OnNoExists is reported.
    EXPECT_FALSE(t.UseDbase("./T", "", false)) << "a directory part: no search";
    ASSERT_EQ(r.events.size(), 1u);
    EXPECT_EQ(r.events[0].rfind("OnNoExists:", 0), 0u);
    // The working directory is restored for the tests that follow.
    std::filesystem::current_path(cwd);
}

TEST(DbfTable, OpenFailureMessagesCarryTheCodeWhenUnusual) {
    TempDir dir;
    TZuDbf t;
    Reports r;
    r.Attach(t);
    // These three failures give codes 2, 3 and 5: a missing file, a missing folder, and a folder
    // named D.DBF.
    EXPECT_FALSE(t.UseDbase(dir / "none", "", false));
    EXPECT_FALSE(t.UseDbase(dir / "nodir/none", "", false));
    std::filesystem::create_directory(dir / "D.DBF");
    EXPECT_FALSE(t.UseDbase(dir / "D", "", false));
    // Three failures give four events, because the folder case raises another event after
    // OnNoInit; that event is not checked here.
    ASSERT_EQ(r.events.size(), 4u);
    // Codes 2 and 3 report the system text alone, while code 5 also carries "[ErrorCode = 5]"
    // after a blank line, and Message() keeps that text.
    EXPECT_EQ(r.events[0], "OnNoExists:" + SystemText(2) + ":" + dir / "none.DBF");
    EXPECT_EQ(r.events[1], "OnNoExists:" + SystemText(3) + ":" + dir / "nodir/none.DBF");
    EXPECT_EQ(r.events[2],
              "OnNoInit:" + SystemText(5) + "\r\n\r\n[ErrorCode = 5]:" + dir / "D.DBF");
    EXPECT_EQ(t.Message(), SystemText(5) + "\r\n\r\n[ErrorCode = 5]");
}

TEST(DbfTable, ExclusiveOpenRefusesSharing) {
    TZuDbf first, second;
    Reports r;
    r.Attach(second);
    // The first reader holds the file exclusively, so the second reader's shared open is refused
    // with OnNoShared and with no other event.
    ASSERT_TRUE(first.UseDbase(Fixture("SMALL"), "", true));
    EXPECT_FALSE(second.UseDbase(Fixture("SMALL"), "", false));
    ASSERT_EQ(r.events.size(), 1u);
    EXPECT_EQ(r.events[0].rfind("OnNoShared:", 0), 0u);
    // Once the first reader closes, the same shared open succeeds.
    first.SetUse(false);
    EXPECT_TRUE(second.UseDbase(Fixture("SMALL"), "", false));
}

// dBase IV memo: the block size at offset 20, each text led by FF FF 08 00 and its length.
TEST(DbfTable, MemoVersion8B) {
    TempDir dir;
    // In this version 0x8B table, the three records point at memo blocks 1, 0 and 2.
    WriteBytes(dir / "M.DBF", TableBytes(0x8B, 124, 5, 6, {{"NOTE", 'M', 10}},
                                         {"          1", "          0", "          2"}));
    // The memo header holds next free block 3 at offset 0 and block size 64 at offset 20, and is
    // padded to the first 64-byte block.
    std::string dbt = Le(3, 4) + std::string(16, '\0') + Le(64, 2);
    dbt.resize(64, '\0');
    std::string text = "one\r\ntwo\nthree\r";
    // Block 1 at offset 64 holds the marker, then a length that counts the 8 header bytes plus the
    // text, then the text.
    dbt += std::string("\xFF\xFF\x08\x00", 4) + Le(text.size() + 8, 4) + text;
    dbt.resize(128, '\0');
    // Block 2 at offset 128 claims 9999 bytes, far past the 192-byte end of the file.
    dbt += std::string("\xFF\xFF\x08\x00", 4) + Le(9999, 4);
    dbt.resize(192, '\0');
    WriteBytes(dir / "M.DBT", dbt);
    TZuDbf t;
    Reports r;
    r.Attach(t);
    ASSERT_TRUE(t.UseDbase(dir / "M", "", false)) << t.Message();
    // CR LF, a lone LF and a lone CR each end a line, and the trailing CR leaves no empty last
    // line.
    EXPECT_EQ(t.ReadMemo("NOTE"), (std::vector<std::string>{"one", "two", "three"}));
    t.Skip();
    // Block 0 means no memo, so the list is empty.
    EXPECT_TRUE(t.ReadMemo(1).empty());
    t.Skip();
    // The overlong block also gives an empty list, but it reports kMemoBad for the memo file and
    // closes the table.
    EXPECT_TRUE(t.ReadMemo(1).empty());
    EXPECT_FALSE(t.Use()) << "a memo past the file end closes the table";
    EXPECT_EQ(r.events, (std::vector<std::string>{
                            "OnNoInit:" + std::string(msg::kMemoBad) + ":" + dir / "M.DBT",
                            "OnNoRead:" + std::string(msg::kMemoBad) + ":" + dir / "M.DBT"}));
}

TEST(DbfTable, MemoFileMissingOrBroken) {
    TempDir dir;
    WriteBytes(dir / "M.DBF", TableBytes(0x83, 124, 5, 6, {{"NOTE", 'M', 10}}, {}));
    TZuDbf t;
    Reports r;
    r.Attach(t);
    // A version 0x83 table with a memo field fails to open without M.DBT, reporting code 2 with
    // the memo file's name.
    EXPECT_FALSE(t.UseDbase(dir / "M", "", false));
    WriteBytes(dir / "M.DBT", std::string(512, '\0')); // next free block 0
    // An all-zero memo header fails with kMemoBad through OnNoInit; the third event is not
    // checked.
    EXPECT_FALSE(t.UseDbase(dir / "M", "", false));
    ASSERT_EQ(r.events.size(), 3u);
    EXPECT_EQ(r.events[0], "OnNoExists:" + SystemText(2) + ":" + dir / "M.DBT");
    EXPECT_EQ(r.events[1], "OnNoInit:" + std::string(msg::kMemoBad) + ":" + dir / "M.DBT");
}

TEST(DbfTable, LowerCaseExtensionsAreFound) {
    TempDir dir;
    WriteBytes(dir / "t.dbf", ReadBytes(Fixture("RADIO.DBF")));
    WriteBytes(dir / "t.dbt", ReadBytes(Fixture("RADIO.DBT")));
    WriteBytes(dir / "n.ndx", ReadBytes(Fixture("RNAME.NDX")));
    TZuDbf t;
    // The lower-case t.dbf, t.dbt and n.ndx are found from names given without an extension, and
    // opening with one index sets the order to 1.
    ASSERT_TRUE(t.UseDbase(dir / "t", dir / "n", false)) << t.Message();
    EXPECT_EQ(t.OrderTo(), 1);
    EXPECT_EQ(t.ReadMemo("NOTES").size(), 3u);
}

} // namespace
