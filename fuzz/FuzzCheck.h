#pragma once
// Properties the fuzz targets check beyond "no crash": a broken one prints what it expected and
// aborts, which libFuzzer saves as a crash and the replay test reports as a failed test.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace ktr::fuzz {

[[noreturn]] inline void Broken(const char *what, const char *file, int line) {
    std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, what);
    std::abort();
}

inline std::string_view AsText(const std::uint8_t *data, std::size_t size) {
    return {reinterpret_cast<const char *>(data), size};
}

} // namespace ktr::fuzz

#define KTR_FUZZ_REQUIRE(cond)                                                                     \
    do {                                                                                           \
        if (!(cond)) ::ktr::fuzz::Broken(#cond, __FILE__, __LINE__);                               \
    } while (false)
