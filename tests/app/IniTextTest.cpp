// Lookups and edits on a profile file's text, as our own reader and writer make them.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/IniFile.h"

namespace {

using namespace std::string_literals;

// One lookup row: the text given to FindValue and the value it must return, with std::nullopt
// where the key counts as absent.
struct FindCase {
    // Printed with a failing expectation so the row can be told apart.
    const char *what;
    std::string text;
    std::optional<std::string> value; // of INIFOLDER in FILE
};

// The rows set out the lookup rules. Only the first section named FILE is searched. Section and
// key names match in any case once blanks are trimmed, and a value runs to the line end, keeping
// '=' and ';'. A line holding a zero byte is passed over, so the next INIFOLDER line is found.
TEST(IniText, FindValue) {
    const FindCase cases[] = {
        {"plain", "[FILE]\r\nINIFOLDER=C:\\fw\\\r\n", "C:\\fw\\"},
        {"names in any case, blanks trimmed", "  [ file ]  \n  iniFolder  =  /home/u/fw/  \n",
         "/home/u/fw/"},
        {"empty value", "[FILE]\nINIFOLDER=\n", ""},
        {"value holds '=' and ';'", "[FILE]\nINIFOLDER=a=b;c\n", "a=b;c"},
        {"no final line end", "[FILE]\nINIFOLDER=x", "x"},
        {"lone CR line ends", "[FILE]\rINIFOLDER=x\r", "x"},
        {"first key wins", "[FILE]\nINIFOLDER=1\nINIFOLDER=2\n", "1"},
        {"first section wins", "[FILE]\nOTHER=1\n[FILE]\nINIFOLDER=2\n", std::nullopt},
        {"key in another section", "[X]\nINIFOLDER=1\n[FILE]\n", std::nullopt},
        {"key before any section", "INIFOLDER=1\n[FILE]\n", std::nullopt},
        {"comment", "[FILE]\n;INIFOLDER=1\n", std::nullopt},
        {"section line without ']'", "[FILE\nINIFOLDER=1\n", std::nullopt},
        {"key name is a prefix", "[FILE]\nINIFOLDERX=1\n", std::nullopt},
        {"line with a zero byte", "[FILE]\nINIFOLDER=a\0b\nINIFOLDER=c\n"s, "c"},
        {"empty text", "", std::nullopt},
    };
    // Every row uses the same section and key, so only the text differs from row to row.
    for (const auto &c : cases)
        EXPECT_EQ(ktr::ini::FindValue(c.text, "FILE", "INIFOLDER"), c.value) << c.what;
}

// One edit row: before is the file's text, and after is the exact text WithValue must return, byte
// for byte.
struct EditCase {
    const char *what;
    std::string before, after; // INIFOLDER of FILE set to "C:\fw\"
};

// Edits must leave comments, blank lines, other keys, the key line's indent and the file's CR LF
// endings as they were.
TEST(IniText, WithValueChangesOnlyTheKey) {
    const EditCase cases[] = {
        {"new file", "", "[FILE]\nINIFOLDER=C:\\fw\\\n"},
        {"value replaced in place, CR LF and everything else kept",
         "; settings\r\n[Other]\r\nA=1\r\n\r\n[file]\r\n  IniFolder = old \r\nB=2\r\n",
         "; settings\r\n[Other]\r\nA=1\r\n\r\n[file]\r\n  IniFolder = C:\\fw\\\r\nB=2\r\n"},
        {"key added after the section's last key", "[FILE]\nA=1\n; about X\n\n[X]\nB=2\n",
         "[FILE]\nA=1\nINIFOLDER=C:\\fw\\\n; about X\n\n[X]\nB=2\n"},
        {"key added to an empty section at the file's end without line end", "[FILE]",
         "[FILE]\nINIFOLDER=C:\\fw\\\n"},
        {"section appended, the file's line end used", "; c\r\n[X]\r\nA=1",
         "; c\r\n[X]\r\nA=1\r\n\r\n[FILE]\r\nINIFOLDER=C:\\fw\\\r\n"},
        {"only the first section of the name is changed", "[FILE]\nA=1\n[FILE]\nINIFOLDER=x\n",
         "[FILE]\nA=1\nINIFOLDER=C:\\fw\\\n[FILE]\nINIFOLDER=x\n"},
        {"a line with a zero byte is kept, and is no key", "[FILE]\nINIFOLDER=\0\n"s,
         "[FILE]\nINIFOLDER=C:\\fw\\\nINIFOLDER=\0\n"s},
    };
    for (const auto &c : cases) {
        // The "\n" given here is the line end used for text that has none of its own, such as ""
        // or "[FILE]". Text ending lines in CR LF gets CR LF instead.
        const auto after = ktr::ini::WithValue(c.before, "FILE", "INIFOLDER", "C:\\fw\\", "\n");
        EXPECT_EQ(after, c.after) << c.what;
        // Reading back checks that the new key landed in the first FILE section, the only one
        // FindValue searches.
        EXPECT_EQ(ktr::ini::FindValue(after, "FILE", "INIFOLDER"), "C:\\fw\\") << c.what;
    }
}

} // namespace
