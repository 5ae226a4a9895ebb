// TZuDbf: moves in natural and index order, Goto, the choice of order and Seek.
#include <algorithm>
#include <exception>

#include "components/Zudbf.h"
#include "components/dbf/Messages.h"

namespace ktr::components {

using namespace ktr::dbf;
using Result = NdxCursor::Result;

// Eof holds exactly when recno is one past the last record; with 10 records, SetPosition(11) sets
// Eof. Bof is always cleared.
void TZuDbf::SetPosition(std::int64_t recno) {
    FRecno = recno;
    FBof = false;
    FEof = recno == GetReccount() + 1;
}

// Leaves Bof as it is; callers clear it where needed.
void TZuDbf::SetEnd() {
    FRecno = GetReccount() + 1;
    FEof = true;
}

void TZuDbf::GoTop() {
    if (!CheckOpen()) return;
    if (FOrderTo > 0)
        IndexEnds(true);
    else
        NaturalTop();
}

void TZuDbf::GoBottom() {
    if (!CheckOpen()) return;
    if (FOrderTo > 0)
        IndexEnds(false);
    else
        NaturalBottom();
}

void TZuDbf::Skip(std::int64_t count) {
    if (!CheckOpen()) return;
    if (count == 0) return; // no move: the place and both flags stay as they are
    if (FOrderTo > 0)
        IndexSkip(count);
    else
        NaturalSkip(count);
}

// Out-of-range numbers are clamped before the report. With 10 records, Goto(-3) lands on 1 and
// Goto(15) on 11 with Eof. Marked records are not passed over here. In index order, Relocate puts
// the cursor on this record's entry so Skip continues from it.
void TZuDbf::Goto(std::int64_t recno) {
    if (!CheckOpen()) return;
    bool inRange = recno >= 1 && recno <= GetReccount();
    SetPosition(inRange ? recno : recno <= 0 ? 1 : GetReccount() + 1);
    if (FOrderTo > 0) Relocate();
    if (!inRange) Talk(msg::kOutOfRange, ttRange);
}

// With Deleted, walks past marked records. If every record is marked, it stops at reccount+1 with
// Eof.
void TZuDbf::NaturalTop() {
    SetPosition(1);
    while (FDeleted && FRecno <= GetReccount() && Marked(FRecno))
        ++FRecno;
    FEof = FRecno > GetReccount();
}

// An empty table or one whose records are all marked ends at reccount+1 with Eof.
void TZuDbf::NaturalBottom() {
    SetPosition(GetReccount());
    while (FDeleted && FRecno >= 1 && Marked(FRecno))
        --FRecno;
    if (FRecno < 1) SetEnd();
    FEof = FRecno > GetReccount();
}

// Each step moves one record, passing marked ones when Deleted is on. Going past the last record
// ends at Eof. Going before the first stops on record 1 with Bof. With 5 records at record 2,
// Skip(-3) reaches 0 on its second step and stops at 1 with Bof.
void TZuDbf::NaturalSkip(std::int64_t count) {
    FBof = FEof = false;
    std::int64_t last = GetReccount();
    for (std::int64_t n = count; n > 0; --n) {
        do
            ++FRecno;
        while (FDeleted && FRecno <= last && Marked(FRecno));
        if (FRecno > last) {
            SetEnd();
            return;
        }
    }
    for (std::int64_t n = count; n < 0; ++n) {
        do
            --FRecno;
        while (FDeleted && FRecno >= 1 && Marked(FRecno));
        if (FRecno < 1) {
            FRecno = 1;
            FBof = true;
            // With Deleted the place after the stop is the first unmarked record.
            while (FDeleted && FRecno <= last && Marked(FRecno))
                ++FRecno;
            FEof = FRecno > last;
            return;
        }
    }
}

// Steps over entries of marked records (with Deleted) in the direction of the move.
Result TZuDbf::PassMarked(Result r, bool forward) {
    // Taking more steps than the index has entries means the entry chain loops, so the result is
    // Corrupt.
    for (std::uint64_t guard = 0; r == Result::Ok && FDeleted && Marked(FCursor->Record());
         ++guard) {
        if (guard > FIndexes[static_cast<std::size_t>(FOrderTo - 1)].file->MaxEntries())
            return Result::Corrupt;
        r = forward ? FCursor->Next() : FCursor->Prev();
    }
    return r;
}

void TZuDbf::IndexCorrupt() {
    Talk(msg::kIndexBad, ttIndex, FIndexes[static_cast<std::size_t>(FOrderTo - 1)].path);
}

// The cursor is saved so a corrupt index leaves the place unchanged. An empty index, or one whose
// every record is marked, gives End: the cursor is cleared and the place becomes Eof.
void TZuDbf::IndexEnds(bool top) {
    NdxCursor saved = *FCursor;
    Result r = PassMarked(top ? FCursor->First() : FCursor->Last(), top);
    if (r == Result::Corrupt) {
        *FCursor = saved;
        IndexCorrupt();
    } else if (r == Result::End) {
        FCursor->Clear();
        FBof = false;
        SetEnd();
    } else {
        SetPosition(FCursor->Record());
    }
}

// Moves one entry per step and stops at the first End or Corrupt. Forward End gives Eof. Backward
// End sets Bof and keeps the record it left.
void TZuDbf::IndexSkip(std::int64_t count) {
    bool forward = count > 0;
    // The magnitude in unsigned arithmetic: -count overflows for the most negative count.
    const std::uint64_t steps =
        forward ? static_cast<std::uint64_t>(count) : 0 - static_cast<std::uint64_t>(count);
    for (std::uint64_t n = steps; n > 0; --n) {
        if (forward ? FEof : FBof) return; // a move further out stays where it is
        NdxCursor saved = *FCursor;
        if (forward ? FBof : FEof) FCursor->Clear(); // from an end: the first or last entry
        Result r = FCursor->Placed() ? (forward ? FCursor->Next() : FCursor->Prev())
                                     : (forward ? FCursor->First() : FCursor->Last());
        r = PassMarked(r, forward);
        // Restores the cursor so a failed step leaves it on the entry of the current record.
        if (r != Result::Ok) *FCursor = saved;
        if (r == Result::Corrupt) {
            IndexCorrupt();
            return;
        }
        if (r == Result::End) {
            if (forward) {
                FBof = false;
                SetEnd();
            } else {
                FBof = true;
                // Coming back from Eof with no unmarked entry before it, FRecno stays reccount+1,
                // so Bof and Eof are both set.
                FEof = FRecno > GetReccount();
            }
            return;
        }
        SetPosition(FCursor->Record());
    }
}

// Finds the current record's entry in the index of the current order.
void TZuDbf::Relocate() {
    // Cleared first, so with no current record the cursor is unplaced and the next IndexSkip
    // starts from First or Last.
    FCursor->Clear();
    if (!HasRecord()) return;
    if (FCursor->Locate(static_cast<std::uint32_t>(FRecno)) == Result::Corrupt) IndexCorrupt();
}

// A closed table forces natural order, and k is clamped to the open indexes; with 2 open,
// SetOrderTo(5) chooses 2. A new cursor on that index is placed on the current record.
void TZuDbf::SetOrderTo(int k) {
    if (!FUse) k = 0;
    k = std::clamp(k, 0, static_cast<int>(FIndexes.size()));
    FOrderTo = k;
    if (k == 0) {
        FCursor.reset();
        return;
    }
    FCursor.emplace(*FIndexes[static_cast<std::size_t>(k - 1)].file);
    Relocate();
}

// Searches on a copy of the cursor, so a failed Seek leaves the place as it was. An exception from
// building the key or from the search is reported as unexpected together with the bad-key text.
bool TZuDbf::Seek(const Variant &key) {
    if (!FUse || FOrderTo == 0) {
        Talk(msg::kNoIndex, ttIndex);
        return false;
    }
    const OpenIndex &index = FIndexes[static_cast<std::size_t>(FOrderTo - 1)];
    try {
        auto search = MakeSearchKey(key, index.kind, index.file->Header().keyLength, FExact);
        if (!search) {
            Talk(msg::kBadKey, ttKey);
            return false;
        }
        NdxCursor probe = *FCursor;
        Result r = probe.Seek(*search);
        auto equal = [&] {
            return r == Result::Ok && index.file->Compare(probe.Key(), *search) == 0;
        };
        // With Deleted, a marked record is passed over in favour of a later one with the same key.
        for (std::uint64_t guard = 0; equal() && FDeleted && Marked(probe.Record()); ++guard)
            r = guard > index.file->MaxEntries() ? Result::Corrupt : probe.Next();
        if (r == Result::Corrupt) {
            IndexCorrupt();
            return false;
        }
        if (!equal()) {
            Talk(msg::kNotFound, ttKey);
            return false;
        }
        *FCursor = std::move(probe);
        SetPosition(FCursor->Record());
        return true;
    } catch (const std::exception &) {
        FMessage = std::string(msg::kUnexpected) + "\r\n" + msg::kBadKey;
        FFileName.clear();
        DbaseTalkProcess(ttKey);
        return false;
    }
}

} // namespace ktr::components
