#pragma once
// Reads a text's lines from a stream in large chunks, so that a large file is never held whole.
// The line ends are those of SplitTextLines: CR LF, LF or CR; a zero byte ends the text (the rest
// is still read, so that its size is known, but yields no line). A reader given a longest line
// hands a longer one over cut to that length plus one character, so that it still shows as too
// long: the rest of it is read past, never held, however long it is.
#include <cstddef>
#include <istream>
#include <memory>
#include <string>
#include <string_view>

namespace ktr::codec {

class LineReader {
public:
    static constexpr std::size_t kNoLimit = static_cast<std::size_t>(-1);
    // Bytes read from the stream at a time.
    static constexpr std::size_t kChunk = 1 << 18;

    explicit LineReader(std::istream &in, std::size_t maxLine = kNoLimit)
        : in_(in), keep_(maxLine == kNoLimit ? kNoLimit : maxLine + 1),
          buffer_(std::make_unique_for_overwrite<char[]>(kChunk)) {}
    // The next line; false at the end of the text or when reading failed. The view lasts until
    // the next call: most lines are not copied at all.
    bool Next(std::string_view &line);
    bool Next(std::string &line);
    bool ZeroByte() const { return zero_; }
    bool Failed() const { return in_.bad(); }
    // Bytes read from the stream so far.
    std::size_t BytesRead() const { return read_; }

private:
    // Keeps [from, end_) at the buffer's start and reads more after it; false at the end of the
    // stream or when the buffer is full.
    bool Fill(std::size_t from);
    void SkipRest();

    std::istream &in_;
    std::size_t keep_; // characters of a line kept at most
    std::unique_ptr<char[]> buffer_;
    std::size_t pos_ = 0, end_ = 0; // what is left to look at: [pos_, end_)
    std::string held_;              // a line that did not stay in the buffer
    std::size_t read_ = 0;
    bool zero_ = false;
    bool skipLineFeed_ = false; // the last line ended at a CR that was the buffer's last byte
};

} // namespace ktr::codec
