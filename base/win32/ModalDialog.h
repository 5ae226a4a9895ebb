#pragma once
// A modal dialog laid out in code: an empty template whose controls the subclass makes when the
// dialog starts and places again whenever its DPI changes. The dialog manager gives it what a
// Windows user expects of a dialog: Tab and mnemonics, Enter for the default button, Escape as
// IDCANCEL; the close button reaches OnClose.
//
// Every hook runs inside the one guard (Guard.h): what escapes one is reported over the dialog,
// which goes on; a dialog whose start failed ends at once without an answer, never half made.
#include <windows.h>

#include <stdexcept>
#include <string>

#include "base/win32/Guard.h"

namespace ktr {

// The system made no dialog (out of resources, an invalid owner, refused by a hook): nothing was
// shown, so nothing was answered.
class DialogNotShown : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ModalDialog {
public:
    virtual ~ModalDialog() = default;

    // Shows the dialog over `owner` (disabled meanwhile) until End; returns End's result, or 0
    // when the dialog went without End (destroyed with its owner, its start failed, or its loop
    // met WM_QUIT, after which the system's own result reads IDOK under Wine). Throws
    // DialogNotShown when the system made no dialog. `moreStyle`: border icons and the like
    // beyond a plain dialog's.
    INT_PTR Run(HWND owner, const std::wstring &caption, DWORD moreStyle = 0);

protected:
    // The dialog's window; null before it starts and once it is destroyed.
    HWND Window() const { return window_; }
    HWND Owner() const { return owner_; }
    HWND Item(int id) const { return ::GetDlgItem(window_, id); }
    // Ends the dialog with `result`, which is not 0 (a dialog that went without an answer).
    void End(INT_PTR result) {
        result_ = result;
        ::EndDialog(window_, result);
    }
    // Runs a step of a hook that must go on after the step failed (the failure reported over
    // the dialog); true when the step returned.
    template <typename Action> bool Guarded(Action &&action) {
        return ktr::Guarded(window_, std::forward<Action>(action));
    }

    // Makes the controls; Layout follows at once.
    virtual void Create() = 0;
    // Fonts, positions and the client size for this DPI; centring is done after the first one.
    virtual void Layout(UINT dpi) = 0;
    // Once the dialog is laid out and centred, before it is first shown. A dialog that puts the
    // focus on a control of its own here keeps it there.
    virtual void Started() {}
    virtual void OnCommand(int id, int code) = 0;
    // The close button (or Alt+F4).
    virtual void OnClose() { End(IDCANCEL); }
    // Any message, before the handling above: return true when handled, with the dialog
    // procedure's result in `result`.
    virtual bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR &result);

    // A child control at 0, 0 (Layout places it).
    HWND AddControl(const wchar_t *className, const wchar_t *text, DWORD style, int id,
                    DWORD exStyle = 0);
    // Sets the client area's size in pixels of this DPI.
    void SetClientSize(int width, int height, UINT dpi) const;

private:
    static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Start();

    HWND window_ = nullptr;
    HWND owner_ = nullptr;
    bool started_ = false; // WM_INITDIALOG came: the system made the dialog
    INT_PTR result_ = 0;   // End's
};

} // namespace ktr
