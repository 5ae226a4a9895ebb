#include "update/ReplyLines.h"

namespace ktr::update {

void ReplyLines::Append(std::string_view bytes, std::string &partialLine,
                        std::vector<std::string> *completed) {
    std::lock_guard lock(mutex_);
    for (char c : bytes) {
        if (c == '\n' || c == '\r') {
            if (completed) completed->push_back(partialLine);
            lines_.push_back(std::move(partialLine));
            partialLine.clear();
        } else {
            partialLine += c;
        }
    }
}

std::string ReplyLines::Take() {
    std::lock_guard lock(mutex_);
    if (lines_.empty()) return {};
    std::string line = std::move(lines_.front());
    lines_.pop_front();
    return line;
}

std::size_t ReplyLines::Count() const {
    std::lock_guard lock(mutex_);
    return lines_.size();
}

} // namespace ktr::update
