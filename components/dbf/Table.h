#pragma once
// The table file's layout: the 32-byte header, the field descriptors and where each record lies.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "components/dbf/FileIo.h"

namespace ktr::dbf {

struct Date {
    int year = 1899, month = 12, day = 30; // the zero date
    friend bool operator==(const Date &, const Date &) = default;
};

bool IsValidDate(int year, int month, int day);
// Days since 30 December 1899 (the zero date), and the Julian day number used by date keys.
long DaysSinceZero(const Date &d);
double JulianDay(const Date &d);

struct FieldDef {
    std::string name; // up to 10 characters, upper-case as stored
    char type = 'C';  // C D F L M N ...
    int length = 0;   // bytes in the record
    int decimals = 0;
    int offset = 0; // within the record; 0 is the deletion mark
};

struct TableHeader {
    std::uint8_t version = 0;
    Date updated;
    std::uint32_t recordCount = 0;
    std::uint16_t headerLength = 0;
    std::uint16_t recordLength = 0;
    std::string raw; // the 32 header bytes, for the structure listing
    // fields[0] is the synthetic deletion-mark field "DELMRK".
    std::vector<FieldDef> fields;

    bool NeedsMemo() const { return version == 0x83 || version == 0x8B; }
    int FieldCount() const { return static_cast<int>(fields.size()) - 1; }
    std::uint64_t RecordOffset(std::uint32_t recno) const {
        return headerLength + static_cast<std::uint64_t>(recno - 1) * recordLength;
    }
};

inline constexpr int kMaxFields = 511;

enum class TableProblem { None, ReadFailed, NotATable };

// Reads and checks the header and descriptors. A wrong version, an impossible date, a record
// length of 0, fields that do not fit the record, descriptors without their end mark, a header
// cut short and a record count the file cannot hold make the file "not a table"; a read that the
// system fails is ReadFailed (the file's ReadError() says why).
TableProblem ReadTableHeader(RandomFile &file, TableHeader &header);

bool IsAcceptedVersion(std::uint8_t version);

} // namespace ktr::dbf
