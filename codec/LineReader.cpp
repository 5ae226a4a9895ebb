#include "codec/LineReader.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace ktr::codec {
namespace {

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n' || c == '\0';
}

// The first CR, LF or zero byte in [p, end), or end. Eight bytes at a time: a word with no byte
// below 14 holds none of them, and the lowest byte found below 14 is found exactly.
const char *FindLineEnd(const char *p, const char *end) {
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t kOnes = 0x0101010101010101, kHighs = 0x8080808080808080;
        for (std::uint64_t word; end - p >= 8; p += 8) {
            std::memcpy(&word, p, 8);
            std::uint64_t below = (word - kOnes * 14) & ~word & kHighs;
            while (below != 0) {
                const char *c = p + std::countr_zero(below) / 8;
                if (IsLineEnd(*c)) return c;
                below &= below - 1; // a tab or another control character: look on
            }
        }
    }
    return std::find_if(p, end, IsLineEnd);
}

} // namespace

bool LineReader::Fill(std::size_t from) {
    std::memmove(buffer_.get(), buffer_.get() + from, end_ - from);
    end_ -= from;
    pos_ -= std::min(pos_, from);
    if (!in_ || end_ == kChunk) return false;
    in_.read(buffer_.get() + end_, static_cast<std::streamsize>(kChunk - end_));
    const auto got = static_cast<std::size_t>(in_.gcount());
    end_ += got;
    read_ += got;
    return got > 0;
}

void LineReader::SkipRest() {
    pos_ = end_ = 0;
    while (Fill(end_))
        pos_ = end_;
}

bool LineReader::Next(std::string_view &line) {
    if (zero_) return false;
    if (skipLineFeed_ && (pos_ < end_ || Fill(pos_)) && buffer_[pos_] == '\n') ++pos_;
    skipLineFeed_ = false;
    held_.clear();
    bool spilled = false; // the line's start is in held_, not in the buffer
    std::size_t start = pos_;
    for (;;) {
        const char *begin = buffer_.get();
        pos_ = static_cast<std::size_t>(FindLineEnd(begin + pos_, begin + end_) - begin);
        if (pos_ == end_) {
            // No line end yet: the line so far moves to the buffer's start, unless it is longer
            // than is kept or fills the buffer; then what is kept of it goes to held_.
            if (spilled || end_ - start > keep_ || (start == 0 && end_ == kChunk)) {
                held_.append(begin + start, std::min(end_ - start, keep_ - held_.size()));
                spilled = true;
                start = end_;
            }
            const bool more = Fill(start);
            start = 0;
            if (more) continue;
            if (spilled)
                line = held_;
            else
                line = std::string_view(begin + start, std::min(end_ - start, keep_));
            pos_ = end_;
            return !line.empty(); // the last line has no line end
        }
        const std::size_t length = std::min(pos_ - start, keep_ - held_.size());
        if (spilled)
            line = held_.append(begin + start, length);
        else
            line = std::string_view(begin + start, length);
        const char c = buffer_[pos_++];
        if (c == '\0') {
            zero_ = true;
            if (!spilled) line = held_.assign(line); // the buffer is read over
            SkipRest();
            return !line.empty();
        }
        // CR LF is one line end, also when a chunk ends between the two.
        if (c == '\r') {
            if (pos_ < end_) {
                if (buffer_[pos_] == '\n') ++pos_;
            } else {
                skipLineFeed_ = true;
            }
        }
        return true;
    }
}

bool LineReader::Next(std::string &line) {
    std::string_view view;
    if (!Next(view)) return false;
    line.assign(view);
    return true;
}

} // namespace ktr::codec
