#pragma once
// Descrambling of ".scn" data records: each data byte was scrambled with a key byte chosen by the
// byte's absolute address. Two variants share the parser and the checksum rule:
//   variant A: one row of KeyTable, 13 ranges; a converted line ends with its checksum;
//   variant B: KeyB, 4 ranges; a converted line ends with its checksum and a line feed.
// Lines that are not convertible data records come back unchanged (see IsConvertible).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "codec/SRecord.h"

namespace ktr::codec {

struct KeyRange {
    std::uint32_t low;  // inclusive
    std::uint32_t high; // inclusive
};

using KeyString = std::array<char, 32>; // zero-padded key string

extern const std::array<KeyString, 4> KeyTable;
extern const std::array<KeyRange, 13> KeyRangesA;
extern const KeyString KeyB;
extern const std::array<KeyRange, 4> KeyRangesB;

// Key rows chosen by the families (the plan of a file says which: update/FirmwarePlan.h).
constexpr int kKeyRowMR317V = 0;
constexpr int kKeyRow508 = 1;
constexpr int kKeyRow410 = 2;

// Key byte for an absolute address; outside every range: the first byte of row 0 (A) or of KeyB.
std::uint8_t KeyCharA(std::uint32_t address, int keyRow);
std::uint8_t KeyCharB(std::uint32_t address);

// data[i] = (data[i] + key(address + i) + 1) mod 256 for each data byte.
void DescrambleA(TSRecord &rec, int keyRow);
void DescrambleB(TSRecord &rec);
// The exact inverse, for making scrambled sample files.
void ScrambleA(TSRecord &rec, int keyRow);
void ScrambleB(TSRecord &rec);

// One line in, the converted line out (the input carries no line terminator).
std::string ConvertLineA(std::string_view line, int keyRow);
std::string ConvertLineB(std::string_view line);

} // namespace ktr::codec
