// Generated samples: what the family's conversion makes of the stored lines is exactly the plain
// image, every plain line is a valid record, and the header carries the image's sum.
#include <gtest/gtest.h>

#include <cstdio>

#include "codec/SRecord.h"
#include "tools/mkfirmware/Generator.h"
#include "update/FirmwarePlan.h"
#include "update/Routing.h"

namespace {

using namespace ktr;

// A width of 0 leaves the address width to the generator; 1 to 3 require every data record to be
// S1, S2 or S3.
struct GenCase {
    const char *model;
    bool scrambled;
    int width;
};

class Generated : public ::testing::TestWithParam<GenCase> {};

// Routes the model to its family's plan and applies it to the stored lines. The result must equal
// the plain lines with nothing malformed, and when the plan converts, the stored lines must differ
// from the plain ones.
TEST_P(Generated, RoundTripsThroughTheFamilysConversion) {
    mkfirmware::Options o;
    o.model = GetParam().model;
    o.scrambled = GetParam().scrambled;
    o.addressWidth = GetParam().width;
    o.dataBytes = 5000;
    o.recordBytes = 28;
    const auto sample = mkfirmware::Generate(o);

    const auto family = update::RouteModel(o.model).family;
    const auto plan = update::PlanFor(family, o.model, mkfirmware::SampleFileName(o));
    const auto sent = update::ApplyPlan(plan, sample.lines);
    EXPECT_TRUE(sent.malformed.empty());
    EXPECT_EQ(sent.lines, sample.plainLines);
    if (plan.convert) {
        EXPECT_NE(sample.lines, sample.plainLines);
    }

    std::uint16_t sum = 0;
    std::size_t bytes = 0;
    for (const auto &line : sample.plainLines) {
        std::string why;
        const auto rec = codec::ReadRecordStrict(line, &why);
        ASSERT_TRUE(rec) << line << ": " << why;
        // Only S1 to S3 records carry image data; header, count and end records are skipped.
        if (rec->type < 1 || rec->type > 3) continue;
        if (GetParam().width) {
            EXPECT_EQ(rec->type, GetParam().width);
        }
        for (int i = 0; i < rec->dataLength; ++i)
            sum = static_cast<std::uint16_t>(sum + rec->data[i]);
        bytes += rec->dataLength;
    }
    EXPECT_EQ(bytes, 5000u);
    EXPECT_EQ(sum, sample.plainSum);
    char hex[5];
    std::snprintf(hex, sizeof hex, "%04X", sum);
    // The header's expected sum is four upper-case hex digits; for example, a sum of 0x1FE gives
    // "01FE".
    EXPECT_EQ(update::ExpectedSumOf(sample.lines.front()), hex);
}

INSTANTIATE_TEST_SUITE_P(Families, Generated,
                         ::testing::Values(GenCase{"MX410K", true, 0}, GenCase{"MX410K", false, 2},
                                           GenCase{"LTX-508", true, 0}, GenCase{"MR-317V", true, 3},
                                           GenCase{"TX-508", false, 0}, GenCase{"MX-QK52", true, 0},
                                           GenCase{"MX-QK52", false, 2},
                                           GenCase{"KLR880V", true, 0}, GenCase{"KLR880V", true, 1},
                                           GenCase{"SOMETHING", true, 3}));

// The default seed gives the same lines twice, and seed 2 must change them.
TEST(Generated, SameSeedSameFileOtherSeedOtherData) {
    mkfirmware::Options o;
    o.model = "MX410K";
    const auto a = mkfirmware::Generate(o);
    EXPECT_EQ(mkfirmware::Generate(o).lines, a.lines);
    o.seed = 2;
    EXPECT_NE(mkfirmware::Generate(o).lines, a.lines);
}

// A record straddles an address when it starts below it and ends past it. For example, 16 bytes at
// 0x7FFF8 span 0x7FFF8 to 0x80007, crossing 0x80000.
TEST(Generated, CoversEveryKeyRangeBoundaryAndBeyond) {
    mkfirmware::Options o;
    o.model = "MX410K";
    o.addressWidth = 2;
    const auto sample = mkfirmware::Generate(o);
    // Some record must straddle each of these addresses (range boundaries and the top).
    for (std::uint32_t boundary : {0x80000u, 0xC0000u, 0xF0000u, 0xFE000u, 0xFF000u, 0x100000u}) {
        bool straddled = false;
        for (const auto &line : sample.plainLines) {
            const auto rec = codec::ReadRecordStrict(line);
            if (rec && rec->type == 2 && rec->address < boundary &&
                rec->address + rec->dataLength > boundary)
                straddled = true;
        }
        EXPECT_TRUE(straddled) << std::hex << boundary;
    }
}

} // namespace
