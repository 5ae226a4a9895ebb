// Hostile files: each names its fault and gets the matching message; a deterministic corpus of
// truncated and byte-flipped fixtures is opened and walked in every order under the sanitizers
// without a crash, a hang or a read out of bounds.
#include <gtest/gtest.h>

#include <set>

#include "components/dbf/Messages.h"
#include "tests/components/dbf/DbfTestUtil.h"

using namespace ktr::components;
using namespace ktr::dbftest;
namespace msg = ktr::dbf::msg;

namespace {

// Overwrites the four bytes at `at` with the encoding Le gives v, without changing the length of
// s.
void Put32(std::string &s, std::size_t at, std::uint32_t v) {
    s.replace(at, 4, Le(v, 4));
}
// The two-byte counterpart of Put32, used for the 16-bit header fields.
void Put16(std::string &s, std::size_t at, std::uint16_t v) {
    s.replace(at, 2, Le(v, 2));
}

// Copies a fixture set into dir, with one file replaced by `bytes`.
struct Set {
    const char *table;
    // IndexPaths relies on the memo, when there is one, being the second entry.
    std::vector<std::string> files; // table, memo (if any), indexes
};

// RADIO has a memo file and four indexes; SMALL has no memo and three indexes.
const Set kRadio{"RADIO",
                 {"RADIO.DBF", "RADIO.DBT", "RNAME.NDX", "RFREQ.NDX", "RADDED.NDX", "RNAMECH.NDX"}};
const Set kSmall{"SMALL", {"SMALL.DBF", "SNAME.NDX", "SVAL.NDX", "SADDED.NDX"}};

// An empty `changed` matches no file, so every fixture is copied unchanged, as the corpus test
// does before mutating one file at a time.
void Lay(const TempDir &dir, const Set &set, const std::string &changed, const std::string &bytes) {
    for (const auto &f : set.files)
        WriteBytes(dir / f, f == changed ? bytes : ReadBytes(Fixture(f)));
}

std::string IndexPaths(const TempDir &dir, const Set &set) {
    std::string paths;
    // The comparison yields 1 when files[1] is not a memo, so the index list starts at 1 for SMALL
    // (SNAME, SVAL, SADDED) and at 2 for RADIO; the paths are joined with commas.
    for (std::size_t i = 2 - (set.files[1].find(".DBT") == std::string::npos); i < set.files.size();
         ++i)
        paths += (paths.empty() ? "" : ",") + dir / set.files[i];
    return paths;
}

// Opens and exercises everything; returns the messages reported.
std::set<std::string> Exercise(const TempDir &dir, const Set &set) {
    TZuDbf t;
    Reports r;
    r.Attach(t);
    t.UseDbase(dir / set.table, IndexPaths(dir, set), false);
    // Tries every order, from natural (0) up to the last tag, with and without Deleted; it stops
    // as soon as a fault has closed the table.
    for (int order = 0; t.Use() && order <= t.GetTagCount(); ++order) {
        for (bool deleted : {false, true}) {
            t.SetDeleted(deleted);
            t.SetOrderTo(order);
            std::size_t before = r.events.size();
            int steps = 0;
            // The walk also ends as soon as a new event arrives, so a reported fault does not keep
            // it running on a broken state; the 200-step cap catches a corrupt index that loops.
            for (t.GoTop(); t.Use() && !t.Eof() && r.events.size() == before; t.Skip(), ++steps) {
                EXPECT_LT(steps, 200) << "walk does not end";
                if (steps >= 200) break;
                for (int f = 1; f <= t.FieldCount(); ++f) {
                    // A value that cannot be converted throws EConvertError, which corrupt bytes
                    // may cause; any other exception escapes and fails the test.
                    try {
                        t.ReadVal(f);
                    } catch (const ktr::dbf::EConvertError &) {
                    }
                    if (t.FieldType(f) == "M") t.ReadMemo(f);
                }
                for (int k = 1; k <= t.GetTagCount(); ++k)
                    t.KeyOfRecord(k);
            }
            // Once the table is closed, the later moves are skipped and no other order is tried.
            if (!t.Use()) break;
            // Steps backwards, a jump to record 7, both kinds of Seek and DispStru reach paths
            // that the forward walk does not.
            t.GoBottom();
            t.Skip(-3);
            t.Goto(7);
            t.Skip(2);
            t.Seek(std::string("ALPHA"));
            t.Seek(12.5);
            t.DispStru();
        }
    }
    std::set<std::string> messages;
    // "Event:message" or "Event:message:file"; a Windows file name holds a ':' of its own.
    for (const auto &e : r.events) {
        // The message is the text between the first and second colons; with no second colon, find
        // gives npos and substr takes the rest. With no colon at all, npos + 1 wraps to 0 and the
        // whole event is used.
        const std::size_t start = e.find(':') + 1;
        messages.insert(e.substr(start, e.find(':', start) - start));
    }
    return messages;
}

// The only messages a damaged file may produce; any other text, such as a raw system error, fails
// the corpus test.
const std::set<std::string> kExpected{msg::kNotDbf,   msg::kMemoBad, msg::kIndexBad,
                                      msg::kNotFound, msg::kBadKey,  msg::kOutOfRange,
                                      msg::kNotOpen,  msg::kNoIndex};

TEST(DbfCorrupt, CorpusOfTruncatedAndFlippedFiles) {
    TempDir dir;
    std::uint32_t seed = 12345;
    // A fixed linear congruential generator, so every run flips the same bytes; the shift drops
    // the low bits, which repeat with short periods in such a generator.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    for (const Set *set : {&kRadio, &kSmall}) {
        // The whole set is laid unchanged; then each file in turn is replaced by each of its
        // mutants, and restored afterwards.
        Lay(dir, *set, "", "");
        for (const auto &file : set->files) {
            std::string good = ReadBytes(Fixture(file));
            std::vector<std::string> mutants;
            // Cuts of 0, 1, 31 and 33 bytes fall around byte 32, where the table's field
            // descriptors begin; the others cut into the body.
            for (std::size_t cut :
                 {std::size_t{0}, std::size_t{1}, std::size_t{31}, std::size_t{33}, good.size() / 3,
                  good.size() / 2, good.size() - 1})
                mutants.push_back(good.substr(0, cut));
            for (int i = 0; i < 40; ++i) {
                std::string m = good;
                // Most flips hit the headers and the first pages, where the structure lives.
                std::size_t span = i % 2 ? m.size() : std::min<std::size_t>(m.size(), 1100);
                for (int k = 0; k < 1 + i % 3; ++k)
                    m[next() % span] = static_cast<char>(next());
                mutants.push_back(std::move(m));
            }
            for (std::size_t i = 0; i < mutants.size(); ++i) {
                SCOPED_TRACE(file + " mutant " + std::to_string(i));
                WriteBytes(dir / file, mutants[i]);
                for (const auto &m : Exercise(dir, *set))
                    EXPECT_TRUE(kExpected.count(m)) << m;
            }
            // Restoring the good file means the next file's mutants are tested against an
            // otherwise intact set.
            WriteBytes(dir / file, good);
        }
    }
    // Compares what ReadBytes returns for each RADIO fixture with the file's size on disk.
    for (const auto &f : kRadio.files)
        EXPECT_EQ(ReadBytes(Fixture(f)).size(), std::filesystem::file_size(Fixture(f)));
}

