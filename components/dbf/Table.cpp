/*
 * Parses and checks the table file's 32-byte header and its field descriptors, and gives date
 * arithmetic for date fields and date keys. ReadTableHeader fills a TableHeader step by step. It
 * rejects the file as soon as a check fails, and it returns ReadFailed only when the system
 * reports an error.
 */
#include "components/dbf/Table.h"

#include <array>
#include <string_view>

#include "components/dbf/Bytes.h"

namespace ktr::dbf {

bool IsAcceptedVersion(std::uint8_t version) {
    static constexpr std::array<std::uint8_t, 9> accepted{0x03, 0x04, 0x05, 0x43, 0x83,
                                                          0x8B, 0x8E, 0xB3, 0xF5};
    for (auto v : accepted)
        if (v == version) return true;
    return false;
}

// Gregorian leap rule: 1900 is not a leap year, 2000 is.
bool IsValidDate(int year, int month, int day) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= days[month - 1] + (month == 2 && leap ? 1 : 0);
}

// 1970-01-01 gives 0 days from that epoch and returns 25569, and the zero date 1899-12-30 returns
// 0.
long DaysSinceZero(const Date &d) {
    // Days from the civil date to 1970-01-01, then shifted to 1899-12-30.
    int y = d.year - (d.month <= 2 ? 1 : 0);
    long era = (y >= 0 ? y : y - 399) / 400;
    long yoe = y - era * 400;
    long mp = (d.month + 9) % 12;
    long doy = (153 * mp + 2) / 5 + d.day - 1;
    long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    long unixDays = era * 146097 + doe - 719468;
    return unixDays + 25569;
}

double JulianDay(const Date &d) {
    // Example: 1970-01-01 gives 25569 + 2415019 = 2440588.
    return static_cast<double>(DaysSinceZero(d) + 2415019);
}

namespace {

// Versions 0x03 and 0x83 store the year in two digits; the others count from 1900.
int HeaderYear(std::uint8_t version, int stored) {
    // A stored 79 becomes 2079, while a stored 80 becomes 1980; in other versions a stored 124
    // becomes 2024.
    if ((version == 0x03 || version == 0x83) && stored < 80) return 2000 + stored;
    return 1900 + stored;
}

// A read that failed: the system's failure, or bytes past the end of a file cut short.
TableProblem FailedRead(const RandomFile &file) {
    return file.ReadError().code != 0 ? TableProblem::ReadFailed : TableProblem::NotATable;
}

TableProblem ReadDescriptors(RandomFile &file, TableHeader &h) {
    std::string area;
    // At least one byte past the 32-byte header is needed for the end mark.
    if (h.headerLength < 33) return TableProblem::NotATable;
    if (!file.ReadAt(32, h.headerLength - 32u, area)) return FailedRead(file);
    // The synthetic deletion mark takes record byte 0, so real fields start at offset 1.
    h.fields.assign(1, FieldDef{"DELMRK", 'C', 1, 0, 0});
    int offset = 1;
    for (std::size_t at = 0;; at += 32) {
        if (at >= area.size()) return TableProblem::NotATable; // no end mark inside the header
        if (area[at] == '\x0D') break;
        if (h.FieldCount() == kMaxFields || at + 32 > area.size()) return TableProblem::NotATable;
        std::string_view d(area.data() + at, 32);
        FieldDef f;
        std::string_view name = d.substr(0, 11);
        f.name = std::string(name.substr(0, name.find('\0')));
        f.type = d[11];
        f.length = U8(d, 16);
        f.decimals = U8(d, 17);
        f.offset = offset;
        offset += f.length;
        h.fields.push_back(std::move(f));
    }
    // The deletion byte plus every field length must fit in the record length.
    return offset <= h.recordLength ? TableProblem::None : TableProblem::NotATable;
}

} // namespace

TableProblem ReadTableHeader(RandomFile &file, TableHeader &h) {
    if (file.Size() < 32) return TableProblem::NotATable;
    if (!file.ReadAt(0, 32, h.raw)) return FailedRead(file);
    h.version = U8(h.raw, 0);
    h.updated = {HeaderYear(h.version, U8(h.raw, 1)), U8(h.raw, 2), U8(h.raw, 3)};
    h.recordCount = U32(h.raw, 4);
    h.headerLength = U16(h.raw, 8);
    h.recordLength = U16(h.raw, 10);
    if (!IsAcceptedVersion(h.version) ||
        !IsValidDate(h.updated.year, h.updated.month, h.updated.day) || h.recordLength == 0)
        return TableProblem::NotATable;
    if (const TableProblem problem = ReadDescriptors(file, h); problem != TableProblem::None)
        return problem;
    // Computed in 64 bits so a large count times the record length cannot wrap.
    std::uint64_t end = h.headerLength + std::uint64_t{h.recordCount} * h.recordLength;
    return end <= file.Size() ? TableProblem::None : TableProblem::NotATable;
}

} // namespace ktr::dbf
