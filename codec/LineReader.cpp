#include "codec/LineReader.h"

#include <algorithm>

namespace ktr::codec {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

} // namespace

bool LineReader::Fill() {
    buffer_.erase(0, pos_);
    pos_ = 0;
    if (!in_) return false;
    const std::size_t old = buffer_.size();
    buffer_.resize(old + kChunk);
    in_.read(buffer_.data() + old, static_cast<std::streamsize>(kChunk));
    const auto got = static_cast<std::size_t>(in_.gcount());
    buffer_.resize(old + got);
    read_ += got;
    return got > 0;
}

void LineReader::SkipRest() {
    buffer_.clear();
    pos_ = 0;
    while (Fill())
        buffer_.clear();
}

bool LineReader::Next(std::string &line) {
    if (zero_) return false;
    line.clear();
    for (;;) {
        const auto begin = buffer_.begin() + static_cast<std::ptrdiff_t>(pos_);
        const auto end = std::find_if(begin, buffer_.end(),
                                      [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
        const std::size_t room = keep_ - std::min(keep_, line.size());
        const auto found = static_cast<std::size_t>(end - begin);
        line.append(begin, begin + static_cast<std::ptrdiff_t>(std::min(found, room)));
        pos_ = static_cast<std::size_t>(end - buffer_.begin());
        if (end == buffer_.end()) {
            if (Fill()) continue;
            return !line.empty(); // the last line has no line end
        }
        const char c = *end;
        ++pos_;
        if (c == '\0') {
            zero_ = true;
            SkipRest();
            return !line.empty();
        }
        // CR LF is one line end, also when a chunk ends between the two.
        if (c == '\r' && (pos_ < buffer_.size() || Fill()) && buffer_[pos_] == '\n') ++pos_;
        return true;
    }
}

} // namespace ktr::codec
