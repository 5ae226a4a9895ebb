// Line conversion: the bytes a family sends for each kind of line.
#include <gtest/gtest.h>

#include "codec/Scramble.h"

namespace {

using namespace ktr::codec;

struct LineCase {
    const char *name;
    std::string in;
    std::string out;
};

std::ostream &operator<<(std::ostream &os, const LineCase &c) {
    return os << c.name;
}
std::string CaseName(const ::testing::TestParamInfo<LineCase> &info) {
    return info.param.name;
}

// Lines that are not data records come back byte for byte, whatever the variant or key row.
class PassThrough : public ::testing::TestWithParam<LineCase> {};

TEST_P(PassThrough, KeptToTheByte) {
    const std::string &line = GetParam().in;
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(ConvertLineA(line, row), line);
    EXPECT_EQ(ConvertLineB(line), line);
}

INSTANTIATE_TEST_SUITE_P(
    Codec, PassThrough,
    ::testing::Values(LineCase{"empty", "", ""},
                      LineCase{"header_lower_case", "S00f00006b74722073616d706c6520ab", ""},
                      LineCase{"s7", "S70500000000fa  trailing", ""},
                      LineCase{"s8", "S804000000FB", ""}, LineCase{"s9", "S9030000FC", ""},
                      LineCase{"s4", "S4050FF00000AA", ""}, LineCase{"s5", "S5030001FB", ""},
                      LineCase{"s6", "S6040FF000FA", ""},
                      LineCase{"not_a_digit", "SX050FF00000AA", ""},
                      LineCase{"lower_case_s", "s2050FF00000AA", ""},
                      LineCase{"no_s", "hello, world", ""}, LineCase{"lone_s", "S", ""},
                      LineCase{"long_text", std::string(3000, 'Q'), ""}),
    CaseName);

// Expected values worked out by hand: byte + key + 1, checksum = ~(count + address bytes + data).
class Convert : public ::testing::TestWithParam<LineCase> {};

TEST_P(Convert, VariantARow2) {
    EXPECT_EQ(ConvertLineA(GetParam().in, kKeyRow410), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Codec, Convert,
    ::testing::Values(
        // 0xFF000 is range 0: 'W' (0x57) of "WN417H_639H"; input checksum is ignored.
        LineCase{"range0", "S2050FF00000EE", "S2050FF00058A3"},
        // Lower-case digits come out upper case.
        LineCase{"lower_case", "S2050ff000a0ee", "S2050FF000F803"},
        // One byte on each side of the range 1 / range 0 boundary: 'N' (0x4E) then 'W'.
        LineCase{"straddles_ranges", "S2060FEFFF000000", "S2060FEFFF4F5855"},
        // Range 12 (0x80000) is position 12: past the 11-character key, so the key is 0: +1.
        LineCase{"past_key_end", "S20508000010FF", "S20508000011E1"},
        // Below and above every range: the first byte of row 0 ('K', 0x4B), not of row 2.
        LineCase{"below_ranges", "S2050700000000", "S2050700004CA7"},
        LineCase{"s3_above_ranges", "S306120FF0000000", "S306120FF0004C9C"},
        // S1 keeps its four-digit address (and lies below every range).
        LineCase{"s1", "S10400100000", "S10400104C9F"},
        // Characters after the checksum field are dropped.
        LineCase{"trailing_dropped", "S2050FF00000EE;comment", "S2050FF00058A3"},
        // A data record with no data bytes is rewritten with a fresh checksum.
        LineCase{"no_data", "S2040FF00000", "S2040FF000FC"}),
    CaseName);

TEST(Codec, KeyRowsChooseTheKey) {
    // Range 0: the first character of rows 0 and 1 is 'K'.
    EXPECT_EQ(ConvertLineA("S2050FF00000EE", kKeyRowMR317V), "S2050FF0004CAF");
    EXPECT_EQ(ConvertLineA("S2050FF00000EE", kKeyRow508), "S2050FF0004CAF");
    // Range 8 (0xC0000): row 0 "KD-847W-3" gives '3', row 1 "KD-846W5R" gives 'R'.
    EXPECT_EQ(ConvertLineA("S2050C000000EE", kKeyRowMR317V), "S2050C000034BA");
    EXPECT_EQ(ConvertLineA("S2050C000000EE", kKeyRow508), "S2050C0000539B");
    // Range 9 lies past the end of row 0's nine characters: key 0, so +1.
    EXPECT_EQ(ConvertLineA("S2050B000010EE", kKeyRowMR317V), "S2050B000011DE");
    // Out of range, row 1 still takes row 0's first byte; the S3 checksum covers 4 address bytes.
    EXPECT_EQ(ConvertLineA("S2050700000000", kKeyRow508), "S2050700004CA7");
    EXPECT_EQ(ConvertLineA("S306000FF0000000", kKeyRow508), "S306000FF0004CAE");
}

TEST(Codec, VariantBKeysRangesAndLineFeed) {
    // 'V' (0x56) in range 0 and outside every range, '3' (0x33) in range 3; a line feed ends it.
    EXPECT_EQ(ConvertLineB("S2050FE00000EE"), "S2050FE00057B4\n");
    EXPECT_EQ(ConvertLineB("S2050EFFFF00EE"), "S2050EFFFF5797\n");
    EXPECT_EQ(ConvertLineB("S2050F000000EE"), "S2050F000034B7\n");
    EXPECT_EQ(ConvertLineB("S10400100000"), "S10400105794\n");
}

// Malformed data records are never rewritten: they come back as they are.
class Malformed : public ::testing::TestWithParam<LineCase> {};

TEST_P(Malformed, LeftUnchanged) {
    const std::string &line = GetParam().in;
    EXPECT_FALSE(IsConvertible(line));
    EXPECT_EQ(ConvertLineA(line, kKeyRow410), line);
    EXPECT_EQ(ConvertLineB(line), line);
}

INSTANTIATE_TEST_SUITE_P(
    Codec, Malformed,
    ::testing::Values(LineCase{"type_only", "S2", ""}, LineCase{"short_address", "S2050FF0", ""},
                      LineCase{"missing_checksum", "S2050FF00000", ""},
                      LineCase{"missing_data", "S2090FF00000", ""},
                      // count 03 < 3 address bytes + checksum: would wrap to 255 data bytes
                      LineCase{"count_too_small", "S2030FF00000EE", ""},
                      LineCase{"count_zero_long_line", "S2000FF000" + std::string(600, '0'), ""},
                      LineCase{"non_hex_data", "S2050FF000G0EE", ""},
                      LineCase{"non_hex_count", "S2Z50FF00000EE", ""}),
    CaseName);

TEST(Codec, OverlongDataLineKeepsOnlyItsRecord) {
    const std::string line = "S2050FF00000EE" + std::string(3000, 'F');
    EXPECT_EQ(ConvertLineA(line, kKeyRow410), "S2050FF00058A3");
}

TEST(Codec, LongestRecordRoundTrip) {
    // 252 data bytes: count FF, the longest S3 record; scramble then convert gives it back.
    TSRecord rec;
    rec.type = 3;
    rec.count = 0xFF;
    rec.address = 0x000FEF80;
    rec.dataLength = DataLength(rec);
    ASSERT_EQ(rec.dataLength, 250);
    for (int i = 0; i < rec.dataLength; ++i)
        rec.data[i] = static_cast<std::uint8_t>(i * 7);
    const std::string plain = FormatRecord(rec, RecordChecksum(rec));
    TSRecord scrambled = rec;
    ScrambleA(scrambled, kKeyRow410);
    EXPECT_EQ(ConvertLineA(FormatRecord(scrambled, 0), kKeyRow410), plain);
    EXPECT_EQ(plain.size(), kMaxRecordLine);
}

} // namespace
