// Byte-string helpers: a system's sentence put inside one of ours.
#include <gtest/gtest.h>

#include "base/Text.h"

namespace ktr {
namespace {

// One trailing full stop, ASCII or ideographic, goes along with the line break and surrounding
// blanks; a second stop and stops inside the text stay, and " . " becomes empty.
TEST(Text, WithoutFullStopLeavesOneStopToTheEnclosingSentence) {
    const struct {
        const char *sentence, *clause;
    } cases[] = {
        {"Access is denied.\r\n", "Access is denied"},
        {"Access is denied.", "Access is denied"},
        {"アクセスが拒否されました。\r\n", "アクセスが拒否されました"},
        {"no stop", "no stop"},
        {"v1.2 of the driver", "v1.2 of the driver"},
        {"only one goes..", "only one goes."},
        {" . ", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WithoutFullStop(c.sentence), c.clause) << c.sentence;
}

} // namespace
} // namespace ktr
