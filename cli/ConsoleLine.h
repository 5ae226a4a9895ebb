#pragma once
// Standard error's progress line is redrawn in place: a carriage return, the new status, and the
// rest of the longer line before it cleared. A terminal clears with "\x1b[K". A Windows console
// understands that only with virtual-terminal processing, which is turned on where the console
// allows it; where it does not, the escape would be shown as "←[K", and blanks clear instead.
namespace ktr::cli {

enum class LineClear { Escape, Blanks };

// Standard error prepared for the progress line while this lives; on Windows the console's
// old mode is given back at its end. (ConsoleLinePosix.cpp, ConsoleLineWin32.cpp)
class ConsoleLine {
public:
    ConsoleLine();
    ~ConsoleLine();
    ConsoleLine(const ConsoleLine &) = delete;
    ConsoleLine &operator=(const ConsoleLine &) = delete;

    LineClear Clear() const { return clear_; }

private:
    LineClear clear_ = LineClear::Escape;
    void *console_ = nullptr; // the handle whose mode is given back; null: none changed
    unsigned long oldMode_ = 0;
};

} // namespace ktr::cli
