// ktr_ldr.exe: the desktop program. Guided mode by default, manual mode with "-MAN".
#include <windows.h>

#include <commctrl.h>
#include <ole2.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "app/Boxes.h"
#include "app/win32/ExceptionBox.h"
#include "app/win32/Main.h"
#include "app/win32/Pictures.h"
#include "app/win32/WideText.h"

namespace {

// The command line after the program's name, in UTF-8.
std::vector<std::string> Arguments() {
    std::vector<std::string> arguments;
    int count = 0;
    if (LPWSTR *words = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i)
            arguments.push_back(ktr::Utf8(words[i]));
        ::LocalFree(words);
    }
    return arguments;
}

// COM for the shell's file dialog and ShellExecute, and OLE for the drag and drop of files, in
// this thread's single-threaded apartment for the run of the program.
class OleSession {
public:
    OleSession()
        : com_(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)),
          ole_(::OleInitialize(nullptr)) {}
    ~OleSession() {
        if (SUCCEEDED(ole_)) ::OleUninitialize();
        if (SUCCEEDED(com_)) ::CoUninitialize();
    }
    OleSession(const OleSession &) = delete;
    OleSession &operator=(const OleSession &) = delete;

private:
    HRESULT com_, ole_;
};

void RunMessageLoop(ktr::app::win32::TMainForm &form) {
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (form.PreTranslateMessage(message)) continue;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand) {
    using namespace ktr::app;
    // The manifest says so too; this covers a copy run without it.
    ::SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                        ICC_BAR_CLASSES | ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
    OleSession ole;
    win32::PictureSupport pictures;
    ktr::SetFailureReport(win32::ShowExceptionBox);
    // An exception that escapes start-up (no main window) or the message loop is shown in the
    // exception box, and the program ends with exit code 1.
    int exitCode = 1;
    ktr::Guarded(nullptr, [&] {
        try {
            win32::TMainForm mainForm(Arguments());
            mainForm.Create();
            mainForm.Show(showCommand);
            RunMessageLoop(mainForm);
            exitCode = 0;
        } catch (...) {
            // The main window, gone, asked the loop to end: the box would close at once.
            MSG quit;
            ::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
            throw;
        }
    });
    return exitCode;
}
