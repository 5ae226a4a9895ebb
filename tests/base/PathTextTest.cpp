// Paths as text: names in any language survive the way in and out of std::filesystem on every
// system (the Windows build runs this under Wine, in the test's code page), a name that is not
// UTF-8 is shown with U+FFFD, and the file such a shown name stands for is found again, never
// another one.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "base/PathText.h"
#include "tests/support/Files.h"

namespace {

namespace fs = std::filesystem;
using ktr::PathFromShown;
using ktr::PathString;
using ktr::ToPath;
using ktr::ValidUtf8;

const char *const kFolderNames[] = {
    "\xE3\x83\x80\xE3\x82\xA6\xE3\x83\xB3\xE3\x83\xAD\xE3\x83\xBC\xE3\x83\x89", // ダウンロード
    "Bob\xE2\x80\x99s files",    // a typographic apostrophe: 0x92 in code page 1252
    "caf\xC3\xA9",               // not in code page 932
    "\xF0\x9F\x93\xA1 firmware", // outside the BMP: two UTF-16 units
};

class TempDir {
public:
    TempDir() : path_(ktr::testsupport::MakeTempDir("ktr-path-text-")) {}
    ~TempDir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path &path() const { return path_; }
    fs::path Touch(const fs::path &name) const {
        std::ofstream(path_ / name, std::ios::binary) << "x";
        return path_ / name;
    }

private:
    fs::path path_;
};

TEST(PathText, NamesInAnyLanguageAreWrittenAndListedAsTheyAre) {
    TempDir dir;
    for (const char *name : kFolderNames) {
        EXPECT_EQ(PathString(ToPath(name)), name);
        ASSERT_TRUE(fs::exists(dir.Touch(ToPath(name)))) << name;
    }
    std::vector<std::string> listed;
    for (const auto &entry : fs::directory_iterator(dir.path()))
        listed.push_back(PathString(entry.path().filename()));
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> expected(std::begin(kFolderNames), std::end(kFolderNames));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
}

TEST(PathText, ValidUtf8ReplacesWhatIsNotWellFormed) {
    const std::string r = "\xEF\xBF\xBD";
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain/\xE3\x83\x80/\xF0\x9F\x93\xA1", "plain/\xE3\x83\x80/\xF0\x9F\x93\xA1"},
        {"caf\xE9", "caf" + r},              // a code page 1252 byte
        {"\x83_\x80", r + "_" + r},          // code page 932 bytes
        {"a\xE3\x83", "a" + r + r},          // cut short at the end
        {"\xC0\xAF", r + r},                 // an overlong '/'
        {"\xED\xA0\x80", r + r + r},         // a surrogate
        {"\xF4\x90\x80\x80", r + r + r + r}, // beyond U+10FFFF
        {std::string("\xFF\0z", 3), r + std::string("\0z", 2)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ValidUtf8(c.in), c.out) << c.in;
}

#ifndef _WIN32
// POSIX names are bytes: one from an old archive opens by its own bytes and is shown with U+FFFD,
// and the shown name leads back to it, unless two names look the same.
TEST(PathText, ANameThatIsNotUtf8IsFoundFromItsShownForm) {
    TempDir dir;
    const fs::path folder = dir.path() / "caf\xE9";
    fs::create_directory(folder);
    const fs::path file = folder / "MX410K_\x83\x84.scn";
    std::ofstream(file, std::ios::binary) << "x";
    const std::string shown =
        PathString(dir.path()) + "/caf\xEF\xBF\xBD/MX410K_\xEF\xBF\xBD\xEF\xBF\xBD.scn";
    EXPECT_EQ(ktr::ShownPath(file), shown);
    EXPECT_EQ(PathFromShown(shown), file);
    // One U+FFFD for two odd bytes is another name.
    const std::string other = PathString(dir.path()) + "/caf\xEF\xBF\xBD/MX410K_\xEF\xBF\xBD.scn";
    EXPECT_EQ(PathFromShown(other), ToPath(other));

    // A second name shown the same way: neither is taken.
    std::ofstream(folder / "MX410K_\x85\x86.scn", std::ios::binary) << "y";
    EXPECT_EQ(PathFromShown(shown), ToPath(shown));
    // A name that really holds U+FFFD is itself.
    const fs::path literal = dir.Touch(ToPath("caf\xEF\xBF\xBD"));
    EXPECT_EQ(PathFromShown(PathString(literal)), literal);
    // Plain names are taken as they are, found or not.
    EXPECT_EQ(PathFromShown("/no/such/folder/x.scn"), fs::path("/no/such/folder/x.scn"));
}
#endif

} // namespace
