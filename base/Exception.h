#pragma once
// The toolkit's general exception: a message for the user. Component errors derive from it.
#include <stdexcept>
#include <string>

namespace ktr {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string &message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

} // namespace ktr
