// The two reporting paths: message boxes with Talk (or at design time), events otherwise.
#include <gtest/gtest.h>

#include "components/dbf/Messages.h"
#include "tests/components/dbf/DbfTestUtil.h"

using namespace ktr::components;
using namespace ktr::dbftest;
namespace msg = ktr::dbf::msg;

namespace {

// With Talk on, each fault becomes a box whose text is the message, then "\r\n" and the path, and
// no event fires. The boxes are, in order: the missing table (SystemText(2)), the missing index
// (kNoIndex), Goto 99 (kOutOfRange), Seek with no index open (kNoIndex, empty path), and Skip
// after SetUse(false) (kNotOpen).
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
                           SystemText(2) + "\r\n" + dir / "none.DBF",
                           std::string(msg::kNoIndex) + "\r\n" + dir / "X.NDX",
                           msg::kOutOfRange,
                           std::string(msg::kNoIndex) + "\r\n",
                           msg::kNotOpen,
                       }));
}

// At design time only the opening failure becomes a box; the later Skip still reports its OnClosed
// event.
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

// Real files whose reads fail, as on a bad disk, from a given offset on.
class FailingReads : public ktr::dbf::FileSystem {
public:
    // Reads that reach past failFrom fail; with UINT64_MAX no read fails.
    explicit FailingReads(std::uint64_t failFrom) : failFrom_(failFrom) {}
    std::unique_ptr<ktr::dbf::RandomFile> Open(const std::string &path, bool exclusive,
                                               ktr::dbf::OsError &error) override {
        auto file = ktr::dbf::SystemFiles().Open(path, exclusive, error);
        // When the real open fails, null is passed on, with error filled in by SystemFiles.
        return file ? std::make_unique<File>(std::move(file), failFrom_) : nullptr;
    }

private:
    class File : public ktr::dbf::RandomFile {
    public:
        File(std::unique_ptr<RandomFile> file, std::uint64_t failFrom)
            : file_(std::move(file)), failFrom_(failFrom) {}
        std::uint64_t Size() const override { return file_->Size(); }
        // A read passes through only if it ends at or before failFrom; otherwise it records an I/O
        // error in readError_ and returns false, and the table takes its message from there.
        bool ReadAt(std::uint64_t offset, std::size_t count, std::string &out) override {
            if (offset + count <= failFrom_) return file_->ReadAt(offset, count, out);
            readError_ = {1005, "Input/output error"};
            return false;
        }

    private:
        std::unique_ptr<RandomFile> file_;
        std::uint64_t failFrom_;
    };
    std::uint64_t failFrom_;
};

TEST(DbfReports, HeaderReadErrorGivesTheSystemsMessage) {
    const std::string table = TableBytes(0x03, 99, 1, 1, {{"A", 'C', 2}}, {" aa"});
    struct Case {
        const char *what;
        std::size_t keep;       // bytes of the table on disk
        std::uint64_t failFrom; // reads beyond this fail
        std::string message;
    };
    // With failFrom 0 the header read fails, and with 40 the descriptor read fails. A file cut to
    // 40 bytes with no failing reads reports kNotDbf instead of a system error.
    const Case cases[] = {
        {"header read fails", table.size(), 0, "Input/output error"},
        {"descriptor read fails", table.size(), 40, "Input/output error"},
        // A file cut short is no table, whatever the reads say.
        {"descriptors cut short", 40, UINT64_MAX, msg::kNotDbf},
    };
    for (const auto &c : cases) {
        TempDir dir;
        WriteBytes(dir / "T.DBF", table.substr(0, c.keep));
        FailingReads files(c.failFrom);
        TZuDbf t(files);
        Reports r;
        r.Attach(t);
        EXPECT_FALSE(t.UseDbase(dir / "T", "", false)) << c.what;
        EXPECT_EQ(t.Message(), c.message) << c.what;
        // Each failure fires OnNoInit and then OnNoRead, both carrying the message and the table's
        // path.
        EXPECT_EQ(r.events,
                  (std::vector<std::string>{"OnNoInit:" + c.message + ":" + dir / "T.DBF",
                                            "OnNoRead:" + c.message + ":" + dir / "T.DBF"}))
            << c.what;
    }
}

// With no handlers attached, failures only set Message and FileName, and FileName gets .DBF added;
// Talk without dialogs still just sets Message.
TEST(DbfReports, NothingHappensWithoutEventsOrDialogs) {
    TempDir dir;
    TZuDbf t;
    EXPECT_FALSE(t.UseDbase(dir / "none", "", false));
    EXPECT_EQ(t.Message(), SystemText(2));
    EXPECT_EQ(t.FileName(), dir / "none.DBF");
    t.SetTalk(true);
    t.Skip();
    EXPECT_EQ(t.Message(), msg::kNotOpen);
}

// Only OnNotFound is assigned: the out-of-range Goto calls nothing, and the failed Seek calls that
// handler once.
TEST(DbfReports, OnlyTheMatchingEventFires) {
    TZuDbf t;
    std::vector<std::string> seen;
    t.OnNotFound = [&](TZuDbf &, const std::string &m) { seen.push_back("nf " + m); };
    ASSERT_TRUE(t.UseDbase(Fixture("SMALL"), Fixture("SNAME"), false));
    t.Goto(0); // out of range: no OnOutOfRangeRec assigned, nothing fires
    EXPECT_FALSE(t.Seek(std::string("ZZZ")));
    EXPECT_EQ(seen, std::vector<std::string>{"nf " + std::string(msg::kNotFound)});
}

// DispStru on a closed table shows nothing; once the table is open, row 1 of the structure it
// shows holds the record count.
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
