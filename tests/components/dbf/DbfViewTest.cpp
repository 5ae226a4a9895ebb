// dbfview's output: records in natural and index order, seek, memo lines, structure, errors.
#include <gtest/gtest.h>

#include <sstream>

#include "components/DispStruText.h"
#include "tests/components/dbf/DbfTestUtil.h"
#include "tools/dbfview/View.h"

using namespace ktr::dbfview;
using namespace ktr::dbftest;

namespace {

struct Output {
    int code;
    std::vector<std::string> lines;
    std::string err;
};

// Runs the tool with fresh streams and splits its standard output into lines, keeping the return
// code and the error text.
Output RunView(Options o) {
    std::ostringstream out, err;
    Output r{Run(o, out, err), {}, err.str()};
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);)
        r.lines.push_back(line);
    return r;
}

// Returns the record number, which each record line prints first, before a tab.
std::string FirstColumn(const std::string &line) {
    return line.substr(0, line.find('\t'));
}

TEST(Dbfview, RecordsInIndexOrderSkippingDeleted) {
    Options o;
    o.table = Fixture("SMALL");
    o.indexes = Fixture("SNAME") + "," + Fixture("SVAL");
    // Order 2 selects the second index, SVAL, and deleted makes the tool skip deleted records.
    o.order = 2;
    o.deleted = true;
    Output r = RunView(o);
    ASSERT_EQ(r.code, kOk) << r.err;
    std::vector<std::string> want;
    // The expected order is the SVAL listing without records 3 and 11, the records the deleted
    // option must skip.
    for (const auto &cols : Listing("SVAL.order.txt"))
        if (cols[0] != "3" && cols[0] != "11") want.push_back(cols[0]);
    std::vector<std::string> got;
    for (const auto &line : r.lines)
        got.push_back(FirstColumn(line));
    EXPECT_EQ(got, want);
    // A record line gives the number, the mark and then the fields, tab-separated, with logicals
    // as T and dates as yyyy/mm/dd.
    EXPECT_EQ(r.lines[0], "1\t \tALPHA       \t-8.5\tT\t2001/01/01");
}

TEST(Dbfview, SeekWithMemoAndStructure) {
    Options o;
    o.table = Fixture("RADIO");
    o.indexes = Fixture("RNAME");
    o.seek = "ALPHA";
    o.hasSeek = true;
    o.memo = "NOTES";
    o.structure = true;
    Output r = RunView(o);
    ASSERT_EQ(r.code, kOk) << r.err;
    ASSERT_EQ(r.lines.size(), 16u);
    EXPECT_EQ(r.lines[1], "レコード数: 60");
    EXPECT_EQ(r.lines[12], "1\t \tALPHA       \t-100.00000\t0\tT\t1990/01/01\t1");
    EXPECT_EQ(r.lines[13], "    Record 1");
    // With exact matching the same key is not found, so the tool returns kNotFound and writes the
    // message to the error stream.
    o.exact = true;
    r = RunView(o);
    EXPECT_EQ(r.code, kNotFound);
    EXPECT_EQ(r.err, "キーが見付かりません。\n");
}

TEST(Dbfview, FileErrors) {
    TempDir dir;
    Options o;
    o.table = dir / "none";
    Output r = RunView(o);
    EXPECT_EQ(r.code, kFileError);
    // An error prints as the system text, then ": ", then the file name.
    EXPECT_EQ(r.err, SystemText(2) + ": " + dir / "none.DBF" + "\n");
    o.table = Fixture("SMALL");
    // A missing index also fails with kFileError, before any record is printed.
    o.indexes = dir / "none";
    r = RunView(o);
    EXPECT_EQ(r.code, kFileError);
    EXPECT_TRUE(r.lines.empty());
}

// The window shows what --structure prints, and no records follow; a table that cannot be
// opened shows none.
TEST(Dbfview, StructureWindowInsteadOfRecords) {
    Options o;
    o.table = Fixture("RADIO");
    o.structureWindow = true;
    Reports windows;
    std::ostringstream out, err;
    // With Reports acting as the dialogs, the structure goes to its window and nothing is written
    // to the output.
    EXPECT_EQ(ktr::dbfview::Run(o, out, err, &windows), kOk) << err.str();
    EXPECT_EQ(out.str(), "");
    ktr::components::TZuDbf table;
    ASSERT_TRUE(table.UseDbase(Fixture("RADIO"), "", false));
    ASSERT_EQ(windows.structures.size(), 1u);
    EXPECT_EQ(windows.structures[0], ktr::components::StructureLines(table));

    TempDir dir;
    o.table = dir / "none";
    // A table that fails to open adds no window.
    EXPECT_EQ(ktr::dbfview::Run(o, out, err, &windows), kFileError);
    EXPECT_EQ(windows.structures.size(), 1u);
}

} // namespace
