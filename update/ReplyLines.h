#pragma once
// Reply lines from the boot loader: bytes are cut into lines at every CR and every LF (an empty
// entry too), and the worker takes them oldest first. Appends (owner thread) and takes (worker)
// never interleave.
//
// What a scanner sends cannot make memory grow: a line longer than kMaxLineBytes becomes the
// line kOverlongLine as soon as it overflows (a reply that matches nothing a boot loader says)
// and the rest of it, up to its line end, is dropped; empty entries in a row count once (the
// worker skips them all alike); and beyond kMaxLines waiting lines the newest are dropped.
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace ktr::update {

class ReplyLines {
public:
    static constexpr std::size_t kMaxLineBytes = 4096;
    static constexpr std::size_t kMaxLines = 256;
    static constexpr std::string_view kOverlongLine = "<cut: a reply line over 4096 bytes>";

    // Adds bytes to partialLine and moves every completed line to the end of the list (and,
    // when completed is given, a copy of each to it).
    void Append(std::string_view bytes, std::string &partialLine,
                std::vector<std::string> *completed = nullptr);
    // The oldest entry, removed; the empty text when there is none.
    std::string Take();
    std::size_t Count() const;

private:
    void Complete(std::string &partialLine, std::vector<std::string> *completed);

    mutable std::mutex mutex_;
    std::deque<std::string> lines_;
};

} // namespace ktr::update
