/*
 * Checks how TStringTokenizer splits text and how it moves through the tokens. Each table row sets
 * the delimiter (Punc), Remove and Belong, then calls SetText. It then compares the tokens, their
 * count and the text that GetText rebuilds from them. Other tests check four more things: an empty
 * SetText keeps the tokens and the position; NextToken past the end returns empty strings until a
 * new text rewinds; RemoveAround strips surrounding quotes; and the defaults of a fresh tokenizer.
 */
#include <gtest/gtest.h>

#include "components/StringTokenizer.h"

using ktr::components::TStringTokenizer;
using Tokens = std::vector<std::string>;

namespace {

// One row of the table; name becomes the test's suffix, and the member defaults match those the
// defaults test expects of a new tokenizer.
struct SplitCase {
    const char *name;
    std::string text;
    std::string punc = ",";
    bool remove = true;
    bool belong = false;
    Tokens tokens;
    std::string rejoined; // GetText() afterwards
};

class Split : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Split, TokensAndRejoinedText) {
    const SplitCase &c = GetParam();
    TStringTokenizer t;
    t.SetPunc(c.punc);
    t.SetRemove(c.remove);
    t.SetBelong(c.belong);
    t.SetText(c.text);
    EXPECT_EQ(t.Tokens(), c.tokens);
    EXPECT_EQ(t.GetCount(), static_cast<int>(c.tokens.size()));
    EXPECT_EQ(t.GetText(), c.rejoined);
}

// As the rows show, a quoted field at the end leaves an extra empty token, and quotes are only
// honoured with a comma. When rejoining, a token that holds a comma is quoted, while a token that
// holds a semicolon gets the semicolon doubled instead.
INSTANTIATE_TEST_SUITE_P(
    Tokenizer, Split,
    ::testing::Values(
        SplitCase{"plain", "a,b,c", ",", true, false, {"a", "b", "c"}, "a,b,c"},
        SplitCase{"trailing_comma", "a,b,", ",", true, false, {"a", "b", ""}, "a,b,"},
        SplitCase{
            "quoted_middle", "x,\"y,z\",w", ",", true, false, {"x", "y,z", "w"}, "x,\"y,z\",w"},
        SplitCase{"quoted_at_end", "a,\"b,c\"", ",", true, false, {"a", "b,c", ""}, "a,\"b,c\","},
        SplitCase{"unclosed_quote", "\"a,b", ",", true, false, {"a,", "b"}, "\"a,\",b"},
        SplitCase{"lone_quote_field", "\",x\",y", ",", true, false, {",x", "y"}, "\",x\",y"},
        SplitCase{
            "semicolon_ignores_quotes", "\"y;z\";w", ";", true, false, {"y", "z", "w"}, "y;z;w"},
        SplitCase{"multi_char_delimiter", "a<>b<>c", "<>", true, false, {"a", "b", "c"}, "a<>b<>c"},
        SplitCase{"keep_quotes",
                  "x,\"y,z\",w",
                  ",",
                  false,
                  false,
                  {"x", "\"y,z\"", "w"},
                  "x,\"\"y,z\"\",w"},
        SplitCase{"belong", "a,b", ",", true, true, {"a,", "b"}, "\"a,\",b"},
        SplitCase{"belong_semicolon_doubles", "a;b", ";", true, true, {"a;", "b"}, "a;;b"},
        SplitCase{"no_delimiter", "\"abc\"", ",", true, false, {"abc"}, "abc"},
        SplitCase{"two_quotes_become_empty", "\"\",b", ",", true, false, {"", "b"}, ",b"}),
    [](const auto &info) { return std::string(info.param.name); });

// An empty SetText leaves the earlier tokens and the cursor alone: after "a" has been taken, the
// next token is still "b".
TEST(Tokenizer, EmptyTextKeepsTokensAndPosition) {
    TStringTokenizer t;
    t.SetText("a,b,c");
    EXPECT_EQ(t.NextToken(), "a");
    t.SetText("");
    EXPECT_EQ(t.GetCount(), 3);
    EXPECT_EQ(t.NextToken(), "b");
}

// Past the last token, NextToken keeps returning an empty string and HasMoreTokens is false; only
// a new SetText starts again from the first token.
TEST(Tokenizer, NextTokenPastTheEndStaysEmpty) {
    TStringTokenizer t;
    t.SetText("a,b");
    EXPECT_EQ(t.NextToken(), "a");
    EXPECT_EQ(t.NextToken(), "b");
    EXPECT_FALSE(t.HasMoreTokens());
    EXPECT_EQ(t.NextToken(), "");
    EXPECT_EQ(t.NextToken(), "");
    t.SetText("c,d"); // a new text rewinds
    EXPECT_EQ(t.NextToken(), "c");
}

// A leading and a trailing quote are dropped, and a lone quote or a pair of quotes gives an empty
// string; a quote inside the text is kept.
TEST(Tokenizer, RemoveAround) {
    EXPECT_EQ(TStringTokenizer::RemoveAround("\"a\""), "a");
    EXPECT_EQ(TStringTokenizer::RemoveAround("\""), "");
    EXPECT_EQ(TStringTokenizer::RemoveAround("\"\""), "");
    EXPECT_EQ(TStringTokenizer::RemoveAround("a\"b"), "a\"b");
}

TEST(Tokenizer, DefaultsAndEmptyJoin) {
    TStringTokenizer t;
    EXPECT_EQ(t.Punc(), ",");
    EXPECT_FALSE(t.Belong());
    EXPECT_TRUE(t.Remove());
    EXPECT_EQ(t.GetText(), "");
    EXPECT_FALSE(t.HasMoreTokens());
}

} // namespace
