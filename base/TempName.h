#pragma once
// Temporary names beside a user's file. A name has a limit of its own (255 bytes on the common
// file systems), and a user's name may already be close to it: the temporary name then gives up
// part of the stem it borrows, never the user's name itself.
#include <cstddef>
#include <random>
#include <string>
#include <string_view>

namespace ktr {

inline constexpr std::size_t kMaxNameBytes = 255;

// stem + tail, with the stem cut (at a UTF-8 character boundary) so that the whole fits maxBytes.
inline std::string FittingTempName(std::string_view stem, std::string_view tail,
                                   std::size_t maxBytes = kMaxNameBytes) {
    const std::size_t room = tail.size() < maxBytes ? maxBytes - tail.size() : 0;
    std::size_t cut = stem.size() <= room ? stem.size() : room;
    // Never half a character: back off while the cut falls on a continuation byte.
    while (cut > 0 && cut < stem.size() && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80)
        --cut;
    return std::string(stem.substr(0, cut)).append(tail);
}

// Eight random letters and digits, for a name that no file has yet (created exclusively).
inline std::string RandomTag() {
    static thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<unsigned> digit(0, 35);
    std::string tag;
    for (int i = 0; i < 8; ++i)
        tag += "0123456789abcdefghijklmnopqrstuvwxyz"[digit(generator)];
    return tag;
}

} // namespace ktr
