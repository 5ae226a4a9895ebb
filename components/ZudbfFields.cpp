// TZuDbf: field descriptors, field values, memo texts and index keys of the current record.
#include "base/Text.h"
#include "components/Zudbf.h"
#include "components/dbf/Messages.h"

namespace ktr::components {

using namespace ktr::dbf;

// No table open means no descriptors, so 0. Descriptors are read from slot 1 on, so field number i
// maps straight to fields[i].
int TZuDbf::FieldCount() const {
    return FHeader.fields.empty() ? 0 : FHeader.FieldCount();
}

// Trims the asked name and compares it with each field name in ASCII upper case, so " name " finds
// NAME. Returns 0 when nothing matches; the named overloads pass that 0 on, and the range check
// turns it into an empty result.
int TZuDbf::FieldIndex(const std::string &name) const {
    std::string wanted = UpperAscii(Trim(name));
    for (int i = 1; i <= FieldCount(); ++i)
        if (UpperAscii(FHeader.fields[static_cast<std::size_t>(i)].name) == wanted) return i;
    return 0;
}

std::string TZuDbf::FieldName(int index) const {
    if (index < 1 || index > FieldCount()) return {};
    return FHeader.fields[static_cast<std::size_t>(index)].name;
}

std::string TZuDbf::FieldType(int index) const {
    if (index < 1 || index > FieldCount()) return {};
    return std::string(1, FHeader.fields[static_cast<std::size_t>(index)].type);
}

std::string TZuDbf::FieldType(const std::string &name) const {
    return FieldType(FieldIndex(name));
}

int TZuDbf::FieldLength(int index) const {
    if (index < 1 || index > FieldCount()) return 0;
    return FHeader.fields[static_cast<std::size_t>(index)].length;
}

int TZuDbf::FieldLength(const std::string &name) const {
    return FieldLength(FieldIndex(name));
}

int TZuDbf::FieldDecimals(int index) const {
    if (index < 1 || index > FieldCount()) return 0;
    return FHeader.fields[static_cast<std::size_t>(index)].decimals;
}

// FRecordNo remembers which record FRecord holds, so repeated reads of one record touch the file
// once. It fails at Bof-less ends such as Eof (reccount+1). On a failed read FRecordNo and FRecord
// keep their earlier contents.
bool TZuDbf::LoadRecord() {
    if (!HasRecord()) return false;
    if (FRecordNo == FRecno) return true;
    if (!FTable->ReadAt(FHeader.RecordOffset(static_cast<std::uint32_t>(FRecno)),
                        FHeader.recordLength, FRecord))
        return false;
    FRecordNo = FRecno;
    return true;
}

// Reads only the first byte from the file, not the cached record; '*' marks a deleted record.
// Numbers outside 1..reccount count as unmarked.
bool TZuDbf::Marked(std::int64_t recno) {
    std::string mark;
    return recno >= 1 && recno <= GetReccount() &&
           FTable->ReadAt(FHeader.RecordOffset(static_cast<std::uint32_t>(recno)), 1, mark) &&
           mark[0] == '*';
}

bool TZuDbf::GetDelMarked() {
    return LoadRecord() && FRecord[0] == '*';
}

// Descriptors were checked to lie inside the record when the table was opened.
std::string TZuDbf::FieldText(const FieldDef &f) {
    return FRecord.substr(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.length));
}

Variant TZuDbf::ReadVal(int index) {
    if (index < 1 || index > FieldCount() || !LoadRecord()) return {};
    const FieldDef &f = FHeader.fields[static_cast<std::size_t>(index)];
    return FieldValue(f, FieldText(f));
}

Variant TZuDbf::ReadVal(const std::string &name) {
    return ReadVal(FieldIndex(name));
}

// The field holds the block number as text. A blank field or block 0 gives an empty list with no
// report. Unparsable text leaves block at -1, which, like a number above 32 bits or a failed read,
// reports kMemoBad with the memo file's path.
std::vector<std::string> TZuDbf::ReadMemo(int index) {
    FMemoLines.clear();
    if (FieldType(index) != "M" || !LoadRecord()) return FMemoLines;
    std::string blockText = Trim(FieldText(FHeader.fields[static_cast<std::size_t>(index)]));
    if (blockText.empty() || !FMemo) return FMemoLines;
    std::optional<std::string> text;
    std::int64_t block = -1;
    try {
        block = ToInteger(blockText);
    } catch (const EConvertError &) {
    }
    if (block == 0) return FMemoLines;
    if (block > 0 && block <= UINT32_MAX) text = FMemo->Read(static_cast<std::uint32_t>(block));
    if (!text) {
        FErrorCode = 0;
        FMessage = msg::kMemoBad;
        FFileName = FMemoPath;
        DbaseErrorProcess();
        return {};
    }
    FMemoLines = SplitLines(*text);
    return FMemoLines;
}

std::vector<std::string> TZuDbf::ReadMemo(const std::string &name) {
    return ReadMemo(FieldIndex(name));
}

// Only character indexes are split on '+'; for others the whole expression is one part. For
// "NAME+CITY" with lengths 10 and 8, the key is the 18 untrimmed field characters. For
// "UPPER(NAME)+CITY" it is "$*" followed by CITY's text.
std::string TZuDbf::KeyOfRecord(int k) {
    std::string expr = GetKeyDef(k);
    if (expr.empty() || !LoadRecord()) return {};
    bool character = FIndexes[static_cast<std::size_t>(k - 1)].kind == 'C';
    std::string key;
    std::size_t start = 0;
    while (start <= expr.size()) {
        auto end = character ? expr.find('+', start) : std::string::npos;
        if (end == std::string::npos) end = expr.size();
        std::string part = Trim(expr.substr(start, end - start));
        if (part.find_first_of("()") != std::string::npos)
            key += "$*";
        else if (int i = FieldIndex(part); i > 0)
            key += FieldText(FHeader.fields[static_cast<std::size_t>(i)]);
        // After the last part, end is expr.size(), so start becomes size+1 and the loop ends.
        start = end + 1;
    }
    return key;
}

} // namespace ktr::components
