#pragma once
// The command line and the standard streams in the programs' own text, UTF-8. On Windows the
// arguments are read as UTF-16 (the narrow ones come in the ANSI code page, which has no
// `ダウンロード` on an English system), and a stream that is a console is written with
// WriteConsoleW, so Japanese reads right whatever the console's code page; a stream redirected
// to a file or a pipe gets the UTF-8 bytes. Elsewhere both are as the system gives them.
#include <string>
#include <vector>

namespace ktr {

// The program's arguments, with an argv of their own for a parser that wants one.
class CommandLine {
public:
    CommandLine(int argc, char **argv);
    int Count() const { return static_cast<int>(pointers_.size()); }
    char **Values() { return pointers_.data(); }
    const std::vector<std::string> &Words() const { return words_; }

private:
    std::vector<std::string> words_;
    std::vector<char *> pointers_;
};

// Sets std::cout and std::cerr up as above, for the rest of the program.
void UseConsoleText();

} // namespace ktr
