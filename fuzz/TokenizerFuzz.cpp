// The string tokenizer: texts split with every kind of delimiter and both flags, then joined.
#include <string>

#include "components/StringTokenizer.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzTargets.h"

namespace ktr::fuzz {
namespace {

using ktr::components::TStringTokenizer;

void CheckTokens(TStringTokenizer &t, const std::string &text) {
    const std::vector<std::string> tokens = t.Tokens();
    KTR_FUZZ_REQUIRE(t.GetCount() == static_cast<int>(tokens.size()));
    KTR_FUZZ_REQUIRE(!tokens.empty());
    if (t.Belong())
        for (std::size_t i = 0; i + 1 < tokens.size(); ++i)
            KTR_FUZZ_REQUIRE(tokens[i].ends_with(t.Punc()));
    // Without the quote rules and with nothing added or removed, joining undoes splitting.
    if (!t.Remove() && !t.Belong() && t.Punc() != "," && !t.Punc().empty())
        KTR_FUZZ_REQUIRE(t.GetText() == text);
    (void)t.GetText();
    for (const std::string &token : tokens) {
        KTR_FUZZ_REQUIRE(t.HasMoreTokens());
        KTR_FUZZ_REQUIRE(t.NextToken() == token);
    }
    KTR_FUZZ_REQUIRE(!t.HasMoreTokens() && t.NextToken().empty());
}

} // namespace

// The first byte holds the flags and the delimiter; with delimiter choice 7 the delimiter is the
// bytes up to the first line feed. The rest holds texts separated by zero bytes, set in turn.
int Tokenizer(const std::uint8_t *data, std::size_t size) {
    if (size == 0) return 0;
    static const char *const kDelimiters[] = {",", ";", "", ",,", "\"", " ", "ab"};
    TStringTokenizer t;
    t.SetBelong(data[0] & 1);
    t.SetRemove(data[0] & 2);
    std::string_view rest = AsText(data + 1, size - 1);
    const unsigned choice = (data[0] >> 2) & 7;
    if (choice < 7) {
        t.SetPunc(kDelimiters[choice]);
    } else {
        const auto end = rest.find('\n');
        t.SetPunc(std::string(rest.substr(0, end)));
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    }

    for (;;) {
        const auto end = rest.find('\0');
        const std::string text(rest.substr(0, end));
        if (text.empty()) {
            // An empty text keeps the tokens and the place of NextToken.
            const auto tokens = t.Tokens();
            const bool more = t.HasMoreTokens();
            t.SetText(text);
            KTR_FUZZ_REQUIRE(t.Tokens() == tokens && t.HasMoreTokens() == more);
        } else {
            t.SetText(text);
            CheckTokens(t, text);
        }
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    (void)TStringTokenizer::RemoveAround(std::string(AsText(data, size)));
    return 0;
}

} // namespace ktr::fuzz
