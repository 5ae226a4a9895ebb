// The converter against a plain reference, for every variant and key row: each character checked
// on its own, the record read by the lenient parser, each byte's key looked up through the
// ranges, the line printed digit by digit. Lines: whole sample files of every family, records at
// the edges of pages, ranges and the address space, and many damaged copies of them.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <random>

#include "codec/FirmwareFile.h"
#include "codec/SRecord.h"
#include "codec/Scramble.h"
#include "tools/mkfirmware/Generator.h"

namespace {

using namespace ktr::codec;

bool AllHex(std::string_view s) {
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

bool ReferenceConvertible(std::string_view line) {
    if (line.size() < 2 || line[0] != 'S' || line[1] < '1' || line[1] > '3') return false;
    const std::size_t digits = 2 * static_cast<std::size_t>(line[1] - '0') + 2;
    if (line.size() < 4 + digits || !AllHex(line.substr(2, 2 + digits))) return false;
    const std::size_t count = HexToInt(line.substr(2, 2)), overhead = digits / 2 + 1;
    if (count < overhead) return false;
    const std::size_t length = 4 + 2 * count;
    return line.size() >= length && AllHex(line.substr(0, length).substr(2));
}

std::string ReferenceConvert(std::string_view line, Variant variant, int keyRow) {
    if (!ReferenceConvertible(line)) {
        std::string kept(line);
        if (variant == Variant::BNoLineFeed) std::erase(kept, '\n');
        return kept;
    }
    TSRecord rec;
    ParseRecord(line, rec);
    unsigned sum = rec.count;
    for (int shift = 0; shift < 32; shift += 8)
        sum += rec.address >> shift & 0xFF;
    char text[16];
    std::snprintf(text, sizeof text, "%02X", rec.count);
    std::string out = std::string("S") + line[1] + text;
    const int digits = AddressDigits(rec.type);
    std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(rec.address));
    out += text;
    for (unsigned i = 0; i < rec.dataLength; ++i) {
        const std::uint32_t address = rec.address + i;
        const int key = variant == Variant::A ? KeyCharA(address, keyRow) : KeyCharB(address);
        const auto byte = static_cast<std::uint8_t>(rec.data[i] + key + 1);
        sum += byte;
        std::snprintf(text, sizeof text, "%02X", byte);
        out += text;
    }
    std::snprintf(text, sizeof text, "%02X", ~sum & 0xFF);
    return out + text;
}

// A data record of the type with the data bytes 0, 1, 2 ... as they stand in a file.
std::string Record(int type, std::uint32_t address, int dataBytes) {
    TSRecord rec;
    rec.type = static_cast<std::uint8_t>(type);
    rec.address = address;
    rec.count = static_cast<std::uint8_t>(dataBytes + AddressDigits(rec.type) / 2 + 1);
    rec.dataLength = static_cast<std::uint8_t>(dataBytes);
    for (int i = 0; i < dataBytes; ++i)
        rec.data[i] = static_cast<std::uint8_t>(i * 37);
    return FormatRecord(rec, 0x5A);
}

Lines SampleLines() {
    Lines lines;
    for (const char *model : {"MX410K", "MR-317V", "MX-QK52", "KLR880V"}) {
        for (int width = 0; width <= 3; ++width) {
            ktr::mkfirmware::Options o;
            o.model = model;
            o.addressWidth = width;
            o.recordBytes = 16 + 70 * width; // records across ranges and pages too
            o.dataBytes = 6000;
            for (auto &line : ktr::mkfirmware::Generate(o).lines)
                lines.push_back(std::move(line));
        }
    }
    // Across a page, a range, the end of the ranges, the end of the address space; the longest.
    for (std::uint32_t address :
         {0x7FFF0u, 0xEFFF8u, 0xFBFF0u, 0xFDFF0u, 0xFEFFFu, 0xFFFF0u, 0x100FF0u, 0xFFFFFFF0u}) {
        lines.push_back(Record(3, address, 32));
        lines.push_back(Record(3, address, 250));
        lines.push_back(Record(2, address & 0xFFFFFF, 20));
        lines.push_back(Record(1, address & 0xFFFF, 20));
    }
    lines.push_back(Record(1, 0x1000, 0));
    lines.push_back("S2050ff000a0ee;trailing text");
    lines.push_back("S1 tab\tand\x80high");
    lines.push_back("S2050FF0\n0000EE");
    return lines;
}

// Damaged copies: characters replaced by others (digits, non-digits, line ends), lines cut.
Lines Damaged(const Lines &lines) {
    std::mt19937 random(7);
    const std::string replacements = "09afAFgG S\t\r\n\x80\xff";
    Lines damaged;
    for (const std::string &line : lines) {
        if (line.empty()) continue;
        std::string copy = line;
        copy[random() % copy.size()] = replacements[random() % replacements.size()];
        damaged.push_back(copy);
        damaged.push_back(line.substr(0, random() % line.size()));
        if (line.size() > 4) damaged.push_back(line.substr(0, 2) + "03" + line.substr(4));
    }
    return damaged;
}

struct Choice {
    Variant variant;
    int keyRow;
};

class Reference : public ::testing::TestWithParam<Choice> {};

TEST_P(Reference, EveryLineAsTheReferenceHasIt) {
    Lines lines = SampleLines();
    const Lines damaged = Damaged(lines);
    lines.insert(lines.end(), damaged.begin(), damaged.end());
    const auto [variant, keyRow] = GetParam();
    LineConverter converter(variant, keyRow);
    std::size_t converted = 0;
    for (const std::string &line : lines) {
        const std::string expected = ReferenceConvert(line, variant, keyRow);
        ASSERT_EQ(converter.Convert(line), expected) << line;
        ASSERT_EQ(ConvertLine(line, variant, keyRow), expected) << line;
        ASSERT_EQ(converter.Malformed(), IsDataRecordLine(line) && !ReferenceConvertible(line))
            << line;
        converted += ReferenceConvertible(line);
    }
    EXPECT_GT(converted, lines.size() / 4); // many of them are records, not left unchanged
}

INSTANTIATE_TEST_SUITE_P(Codec, Reference,
                         ::testing::Values(Choice{Variant::A, 0}, Choice{Variant::A, 1},
                                           Choice{Variant::A, 2}, Choice{Variant::A, 3},
                                           Choice{Variant::A, -1}, Choice{Variant::A, 4},
                                           Choice{Variant::BNoLineFeed, 0}),
                         [](const ::testing::TestParamInfo<Choice> &info) {
                             if (info.param.variant != Variant::A) return std::string("B");
                             const int row = info.param.keyRow;
                             return "A_row" + (row < 0 ? "_minus" + std::to_string(-row)
                                                       : std::to_string(row));
                         });

// The key maps hold, address by address, the keys the ranges give.
TEST(Codec, KeyMapsAgreeWithTheRanges) {
    for (int row = -1; row <= 4; ++row) {
        const KeyMap &keys = KeysA(row);
        for (std::uint32_t a = 0; a <= 0x100000; ++a)
            ASSERT_EQ(keys.At(a), KeyCharA(a, row)) << row << " " << a;
        EXPECT_EQ(keys.At(0xFFFFFFFF), KeyCharA(0xFFFFFFFF, row));
    }
    for (std::uint32_t a = 0; a <= 0x100000; ++a)
        ASSERT_EQ(KeysB().At(a), KeyCharB(a)) << a;
    EXPECT_EQ(KeysB().At(0xFFFFFFFF), KeyCharB(0xFFFFFFFF));
}

} // namespace
