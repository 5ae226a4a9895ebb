/*
 * Reads and edits profile text in memory: SplitLines cuts it into lines that keep their own line
 * ends, Parse tells each line's kind, and Locate finds the first matching section and key in it.
 * FindValue and WithValue build on these, so the platform code only loads and saves bytes.
 */
#include "app/IniFile.h"

#include <vector>

#include "base/Text.h"

namespace ktr::ini {
namespace {

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && LowerAscii(a) == LowerAscii(b);
}

bool Blank(char c) {
    return IsBlankOrControl(c);
}

// One line of the text: [begin, contentEnd) its bytes, [contentEnd, end) its line end ("\r\n",
// "\n", "\r" or nothing on a last line without one).
struct Line {
    std::size_t begin = 0, contentEnd = 0, end = 0;
};

// A text ending in a break yields no empty last line: "a\r\nb\n" gives two lines, the first ending
// two bytes past its content, the second one byte past; an empty text gives none, and a lone "\r"
// also ends a line.
std::vector<Line> SplitLines(std::string_view text) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        Line line;
        line.begin = pos;
        while (pos < text.size() && text[pos] != '\r' && text[pos] != '\n')
            ++pos;
        line.contentEnd = pos;
        if (pos < text.size()) {
            if (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ++pos;
            ++pos;
        }
        line.end = pos;
        lines.push_back(line);
    }
    return lines;
}

enum class Kind { Other, Section, Key };

struct Parsed {
    Kind kind = Kind::Other;
    std::string name;           // trimmed
    std::size_t valueBegin = 0; // Key: after "=" and the blanks that follow it (in the text)
};

Parsed Parse(std::string_view text, const Line &line) {
    const std::string_view content = text.substr(line.begin, line.contentEnd - line.begin);
    Parsed parsed;
    // A zero byte means this is no text line; keep it as it is and read nothing from it.
    if (content.find('\0') != std::string_view::npos) return parsed;
    std::size_t first = 0;
    while (first < content.size() && Blank(content[first]))
        ++first;
    // Leading blanks and control bytes are skipped; a blank line, or one whose first other
    // character is ";", stays Other.
    if (first == content.size() || content[first] == ';') return parsed;
    if (content[first] == '[') {
        const auto close = content.find(']', first + 1);
        // A "[" without a closing "]" is neither section nor key; anything after the "]" is
        // ignored.
        if (close == std::string_view::npos) return parsed;
        parsed.kind = Kind::Section;
        parsed.name = Trim(content.substr(first + 1, close - first - 1));
        return parsed;
    }
    // The name ends at the first "=", so a value may hold "=" itself: "a = b=c" gives name "a" and
    // a value starting at "b".
    const auto eq = content.find('=');
    if (eq == std::string_view::npos) return parsed;
    parsed.kind = Kind::Key;
    parsed.name = Trim(content.substr(0, eq));
    std::size_t value = eq + 1;
    while (value < content.size() && Blank(content[value]))
        ++value;
    parsed.valueBegin = line.begin + value;
    return parsed;
}

// Where section and key are: the first section of that name, and in it the first key of that
// name and the last key line.
struct Located {
    std::optional<std::size_t> section, key, lastKey; // line indexes
    std::size_t keyValueBegin = 0;
};

Located Locate(std::string_view text, const std::vector<Line> &lines, std::string_view section,
               std::string_view key) {
    Located at;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Parsed p = Parse(text, lines[i]);
        if (p.kind == Kind::Section) {
            // The scan stops at the first section after the matched one, so a later section of the
            // same name is never searched, and keys before any section are ignored.
            if (at.section) break; // only the first section of that name counts
            if (SameName(p.name, section)) at.section = i;
        } else if (p.kind == Kind::Key && at.section) {
            // lastKey is the section's last key line of any name; comments and blank lines after
            // it are not counted, so a new key lands right after it.
            at.lastKey = i;
            if (!at.key && SameName(p.name, key)) {
                at.key = i;
                at.keyValueBegin = p.valueBegin;
            }
        }
    }
    return at;
}

std::string_view LineEnd(std::string_view text, const Line &line) {
    return text.substr(line.contentEnd, line.end - line.contentEnd);
}

bool HasLineBreak(std::string_view s) {
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

} // namespace

std::string UnableToWrite(std::string_view path) {
    return "Unable to write to " + std::string(path);
}

bool CanStore(std::string_view section, std::string_view key, std::string_view value) {
    const auto cleanName = [](std::string_view name) {
        return !name.empty() && !HasLineBreak(name) && Trim(name) == name;
    };
    // The key's first byte is read only after cleanName has refused an empty key; a leading ";" or
    // "[" would make Parse read the line as a comment or a section.
    return cleanName(section) && section.find(']') == std::string_view::npos && cleanName(key) &&
           key.find('=') == std::string_view::npos && key.front() != ';' && key.front() != '[' &&
           !HasLineBreak(value);
}

std::optional<std::string> FindValue(std::string_view text, std::string_view section,
                                     std::string_view key) {
    const auto lines = SplitLines(text);
    const Located at = Locate(text, lines, section, key);
    if (!at.key) return std::nullopt;
    const Line &line = lines[*at.key];
    // The value runs to the line's end and is trimmed; "k=" gives an empty string, not nothing.
    return Trim(text.substr(at.keyValueBegin, line.contentEnd - at.keyValueBegin));
}

std::string WithValue(std::string_view text, std::string_view section, std::string_view key,
                      std::string_view value, std::string_view newLineEnd) {
    const auto lines = SplitLines(text);
    std::string_view eol = newLineEnd;
    // New lines reuse the line end of the first line that has one, so a "\r\n" text stays "\r\n";
    // only a text with no break at all falls back to newLineEnd.
    for (const Line &line : lines)
        if (line.end > line.contentEnd) {
            eol = LineEnd(text, line);
            break;
        }
    const std::string keyLine = std::string(key) + "=" + std::string(value);

    const Located at = Locate(text, lines, section, key);
    if (at.key) {
        const Line &line = lines[*at.key];
        // The name, the "=" and the blanks after it stay; everything from the old value to the
        // line end is replaced, its trailing blanks too.
        return std::string(text.substr(0, at.keyValueBegin)) + std::string(value) +
               std::string(text.substr(line.contentEnd));
    }
    if (at.section) {
        const Line &after = lines[at.lastKey.value_or(*at.section)];
        std::string result(text.substr(0, after.end));
        std::string_view afterEol = LineEnd(text, after);
        if (afterEol.empty()) {
            result += eol; // the file's last line had no line end
            afterEol = eol;
        }
        result += keyLine;
        result += afterEol;
        result += text.substr(after.end);
        return result;
    }
    std::string result(text);
    if (!lines.empty()) {
        // A last line without a break gets one, and a non-blank last line one more, so with "\n"
        // the text "x=1" becomes "x=1\n\n[S]\nk=v\n".
        if (lines.back().end == lines.back().contentEnd) result += eol;
        const Line &last = lines.back();
        if (!Trim(text.substr(last.begin, last.contentEnd - last.begin)).empty()) result += eol;
    }
    result.append("[").append(section).append("]").append(eol);
    result.append(keyLine).append(eol);
    return result;
}

} // namespace ktr::ini
