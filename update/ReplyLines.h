#pragma once
// Reply lines from the boot loader: bytes are cut into lines at every CR and every LF (an empty
// entry too), and the worker takes them oldest first. Appends (owner thread) and takes (worker)
// never interleave.
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace ktr::update {

class ReplyLines {
public:
    // Adds bytes to partialLine and moves every completed line to the end of the list (and,
    // when completed is given, a copy of each to it).
    void Append(std::string_view bytes, std::string &partialLine,
                std::vector<std::string> *completed = nullptr);
    // The oldest entry, removed; the empty text when there is none.
    std::string Take();
    std::size_t Count() const;

private:
    mutable std::mutex mutex_;
    std::deque<std::string> lines_;
};

} // namespace ktr::update
