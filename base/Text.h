#pragma once
// Byte-string helpers with the exact rules the protocol and the file names use: ASCII-only case
// mapping (bytes above 127 are left alone) and trimming of the control bytes 0..32.
#include <string>
#include <string_view>

namespace ktr {

inline std::string UpperAscii(std::string_view s) {
    std::string r(s);
    for (char &c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

inline std::string LowerAscii(std::string_view s) {
    std::string r(s);
    for (char &c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

inline bool IsBlankOrControl(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

// Removes leading and trailing bytes of value 0 to 32.
inline std::string Trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlankOrControl(s[b]))
        ++b;
    while (e > b && IsBlankOrControl(s[e - 1]))
        --e;
    return std::string(s.substr(b, e - b));
}

// A sentence made a clause of another one (in parentheses, after a colon): without its closing
// full stop, ASCII or ideographic ("。", as Japanese ends one), or the blanks around it, so
// that the enclosing sentence's own stop is the only one.
inline std::string WithoutFullStop(std::string_view sentence) {
    std::string s = Trim(sentence);
    constexpr std::string_view kIdeographicStop = "\u3002";
    if (s.ends_with('.'))
        s.pop_back();
    else if (s.ends_with(kIdeographicStop))
        s.resize(s.size() - kIdeographicStop.size());
    return Trim(s);
}

} // namespace ktr