// One fault: which file of which set to edit, how to edit it, and the text that the first event
// must contain.
struct Hostile {
    const char *name;
    const Set *set;
    const char *file;
    void (*change)(std::string &);
    const char *message;
};

const Hostile kHostile[] = {
    {"truncated header", &kSmall, "SMALL.DBF", [](std::string &s) { s.resize(20); }, msg::kNotDbf},
    {"record length 0", &kSmall, "SMALL.DBF", [](std::string &s) { Put16(s, 10, 0); },
     msg::kNotDbf},
    {"absurd record count", &kSmall, "SMALL.DBF", [](std::string &s) { Put32(s, 4, 0xFFFFFFFF); },
     msg::kNotDbf},
    {"header length past the file", &kSmall, "SMALL.DBF",
     [](std::string &s) { Put16(s, 8, 0xFFFF); }, msg::kNotDbf},
    {"descriptors without end mark", &kSmall, "SMALL.DBF",
     [](std::string &s) {
         // Replaces each '\x0D' byte from offset 32 through five 32-byte descriptors and one byte
         // more, so no end mark is left there.
         for (std::size_t i = 32; i < 32 + 5 * 32 + 1; ++i)
             if (s[i] == '\x0D') s[i] = 'X';
     },
     msg::kNotDbf},
    {"fields longer than the record", &kSmall, "SMALL.DBF",
     [](std::string &s) { s[32 + 16] = 100; }, msg::kNotDbf},
    {"root page outside the file", &kSmall, "SNAME.NDX", [](std::string &s) { Put32(s, 0, 999); },
     msg::kIndexBad},
    {"root page 0", &kSmall, "SNAME.NDX", [](std::string &s) { Put32(s, 0, 0); }, msg::kIndexBad},
    {"key count past the page", &kSmall, "SNAME.NDX",
     [](std::string &s) { Put32(s, 512, 0xFFFFFFFF); }, msg::kIndexBad},
    {"key length 0", &kSmall, "SNAME.NDX", [](std::string &s) { Put16(s, 12, 0); }, msg::kIndexBad},
    {"entry size shorter than the key", &kSmall, "SNAME.NDX",
     [](std::string &s) { Put16(s, 18, 10); }, msg::kIndexBad},
    {"size not a multiple of 512", &kSmall, "SNAME.NDX", [](std::string &s) { s += "x"; },
     msg::kIndexBad},
    {"record number past the table", &kSmall, "SNAME.NDX",
     [](std::string &s) { Put32(s, 512 + 8, 21); }, msg::kIndexBad},
    {"inner page pointing at the root (cycle)", &kRadio, "RNAME.NDX",
     [](std::string &s) {
         // Only the first byte of the root page number at offset 0 is read; page p begins at byte
         // p * 512, and the child pointer written is the one at offset 4 of that page.
         std::uint32_t root = static_cast<std::uint32_t>(static_cast<unsigned char>(s[0]));
         Put32(s, root * 512 + 4, root); // first child of the root is the root
     },
     msg::kIndexBad},
    {"two parents share a page", &kRadio, "RNAME.NDX",
     [](std::string &s) {
         // Copies the root's first child pointer into the pointer 20 bytes further on, so two
         // entries of the root lead to the same page.
         std::uint32_t root = static_cast<std::uint32_t>(static_cast<unsigned char>(s[0]));
         std::uint32_t first =
             static_cast<std::uint32_t>(static_cast<unsigned char>(s[root * 512 + 4]));
         Put32(s, root * 512 + 4 + 20, first);
     },
     msg::kIndexBad},
    {"memo next free block 0", &kRadio, "RADIO.DBT", [](std::string &s) { Put32(s, 0, 0); },
     msg::kMemoBad},
};

