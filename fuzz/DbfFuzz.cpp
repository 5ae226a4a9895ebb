// The dBase reader fed with bytes as a table, a memo file or an index. The files live in memory
// behind the reader's file interface; the other files of each case are small, well-formed ones.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "components/DispStruText.h"
#include "components/Zudbf.h"
#include "components/dbf/FileIo.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzTargets.h"
#include "tests/support/DbfBytes.h"

namespace ktr::fuzz {
namespace {

using ktr::components::TZuDbf;

// Serves reads from a view of bytes it does not own, so those bytes must outlive it.
class MemoryFile : public dbf::RandomFile {
public:
    explicit MemoryFile(std::string_view bytes) : bytes_(bytes) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    bool ReadAt(std::uint64_t offset, std::size_t count, std::string &out) override {
        // Compares count with what remains after offset, so offset + count cannot wrap; offset 8
        // with count 0 on 8 bytes succeeds empty, offset 9 fails.
        if (offset > bytes_.size() || count > bytes_.size() - offset) return false;
        out.assign(bytes_.substr(static_cast<std::size_t>(offset), count));
        return true;
    }

private:
    std::string_view bytes_;
};

// Opens only paths present in files, matched exactly as written; the second argument of Open is
// ignored.
class MemoryFiles : public dbf::FileSystem {
public:
    std::map<std::string, std::string_view> files;

