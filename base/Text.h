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

} // namespace ktr
