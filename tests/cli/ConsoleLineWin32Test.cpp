// The progress line on a Windows console, read back from the console's screen buffer as the user
// would see it (under Wine in CI): the escape that clears a line is text to a console without
// virtual-terminal processing, so the line must never carry it there.
#include <gtest/gtest.h>

#include <windows.h>

#include <iostream>

#include "base/ConsoleText.h"
#include "base/win32/WideText.h"
#include "cli/ConsoleLine.h"
#include "cli/ConsoleView.h"

namespace {

using ktr::cli::ConsoleLine;
using ktr::cli::ConsoleView;
using ktr::cli::LineClear;

constexpr DWORD kNoVt = ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT;

// A console of the test's own, standard error its screen buffer, written as the program writes
// it (UseConsoleText).
class ConsoleLineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ::FreeConsole();
        ASSERT_TRUE(::AllocConsole());
        screen = ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                             CONSOLE_TEXTMODE_BUFFER, nullptr);
        ASSERT_NE(screen, INVALID_HANDLE_VALUE);
        ASSERT_TRUE(::SetStdHandle(STD_ERROR_HANDLE, screen));
        ktr::UseConsoleText();
    }
    void SetUp() override { ASSERT_TRUE(::SetConsoleMode(screen, kNoVt)); }

    static DWORD Mode() {
        DWORD mode = 0;
        ::GetConsoleMode(screen, &mode);
        return mode;
    }
    // The row the cursor is on, as the console shows it, blanks at its end removed.
    static std::string CursorRow() {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        ::GetConsoleScreenBufferInfo(screen, &info);
        std::wstring row(static_cast<std::size_t>(info.dwSize.X), L' ');
        DWORD read = 0;
        ::ReadConsoleOutputCharacterW(screen, row.data(), static_cast<DWORD>(row.size()),
                                      {0, info.dwCursorPosition.Y}, &read);
        row.resize(read);
        row.erase(row.find_last_not_of(L' ') + 1);
        return ktr::Utf8(row);
    }
    // A long status line, then a shorter one over it; the shorter one's text.
    static std::string DrawLongThenShort(LineClear clear) {
        ConsoleView view(std::cout, std::cerr, true, clear);
        view.SetProgressRange(0, 100000);
        view.SetProgressPosition(100000);
        view.SetProgressRange(0, 5);
        return ConsoleView::StatusLine(0, 5, {}, 0).substr(0, 15); // "  0%  0/5 lines"
    }

    static inline HANDLE screen = INVALID_HANDLE_VALUE;
};

TEST_F(ConsoleLineTest, WithoutVirtualTerminalTheEscapeWouldBeShown) {
    // What the user saw: "←[K" at the line's end.
    DrawLongThenShort(LineClear::Escape);
    EXPECT_NE(CursorRow().find('\x1b'), std::string::npos) << CursorRow();
    std::cerr << "\n" << std::flush;
}

TEST_F(ConsoleLineTest, BlanksClearTheLongerLine) {
    const std::string start = DrawLongThenShort(LineClear::Blanks);
    const std::string row = CursorRow();
    EXPECT_EQ(row.find('\x1b'), std::string::npos) << row;
    EXPECT_TRUE(row.starts_with(start)) << row;
    EXPECT_EQ(row.find("100000"), std::string::npos) << "the longer line shows through: " << row;
    std::cerr << "\n" << std::flush;
}

// The console's own choice: virtual-terminal processing on for the update, where the console acts
// on it, and the old mode given back; elsewhere blanks (Wine takes the flag and still shows the
// escape). Either way no escape is shown, and the console is left as it was found.
TEST_F(ConsoleLineTest, ConsoleLineClearsWithWhatTheConsoleTakes) {
    std::cerr << "\nabc" << std::flush;
    std::string start, row;
    {
        const ConsoleLine console;
        EXPECT_EQ(CursorRow(), "abc") << "the look at the console left a mark";
        EXPECT_EQ(Mode() & ENABLE_VIRTUAL_TERMINAL_PROCESSING,
                  console.Clear() == LineClear::Escape ? ENABLE_VIRTUAL_TERMINAL_PROCESSING : 0u);
        std::cerr << "\n" << std::flush;
        start = DrawLongThenShort(console.Clear());
        row = CursorRow();
        std::cerr << "\n" << std::flush;
    }
    EXPECT_EQ(Mode(), kNoVt);
    EXPECT_EQ(row.find('\x1b'), std::string::npos) << row;
    EXPECT_TRUE(row.starts_with(start)) << row;
    EXPECT_EQ(row.find("100000"), std::string::npos) << "the longer line shows through: " << row;
}

} // namespace
