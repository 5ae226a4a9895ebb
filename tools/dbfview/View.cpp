/*
 * Runs dbfview's work on a TZuDbf. Run points the table's problem callbacks at err through a
 * shared failed flag, then opens the table and its indexes. It then prints the structure and
 * either shows the structure window, prints one sought record, or walks the records from the top.
 * RecordLine builds each printed line from ValueText's per-type text, and PrintRecord adds the
 * memo lines indented by four spaces.
 */
#include "tools/dbfview/View.h"

#include <cstdio>

#include "components/DispStruText.h"

namespace ktr::dbfview {

using components::TZuDbf;

namespace {

// Doubles use the field's decimal count, so 3.14159 with 2 decimals gives "3.14"; logicals give T
// or F, and any other alternative gives an empty string.
std::string ValueText(const dbf::Variant &v, int decimals) {
    char buf[64];
    if (auto s = std::get_if<std::string>(&v)) return *s;
    if (auto d = std::get_if<double>(&v)) {
        std::snprintf(buf, sizeof buf, "%.*f", decimals, *d);
        return buf;
    }
    if (auto i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    if (auto b = std::get_if<bool>(&v)) return *b ? "T" : "F";
    if (auto date = std::get_if<dbf::Date>(&v)) return dbf::FormatDate(*date);
    return {};
}

// Every reported problem goes to err; `failed` stops the walk.
void ReportTo(TZuDbf &table, std::ostream &err, bool &failed) {
    auto withFile = [&err, &failed](TZuDbf &, const std::string &msg, const std::string &file) {
        err << msg << (file.empty() ? "" : ": ") << file << "\n";
        failed = true;
    };
    auto plain = [&err, &failed](TZuDbf &, const std::string &msg) {
        err << msg << "\n";
        failed = true;
    };
    // The chained assignments give each group of four events one shared handler; ": file" is added
    // only when a file name came with the message.
    table.OnNoExists = table.OnNoShared = table.OnNoRead = table.OnInvalidNdx = withFile;
    table.OnClosed = table.OnInvalidKey = table.OnNotFound = table.OnOutOfRangeRec = plain;
}

void PrintRecord(TZuDbf &table, const Options &o, std::ostream &out) {
    out << RecordLine(table) << "\n";
    if (o.memo.empty()) return;
    for (const auto &line : table.ReadMemo(o.memo))
        out << "    " << line << "\n";
}

} // namespace

std::string RecordLine(TZuDbf &table) {
    // Record number, then a tab and "*" for a deletion mark or a space otherwise, e.g. "12\t*";
    // fields are numbered from 1.
    std::string line = std::to_string(table.GetRecno()) + (table.GetDelMarked() ? "\t*" : "\t ");
    for (int i = 1; i <= table.FieldCount(); ++i) {
        std::string text;
        try {
            text = ValueText(table.ReadVal(i), table.FieldDecimals(i));
        } catch (const dbf::EConvertError &) {
            // A numeric field without digits: shown empty.
        }
        line += "\t" + text;
    }
    return line;
}

int Run(const Options &o, std::ostream &out, std::ostream &err, dbf::DbfDialogs *windows) {
    TZuDbf table;
    bool failed = false;
    ReportTo(table, err, failed);
    table.SetDeleted(o.deleted);
    table.SetExact(o.exact);
    if (!table.UseDbase(o.table, o.indexes, false)) return kFileError;
    // A callback can have set failed during the open even though UseDbase succeeded.
    if (failed) return kFileError; // an index that did not pass its check
    if (o.order >= 0) table.SetOrderTo(o.order);
    if (o.structure)
        for (const auto &line : components::StructureLines(table))
            out << line << "\n";
    // The window path ends here, so no records are printed; windows may be null.
    if (o.structureWindow) {
        table.SetDialogs(windows);
        table.DispStru();
        return kOk;
    }
    if (o.hasSeek) {
        if (!table.Seek(dbf::Variant(o.seek)))
            return failed && table.Use() ? kNotFound : kFileError;
        PrintRecord(table, o, out);
        return kOk;
    }
    table.GoTop();
    // The walk stops at the first reported problem, and the exit code is then kFileError even
    // after some records were printed.
    while (!failed && table.Use() && !table.Eof()) {
        PrintRecord(table, o, out);
        table.Skip(1);
    }
    return failed ? kFileError : kOk;
}

} // namespace ktr::dbfview
