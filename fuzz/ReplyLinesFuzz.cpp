// Reply-line assembly: received bytes, in pieces of any size, after a fragment left over from an
// earlier dialog of the same family.
#include <string>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzTargets.h"
#include "update/ReplyLines.h"

namespace ktr::fuzz {

using ktr::update::ReplyLines;

int ReplyLinesAppend(const std::uint8_t *data, std::size_t size) {
    const std::string_view bytes = AsText(data, size);
    const std::string fragment = "LEFT OVER ";

    // What the pieces must add up to: a line at every CR and every LF, empty ones included but
    // never two in a row, a line over the limit as the one marker as soon as it overflows, and
    // no more than the limit of lines waiting.
    std::vector<std::string> expected;
    auto complete = [&](const std::string &line) {
        const bool repeatedEmpty = line.empty() && !expected.empty() && expected.back().empty();
        if (!repeatedEmpty && expected.size() < ReplyLines::kMaxLines) expected.push_back(line);
    };
    std::string current = fragment;
    bool dropping = false;
    for (char c : bytes) {
        if (c == '\r' || c == '\n') {
            if (!dropping) complete(current);
            current.clear();
            dropping = false;
        } else if (dropping) {
        } else if (current.size() < ReplyLines::kMaxLineBytes) {
            current += c;
        } else {
            complete(std::string(ReplyLines::kOverlongLine));
            current.clear();
            dropping = true;
        }
    }
    // While the rest of an overlong line is dropped, the partial line is a lone line end.
    const std::string expectedPartial = dropping ? std::string("\n") : current;

    ReplyLines lines;
    std::string partial = fragment;
    std::vector<std::string> completed;
    // Pieces of 1, 2, 3 ... bytes, as the receive events might hand them over.
    for (std::size_t at = 0, piece = 1; at < bytes.size(); at += piece, ++piece)
        lines.Append(bytes.substr(at, piece), partial, &completed);
    lines.Append({}, partial, &completed);

    KTR_FUZZ_REQUIRE(partial == expectedPartial);
    KTR_FUZZ_REQUIRE(completed == expected);
    KTR_FUZZ_REQUIRE(lines.Count() == expected.size());
    for (const std::string &line : expected)
        KTR_FUZZ_REQUIRE(lines.Take() == line);
    KTR_FUZZ_REQUIRE(lines.Count() == 0 && lines.Take().empty());
    return 0;
}

} // namespace ktr::fuzz
