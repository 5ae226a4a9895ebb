// A UTF-8 path becomes the narrow path that the core opens, or nothing when the ANSI code page
// cannot hold it: a stand-in character would name another file.
#include <windows.h>

#include <gtest/gtest.h>

#include "app/win32/AnsiPath.h"

namespace ktr::app::win32 {
namespace {

TEST(AnsiPath, PlainPathsPassUnchanged) {
    for (const char *path : {"", "C:\\fw\\KLR880V_V1_02.scn", "Z:/tmp/a b/MX410K_1.mot"})
        EXPECT_EQ(AnsiPath(path), std::optional<std::string>(path)) << path;
}

TEST(AnsiPath, ACharacterTheCodePageHoldsBecomesItsByte) {
    if (::GetACP() != 1252) GTEST_SKIP() << "code page " << ::GetACP();
    EXPECT_EQ(AnsiPath("C:\\Firmware \xC3\xA9t\xC3\xA9\\KLR880V_1.scn"),
              std::optional<std::string>("C:\\Firmware \xE9t\xE9\\KLR880V_1.scn"));
}

TEST(AnsiPath, ACharacterTheCodePageLacksGivesNothing) {
    if (::GetACP() == CP_UTF8) GTEST_SKIP() << "the code page is UTF-8";
    // U+1F4E1 (no ANSI code page has it) and, where the code page is Western, U+03A9 and U+4E2D.
    EXPECT_EQ(AnsiPath("C:\\fw\\\xF0\x9F\x93\xA1\\KLR880V_1.scn"), std::nullopt);
    if (::GetACP() == 1252) {
        EXPECT_EQ(AnsiPath("C:\\fw\\\xCE\xA9_1.scn"), std::nullopt);
        EXPECT_EQ(AnsiPath("C:\\\xE4\xB8\xAD\\KLR880V_1.scn"), std::nullopt);
    }
}

} // namespace
} // namespace ktr::app::win32
