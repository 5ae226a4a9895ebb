#include "tools/bootsim/LineSplitter.h"

namespace ktr::bootsim {

std::vector<std::string> LineSplitter::Feed(std::string_view bytes) {
    std::vector<std::string> lines;
    for (char c : bytes) {
        const bool cr = c == '\r';
        if (c == '\n' && afterCr_) {
            afterCr_ = false;
            continue;
        }
        afterCr_ = cr;
        if (cr || c == '\n') {
            lines.push_back(std::move(partial_));
            partial_.clear();
        } else {
            partial_.push_back(c);
            // Endless bytes without a line end (a loader gone astray) must not grow without limit.
            if (partial_.size() >= kMaxLine) {
                lines.push_back(std::move(partial_));
                partial_.clear();
            }
        }
    }
    return lines;
}

} // namespace ktr::bootsim
