#pragma once
// Reads a text's lines from a stream in chunks, so that a large file is never held whole. The
// line ends are those of SplitTextLines: CR LF, LF or CR; a zero byte ends the text (the rest is
// still read, so that its size is known, but yields no line).
#include <cstddef>
#include <istream>
#include <string>

namespace ktr::codec {

class LineReader {
public:
    explicit LineReader(std::istream &in) : in_(in) {}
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
    std::string buffer_;
    std::size_t pos_ = 0;
    std::size_t read_ = 0;
    bool zero_ = false;
};

} // namespace ktr::codec
