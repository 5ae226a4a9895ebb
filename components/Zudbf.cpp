// TZuDbf: properties, opening and closing, and the two reporting paths.
#include "components/Zudbf.h"

#include <filesystem>

#include "base/PathText.h"
#include "base/Text.h"
#include "components/DispStruText.h"
#include "components/dbf/Messages.h"
#include "components/dbf/Names.h"

namespace ktr::components {

using namespace ktr::dbf;

namespace {

// OpenIndexes refuses a 128th index name with kIndexBad and opens none of them.
inline constexpr std::size_t kMaxIndexFiles = 127;

// Opens path, or on "not found" the same name with its extension in the other letter case.
std::unique_ptr<RandomFile> OpenFile(FileSystem &files, const std::string &path, bool exclusive,
                                     OsError &error) {
    auto file = files.Open(path, exclusive, error);
    // Any failure other than "not found" is returned as it stands, with no second try.
    if (file || !IsNotFound(error.code)) return file;
    std::string other = OtherCaseExtension(path);
    OsError otherError;
    // If the other-case name also fails, its error is dropped and the caller reports the first
    // path's "not found".
    if (!other.empty() && (file = files.Open(other, exclusive, otherError))) return file;
    return nullptr;
}

// Only these codes are reported by their system message alone; FailOpen appends the number to
// every other code.
bool IsReportedCode(int code) {
    return IsNotFound(code) || code == kSharingViolation;
}

} // namespace

TZuDbf::TZuDbf(FileSystem &files) : FFiles(files) {}
TZuDbf::~TZuDbf() = default;

void TZuDbf::SetDbase(const std::string &name) {
    // A new name closes the open table first. An empty name stays empty; any other name is trimmed
    // and gets ".DBF" when it has no extension.
    if (FUse) CloseDbase();
    FDbase = name.empty() ? name : WithDefaultExtension(Trim(name), ".DBF");
}

std::string TZuDbf::IndexTo() const {
    return JoinNames(FIndexNames, ',');
}

void TZuDbf::SetIndexTo(const std::string &names) {
    FIndexNames.clear();
    for (const auto &n : SplitNameList(names))
        FIndexNames.push_back(WithDefaultExtension(n, ".NDX"));
    // While a table is open, the new list replaces the indexes at once.
    if (FUse) OpenIndexes();
}

std::string TZuDbf::PathTo() const {
    return JoinNames(FPaths, ';');
}

void TZuDbf::SetPathTo(const std::string &dirs) {
    FPaths.clear();
    for (auto d : SplitNameList(dirs)) {
        if (d.back() != '\\' && d.back() != '/') d += kDirSeparator;
        FPaths.push_back(std::move(d));
    }
}

void TZuDbf::SetUse(bool value) {
    if (value)
        OpenDbase();
    else
        CloseDbase();
}

// The fourth argument is unused; the result tells whether the table ended up open.
bool TZuDbf::UseDbase(const std::string &table, const std::string &indexes, bool exclusive, bool) {
    SetDbase(table);
    SetIndexTo(indexes);
    SetExclusive(exclusive);
    SetUse(true);
    return FUse;
}

void TZuDbf::OpenDbase() {
    // Closing first also empties FSearchDir, so OpenTable starts in the current directory.
    CloseDbase();
    std::unique_ptr<RandomFile> file;
    if (!OpenTable(file)) return;
    FTable = std::move(file);
    FDbfPath = PathString(std::filesystem::absolute(ToPath(FSearchDir + FDbase)));
    switch (ReadTableHeader(*FTable, FHeader)) {
    case TableProblem::None:
        break;
    case TableProblem::ReadFailed:
        // The file may well be a table: say what the system said, not that it is none.
        FHeader = {};
        FErrorCode = FTable->ReadError().code;
        FMessage = FTable->ReadError().message;
        FFileName = FSearchDir + FDbase;
        DbaseErrorProcess();
        return;
    case TableProblem::NotATable:
        FHeader = {};
        FErrorCode = 0;
        FMessage = msg::kNotDbf;
        FFileName = FSearchDir + FDbase;
        DbaseErrorProcess();
        return;
    }
    // A header that needs a memo file makes the whole open fail when the memo cannot be used.
    if (FHeader.NeedsMemo() && !OpenMemo()) return;
    FUse = true;
    FRecno = 1;
    FBof = false;
    // An empty table starts at end of file.
    FEof = GetReccount() == 0;
    OpenIndexes();
}

// Tries the table in the current directory, then (for a name without a directory) in each
// PathTo directory in turn while the failure is "not found".
bool TZuDbf::OpenTable(std::unique_ptr<RandomFile> &file) {
    // For example, with PathTo "A;B" and the table in neither, the tries are name, A\name and
    // B\name, and "not found" is reported for B\name. A name with a directory is tried only once.
    std::size_t next = 0;
    for (;;) {
        OsError error;
        file = OpenFile(FFiles, FSearchDir + FDbase, FExclusive, error);
        if (file) return true;
        if (IsNotFound(error.code) && !HasDirectory(FDbase) && next < FPaths.size()) {
            FSearchDir = FPaths[next++];
            continue;
        }
        FailOpen(error, FSearchDir + FDbase, "\r\n\r\n");
        return false;
    }
}

bool TZuDbf::OpenMemo() {
    FMemoPath = WithExtension(FSearchDir + FDbase, ".DBT");
    OsError error;
    auto file = OpenFile(FFiles, FMemoPath, FExclusive, error);
    if (!file) {
        FailOpen(error, FMemoPath, "\r\n");
        return false;
    }
    // A memo file that opens but is refused by MemoFile::Open is reported with code 0 and
    // kMemoBad.
    FMemo = MemoFile::Open(std::move(file), FHeader.version);
    if (FMemo) return true;
    FErrorCode = 0;
    FMessage = msg::kMemoBad;
    FFileName = FMemoPath;
    DbaseErrorProcess();
    return false;
}

void TZuDbf::FailOpen(const OsError &error, const std::string &file, const char *codeSeparator) {
    FErrorCode = error.code;
    FMessage = error.message;
    // For example, code 5 on the table gives the message, a blank line and "[ErrorCode = 5]"; the
    // memo path uses a single line break.
    if (!IsReportedCode(error.code))
        FMessage += codeSeparator + std::string("[ErrorCode = ") + std::to_string(error.code) + "]";
    FFileName = file;
    DbaseErrorProcess();
}

// Checks every named index; only when all pass do they become usable, the first as the order.
void TZuDbf::OpenIndexes() {
    // The previous indexes go first, so any refused name leaves none open and the order at 0.
    FIndexes.clear();
    FCursor.reset();
    FOrderTo = 0;
    std::vector<OpenIndex> indexes;
    for (const auto &name : FIndexNames) {
        OpenIndex index;
        std::string path = HasDirectory(name) ? name : FSearchDir + name;
        // The count is checked first, so CheckIndex never opens a 128th file; a name CheckIndex
        // refuses has already been reported by it.
        if (indexes.size() == kMaxIndexFiles || !CheckIndex(path, index)) {
            if (indexes.size() == kMaxIndexFiles) Talk(msg::kIndexBad, ttIndex, path);
            return;
        }
        indexes.push_back(std::move(index));
    }
    if (indexes.empty()) return;
    FIndexes = std::move(indexes);
    SetOrderTo(1);
    GoTop();
}

bool TZuDbf::CheckIndex(const std::string &path, OpenIndex &index) {
    OsError error;
    auto file = OpenFile(FFiles, path, FExclusive, error);
    if (!file) {
        Talk(msg::kNoIndex, ttIndex, path);
        return false;
    }
    index.path = path;
    index.file = NdxFile::Open(std::move(file), FHeader.recordCount);
    // An index NdxFile::Open rejects gets an empty expression and is refused below.
    std::string expr = index.file ? UpperAscii(index.file->Header().expression) : std::string();
    bool namesField = false;
    // Fields are indexed from 1 here. The expression must contain some field's name in upper case;
    // for example "UPPER(NAME)" passes for a field NAME.
    for (int i = 1; i <= FieldCount(); ++i) {
        const auto &f = FHeader.fields[static_cast<std::size_t>(i)];
        if (!f.name.empty() && expr.find(UpperAscii(f.name)) != std::string::npos)
            namesField = true;
        // A date field whose name is the whole trimmed expression marks a date key, unless key
        // type 0 turns the kind into 'C' below.
        if (f.type == 'D' && UpperAscii(f.name) == Trim(expr)) index.kind = 'D';
    }
    if (!index.file || !namesField) {
        Talk(msg::kIndexBad, ttIndex, path);
        return false;
    }
    if (index.file->Header().keyType == 0)
        index.kind = 'C';
    else if (index.kind != 'D')
        index.kind = 'N';
    return true;
}

void TZuDbf::CloseDbase() {
    // Resets every piece of open state, the last message and file name included, which is why
    // DbaseErrorProcess saves them around this call.
    FTable.reset();
    FMemo.reset();
    FIndexes.clear();
    FCursor.reset();
    FUse = false;
    FSearchDir.clear();
    FMessage.clear();
    FFileName.clear();
    FDbfPath.clear();
    FMemoPath.clear();
    FRecno = 0;
    FOrderTo = 0;
    FHeader = {};
    FBof = FEof = false;
    FRecord.clear();
    FRecordNo = 0;
    FMemoLines.clear();
}

std::string TZuDbf::GetKeyDef(int k) const {
    // k counts from 1; anything outside 1 to the number of open indexes gives an empty text.
    if (k < 1 || k > static_cast<int>(FIndexes.size())) return {};
    return FIndexes[static_cast<std::size_t>(k - 1)].file->Header().expression;
}

void TZuDbf::DispStru() {
    if (!CheckOpen()) return;
    if (FDialogs) FDialogs->ShowStructure(StructureLines(*this));
}

bool TZuDbf::CheckOpen() {
    if (FUse) return true;
    Talk(msg::kNotOpen, ttClosed);
    return false;
}

void TZuDbf::Talk(const char *message, TTalkType kind, const std::string &file) {
    FMessage = message;
    FFileName = file;
    DbaseTalkProcess(kind);
}

void TZuDbf::DbaseErrorProcess() {
    // While designing or talking, a dialog replaces every event.
    if (FDesigning || FTalk) {
        if (FDialogs) FDialogs->ShowMessage(FMessage + "\r\n" + FFileName);
    } else if (IsNotFound(FErrorCode)) {
        if (OnNoExists) OnNoExists(*this, FMessage, FFileName);
    } else if (FErrorCode == kSharingViolation) {
        if (OnNoShared) OnNoShared(*this, FMessage, FFileName);
    } else {
        // Any other code raises both OnNoInit and OnNoRead.
        if (OnNoInit) OnNoInit(*this, FMessage, FFileName);
        if (OnNoRead) OnNoRead(*this, FMessage, FFileName);
    }
    // Closing clears the last condition; keep it readable for the caller.
    std::string message = FMessage, file = FFileName;
    // Every reported error leaves the table closed.
    CloseDbase();
    FMessage = std::move(message);
    FFileName = std::move(file);
}

void TZuDbf::DbaseTalkProcess(TTalkType kind) {
    // While talking, only index messages show the file name, on a second line.
    if (FTalk) {
        if (FDialogs)
            FDialogs->ShowMessage(kind == ttIndex ? FMessage + "\r\n" + FFileName : FMessage);
        return;
    }
    // Messages are matched by exact text, except kBadKey, which only has to appear within the
    // message.
    if ((FMessage == msg::kIndexBad || FMessage == msg::kNoIndex) && OnInvalidNdx)
        OnInvalidNdx(*this, FMessage, FFileName);
    else if (FMessage == msg::kOutOfRange && OnOutOfRangeRec)
        OnOutOfRangeRec(*this, FMessage);
    else if (FMessage == msg::kNotOpen && OnClosed)
        OnClosed(*this, FMessage);
    else if (FMessage.find(msg::kBadKey) != std::string::npos && OnInvalidKey)
        OnInvalidKey(*this, FMessage);
    else if (FMessage == msg::kNotFound && OnNotFound)
        OnNotFound(*this, FMessage);
}

} // namespace ktr::components
