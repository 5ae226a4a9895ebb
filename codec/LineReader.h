#pragma once
// Reads a text's lines from a stream in chunks, so that a large file is never held whole. The
// line ends are those of SplitTextLines: CR LF, LF or CR; a zero byte ends the text (the rest is
// still read, so that its size is known, but yields no line). A reader given a longest line
// hands a longer one over cut to that length plus one character, so that it still shows as too
// long: the rest of it is read past, never held, however long it is.
#include <cstddef>
#include <istream>
#include <string>

namespace ktr::codec {

class LineReader {
public:
    static constexpr std::size_t kNoLimit = static_cast<std::size_t>(-1);

    explicit LineReader(std::istream &in, std::size_t maxLine = kNoLimit)
        : in_(in), keep_(maxLine == kNoLimit ? kNoLimit : maxLine + 1) {}
    // The next line; false at the end of the text or when reading failed.
    bool Next(std::string &line);
    bool ZeroByte() const { return zero_; }
    bool Failed() const { return in_.bad(); }
    // Bytes read from the stream so far.
    std::size_t BytesRead() const { return read_; }

private:
    bool Fill(); // more bytes into the buffer; false at the end of the stream
    void SkipRest();

    std::istream &in_;
    std::size_t keep_; // characters of a line kept at most
    std::string buffer_;
    std::size_t pos_ = 0;
    std::size_t read_ = 0;
    bool zero_ = false;
};

} // namespace ktr::codec
