#pragma once
// Cuts received bytes into lines the way the boot loader does: a carriage return or a line feed
// ends a line, and a line feed right after a carriage return belongs to the same ending.
#include <string>
#include <string_view>
#include <vector>

namespace ktr::bootsim {

class LineSplitter {
public:
    // A line this long is handed over even without its end.
    static constexpr std::size_t kMaxLine = 64 * 1024;

    // Appends bytes and returns the lines they complete, oldest first.
    std::vector<std::string> Feed(std::string_view bytes);

private:
    std::string partial_;
    bool afterCr_ = false;
};

} // namespace ktr::bootsim
