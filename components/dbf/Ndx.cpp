/*
 * Reads NDX indexes and walks them in key order. Open parses the header, then CheckTree visits
 * every reachable page once before any cursor is used. NdxCursor keeps a copied root-to-leaf path
 * of pages. Push, Descend, Step and Seek build a candidate path and store it in path_ only on Ok,
 * so a failed move leaves the old place intact. Locate runs a second cursor over the leaves in
 * order.
 */
#include "components/dbf/Ndx.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "components/dbf/Bytes.h"

namespace ktr::dbf {
namespace {

// Header layout: root page at byte 0, key length at 12, key type at 16, entry size at 18 and the
// NUL-ended expression at 24. A numeric key must be 8 bytes, one double. An entry needs two 32-bit
// words plus the key, and at least one entry must fit after the count and the trailing pointer.
bool ParseHeader(std::string_view raw, NdxHeader &h) {
    h.root = U32(raw, 0);
    h.keyLength = U16(raw, 12);
    h.keyType = U16(raw, 16);
    h.entrySize = U16(raw, 18);
    std::string_view expr = raw.substr(24, kMaxKeyLength);
    h.expression = std::string(expr.substr(0, expr.find('\0')));
    return h.keyLength >= 1 && h.keyLength <= kMaxKeyLength && h.keyType <= 1 &&
           (h.keyType == 0 || h.keyLength == 8) && h.entrySize >= 8 + h.keyLength &&
           h.entrySize <= kNdxPageSize - 8 && !h.expression.empty();
}

} // namespace

std::unique_ptr<NdxFile> NdxFile::Open(std::unique_ptr<RandomFile> file,
                                       std::uint32_t recordCount) {
    std::string raw;
    NdxHeader header;
    // 124 bytes is the 24-byte fixed part plus the longest possible expression.
    if (!file || file->Size() % kNdxPageSize != 0 || !file->ReadAt(0, 124, raw) ||
        !ParseHeader(raw, header))
        return nullptr;
    std::unique_ptr<NdxFile> ndx(new NdxFile(std::move(file), std::move(header)));
    if (!ndx->CheckTree(recordCount)) return nullptr;
    return ndx;
}

bool NdxFile::ReadPage(std::uint32_t number, NdxPage &page) {
    std::string raw;
    // Page 0 is the header, so it is never a tree page. The offset is computed in 64 bits because
    // kNdxPageSize is 64-bit.
    if (number == 0 || !file_->ReadAt(number * kNdxPageSize, kNdxPageSize, raw)) return false;
    std::uint32_t count = U32(raw, 0);
    if (count > Capacity()) return false;
    page.number = number;
    page.entries.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t at = 4 + i * header_.entrySize;
        page.entries[i] = {U32(raw, at), U32(raw, at + 4), raw.substr(at + 8, header_.keyLength)};
    }
    // Capacity leaves room for this word: with entry size 12 it is 42 entries, and 4 + 42*12 = 508
    // leaves 4 bytes.
    page.last = U32(raw, 4 + count * header_.entrySize);
    return true;
}

bool NdxFile::CheckTree(std::uint32_t recordCount) {
    // One flag per page of the file, indexed by page number; a page met a second time means two
    // parents or a cycle.
    std::vector<bool> seen(file_->Size() / kNdxPageSize, false);
    std::vector<std::pair<std::uint32_t, std::size_t>> todo{{header_.root, 1}};
    NdxPage page;
    while (!todo.empty()) {
        auto [number, depth] = todo.back();
        todo.pop_back();
        // Only the root may be empty, which is the index of an empty table.
        if (depth > kMaxTreeDepth || number >= seen.size() || seen[number] ||
            !ReadPage(number, page) || (page.entries.empty() && depth > 1))
            return false;
        seen[number] = true;
        bool leaf = page.IsLeaf();
        for (const auto &e : page.entries) {
            if ((e.left == 0) != leaf) return false; // leaf and inner entries mixed
            if (leaf && (e.record == 0 || e.record > recordCount)) return false;
        }
        if (leaf) continue;
        // The trailing pointer is included, so every child of an inner page is checked.
        for (std::size_t i = 0; i < page.ChildCount(); ++i)
            todo.emplace_back(page.Child(i), depth + 1);
    }
    return true;
}

std::uint64_t NdxFile::MaxEntries() const {
    return file_->Size() / kNdxPageSize * Capacity();
}