    std::unique_ptr<dbf::RandomFile> Open(const std::string &path, bool,
                                          dbf::OsError &error) override {
        auto it = files.find(path);
        if (it == files.end()) {
            // Any other path fails as not found, as a missing memo or index file would.
            error = {dbf::kFileNotFound, "not found"};
            return nullptr;
        }
        return std::make_unique<MemoryFile>(it->second);
    }
};

using testsupport::Le;

// 2024-05-17, as the seeds have always been.
std::string TableBytes(std::uint8_t version, const std::vector<testsupport::FieldSpec> &fields,
                       const std::vector<std::string> &records) {
    return testsupport::TableBytes(version, 124, 5, 17, fields, records);
}

// A field's text at its width: right-aligned like a number, or left-aligned.
std::string Cell(const std::string &text, std::size_t width, bool right) {
    // Longer text is cut to width; Cell("7", 10, true) gives nine spaces then "7".
    std::string cell = text.substr(0, width);
    return right ? std::string(width - cell.size(), ' ') + cell
                 : cell + std::string(width - cell.size(), ' ');
}

// A table with memo blocks in its NOTES field, some of them bad.
std::string MemoTable(std::uint8_t version) {
    // Block numbers mix small ones with zero, a blank, text that is not a number, a negative, and
    // values at and one past the 32-bit limit.
    static const char *const kBlocks[] = {"1",  "2",  "3",          "0",  "", "4294967295",
                                          "x1", "-1", "4294967296", "40", "7"};
    std::vector<std::string> records;
    for (const char *block : kBlocks)
        records.push_back(" " + Cell("MEMO", 8, false) + Cell(block, 10, true));
    return TableBytes(version, {{"NAME", 'C', 8, 0}, {"NOTES", 'M', 10, 0}}, records);
}

// One text ends in 0x1A and a later one runs to the end of the file without any end mark.
std::string Memo83() {
    std::string s = Le(3, 4);
    s.resize(512, '\0');
    s += "first line\r\nsecond line\x1A";
    s.resize(1024, '\0');
    s += "a text without its end mark";
    return s;
}

std::string Memo8B() {
    std::string s = Le(3, 4);
    s.resize(20, '\0');
    s += Le(64, 2);
    s.resize(64, '\0');
    const std::string text = "first line\r\nsecond line";
    // A block header whose length counts its own 8 bytes plus the text.
    s += "\xFF\xFF\x08\x00" + Le(8 + text.size(), 4) + text;
    s.resize(128, '\0');
    return s;
}

// Fields every index of tests/data/dbf names, with 60 records so their record numbers fit.
std::string IndexedTable() {
    // Case variants, an empty name and an embedded space give keys that differ only in case or
    // padding.
    static const char *const kNames[] = {"ALPHA", "bravo", "CHARLIE", "alpha", "", "ZULU ZULU"};
    std::vector<std::string> records;
    for (int i = 1; i <= 60; ++i) {
        char freq[32], ch[16], val[16], date[16];
        // For i = 1: FREQ "107.25000", CH "1", VAL "-18.5", ADDED "20010202".
        std::snprintf(freq, sizeof freq, "%.5f", 100 + i * 7.25);
        std::snprintf(ch, sizeof ch, "%d", i % 17);
        std::snprintf(val, sizeof val, "%.1f", i * 1.5 - 20);
        std::snprintf(date, sizeof date, "2%03d%02d%02d", i % 30, i % 12 + 1, i % 28 + 1);
        // Records 4, 11, 18 and so on are marked deleted.
        std::string r = i % 7 == 4 ? "*" : " ";
        // Every ninth record has a blank FREQ and every eleventh a blank date; 1 + 12 + 11 + 4 + 6
        // + 1 + 8 = 43 bytes a record.
        r += Cell(kNames[i % 6], 12, false) + Cell(i % 9 == 0 ? "" : freq, 11, true) +
             Cell(ch, 4, true) + Cell(val, 6, true) + (i % 3 == 0 ? "T" : "n") +
             (i % 11 == 0 ? std::string(8, ' ') : std::string(date));
        records.push_back(r);
    }
    return TableBytes(0x03,
                      {{"NAME", 'C', 12, 0},
                       {"FREQ", 'N', 11, 5},
                       {"CH", 'N', 4, 0},
                       {"VAL", 'N', 6, 1},
                       {"OK", 'L', 1, 0},
                       {"ADDED", 'D', 8, 0}},
                      records);
}

void CheckPlace(TZuDbf &t) {
    if (!t.Use()) return;
    // Recno may stand one past the last record, where the table is at its end.
    KTR_FUZZ_REQUIRE(t.GetRecno() >= 1 && t.GetRecno() <= t.GetReccount() + 1);
}

// Reads the current record: its fields (memo texts included) and its index keys.
void ReadRecord(TZuDbf &t, bool fields) {
    if (!t.Use()) return;
    (void)t.GetDelMarked();
    // Use() is rechecked on each pass so the loop stops as soon as the table is no longer open.
    for (int i = 1; fields && t.Use() && i <= t.FieldCount(); ++i) {
        try {
            (void)t.ReadVal(i);
        } catch (const dbf::EConvertError &) {
            // A numeric field without digits: raised to the caller by design.
        }
        if (t.FieldType(i) == "M") (void)t.ReadMemo(i);
    }
    for (int k = 1; t.Use() && k <= t.GetTagCount(); ++k)
        (void)t.KeyOfRecord(k);
}

// Walks one way to the end; a walk longer than the files could hold entries is a loop.
void Walk(TZuDbf &t, bool forward, std::size_t limit, bool fields) {
    forward ? t.GoTop() : t.GoBottom();
    // Counting steps turns an endless skip chain into a failed check instead of a hang.
    for (std::size_t steps = 0; t.Use() && !(forward ? t.Eof() : t.Bof()); ++steps) {
        KTR_FUZZ_REQUIRE(steps <= limit);
        CheckPlace(t);
        ReadRecord(t, fields);
        t.Skip(forward ? 1 : -1);
    }
}

void Exercise(TZuDbf &t, std::size_t limit, bool fields) {
    if (!t.Use()) return;
    (void)ktr::components::StructureLines(t);
    // Indexes 0 and FieldCount() + 1 lie outside the fields on purpose.
    for (int i = 0; i <= t.FieldCount() + 1; ++i) {
        (void)t.FieldName(i);
        (void)t.FieldType(i);
        (void)t.FieldLength(i);
    }
    // Each walk and jump runs once showing deleted records and once hiding them.
    for (bool deleted : {false, true}) {
        t.SetDeleted(deleted);
        Walk(t, true, limit, fields);
        Walk(t, false, limit, fields);
        // Targets below the first record, the first and last, one past the last, and far beyond.
        for (std::int64_t n : {std::int64_t{-3}, std::int64_t{0}, std::int64_t{1}, t.GetReccount(),
                               t.GetReccount() + 1, std::int64_t{1} << 40}) {
            if (!t.Use()) return;
            t.Goto(n);
            CheckPlace(t);
            ReadRecord(t, fields);
        }
        if (!t.Use()) return;
        t.GoTop();
        t.Skip(3);
        t.Skip(-5);
        CheckPlace(t);
        // Skips far past each end must still leave a valid position.
        t.Skip(std::int64_t{1} << 20);
        t.Skip(-(std::int64_t{1} << 20));
        CheckPlace(t);
    }
}

void OpenAndExercise(MemoryFiles &files, std::size_t limit) {
    TZuDbf t(files);
    // Opened with no index names, so only table and memo are read.
    t.UseDbase("T", "", false);
    Exercise(t, limit, true);
}

} // namespace

int DbfTable(const std::uint8_t *data, std::size_t size) {
    // Built once and shared by every run.
    static const std::string memo83 = Memo83(), memo8B = Memo8B();
    MemoryFiles files;
    files.files["T.DBF"] = AsText(data, size);
    // A table whose first byte is 0x8B gets a memo file in the matching layout; any other gets the
    // 0x83 one.
    files.files["T.DBT"] = size > 0 && data[0] == 0x8B ? memo8B : memo83;
    OpenAndExercise(files, size + 16);
    return 0;
}

int DbfMemo(const std::uint8_t *data, std::size_t size) {
    // The same memo bytes are read under both table versions.
    static const std::string table83 = MemoTable(0x83), table8B = MemoTable(0x8B);
    for (const std::string *table : {&table83, &table8B}) {
        MemoryFiles files;
        files.files["T.DBF"] = *table;
        files.files["T.DBT"] = AsText(data, size);
        OpenAndExercise(files, table->size());
    }
    return 0;
}

int DbfNdx(const std::uint8_t *data, std::size_t size) {
    static const std::string table = IndexedTable();
    MemoryFiles files;
    files.files["T.DBF"] = table;
    files.files["I.NDX"] = AsText(data, size);
    // One buffer as two indexes, so switching orders switches between identical files.
    files.files["J.NDX"] = AsText(data, size);

    TZuDbf t(files);
    t.UseDbase("T", "I;J", false);
    // The table alone is the other targets' business.
    if (t.OrderTo() == 0) return 0;
    // Every entry is at least 8 bytes of the file: no walk is longer than that.
    Exercise(t, size / 8 + 64, false);
    // Keys of each variant kind: exact and prefix text, empty text, text longer than the name
    // field, numbers, a date and its text form, a logical, and an empty variant.
    const dbf::Variant keys[] = {std::string("ALPHA"),
                                 std::string("al"),
                                 std::string(""),
                                 std::string("ZULU ZULU   99"),
                                 185.0,
                                 std::int64_t{-7},
                                 dbf::Date{2007, 3, 4},
                                 std::string("20070304"),
                                 true,
                                 dbf::Variant{}};
    // Each index, natural order, then back to the first index.
    for (int order : {1, 2, 0, 1}) {
        if (!t.Use()) break;
        t.SetOrderTo(order);
        CheckPlace(t);
        for (bool exact : {false, true}) {
            t.SetExact(exact);
            for (const auto &key : keys) {
                if (!t.Use()) break;
                (void)t.Seek(key);
                CheckPlace(t);
                ReadRecord(t, false);
                // Skipping after a seek, found or not, must leave a valid position.
                t.Skip(1);
                t.Skip(-2);
                CheckPlace(t);
            }
        }
    }
    return 0;
}

} // namespace ktr::fuzz
