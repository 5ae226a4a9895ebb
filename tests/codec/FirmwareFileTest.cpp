// Loading firmware text as lines, saving CR LF lines, converting whole files, strict reading.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "codec/FirmwareFile.h"
#include "codec/LineReader.h"
#include "codec/SRecord.h"
#include "tests/support/Files.h"

namespace {

using namespace ktr::codec;
namespace fs = std::filesystem;

struct SplitCase {
    std::string text;
    Lines lines;
};

class Split : public ::testing::TestWithParam<SplitCase> {};

// A whole text, and the same read a chunk at a time.
TEST_P(Split, LineEndsAndZeroByte) {
    EXPECT_EQ(SplitTextLines(GetParam().text), GetParam().lines);
    std::istringstream in(GetParam().text);
    LineReader reader(in);
    Lines read;
    for (std::string line; reader.Next(line);)
        read.push_back(line);
    EXPECT_EQ(read, GetParam().lines);
    // Every case with a zero byte stops at it: "a\r\nb\0c\r\nd" yields only "a" and "b", so the
    // reader hands over the text before the zero byte as a last line and sets this flag.
    EXPECT_EQ(reader.ZeroByte(), GetParam().text.find('\0') != std::string::npos);
    // BytesRead counts the whole stream, including bytes after a zero byte, so the reader drains
    // its input rather than stopping at the first line it will not return.
    EXPECT_EQ(reader.BytesRead(), GetParam().text.size());
}

// CR, LF and CR LF each end one line, but LF CR is two ends ("a\n\rb" gives an empty line
// between). A final line end adds no empty line, while "a\r\r\n" still gives "a" and "".
INSTANTIATE_TEST_SUITE_P(
    FirmwareFile, Split,
    ::testing::Values(SplitCase{"", {}}, SplitCase{"a", {"a"}}, SplitCase{"a\r\n", {"a"}},
                      SplitCase{"a\r\nb", {"a", "b"}}, SplitCase{"a\nb\rc", {"a", "b", "c"}},
                      SplitCase{"a\n\rb", {"a", "", "b"}}, SplitCase{"\r\n", {""}},
                      SplitCase{"a\r\n\r\n", {"a", ""}}, SplitCase{"a\r\r\n", {"a", ""}},
                      SplitCase{std::string("a\r\nb\0c\r\nd", 9), {"a", "b"}},
                      // A CR LF across the reader's 64 KiB chunks is one line end.
                      SplitCase{std::string(65535, 'x') + "\r\ny", {std::string(65535, 'x'), "y"}},
                      SplitCase{std::string(65536, 'x') + "\r\ny", {std::string(65536, 'x'), "y"}},
                      SplitCase{std::string(70000, 'x') + "\r", {std::string(70000, 'x')}},
                      // The same at the reader's own chunk: a line carried over into the next
                      // chunk, a CR LF across two, a line that fills one and one beyond it.
                      SplitCase{std::string(LineReader::kChunk - 3, 'x') + "\nabcdef\r\n",
                                {std::string(LineReader::kChunk - 3, 'x'), "abcdef"}},
                      SplitCase{std::string(LineReader::kChunk - 1, 'x') + "\r\ny",
                                {std::string(LineReader::kChunk - 1, 'x'), "y"}},
                      SplitCase{std::string(LineReader::kChunk - 1, 'x') + "\r\r\ny",
                                {std::string(LineReader::kChunk - 1, 'x'), "", "y"}},
                      SplitCase{std::string(LineReader::kChunk, 'x') + "\r\ny",
                                {std::string(LineReader::kChunk, 'x'), "y"}},
                      SplitCase{"y\n" + std::string(2 * LineReader::kChunk + 5, 'x') +
                                    std::string("\0z", 2),
                                {"y", std::string(2 * LineReader::kChunk + 5, 'x')}}));

// maxLine is the longest length a line is handed over whole. Longer lines arrive cut to maxLine +
// 1 characters, so a caller detects them by length alone.
struct CutCase {
    std::string text;
    std::size_t maxLine;
    Lines lines;
};

class Cut : public ::testing::TestWithParam<CutCase> {};

// A line past the longest is handed over with one character more than that, whatever its length
// and wherever the reader's chunks end; the lines after it are read as ever.
TEST_P(Cut, LongLinesComeCutByOneCharacterPastTheLongest) {
    std::istringstream in(GetParam().text);
    LineReader reader(in, GetParam().maxLine);
    Lines read;
    for (std::string line; reader.Next(line);)
        read.push_back(line);
    EXPECT_EQ(read, GetParam().lines);
    EXPECT_EQ(reader.BytesRead(), GetParam().text.size());
}

INSTANTIATE_TEST_SUITE_P(
    FirmwareFile, Cut,
    ::testing::Values(
        CutCase{"abc\r\nabcd\nabcdefgh\rx", 3, {"abc", "abcd", "abcd", "x"}},
        CutCase{std::string("abcdef\0gh", 9), 3, {"abcd"}},
        CutCase{std::string(65535, 'x') + "\r\ny", 514, {std::string(515, 'x'), "y"}},
        CutCase{std::string(70000, 'x') + "\r\ny\r\n", 514, {std::string(515, 'x'), "y"}},
        CutCase{"y\r\n" + std::string(200000, 'x'), 514, {"y", std::string(515, 'x')}},
        CutCase{std::string(LineReader::kChunk - 100, 'y') + "\n" + std::string(300, 'x') + "\n",
                514,
                {std::string(515, 'y'), std::string(300, 'x')}},
        CutCase{std::string(LineReader::kChunk + 1, 'x') + std::string("\0y", 2),
                514,
                {std::string(515, 'x')}}));

// An endless-looking stream of one character, made as it is read.
class Repeated : public std::streambuf {
public:
    // The 4096-byte array is filled once; left_ counts how many bytes are still to be handed out.
    explicit Repeated(std::size_t bytes) : left_(bytes) { chunk_.fill('S'); }

protected:
    // Each refill exposes the same array again, n bytes long. For 50 MiB this is 52428800 / 4096 =
    // 12800 refills, then end of file.
    int_type underflow() override {
        if (left_ == 0) return traits_type::eof();
        const std::size_t n = std::min(left_, chunk_.size());
        left_ -= n;
        setg(chunk_.data(), chunk_.data(), chunk_.data() + n);
        return traits_type::to_int_type(chunk_[0]);
    }

private:
    std::array<char, 4096> chunk_;
    std::size_t left_;
};

TEST(FirmwareFile, AFiftyMegabyteLineIsReadPastNotHeld) {
    // 50 MiB of 'S' with no line end at all, so the whole stream is a single line.
    Repeated bytes(50u << 20);
    std::istream in(&bytes);
    LineReader reader(in, kMaxRecordLine);
    std::string line;
    ASSERT_TRUE(reader.Next(line));
    EXPECT_EQ(line, std::string(kMaxRecordLine + 1, 'S'));
    // The buffer must stay near the kept length, not grow with the 50 MiB it skipped over.
    EXPECT_LE(line.capacity(), 4 * kMaxRecordLine); // never grown to more than it keeps
    // The part of the long line beyond the cut is skipped, not handed over as further lines.
    EXPECT_FALSE(reader.Next(line));
    EXPECT_EQ(reader.BytesRead(), 50u << 20);
}

// Each test gets its own folder, named from the run's random seed and the test name. It is removed
// before creation so leftovers from an earlier run cannot affect the test.
class TempDir : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("ktr_ff_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(TempDir, SaveThenLoadRoundTripsWithCrLf) {
    // The empty middle line checks that blank lines survive the round trip.
    const Lines lines = {"S00600004844521B", "", "S9030000FC"};
    ASSERT_TRUE(SaveCrLfLines(dir / "f.mot", lines));
    // Every line, the last included, is written with CR LF.
    EXPECT_EQ(ktr::testsupport::ReadFile(dir / "f.mot"), "S00600004844521B\r\n\r\nS9030000FC\r\n");
    const auto loaded = LoadTextLines(dir / "f.mot");
    EXPECT_EQ(loaded.error, LoadError::None);
    EXPECT_EQ(loaded.lines, lines);
}

TEST_F(TempDir, MissingFileAndFolderAreReported) {
    EXPECT_EQ(LoadTextLines(dir / "none.scn").error, LoadError::Missing);
    // A folder is reported the same way as an absent file.
    EXPECT_EQ(LoadTextLines(dir).error, LoadError::Missing); // a folder is not a file
    std::string why;
    // On failure the reason is written to why, so a caller can show it.
    EXPECT_FALSE(SaveCrLfLines(dir, {"x"}, &why)); // cannot write over a folder
    EXPECT_FALSE(why.empty());
}

TEST(FirmwareFile, ConvertLinesListsMalformedRecordsAndKeepsThem) {
    // Index 1 is a well-formed S2 record and comes back with new data and checksum. Index 2 is
    // short, and index 4's count byte (03) does not match its length. The header and S9 pass
    // unchanged.
    const Lines in = {"S00600004844521B", "S2050FF00000EE", "S2050FF0", "S9030000FC",
                      "S2030FF00000EE"};
    const auto a = ConvertLines(in, Variant::A, 2);
    EXPECT_EQ(a.lines, (Lines{"S00600004844521B", "S2050FF00058A3", "S2050FF0", "S9030000FC",
                              "S2030FF00000EE"}));
    // Malformed records are listed by 0-based index and left in the output as they were.
    EXPECT_EQ(a.malformed, (std::vector<std::size_t>{2, 4}));
}

TEST(FirmwareFile, VariantBWithoutLineFeeds) {
    const auto b = ConvertLines({"S2050FE00000EE", "S9030000FC"}, Variant::BNoLineFeed);
    EXPECT_EQ(b.lines, (Lines{"S2050FE00057B4", "S9030000FC"}));
    EXPECT_TRUE(b.malformed.empty());
}

struct StrictCase {
    std::string line;
    bool ok;
};

class Strict : public ::testing::TestWithParam<StrictCase> {};

TEST_P(Strict, ChecksFormAndChecksum) {
    std::string why;
    // why receives a reason only when the record is refused.
    const auto rec = ReadRecordStrict(GetParam().line, &why);
    EXPECT_EQ(rec.has_value(), GetParam().ok) << why;
    // why is empty exactly when a record is returned, so callers can rely on either signal.
    EXPECT_EQ(why.empty(), GetParam().ok);
}

INSTANTIATE_TEST_SUITE_P(
    FirmwareFile, Strict,
    ::testing::Values(StrictCase{"S2050FF00058A3", true}, StrictCase{"S2050ff00058a3", true},
                      StrictCase{"S00600004844521B", true}, StrictCase{"S9030000FC", true},
                      StrictCase{"S2050FF00058A4", false},  // wrong checksum
                      StrictCase{"S2050FF00058A3 ", false}, // trailing character
                      StrictCase{"S2050FF00058", false},    // short
                      StrictCase{"S4030000FC", false}, StrictCase{"S2030FF000", false},
                      StrictCase{"X2050FF00058A3", false}, StrictCase{"", false}));

} // namespace
