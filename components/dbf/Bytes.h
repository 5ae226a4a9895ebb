#pragma once
// Little-endian fields of the dBase, memo and index layouts. Callers check the bounds first;
// these read exactly the bytes they are given.
#include <cstdint>
#include <cstring>
#include <string_view>

namespace ktr::dbf {

inline std::uint8_t U8(std::string_view s, std::size_t at) {
    return static_cast<std::uint8_t>(s[at]);
}

inline std::uint16_t U16(std::string_view s, std::size_t at) {
    return static_cast<std::uint16_t>(U8(s, at) | U8(s, at + 1) << 8);
}

inline std::uint32_t U32(std::string_view s, std::size_t at) {
    return static_cast<std::uint32_t>(U16(s, at)) | static_cast<std::uint32_t>(U16(s, at + 2))
                                                        << 16;
}

inline double F64(std::string_view s, std::size_t at) {
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | U8(s, at + static_cast<std::size_t>(i));
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

} // namespace ktr::dbf
