#pragma once
// Descrambling of ".scn" data records: each data byte was scrambled with a key byte chosen by the
// byte's absolute address. Two variants share the parser and the checksum rule:
//   variant A: one row of KeyTable, 13 ranges; a converted line ends with its checksum;
//   variant B: KeyB, 4 ranges; a converted line ends with its checksum and a line feed.
// Lines that are not convertible data records come back unchanged (see IsConvertible).
#include <array>
#include <cstddef>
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

// The key byte of every address for one variant and row, looked up by 4 KiB page: every range
// starts and ends on a page boundary below 1 MiB, and every address above lies outside them.
class KeyMap {
public:
    static constexpr std::uint32_t kPageBytes = 0x1000;
    static constexpr std::size_t kPages = 0x100000 / kPageBytes;

    template <typename KeyFn>
    explicit KeyMap(KeyFn key) : outside_(key(static_cast<std::uint32_t>(kPages * kPageBytes))) {
        for (std::size_t p = 0; p < kPages; ++p)
            pages_[p] = key(static_cast<std::uint32_t>(p * kPageBytes));
    }
    std::uint8_t At(std::uint32_t address) const {
        return address < kPages * kPageBytes ? pages_[address / kPageBytes] : outside_;
    }
    // bytes[i] += sign * (key(address + i) + 1) for n bytes (addresses wrap at 32 bits): one key
    // for each run of bytes within a page.
    void Apply(std::uint8_t *bytes, std::size_t n, std::uint32_t address, int sign) const;

private:
    std::array<std::uint8_t, kPages> pages_{};
    std::uint8_t outside_;
};

// The maps of KeyCharA (a row out of the table counts as row 0) and KeyCharB, made once.
const KeyMap &KeysA(int keyRow);
const KeyMap &KeysB();

// data[i] = (data[i] + key(address + i) + 1) mod 256 for each data byte.
void DescrambleA(TSRecord &rec, int keyRow);
void DescrambleB(TSRecord &rec);
// The exact inverse, for making scrambled sample files.
void ScrambleA(TSRecord &rec, int keyRow);
void ScrambleB(TSRecord &rec);

// A convertible data record (IsConvertible) descrambled with keys into out, upper case, with a
// fresh checksum and no line end; out has room for kMaxRecordLine characters and rec is working
// room. Returns the length written, 0 when the line is to be sent unchanged.
std::size_t ConvertRecord(std::string_view line, const KeyMap &keys, TSRecord &rec, char *out);

// One line in, the converted line out (the input carries no line terminator).
std::string ConvertLineA(std::string_view line, int keyRow);
std::string ConvertLineB(std::string_view line);

} // namespace ktr::codec
