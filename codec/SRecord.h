#pragma once
// One Motorola S-record line and its parsed form.
//
// ParseRecord follows the loader's historic reading exactly: the count and address are taken
// as written, non-hexadecimal characters count as 0 and the checksum is read but never checked.
// It never reads past the end of the line: a character that is not there counts as missing,
// and IsConvertible() tells whether a data record really holds all of its fields.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ktr::codec {

// Record type of a line that is not a recognised record.
constexpr std::uint8_t kNotARecord = 0xFF;

// The longest line an S-record can be: type and count, then the at most 255 bytes the count
// covers (address, data, checksum) as two hexadecimal digits each. A longer line is no record
// of any type, and no boot loader is made to take it.
inline constexpr std::size_t kMaxRecordLine = 2 + 2 + 2 * 255;

struct TSRecord {
    std::uint8_t type = kNotARecord;
    std::uint8_t count = 0;    // byte-count field as read: address, data and checksum bytes
    std::uint32_t address = 0; // address field as read
    std::array<std::uint8_t, 256> data{};
    std::uint8_t dataLength = 0; // DataLength(): count minus address bytes minus 1, in 8 bits
    std::uint8_t checksum = 0;   // checksum field as read (never verified by the converter)
};

// 0..9 for '0'..'9', 10..15 for 'a'..'f' and 'A'..'F', 0 for any other character.
std::uint8_t HexDigitValue(char c);
// value = value * 16 + HexDigitValue(c) over every character (wraps at 32 bits).
std::uint32_t HexToInt(std::string_view text);

// Number of address digits of a record type (S0/S1/S5/S9: 4, S2/S6/S8: 6, S3/S7: 8), 0 if none.
int AddressDigits(std::uint8_t type);

// Data bytes of a record: count minus 3 (types 0, 1, 9), 4 (2, 8) or 5 (3, 7), computed in
// 8 bits, so a count smaller than that wraps to 253..255; 0 for every other type.
std::uint8_t DataLength(const TSRecord &rec);

// Ones' complement of the low 8 bits of count + the four address bytes + every data byte.
std::uint8_t RecordChecksum(const TSRecord &rec);

// Fills rec from line; true only for the data records S1, S2 and S3. "S0" stops at the type.
bool ParseRecord(std::string_view line, TSRecord &rec);

// True when line is a data record (S1/S2/S3) that the converter may rewrite: its count covers
// at least its address and checksum, every field the count announces is present and written in
// hexadecimal digits. A data record that fails this is malformed and is never rewritten.
bool IsConvertible(std::string_view line);
// Reads a line that IsConvertible accepts into rec (its fields as ParseRecord reads them) and
// returns true; false for every other line (rec then holds garbage). One pass, no allocation:
// the converter's way in.
bool ReadDataRecord(std::string_view line, TSRecord &rec);
// True when line starts like a data record ("S1", "S2" or "S3").
bool IsDataRecordLine(std::string_view line);

// Strict reading for checks of files and received lines: a known type (S0-S3, S5-S9), every field
// hexadecimal, the line ends right after the checksum and the checksum is correct. On failure
// returns nothing and, when error is given, says what is wrong.
std::optional<TSRecord> ReadRecordStrict(std::string_view line, std::string *error = nullptr);

// Formats rec as an upper-case line: "S", type digit, count, address at its type's width, the
// data bytes and the given checksum.
std::string FormatRecord(const TSRecord &rec, std::uint8_t checksum);
// The same into out, which has room for the line (kMaxRecordLine characters hold any record
// ReadDataRecord reads); returns the end of what was written.
char *FormatRecordTo(const TSRecord &rec, std::uint8_t checksum, char *out);

} // namespace ktr::codec
