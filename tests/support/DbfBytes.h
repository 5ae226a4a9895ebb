#pragma once
// dBase table files as bytes, for the reader's tests and its fuzzer's seeds.
#include <cstdint>
#include <string>
#include <vector>

namespace ktr::testsupport {

// v in `bytes` bytes, least significant first.
inline std::string Le(std::uint64_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

struct FieldSpec {
    std::string name;
    char type;
    int length;
    int decimals = 0;
};

// A table file: header, descriptors, end mark, records (each starting with its deletion mark).
inline std::string TableBytes(std::uint8_t version, int year, int month, int day,
                              const std::vector<FieldSpec> &fields,
                              const std::vector<std::string> &records) {
    int recordLength = 1;
    for (const auto &f : fields)
        recordLength += f.length;
    std::uint16_t headerLength = static_cast<std::uint16_t>(32 + 32 * fields.size() + 1);
    std::string s;
    s += static_cast<char>(version);
    s += static_cast<char>(year);
    s += static_cast<char>(month);
    s += static_cast<char>(day);
    s += Le(records.size(), 4) + Le(headerLength, 2) + Le(recordLength, 2);
    s.resize(32, '\0');
    for (const auto &f : fields) {
        std::string d = f.name;
        d.resize(11, '\0');
        d += f.type;
        d += std::string(4, '\0');
        d += static_cast<char>(f.length);
        d += static_cast<char>(f.decimals);
        d.resize(32, '\0');
        s += d;
    }
    s += '\x0D';
    for (auto r : records) {
        r.resize(static_cast<std::size_t>(recordLength), ' ');
        s += r;
    }
    return s + '\x1A';
}

} // namespace ktr::testsupport