int NdxFile::Compare(const std::string &stored, const SearchKey &key) const {
    if (key.numeric) {
        // A stored key of another size reads as 0.0. Example: 100 and 100.0000000001 differ by
        // 1e-10, below 1e-9*100, so they compare equal.
        double a = stored.size() == 8 ? F64(stored, 0) : 0.0;
        double b = key.number;
        // Equal within rounding noise of the stored doubles, not within a whole unit.
        double scale = std::max({1.0, std::fabs(a), std::fabs(b)});
        if (std::fabs(a - b) <= 1e-9 * scale) return 0;
        return a < b ? -1 : 1;
    }
    // Only key.length bytes are compared, and missing bytes count as NUL, so a short key matches
    // any stored key it prefixes; a NUL in both stops early as equal.
    for (std::size_t i = 0; i < key.length; ++i) {
        auto a = static_cast<unsigned char>(i < stored.size() ? stored[i] : '\0');
        auto b = static_cast<unsigned char>(i < key.text.size() ? key.text[i] : '\0');
        if (a != b) return a < b ? -1 : 1;
        if (a == 0) break;
    }
    return 0;
}

NdxCursor::Result NdxCursor::Push(Path &path, std::uint32_t page) {
    // The depth bound and the search of this path for the page guard against loops even in pages
    // never met by CheckTree.
    if (path.size() >= kMaxTreeDepth) return Result::Corrupt;
    for (const auto &f : path)
        if (f.page.number == page) return Result::Corrupt; // a cycle
    Frame frame;
    if (!file_->ReadPage(page, frame.page)) return Result::Corrupt;
    if (frame.page.entries.empty()) return path.empty() ? Result::End : Result::Corrupt;
    path.push_back(std::move(frame));
    return Result::Ok;
}

NdxCursor::Result NdxCursor::Descend(Path &path, std::uint32_t page, bool rightmost) {
    for (;;) {
        if (Result r = Push(path, page); r != Result::Ok) return r;
        Frame &f = path.back();
        if (f.page.IsLeaf()) {
            // A leaf is never empty here because Push returned End or Corrupt for empty pages.
            f.at = rightmost ? f.page.entries.size() - 1 : 0;
            return Result::Ok;
        }
        f.at = rightmost ? f.page.ChildCount() - 1 : 0;
        page = f.page.Child(f.at);
        if (page == 0) return Result::Corrupt;
    }
}

NdxCursor::Result NdxCursor::FromRoot(bool rightmost) {
    Path path;
    Result r = Descend(path, file_->Header().root, rightmost);
    if (r == Result::Ok) path_ = std::move(path);
    return r;
}

NdxCursor::Result NdxCursor::Step(bool forward) {
    if (path_.empty()) return forward ? First() : Last();
    // Works on a copy so End or Corrupt leaves path_ unchanged.
    Path path = path_;
    Frame &leaf = path.back();
    if (forward ? leaf.at + 1 < leaf.page.entries.size() : leaf.at > 0) {
        leaf.at = forward ? leaf.at + 1 : leaf.at - 1;
        path_ = std::move(path);
        return Result::Ok;
    }
    path.pop_back();
    while (!path.empty()) {
        Frame &f = path.back();
        if (forward ? f.at + 1 < f.page.ChildCount() : f.at > 0) {
            f.at = forward ? f.at + 1 : f.at - 1;
            std::uint32_t child = f.page.Child(f.at);
            // Moving forward into the next subtree lands on its leftmost entry, and moving
            // backward lands on its rightmost entry.
            Result r = child == 0 ? Result::Corrupt : Descend(path, child, !forward);
            if (r == Result::Ok) path_ = std::move(path);
            return r;
        }
        path.pop_back();
    }
    return Result::End;
}

NdxCursor::Result NdxCursor::Seek(const SearchKey &key) {
    Path path;
    std::uint32_t page = file_->Header().root;
    for (;;) {
        if (Result r = Push(path, page); r != Result::Ok) return r;
        Frame &f = path.back();
        const auto &entries = f.page.entries;
        // Inner entries carry the largest key below them, so the first entry not less than the key
        // names the subtree where such a key can first appear.
        auto it = std::find_if(entries.begin(), entries.end(),
                               [&](const NdxEntry &e) { return file_->Compare(e.key, key) >= 0; });
        f.at = static_cast<std::size_t>(it - entries.begin());
        if (f.page.IsLeaf()) {
            if (it == entries.end()) return Result::End;
            path_ = std::move(path);
            return Result::Ok;
        }
        // No entry is large enough, so the trailing pointer's subtree is taken.
        if (it == entries.end()) f.at = f.page.ChildCount() - 1;
        page = f.page.Child(f.at);
        if (page == 0) return Result::Corrupt;
    }
}

NdxCursor::Result NdxCursor::Locate(std::uint32_t record) {
    // A separate cursor scans, so this cursor keeps its place when the record is not found.
    NdxCursor scan(*file_);
    Result r = scan.First();
    for (std::uint64_t steps = 0; r == Result::Ok; ++steps) {
        if (scan.Record() == record) {
            path_ = std::move(scan.path_);
            return Result::Ok;
        }
        // Bounds the scan by the entries a file of this size can hold, in case the tree is
        // malformed.
        if (steps > file_->MaxEntries()) return Result::Corrupt;
        r = scan.Next();
    }
    return r;
}

} // namespace ktr::dbf