// Each fault is laid alone in a fresh directory; opening alone must report it, and only the first
// event is checked for the expected message.
TEST(DbfCorrupt, HostileFilesGetTheirMessage) {
    for (const auto &h : kHostile) {
        SCOPED_TRACE(h.name);
        TempDir dir;
        std::string bytes = ReadBytes(Fixture(h.file));
        h.change(bytes);
        Lay(dir, *h.set, h.file, bytes);
        TZuDbf t;
        Reports r;
        r.Attach(t);
        t.UseDbase(dir / h.set->table, IndexPaths(dir, *h.set), false);
        ASSERT_FALSE(r.events.empty());
        EXPECT_NE(r.events[0].find(h.message), std::string::npos) << r.events[0];
    }
}

TEST(DbfCorrupt, MemoLengthPastTheFileEnd) {
    TempDir dir;
    Lay(dir, kRadio, "", "");
    std::string dbt = ReadBytes(Fixture("RADIO.DBT"));
    WriteBytes(dir / "RADIO.DBT", dbt.substr(0, 512 * 5)); // block 7 of record 7 is gone
    TZuDbf t;
    Reports r;
    r.Attach(t);
    ASSERT_TRUE(t.UseDbase(dir / "RADIO", "", false));
    // The DBT keeps only five 512-byte blocks; record 1's memo still lies within them and reads as
    // 3 bytes.
    EXPECT_EQ(t.ReadMemo("NOTES").size(), 3u);
    t.Goto(7);
    // Record 7's memo lies past the shortened end, so ReadMemo returns empty, the table closes,
    // and OnNoInit reports kMemoBad with the DBT's path.
    EXPECT_TRUE(t.ReadMemo("NOTES").empty());
    EXPECT_FALSE(t.Use());
    EXPECT_EQ(r.events[0], "OnNoInit:" + std::string(msg::kMemoBad) + ":" + dir / "RADIO.DBT");
}

} // namespace
