#pragma once
// Lines held compactly: one text and where each line starts. A firmware file of 45-byte lines
// costs its own size and 4 bytes a line, not a string object and a heap block per line.
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace ktr::codec {

class LineStore {
public:
    void Append(std::string_view line) {
        starts_.push_back(static_cast<std::uint32_t>(text_.size()));
        text_.append(line);
    }
    // Room for lines of `textBytes` in all: the text is not grown by doubling, which would
    // hold the old and the new copy at once.
    void Reserve(std::size_t textBytes) { text_.reserve(textBytes); }
    std::size_t size() const { return starts_.size(); }
    bool empty() const { return starts_.empty(); }
    std::string_view operator[](std::size_t i) const {
        const std::size_t end = i + 1 < starts_.size() ? starts_[i + 1] : text_.size();
        return std::string_view(text_).substr(starts_[i], end - starts_[i]);
    }
    std::string_view front() const { return (*this)[0]; }
    std::string_view back() const { return (*this)[size() - 1]; }
    // Gives the memory back.
    void clear() {
        std::string().swap(text_);
        std::vector<std::uint32_t>().swap(starts_);
    }
    std::vector<std::string> ToLines() const {
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < size(); ++i)
            lines.emplace_back((*this)[i]);
        return lines;
    }

private:
    std::string text_;                  // every line, one after another, without line ends
    std::vector<std::uint32_t> starts_; // where each line starts in text_
};

} // namespace ktr::codec
