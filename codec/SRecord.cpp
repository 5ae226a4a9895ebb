#include "codec/SRecord.h"

#include <cstring>

namespace ktr::codec {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr std::uint8_t kNotHex = 0xFF;

// Value of every byte as a hexadecimal digit, kNotHex for the others (one look-up per character
// keeps the converter fast).
constexpr std::array<std::uint8_t, 256> MakeHexTable() {
    std::array<std::uint8_t, 256> table{};
    table.fill(kNotHex);
    for (int i = 0; i < 10; ++i)
        table['0' + i] = static_cast<std::uint8_t>(i);
    for (int i = 0; i < 6; ++i) {
        table['a' + i] = static_cast<std::uint8_t>(10 + i);
        table['A' + i] = static_cast<std::uint8_t>(10 + i);
    }
    return table;
}
constexpr auto kHexTable = MakeHexTable();

// The two upper-case digits of every byte, so that a byte is written with one look-up.
constexpr std::array<std::array<char, 2>, 256> MakeByteDigits() {
    std::array<std::array<char, 2>, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[i] = {kHexDigits[i >> 4], kHexDigits[i & 0xF]};
    return table;
}
constexpr auto kByteDigits = MakeByteDigits();

std::uint8_t HexOf(char c) {
    return kHexTable[static_cast<unsigned char>(c)];
}

bool AllHex(std::string_view s) {
    for (char c : s)
        if (HexOf(c) == kNotHex) return false;
    return true;
}

// A digit's value as the high and as the low nibble of a byte, kNotHexPair for any other
// character: a byte is then two look-ups and an or, and one test tells a non-digit.
constexpr std::uint16_t kNotHexPair = 0x100;
constexpr std::array<std::uint16_t, 256> MakeNibbleTable(int shift) {
    std::array<std::uint16_t, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[c] = kHexTable[c] == kNotHex ? kNotHexPair
                                           : static_cast<std::uint16_t>(kHexTable[c] << shift);
    return table;
}
constexpr auto kHighNibble = MakeNibbleTable(4);
constexpr auto kLowNibble = MakeNibbleTable(0);

// n bytes from the 2 * n hexadecimal digits at text, high nibble first; false at the first
// character that is not a hexadecimal digit.
bool DecodeBytes(const char *text, std::size_t n, std::uint8_t *out) {
    const auto *digits = reinterpret_cast<const unsigned char *>(text);
    for (std::size_t i = 0; i < n; ++i, digits += 2) {
        const unsigned byte = kHighNibble[digits[0]] | kLowNibble[digits[1]];
        if (byte >= kNotHexPair) return false;
        out[i] = static_cast<std::uint8_t>(byte);
    }
    return true;
}

// The characters [pos, pos + n) of line, cut short at the line's end.
std::string_view Field(std::string_view line, std::size_t pos, std::size_t n) {
    if (pos >= line.size()) return {};
    return line.substr(pos, n);
}

// Two characters at pos as one byte, high nibble first; a missing character counts as 0.
std::uint8_t ByteAt(std::string_view line, std::size_t pos) {
    std::string_view f = Field(line, pos, 2);
    std::uint8_t hi = f.size() > 0 ? HexDigitValue(f[0]) : 0;
    std::uint8_t lo = f.size() > 1 ? HexDigitValue(f[1]) : 0;
    return static_cast<std::uint8_t>(hi << 4 | lo);
}

std::uint8_t TypeOf(char digit) {
    switch (digit) {
    case '0':
        return 0;
    case '1':
        return 1;
    case '2':
        return 2;
    case '3':
        return 3;
    case '5':
        return 5;
    case '6':
        return 6;
    case '7':
        return 7;
    case '8':
        return 8;
    case '9':
        return 9;
    default:
        return kNotARecord;
    }
}

// Writes value as digits upper-case hex digits at out, most significant first; returns the end.
char *PutHex(char *out, std::uint32_t value, int digits) {
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        out[i] = kHexDigits[value & 0xF];
    return out + digits;
}

char *PutBytes(char *out, const std::uint8_t *bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i, out += 2)
        std::memcpy(out, kByteDigits[bytes[i]].data(), 2);
    return out;
}

// Length of a record's fields from "S" to the end of its checksum, from its count.
std::size_t RecordLength(int addressDigits, std::uint8_t dataLength) {
    return 4 + static_cast<std::size_t>(addressDigits) + 2u * dataLength + 2;
}

} // namespace

std::uint8_t HexDigitValue(char c) {
    const std::uint8_t v = HexOf(c);
    return v == kNotHex ? 0 : v;
}

std::uint32_t HexToInt(std::string_view text) {
    std::uint32_t value = 0;
    for (char c : text)
        value = value * 16 + HexDigitValue(c);
    return value;
}

int AddressDigits(std::uint8_t type) {
    switch (type) {
    case 0:
    case 1:
    case 5:
    case 9:
        return 4;
    case 2:
    case 6:
    case 8:
        return 6;
    case 3:
    case 7:
        return 8;
    default:
        return 0;
    }
}

std::uint8_t DataLength(const TSRecord &rec) {
    switch (rec.type) {
    case 0:
    case 1:
    case 9:
        return static_cast<std::uint8_t>(rec.count - 3);
    case 2:
    case 8:
        return static_cast<std::uint8_t>(rec.count - 4);
    case 3:
    case 7:
        return static_cast<std::uint8_t>(rec.count - 5);
    default:
        return 0;
    }
}

