/*
 * Gives the programs UTF-8 arguments and UTF-8 console output. On Windows, Arguments reads the
 * command line again as UTF-16 and converts each word. UseConsoleText replaces the buffer of
 * std::cout and std::cerr, for each stream attached to a console, with a ConsoleBuffer that
 * gathers bytes and writes whole characters with WriteConsoleW. Elsewhere argv is taken as given
 * and the streams are left alone. CommandLine keeps the words and an array of pointers into them.
 */
#include "base/ConsoleText.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <algorithm>
#include <iostream>
#include <streambuf>

#include "base/win32/WideText.h"
#endif

namespace ktr {

#ifdef _WIN32
namespace {

// Writes UTF-8 to a console as UTF-16. A character cut between two writes waits for its end.
class ConsoleBuffer final : public std::streambuf {
public:
    ConsoleBuffer(HANDLE console, std::ostream &stream)
        : console_(console), stream_(stream), previous_(stream.rdbuf(this)) {
        setp(bytes_, bytes_ + sizeof bytes_);
    }
    ~ConsoleBuffer() override {
        sync();
        stream_.rdbuf(previous_);
    }
    ConsoleBuffer(const ConsoleBuffer &) = delete;
    ConsoleBuffer &operator=(const ConsoleBuffer &) = delete;

protected:
    int_type overflow(int_type c) override {
        // Drain keeps at most three bytes of an unfinished sequence, so there is always room for c
        // afterwards.
        if (!Drain(false)) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return Drain(true) ? 0 : -1; }

private:
    // The bytes before a sequence that is not yet whole (all of them at a flush).
    std::size_t WholeCharacters(std::size_t n, bool all) const {
        if (all) return n;
        std::size_t start = n;
        // Steps back over at most four trailing continuation bytes to reach the lead byte of the
        // last sequence.
        while (start > 0 && n - start < 4 &&
               (static_cast<unsigned char>(bytes_[start - 1]) & 0xC0) == 0x80)
            --start;
        if (start == 0) return n;
        const auto lead = static_cast<unsigned char>(bytes_[start - 1]);
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // For example, with n = 10, bytes_[8] = E3 and bytes_[9] = 81, the scan stops at start 9.
        // E3 needs three bytes but only two are there, so 8 is returned and those two bytes wait
        // for the next write.
        return n - (start - 1) < length ? start - 1 : n;
    }

    bool Drain(bool all) {
        const auto n = static_cast<std::size_t>(pptr() - pbase());
        const std::size_t whole = WholeCharacters(n, all);
        const std::wstring text = Wide(std::string_view(bytes_, whole));
        bool ok = true;
        // WriteConsoleW may write fewer characters than asked, so writing resumes where it
        // stopped, in chunks of at most 8192. A call that writes nothing ends the loop as a
        // failure.
        for (std::size_t at = 0; at < text.size() && ok;) {
            DWORD written = 0;
            const auto chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - at, 8192));
            ok = ::WriteConsoleW(console_, text.data() + at, chunk, &written, nullptr) &&
                 written > 0;
            at += written;
        }
        // The held-back bytes move to the front and the put pointer is set after them, so the next
        // write completes the sequence.
        std::copy(bytes_ + whole, bytes_ + n, bytes_);
        setp(bytes_, bytes_ + sizeof bytes_);
        pbump(static_cast<int>(n - whole));
        return ok;
    }

    HANDLE console_;
    std::ostream &stream_;
    std::streambuf *previous_;
    char bytes_[4096];
};

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && ::GetConsoleMode(handle, &mode);
}

std::vector<std::string> Arguments(int argc, char **argv) {
    int count = 0;
    LPWSTR *words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    // When the wide command line cannot be split, the narrow argv is used as it came.
    if (!words) return {argv, argv + argc};
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(Utf8(words[i]));
    ::LocalFree(words);
    return arguments;
}

} // namespace

void UseConsoleText() {
    std::cout.flush();
    std::cerr.flush();
    // Each buffer is a function-local static, so a repeated call installs nothing more. A stream
    // that is not a console keeps its buffer and gets the raw UTF-8 bytes.
    if (HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE); IsConsole(out))
        static ConsoleBuffer outBuffer(out, std::cout);
    if (HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE); IsConsole(err))
        static ConsoleBuffer errBuffer(err, std::cerr);
}

#else

namespace {
std::vector<std::string> Arguments(int argc, char **argv) {
    return {argv, argv + argc};
}
} // namespace

void UseConsoleText() {}

#endif

CommandLine::CommandLine(int argc, char **argv) : words_(Arguments(argc, argv)) {
    // The pointers point into words_, which nothing changes afterwards, so Values() stays valid
    // for the CommandLine's lifetime.
    for (auto &word : words_)
        pointers_.push_back(word.data());
}

} // namespace ktr
