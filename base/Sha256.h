#pragma once
// SHA-256 (FIPS 180-4), for naming a firmware file by its content in an update record. Fed in
// pieces, so a file need not be held whole.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ktr {

class Sha256 {
public:
    Sha256();
    void Add(std::string_view bytes);
    // The digest as 64 lower-case hexadecimal digits; the object is spent afterwards.
    std::string HexDigest();

private:
    void Block(const unsigned char *block);

    std::array<std::uint32_t, 8> state_;
    std::array<unsigned char, 64> pending_{};
    std::size_t pendingSize_ = 0;
    std::uint64_t totalBytes_ = 0;
};

// The digest of a whole file, read in pieces; nothing when it cannot be read to its end.
std::optional<std::string> FileSha256(const std::filesystem::path &path);

} // namespace ktr
