#pragma once
// TZuDbf: a read-only reader for dBase tables with their memo file and NDX indexes. It moves
// through the records in natural or index order, returns field values as variants, finds
// records by key and reports problems as Japanese texts, in a message box or through events.
// Toolkit-free: files go through dbf::FileSystem, boxes through dbf::DbfDialogs.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/dbf/Dialogs.h"
#include "components/dbf/FileIo.h"
#include "components/dbf/Memo.h"
#include "components/dbf/Ndx.h"
#include "components/dbf/Table.h"
#include "components/dbf/Values.h"

namespace ktr::components {

using dbf::Date;
using dbf::Variant;

class TZuDbf;

// 0 table not open, 1 index problems, 2 key not found or invalid, 3 record out of range.
enum TTalkType { ttClosed = 0, ttIndex = 1, ttKey = 2, ttRange = 3 };

using TFileEvent =
    std::function<void(TZuDbf &sender, const std::string &msg, const std::string &filename)>;
using TMsgEvent = std::function<void(TZuDbf &sender, const std::string &msg)>;

class TZuDbf {
public:
    explicit TZuDbf(dbf::FileSystem &files = dbf::SystemFiles());
    ~TZuDbf();
    TZuDbf(const TZuDbf &) = delete;
    TZuDbf &operator=(const TZuDbf &) = delete;

    // Events (see DbaseErrorProcess and DbaseTalkProcess).
    TFileEvent OnInvalidNdx, OnNoExists, OnNoShared, OnNoInit, OnNoRead;
    TMsgEvent OnClosed, OnInvalidKey, OnNotFound, OnOutOfRangeRec;

    // Properties.
    const std::string &Dbase() const { return FDbase; }
    void SetDbase(const std::string &name);
    std::string IndexTo() const;
    void SetIndexTo(const std::string &names);
    std::string PathTo() const;
    void SetPathTo(const std::string &dirs);
    bool Deleted() const { return FDeleted; }
    void SetDeleted(bool value) { FDeleted = value; }
    bool Exact() const { return FExact; }
    void SetExact(bool value) { FExact = value; }
    bool Exclusive() const { return FExclusive; }
    void SetExclusive(bool value) { FExclusive = value; }
    bool NoUpdate() const { return true; }
    bool Talk() const { return FTalk; }
    void SetTalk(bool value) { FTalk = value; }
    bool Use() const { return FUse; }
    void SetUse(bool value);
    int OrderTo() const { return FOrderTo; }
    void SetOrderTo(int k);

    // The message boxes and the structure window; without one, nothing is shown.
    void SetDialogs(dbf::DbfDialogs *dialogs) { FDialogs = dialogs; }
    // Design time: opening failures always go to a message box.
    void SetDesigning(bool value) { FDesigning = value; }

    bool UseDbase(const std::string &table, const std::string &indexes, bool exclusive,
                  bool unused = false);

    // Moves.
    void Goto(std::int64_t recno);
    void GoTop();
    void GoBottom();
    void Skip(std::int64_t count = 1);
    bool Seek(const Variant &key);
    bool Bof() const { return FBof; }
    bool Eof() const { return FEof; }

    // Fields, numbered from 1.
    std::string FieldName(int index) const;
    std::string FieldType(int index) const;
    std::string FieldType(const std::string &name) const;
    int FieldLength(int index) const;
    int FieldLength(const std::string &name) const;
    int FieldCount() const;
    int FieldDecimals(int index) const;
    Variant ReadVal(int index);
    Variant ReadVal(const std::string &name);
    std::vector<std::string> ReadMemo(int index);
    std::vector<std::string> ReadMemo(const std::string &name);
    // The key of index k for the current record: character keys join the named fields'
    // texts; a part that calls a function gives "$*".
    std::string KeyOfRecord(int k);

    std::int64_t GetRecno() const { return FRecno; }
    std::int64_t GetReccount() const { return FHeader.recordCount; }
    int GetRecsize() const { return FHeader.recordLength; }
    std::string GetDbfName() const { return FDbfPath; }
    Date GetLastUpDate() const { return FHeader.updated; }
    std::uint8_t GetVersion() const { return FHeader.version; }
    // The 32 header bytes of the open table (empty when closed).
    const std::string &GetHeaderBytes() const { return FHeader.raw; }
    std::string GetKeyDef(int k) const;
    int GetTagCount() const { return static_cast<int>(FIndexNames.size()); }
    bool GetDelMarked();

    void DispStru();

    // The text and file of the last reported condition.
    const std::string &Message() const { return FMessage; }
    const std::string &FileName() const { return FFileName; }

    void DbaseErrorProcess();
    void DbaseTalkProcess(TTalkType kind);

private:
    struct OpenIndex {
        std::string path;
        std::unique_ptr<dbf::NdxFile> file;
        char kind = 'C';
    };
    enum class Step { Ok, End, Corrupt };

    void OpenDbase();
    void CloseDbase();
    bool OpenTable(std::unique_ptr<dbf::RandomFile> &file);
    bool OpenMemo();
    void OpenIndexes();
    bool CheckIndex(const std::string &path, OpenIndex &index);
    void FailOpen(const dbf::OsError &error, const std::string &file, const char *codeSeparator);
    void Talk(const char *message, TTalkType kind, const std::string &file = {});
    bool CheckOpen();

    // Records.
    bool HasRecord() const { return FUse && FRecno >= 1 && FRecno <= GetReccount(); }
    bool LoadRecord();
    bool Marked(std::int64_t recno);
    std::string FieldText(const dbf::FieldDef &f);
    int FieldIndex(const std::string &name) const;

    // Natural order.
    void NaturalTop();
    void NaturalBottom();
    void NaturalSkip(std::int64_t count);
    // Index order.
    dbf::NdxCursor::Result PassMarked(dbf::NdxCursor::Result r, bool forward);
    void IndexEnds(bool top);
    void IndexSkip(std::int64_t count);
    void Relocate();
    void IndexCorrupt();
    void SetPosition(std::int64_t recno);
    void SetEnd();

    dbf::FileSystem &FFiles;
    dbf::DbfDialogs *FDialogs = nullptr;
    std::string FDbase, FDbfPath, FMemoPath;
    std::vector<std::string> FIndexNames, FPaths;
    bool FDeleted = false, FExact = false, FExclusive = false, FTalk = false, FUse = false;
    bool FDesigning = false;
    int FOrderTo = 0;

    std::unique_ptr<dbf::RandomFile> FTable;
    std::unique_ptr<dbf::MemoFile> FMemo;
    std::vector<OpenIndex> FIndexes;
    std::optional<dbf::NdxCursor> FCursor;
    dbf::TableHeader FHeader;
    std::string FSearchDir;
    std::int64_t FRecno = 0;
    bool FBof = false, FEof = false;
    std::string FRecord; // text of record FRecordNo
    std::int64_t FRecordNo = 0;
    std::string FMessage, FFileName;
    int FErrorCode = 0;
    std::vector<std::string> FMemoLines;
};

} // namespace ktr::components
