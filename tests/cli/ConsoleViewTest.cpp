// The progress line redrawn over a longer one: cleared with the terminal's escape, or with blanks
// on a console that would show the escape as text.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/ConsoleView.h"

namespace {

using ktr::cli::ConsoleView;
using ktr::cli::LineClear;

// The screen's last line as a console without escapes shows it: each carriage return starts
// over, and what is written overwrites what was there.
std::string ShownLine(const std::string &written) {
    std::string line;
    std::size_t column = 0;
    for (const char c : written) {
        if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            line.clear();
            column = 0;
        } else {
            if (column < line.size())
                line[column] = c;
            else
                line += c;
            ++column;
        }
    }
    return line;
}

TEST(ConsoleView, ShorterStatusClearsTheLongerOneBeforeIt) {
    for (const LineClear clear : {LineClear::Escape, LineClear::Blanks}) {
        SCOPED_TRACE(clear == LineClear::Escape ? "escape" : "blanks");
        std::ostringstream out, err;
        ConsoleView view(out, err, true, clear);
        view.SetProgressRange(0, 100000);
        view.SetProgressPosition(100000); // "100%  100000/100000 lines ..."
        view.SetProgressRange(0, 5);      // "  0%  0/5 lines ...": shorter
        const std::string written = err.str();
        const std::string last = written.substr(written.rfind('\r') + 1);
        if (clear == LineClear::Escape) {
            EXPECT_TRUE(last.ends_with("\x1b[K")) << last;
            continue;
        }
        EXPECT_EQ(written.find('\x1b'), std::string::npos) << written;
        std::string shown = ShownLine(written);
        shown.erase(shown.find_last_not_of(' ') + 1);
        EXPECT_EQ(shown, last.substr(0, last.find_last_not_of(' ') + 1));
        EXPECT_TRUE(shown.starts_with("  0%  0/5 lines")) << shown;
    }
}

TEST(ConsoleView, LineTail) {
    EXPECT_EQ(ConsoleView::LineTail(LineClear::Escape, 10, 40), "\x1b[K");
    EXPECT_EQ(ConsoleView::LineTail(LineClear::Blanks, 10, 14), "    ");
    EXPECT_EQ(ConsoleView::LineTail(LineClear::Blanks, 14, 10), ""); // the new line covers it
}

} // namespace
