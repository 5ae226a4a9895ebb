#include "update/ReplyLines.h"

namespace ktr::update {

namespace {

// The partial line while the rest of an overlong line is dropped: a line end, which no partial
// line ever holds, so that no text a scanner sends can look like it.
const std::string kDropping = "\n";

} // namespace

void ReplyLines::Append(std::string_view bytes, std::string &partialLine,
                        std::vector<std::string> *completed) {
    std::lock_guard lock(mutex_);
    for (char c : bytes) {
        const bool dropping = partialLine == kDropping;
        if (c == '\n' || c == '\r') {
            if (dropping) {
                partialLine.clear(); // the overlong line was told when it overflowed
            } else {
                Complete(partialLine, completed);
            }
        } else if (dropping) {
            // the rest of an overlong line
        } else if (partialLine.size() < kMaxLineBytes) {
            partialLine += c;
        } else {
            // A wrong reply now, not once a line end comes: a scanner may never send one.
            std::string told(kOverlongLine);
            Complete(told, completed);
            partialLine = kDropping;
        }
    }
}

void ReplyLines::Complete(std::string &partialLine, std::vector<std::string> *completed) {
    const bool repeatedEmpty = partialLine.empty() && !lines_.empty() && lines_.back().empty();
    if (!repeatedEmpty && lines_.size() < kMaxLines) {
        if (completed) completed->push_back(partialLine);
        lines_.push_back(std::move(partialLine));
    }
    partialLine.clear();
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
