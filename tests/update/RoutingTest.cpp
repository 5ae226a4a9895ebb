// Model names, routing, the user-facing texts and how each family treats a file.
#include <gtest/gtest.h>

#include "codec/Scramble.h"
#include "update/FirmwarePlan.h"
#include "update/Routing.h"

namespace {

using namespace ktr::update;

// One routing row: the model name as the user gives it, the family it must reach, the letter of
// the instruction text shown for it, and whether the user may choose the bit rate.
struct RouteCase {
    std::string model;
    Family family;
    char text;
    bool baudSelectable;
};

class Routing : public ::testing::TestWithParam<RouteCase> {};

// Lower- and mixed-case names such as "mx910k" and "kLr880v" route like their upper-case forms, so
// the name is upper-cased before it is compared whole.
TEST_P(Routing, ExactUpperCasedNames) {
    const Route r = RouteModel(GetParam().model);
    EXPECT_EQ(r.family, GetParam().family);
    EXPECT_EQ(r.instruction, GetParam().text);
    EXPECT_EQ(r.baudSelectable, GetParam().baudSelectable);
}

// Any name not in the table, the empty name and one with a trailing space included, falls to the
// default row: family 880 with a selectable rate, but letter 'B', not the 'A' of the named 880
// models. Within family 508, "TX-508" gets 'E' while "LTX-508" and "Mr-317v" get 'B', so the
// letter follows the name, not the family.
INSTANTIATE_TEST_SUITE_P(
    Table, Routing,
    ::testing::Values(
        RouteCase{"MX410K", Family::F410, 'C', false},
        RouteCase{"mx910k", Family::F410, 'C', false},
        RouteCase{"PMX410K", Family::F410, 'C', false},
        RouteCase{"PMX910K", Family::F410, 'C', false},
        RouteCase{"LTX-508", Family::F508, 'B', false},
        RouteCase{"TX-508", Family::F508, 'E', false},
        RouteCase{"Mr-317v", Family::F508, 'B', false},
        RouteCase{"MX-QK52", Family::F640, 'D', false},
        RouteCase{"KLR880V", Family::F880, 'A', true},
        RouteCase{"kLr880v", Family::F880, 'A', true}, RouteCase{"KTN42", Family::F880, 'A', true},
        RouteCase{"PKLR880V", Family::F880, 'A', true},
        // Near misses go to the default row: equality, not prefix or suffix.
        RouteCase{"MX410K-2", Family::F880, 'B', true}, RouteCase{"MX410", Family::F880, 'B', true},
        RouteCase{"XLTX-508", Family::F880, 'B', true},
        RouteCase{"TX-5080", Family::F880, 'B', true},
        RouteCase{"MX-QK52 ", Family::F880, 'B', true}, RouteCase{"", Family::F880, 'B', true}));

// The model is the last path component up to its first underscore. Both separator kinds and a
// drive prefix like "C:" are cut off, and an underscore in a directory ("fw_dir") does not count.
// No underscore, or one at the very start, gives the empty name. "KLR880V_" still gives "KLR880V".
TEST(ModelName, FileNameUpToFirstUnderscore) {
    const std::pair<const char *, const char *> cases[] = {
        {"kLr880v_v1.scn", "kLr880v"},
        {"MX410K.scn", ""},
        {"_MX410K_1.scn", ""},
        {"MX410K-2_1.scn", "MX410K-2"},
        {"C:\\fw\\KLR880V_V1_02.scn", "KLR880V"},
        {"C:KTN42_x.scn", "KTN42"},
        {"/home/u/fw_dir/TX-508_x.mot", "TX-508"},
        {"/home/u/fw_dir/plain.mot", ""},
        {"KLR880V_", "KLR880V"},
    };
    for (const auto &[path, model] : cases)
        EXPECT_EQ(ModelNameFromPath(path), model) << path;
}

// Compared byte for byte: each "\n" and the three-space indent that continues a numbered step are
// part of the expected text.
TEST(Texts, ExactBytes) {
    EXPECT_EQ(
        InstructionText('A'),
        "1. Connect the Scanner to your PC using the serial (RS232C) interface cable included "
        "with your\n   scanner or the KC-91 cable available separately.\n2. Turn off the "
        "scanner. Then, turn on power while holding 'L/O' and '6' at the same time.");
    EXPECT_EQ(
        InstructionText('B'),
        "1. Connect the Scanner to your PC using the serial (RS232C) interface cable included "
        "with your\n   scanner or the KC-91 cable available separately.\n   IMPORTANT! REMOVE "
        "THE BATTERIES FROM YOUR SCANNER BEFORE PROCEEDING.\n2. Insert the AC adaptor plug, "
        "while holding 'L/O' and '6'.\n   The scanner's display remains blank and the "
        "backlight turns on.");
    EXPECT_EQ(
        InstructionText('C'),
        "1. Connect your Scanner to your PC using the standard PC interface cable.\n   "
        "Important! Keep your Scanner connected to external power until you complete this "
        "procedure.\n2. Turn off the scanner. Then, turn on power while holding 'L/O' 'SCAN' "
        "and '6' (3 keys) at\n   the same time.\n   The scanner's display remains blank (this "
        "is normal).\n3. When you are ready, click OK to begin.");
    EXPECT_EQ(
        InstructionText('D'),
        "1. Connect the Remote Head to your PC using the serial (RS232C) interface cable "
        "included with\n   your scanner or the KC-91 cable available separately.\n2. Turn off "
        "the Remote Head. Then, turn on power while holding 'L/O' and '6' at the same time.\n "
        "  The Remote Head's display remains blank and the backlight turns on.");
    EXPECT_EQ(
        InstructionText('E'),
        "1. Connect the Scanner to your PC using the serial (RS232C) interface cable included "
        "with your\n   scanner or the KC-91 cable available separately.\n   IMPORTANT! REMOVE "
        "THE BATTERIES FROM YOUR SCANNER BEFORE PROCEEDING.\n2. Insert the AC adaptor plug, "
        "while holding 'L/O' 'SCAN' and '6'.\n   The scanner's display remains blank and the "
        "backlight turns on.");
    EXPECT_EQ(
        WarningText(),
        "\n\nWARNING!!\n* Do not unplug the AC adaptor while updating the firmware.\n* Update "
        "Complete! is shown when update finishes normally.\n* Update is not completed if an "
        "error message appears or \"Cancel\" is pressed on the PC\n  during the update "
        "process.\n  Unplug the AC adaptor and start from step 1 to try again.");
}

// One plan row: whether the family converts the file and, only for converted files, the variant
// and the key row the conversion must use.
struct PlanCase {
    Family family;
    const char *model;
    const char *file;
    bool convert;
    ktr::codec::Variant variant;
    int keyRow;
};

// Family 410 converts even a ".mot" file. Family 508 stores ".MoT", so the extension is matched
// without case. Family 880 stores even ".scn". The key row is chosen by the exact model: "MR-317V"
// gets row 0, while "mr-317v" gets row 1, the same row as "LTX-508".
TEST(FirmwarePlan, EachFamilyTreatsTheFileItsOwnWay) {
    using ktr::codec::Variant;
    const PlanCase cases[] = {
        {Family::F410, "MX410K", "MX410K_1.scn", true, Variant::A, 2},
        {Family::F410, "MX410K", "MX410K_1.mot", true, Variant::A, 2}, // 410 always converts
        {Family::F508, "LTX-508", "LTX-508_1.scn", true, Variant::A, 1},
        {Family::F508, "MR-317V", "MR-317V_1.scn", true, Variant::A, 0},
        {Family::F508, "mr-317v", "mr-317v_1.scn", true, Variant::A, 1}, // exact, case-sensitive
        {Family::F508, "LTX-508", "LTX-508_1.MoT", false, Variant::A, 0},
        {Family::F640, "MX-QK52", "MX-QK52_1.scn", true, Variant::BNoLineFeed, 0},
        {Family::F640, "MX-QK52", "MX-QK52_1.mot", false, Variant::A, 0},
        {Family::F880, "KLR880V", "KLR880V_1.scn", false, Variant::A, 0},
    };
    for (const auto &c : cases) {
        const auto plan = PlanFor(c.family, c.model, c.file);
        EXPECT_EQ(plan.convert, c.convert) << c.file;
        // A stored file has no variant or key row to check, and the key row is checked only for
        // variant A.
        if (!c.convert) continue;
        EXPECT_EQ(plan.variant, c.variant) << c.file;
        if (c.variant == Variant::A) {
            EXPECT_EQ(plan.keyRow, c.keyRow) << c.file;
        }
    }
}

// The sum is at most four characters, starting six before the line end and clamped to the start.
// For "abcdefg" it starts at index 1 and gives "bcde". For "12345" the start is clamped to 0 and
// gives "1234". For "123" it gives the whole line.
TEST(FirmwarePlan, ExpectedSumEndsTwoCharactersBeforeTheLineEnd) {
    const std::pair<const char *, const char *> cases[] = {
        {"S01700004B54522073616D706C65204D583431304B20023658", "0236"},
        {"123456", "1234"},
        {"12345", "1234"},
        {"1234", "1234"},
        {"123", "123"},
        {"", ""},
        {"abcdefg", "bcde"}};
    for (const auto &[line, sum] : cases)
        EXPECT_EQ(ExpectedSumOf(line), sum) << line;
}

} // namespace
