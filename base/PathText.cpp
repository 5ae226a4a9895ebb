/*
 * Makes byte strings into well-formed UTF-8 for display and maps a displayed path back to a real
 * one. ValidUtf8 copies each well-formed sequence and puts the replacement character for each byte
 * that starts none. PathFromShown walks a shown path part by part. Where a part holding a
 * replacement character does not exist, it takes the single entry in that folder whose shown form
 * matches.
 */
#include "base/PathText.h"

#include <system_error>

namespace ktr {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD

// The length of the well-formed UTF-8 sequence at text[at], or 0.
std::size_t SequenceLength(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    // Leads C0 and C1 could only begin overlong forms, and F5 and above only code points out of
    // range, so they return 0 like stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;  // no overlong form
        if (lead == 0xED) high = 0x9F; // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;  // no overlong form
        if (lead == 0xF4) high = 0x8F; // nothing beyond U+10FFFF
    } else {
        return 0;
    }
    // Bounds are checked before byte(1) is read, so a sequence cut off at the end of text is
    // rejected.
    if (at + length > text.size() || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if ((byte(i) & 0xC0) != 0x80) return 0;
    return length;
}

bool Exists(const fs::path &path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// The one name in folder that is shown as `shown`; empty when none or several are.
fs::path SoleNameShownAs(const fs::path &folder, const std::string &shown) {
    std::error_code ec;
    fs::path found;
    int matches = 0;
    // An empty folder means the current directory, and a folder that cannot be read yields no
    // match.
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end;
         !ec && it != end; it.increment(ec)) {
        const fs::path name = it->path().filename();
        if (ShownPath(name) != shown) continue;
        found = name;
        ++matches;
    }
    // Two names shown alike are ambiguous, so neither is chosen.
    return matches == 1 ? found : fs::path();
}

} // namespace

std::string ValidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t n = SequenceLength(text, at);
        if (n == 0) {
            out += kReplacement;
            // One byte is replaced and skipped at a time, so a valid sequence right after a bad
            // byte still survives.
            ++at;
        } else {
            out.append(text.substr(at, n));
            at += n;
        }
    }
    return out;
}

fs::path PathFromShown(std::string_view shown) {
    const fs::path asShown = ToPath(shown);
    // A shown path with no replacement character, or one that exists as written, is taken as it
    // is.
    if (shown.find(kReplacement) == std::string_view::npos || Exists(asShown)) return asShown;
    fs::path path = asShown.root_path();
    for (const fs::path &part : asShown.relative_path()) {
        // Parts that exist as shown are kept, so only the unreadable ones are searched for.
        if (Exists(path / part)) {
            path /= part;
            continue;
        }
        const std::string text = PathString(part);
        const fs::path name =
            text.find(kReplacement) == std::string::npos ? fs::path() : SoleNameShownAs(path, text);
        if (name.empty()) return asShown;
        path /= name;
    }
    return path;
}

} // namespace ktr