std::uint8_t RecordChecksum(const TSRecord &rec) {
    unsigned sum = rec.count;
    sum += (rec.address >> 24) & 0xFF;
    sum += (rec.address >> 16) & 0xFF;
    sum += (rec.address >> 8) & 0xFF;
    sum += rec.address & 0xFF;
    std::uint8_t dataSum = 0; // only the low 8 bits count: summed in bytes, many at a time
    for (unsigned i = 0; i < rec.dataLength; ++i)
        dataSum = static_cast<std::uint8_t>(dataSum + rec.data[i]);
    return static_cast<std::uint8_t>(~(sum + dataSum) & 0xFF);
}

bool ParseRecord(std::string_view line, TSRecord &rec) {
    if (line.empty() || line[0] != 'S') {
        rec.type = kNotARecord;
        return false;
    }
    std::uint8_t type = line.size() > 1 ? TypeOf(line[1]) : kNotARecord;
    if (type == 5 || type == 6) type = kNotARecord; // the converter knows no S5/S6
    rec.type = type;
    if (type == 0 || type == kNotARecord) return false;

    const int digits = AddressDigits(type);
    rec.count = static_cast<std::uint8_t>(HexToInt(Field(line, 2, 2)));
    rec.address = HexToInt(Field(line, 4, digits));
    rec.dataLength = DataLength(rec);
    std::size_t pos = 4 + static_cast<std::size_t>(digits);
    for (unsigned i = 0; i < rec.dataLength; ++i, pos += 2)
        rec.data[i] = ByteAt(line, pos);
    rec.checksum = ByteAt(line, pos);
    return type >= 1 && type <= 3;
}

bool IsDataRecordLine(std::string_view line) {
    return line.size() >= 2 && line[0] == 'S' && line[1] >= '1' && line[1] <= '3';
}

bool ReadDataRecord(std::string_view line, TSRecord &rec) {
    if (!IsDataRecordLine(line)) return false;
    const std::uint8_t type = TypeOf(line[1]);
    const int digits = AddressDigits(type);
    const std::size_t header = 4 + static_cast<std::size_t>(digits);
    if (line.size() < header) return false;
    std::array<std::uint8_t, 5> fields; // count, then the address's 2 to 4 bytes
    if (!DecodeBytes(line.data() + 2, header / 2 - 1, fields.data())) return false;
    const unsigned overhead = static_cast<unsigned>(digits) / 2 + 1; // address and checksum bytes
    if (fields[0] < overhead) return false;
    const auto dataLength = static_cast<std::uint8_t>(fields[0] - overhead);
    if (line.size() < RecordLength(digits, dataLength)) return false;
    if (!DecodeBytes(line.data() + header, dataLength, rec.data.data()) ||
        !DecodeBytes(line.data() + header + 2u * dataLength, 1, &rec.checksum))
        return false;
    rec.type = type;
    rec.count = fields[0];
    rec.address = 0;
    for (int i = 1; i <= digits / 2; ++i)
        rec.address = rec.address << 8 | fields[i];
    rec.dataLength = dataLength;
    return true;
}

bool IsConvertible(std::string_view line) {
    TSRecord rec;
    return ReadDataRecord(line, rec);
}

std::optional<TSRecord> ReadRecordStrict(std::string_view line, std::string *error) {
    auto fail = [&](const char *why) -> std::optional<TSRecord> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (line.size() < 2 || line[0] != 'S') return fail("not an S-record");
    TSRecord rec;
    rec.type = TypeOf(line[1]);
    if (rec.type == kNotARecord) return fail("unknown record type");
    const int digits = AddressDigits(rec.type);
    const std::size_t header = 4 + static_cast<std::size_t>(digits);
    if (line.size() < header) return fail("record too short");
    if (!AllHex(line.substr(2))) return fail("not a hexadecimal digit");
    rec.count = static_cast<std::uint8_t>(HexToInt(line.substr(2, 2)));
    if (rec.count < digits / 2 + 1) return fail("byte count too small");
    rec.address = HexToInt(line.substr(4, digits));
    rec.dataLength = DataLength(rec);
    const std::size_t length = RecordLength(digits, rec.dataLength);
    if (line.size() < length) return fail("record shorter than its byte count");
    if (line.size() > length) return fail("characters after the checksum");
    std::size_t pos = header;
    for (unsigned i = 0; i < rec.dataLength; ++i, pos += 2)
        rec.data[i] = ByteAt(line, pos);
    rec.checksum = ByteAt(line, pos);
    if (rec.checksum != RecordChecksum(rec)) return fail("checksum mismatch");
    if (error) error->clear();
    return rec;
}

char *FormatRecordTo(const TSRecord &rec, std::uint8_t checksum, char *out) {
    *out++ = 'S';
    *out++ = static_cast<char>('0' + rec.type);
    out = PutHex(out, rec.count, 2);
    out = PutHex(out, rec.address, AddressDigits(rec.type));
    out = PutBytes(out, rec.data.data(), rec.dataLength);
    return PutBytes(out, &checksum, 1);
}

std::string FormatRecord(const TSRecord &rec, std::uint8_t checksum) {
    std::string out(RecordLength(AddressDigits(rec.type), rec.dataLength), '\0');
    FormatRecordTo(rec, checksum, out.data());
    return out;
}

} // namespace ktr::codec
