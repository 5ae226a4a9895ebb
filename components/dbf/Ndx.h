#pragma once
// NDX index files: a header page and 512-byte B-tree pages. Leaves hold (0, record, key),
// inner pages hold (child, 0, largest key below it) and a trailing pointer to the last child.
// Nothing here trusts the file: pages outside it, impossible counts, mixed leaf/inner pages,
// record numbers outside the table and pages met twice (cycles) are all "corrupt".
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "components/dbf/FileIo.h"

namespace ktr::dbf {

inline constexpr std::uint64_t kNdxPageSize = 512;
inline constexpr int kMaxKeyLength = 100;
inline constexpr std::size_t kMaxTreeDepth = 32;

struct NdxHeader {
    std::uint32_t root = 0;
    std::uint16_t keyLength = 0;
    std::uint16_t keyType = 0; // 0 character, 1 numeric or date
    std::uint16_t entrySize = 0;
    std::string expression;
};

struct NdxEntry {
    std::uint32_t left = 0;
    std::uint32_t record = 0;
    std::string key;
};

struct NdxPage {
    std::uint32_t number = 0;
    std::vector<NdxEntry> entries;
    std::uint32_t last = 0; // pointer after the last entry
    bool IsLeaf() const { return entries.empty() || entries.front().left == 0; }
    std::size_t ChildCount() const { return entries.size() + (last != 0 ? 1 : 0); }
    std::uint32_t Child(std::size_t i) const { return i < entries.size() ? entries[i].left : last; }
};

// A search key prepared for one index: text compared over `length` bytes, or a number.
struct SearchKey {
    bool numeric = false;
    std::string text;
    std::size_t length = 0;
    double number = 0;
};

class NdxFile {
public:
    // Checks the header and every page reachable from the root (each met once, depth bounded,
    // leaves pointing at records 1..recordCount). Null when any check fails.
    static std::unique_ptr<NdxFile> Open(std::unique_ptr<RandomFile> file,
                                         std::uint32_t recordCount);

    const NdxHeader &Header() const { return header_; }
    // Reads one page; false when it lies outside the file or claims more keys than fit.
    bool ReadPage(std::uint32_t number, NdxPage &page);
    // <0, 0, >0 as the stored key is less than, equal to or greater than the search key.
    int Compare(const std::string &stored, const SearchKey &key) const;
    // How many leaf entries a well-formed file of this size can hold: bounds leaf scans.
    std::uint64_t MaxEntries() const;

private:
    NdxFile(std::unique_ptr<RandomFile> file, NdxHeader header)
        : file_(std::move(file)), header_(std::move(header)) {}
    bool CheckTree(std::uint32_t recordCount);
    std::size_t Capacity() const { return (kNdxPageSize - 8) / header_.entrySize; }

    std::unique_ptr<RandomFile> file_;
    NdxHeader header_;
};

// The place of the current entry: the path of (page, entry) from the root to a leaf.
class NdxCursor {
public:
    enum class Result { Ok, End, Corrupt };

    explicit NdxCursor(NdxFile &file) : file_(&file) {}

    Result First() { return FromRoot(false); }
    Result Last() { return FromRoot(true); }
    // The neighbouring entry in key order; on End or Corrupt the place is unchanged.
    Result Next() { return Step(true); }
    Result Prev() { return Step(false); }
    // Places the cursor on the first entry whose key is not less than key; End when none is.
    // Only the root may be empty (an index of an empty table): First, Last and Seek give End.
    // The place is unchanged unless Ok.
    Result Seek(const SearchKey &key);
    // Places the cursor on the entry of record by scanning the leaves; End when none has it.
    Result Locate(std::uint32_t record);

    bool Placed() const { return !path_.empty(); }
    void Clear() { path_.clear(); }
    std::uint32_t Record() const { return Entry().record; }
    const std::string &Key() const { return Entry().key; }

private:
    struct Frame {
        NdxPage page;
        std::size_t at = 0;
    };
    using Path = std::vector<Frame>;

    const NdxEntry &Entry() const { return path_.back().page.entries[path_.back().at]; }
    Result FromRoot(bool rightmost);
    Result Descend(Path &path, std::uint32_t page, bool rightmost);
    Result Push(Path &path, std::uint32_t page);
    Result Step(bool forward);

    NdxFile *file_;
    Path path_;
};

} // namespace ktr::dbf
