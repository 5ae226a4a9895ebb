/*
 * Builds the text lines of a table's structure listing from an open TZuDbf: a database,
 * record-count and update-date line, a heading, one aligned line per field numbered from 1, the
 * total record size, and a last line built from the raw header bytes. Every formatted line goes
 * through a fixed 256-byte buffer, so longer output is cut short.
 */
#include "components/DispStruText.h"

#include <cstdio>

#include "components/Zudbf.h"
#include "components/dbf/Bytes.h"
#include "components/dbf/Messages.h"

namespace ktr::components {

using namespace ktr::dbf;

namespace {

template <typename... Args> std::string Format(const char *format, Args... args) {
    char buf[256];
    std::snprintf(buf, sizeof buf, format, args...);
    return buf;
}

// A header shorter than 32 bytes gives an empty details line; otherwise the 12 values at offsets
// 16 to 27 are shown as 24 hex digits, and those at 0, 14, 15, 28 and 29 as numbers.
std::string HeaderDetails(const std::string &raw) {
    if (raw.size() < 32) return {};
    std::string lan;
    for (std::size_t i = 16; i < 28; ++i)
        lan += Format("%02X", U8(raw, i));
    return Format("詳細:DBF_ID=%02X TRANS=%d Encrypted=%d LAN=%s     Product=%d Driver=%d",
                  U8(raw, 0), U8(raw, 14), U8(raw, 15), lan.c_str(), U8(raw, 28), U8(raw, 29));
}

} // namespace

std::vector<std::string> StructureLines(const TZuDbf &table) {
    std::vector<std::string> lines{
        msg::kStruDatabase + table.GetDbfName(),
        msg::kStruRecords + std::to_string(table.GetReccount()),
        msg::kStruUpdated + FormatDate(table.GetLastUpDate()),
        msg::kStruHeading,
    };
    // Field numbers run from 1 to FieldCount; for example field 2 named NAME, type C, length 20,
    // no decimals gives "  2 NAME         C     20    0".
    for (int i = 1; i <= table.FieldCount(); ++i)
        lines.push_back(Format("%3d %-12s %s %6d %4d", i, table.FieldName(i).c_str(),
                               table.FieldType(i).c_str(), table.FieldLength(i),
                               table.FieldDecimals(i)));
    lines.push_back(msg::kStruTotal + std::to_string(table.GetRecsize()));
    lines.push_back(HeaderDetails(table.GetHeaderBytes()));
    return lines;
}

} // namespace ktr::components
