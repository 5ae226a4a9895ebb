/*
 * Builds and runs the program's main window. It registers the class, makes the menu with its
 * keyboard shortcuts, the controls and the presenter, and lays everything out at the window's DPI.
 * Messages reach Procedure, which finds the form in the window's user data and runs Handle inside
 * Guarded. Commands, timer ticks and drops go on to MainPresenter methods, which call back into
 * the form through the view methods at the end of the file. ShowGuidedMode hides the tool bar and
 * Panel1, removes menus not marked guided and stops file drops, and Layout then skips what it hid.
 */
#include "app/win32/Main.h"

#include <shellapi.h>

#include <stdexcept>
#include <tuple>
#include <vector>

#include "app/GuidedSequence.h"
#include "app/IniFolder.h"
#include "app/MainLayout.h"
#include "app/MainMenu.h"
#include "app/Texts.h"
#include "app/win32/AboutBox.h"
#include "app/win32/Box.h"
#include "app/win32/CommandIds.h"
#include "app/win32/Dialogs.h"
#include "app/win32/ExceptionBox.h"
#include "app/win32/FileDropTarget.h"
#include "app/win32/LinkLabel.h"
#include "app/win32/OpenDialog.h"
#include "app/win32/Pictures.h"
#include "app/win32/ProgramFile.h"
#include "app/win32/Resources.h"
#include "app/win32/Settings.h"
#include "app/win32/WideText.h"
#include "app/win32/WidgetStyle.h"
#include "base/win32/Placement.h"
#include "base/win32/WideText.h"

namespace ktr::app::win32 {
namespace {

using namespace main_layout;

constexpr wchar_t kWindowClass[] = L"KtrMainForm";

constexpr int kFileBoxMargin = 4; // 96-DPI pixels inside the file box, either side of the path

// The only timer the window uses. Its ticks run Timer1Timer at GuidedSequence::kStepMs intervals.
constexpr UINT_PTR kTimer1 = 1;

// Guided mode loses the minimise box. ShowGuidedMode switches the window to kGuidedStyle.
constexpr DWORD kManualStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kGuidedStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;

// The controls of Panel1: hidden with it in guided mode.
constexpr int kPanel1Items[] = {IDC_IMAGE1, IDC_LABEL5, IDC_LABEL1, IDC_EDIT1};

void SetFont(HWND control, HFONT font) {
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

void Move(HWND control, int x, int y, int width, int height) {
    ::SetWindowPos(control, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The menu bar as MainMenus describes it, and the shortcuts of its items.
HMENU CreateMainMenu(std::vector<ACCEL> &shortcuts) {
    HMENU bar = ::CreateMenu();
    for (const MainMenu &m : MainMenus()) {
        HMENU popup = ::CreatePopupMenu();
        for (const MainMenuItem &item : m.items) {
            if (item.separatorBefore) ::AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
            // The item and its accelerator share the command's id, so both arrive as the same
            // WM_COMMAND.
            const auto id = static_cast<WORD>(CommandId(item.command));
            std::wstring text = Wide(item.text);
            if (item.ctrlKey) {
                // The text after the tab is shown right-aligned in the menu. For ctrlKey 'O' the
                // item reads "\tCtrl+O", and the accelerator is virtual key 'O' with Ctrl.
                text += L"\tCtrl+" + std::wstring(1, static_cast<wchar_t>(item.ctrlKey));
                shortcuts.push_back({FVIRTKEY | FCONTROL, static_cast<WORD>(item.ctrlKey), id});
            }
            ::AppendMenuW(popup, MF_STRING, id, text.c_str());
        }
        ::AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), Wide(m.title).c_str());
    }
    return bar;
}

} // namespace

TMainForm::TMainForm(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}

// While window_ is still set, DestroyWindow here runs WM_DESTROY, which writes the settings. The
// icons are destroyed only after the window that shows them is gone.
TMainForm::~TMainForm() {
    if (accelerators_) ::DestroyAcceleratorTable(accelerators_);
    if (window_) ::DestroyWindow(window_);
    for (HICON icon : {smallIcon_, bigIcon_})
        if (icon) ::DestroyIcon(icon);
}

void TMainForm::Create() {
    // The class is registered once per process. A failure is remembered, so every later Create
    // throws.
    static const bool registered = [] {
        WNDCLASSEXW c{};
        c.cbSize = sizeof c;
        c.lpfnWndProc = Procedure;
        c.hInstance = ::GetModuleHandleW(nullptr);
        c.hIcon = ::LoadIconW(c.hInstance, MAKEINTRESOURCEW(IDI_PROGRAM));
        c.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        c.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        c.lpszClassName = kWindowClass;
        return ::RegisterClassExW(&c) != 0;
    }();
    if (!registered)
        throw std::runtime_error("The main window's class could not be registered: " +
                                 SystemErrorText(::GetLastError()));
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    std::vector<ACCEL> shortcuts;
    HMENU menu = CreateMainMenu(shortcuts);
    // The table keeps its own copy of the shortcuts, so the vector may go when Create returns.
    accelerators_ = ::CreateAcceleratorTableW(shortcuts.data(), static_cast<int>(shortcuts.size()));
    // The form travels in lpCreateParams, so Procedure attaches it at WM_NCCREATE, before
    // CreateWindowExW returns.
    window_ = ::CreateWindowExW(WS_EX_CONTROLPARENT, kWindowClass, L"", kManualStyle, CW_USEDEFAULT,
                                CW_USEDEFAULT, 0, 0, nullptr, menu, instance, this);
    // A menu is destroyed along with its window only once it is attached, so when creation fails
    // it is freed here.
    if (!window_) ::DestroyMenu(menu);
    if (!window_)
        throw std::runtime_error("The main window could not be made: " +
                                 SystemErrorText(::GetLastError()));
    // The controls exist before the presenter is made, and the presenter is given this form as its
    // view.
    BuildControls();

    // What the presenter finds at its start: the settings file's folder, the version resource.
    const SettingsFiles settings = SettingsFilesOfProgram();
    settingsPath_ = settings.path;
    const std::string iniFolder = ReadIniFolder(settings, ProgramFolder());
    presenter_ = std::make_unique<MainPresenter>(static_cast<MainView &>(*this), state_, arguments_,
                                                 iniFolder, VersionTextOfProgram());
    ::SetWindowTextW(window_, Wide(presenter_->Caption()).c_str());
    // GuidedMode is read after the presenter is made, since the presenter is given state_. In
    // guided mode drops are never registered.
    if (!state_.GuidedMode) TakeDrops();
    // Layout sets the window's size first, because CentreWindowOn centres the current rectangle.
    Layout(DpiOf(window_));
    RECT screen;
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &screen, 0);
    CentreWindowOn(window_, screen);

    aboutBox_ = std::make_unique<TAboutBox>(state_.VersionText);
}

// Files that the presenter would not take are refused while they are dragged (the no-drop
// cursor). Without OLE on this thread only the drop itself reaches the window (WM_DROPFILES).
void TMainForm::TakeDrops() {
    dropTarget_ = std::make_unique<DropTargetRegistration>(
        window_,
        [this](const DroppedFiles &files) {
            bool accepted = false;
            // Guarded keeps an exception out of the OLE call. A failure shows the exception box
            // and counts as a refusal.
            Guarded(window_, [&] { accepted = presenter_ && presenter_->AcceptsDrop(files); });
            return accepted;
        },
        [this](const DroppedFiles &files) {
            Guarded(window_, [&] {
                if (presenter_) presenter_->WMDropFiles(files);
            });
        });
    // Registration fails without OLE on this thread. The target is then dropped and the window
    // asks for WM_DROPFILES instead.
    if (!dropTarget_->Registered()) {
        dropTarget_.reset();
        ::DragAcceptFiles(window_, TRUE);
    }
}

void TMainForm::Show(int showCommand) {
    ::ShowWindow(window_, showCommand);
    ::UpdateWindow(window_);
    // The window starts with the keyboard in the file box (WM_SETFOCUS).
}

bool TMainForm::PreTranslateMessage(MSG &message) {
    if (!window_) return false;
    // Accelerators come before the dialog manager, so Ctrl shortcuts reach their commands even
    // while the file box has the keyboard. IsDialogMessageW then moves the focus with Tab between
    // the controls.
    if (accelerators_ && ::TranslateAcceleratorW(window_, accelerators_, &message)) return true;
    return ::IsDialogMessageW(window_, &message) != FALSE;
}

HWND TMainForm::Item(int id) const {
    return ::GetDlgItem(window_, id);
}

void TMainForm::BuildControls() {
    toolBar_.Create(window_, IDC_TOOLBAR);
    // Panel1: its controls stand directly on the window.
    const std::wstring link = Wide(text::kLink);
    CreatePictureWindow(window_, IDC_IMAGE1, Picture::Program, link.c_str(), {.handCursor = true});
    HWND tooltip = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                     WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0, 0, 0, window_,
                                     nullptr, ::GetModuleHandleW(nullptr), nullptr);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    // TTF_IDISHWND makes uId the picture's window, and TTF_SUBCLASS lets the tooltip watch that
    // window's mouse messages itself.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(Item(IDC_IMAGE1));
    tool.lpszText = const_cast<wchar_t *>(link.c_str());
    ::SendMessageW(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));

    // The link label and the picture carry the same link text, and their clicks go through
    // OnCommand.
    CreateLinkLabel(window_, IDC_LABEL5, link.c_str());
    // The label before the file box names it for screen readers.
    AddControl(window_, L"STATIC", Wide(text::kFileName).c_str(), SS_NOPREFIX, IDC_LABEL1);
    AddControl(window_, L"EDIT", L"", WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL, IDC_EDIT1, nullptr,
               WS_EX_CLIENTEDGE);

    // Panel2: the splash picture with the program's name over it.
    panel2_ = CreatePictureWindow(window_, IDC_PANEL2, Picture::Splash,
                                  Wide(text::kSplashPicture).c_str());
    AddControl(panel2_, L"STATIC", Wide(text::kSplashName).c_str(), SS_NOPREFIX, IDC_LABEL2);
    AddControl(panel2_, L"STATIC", Wide(text::kSplashLine).c_str(), SS_NOPREFIX, IDC_LABEL3);
    AddControl(panel2_, L"STATIC", Wide(CopyrightNotice()).c_str(), SS_NOPREFIX, IDC_LABEL4);

    AddControl(window_, STATUSCLASSNAMEW, L"", CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER,
               IDC_STATUSBAR);
}

// Everything that depends on the DPI: fonts, images, positions and the window's size.
void TMainForm::Layout(UINT dpi) {
    // s turns 96-DPI layout sizes into pixels: at 120 DPI, s(100) = MulDiv(100, 120, 96) = 125.
    const auto s = [dpi](int pixels) { return Scale(pixels, dpi); };
    const int width = s(kClientWidth);
    // In guided mode the tool bar and Panel1's controls are hidden, so they are neither placed nor
    // given fonts.
    if (!guided_) {
        toolBar_.Layout(dpi);
        // Panel1's controls stand on the window, placed from the panel's corner.
        const int top = s(kPanel1.y);
        Move(Item(IDC_IMAGE1), s(kImage1.x), top + s(kImage1.y), s(kImage1.width),
             s(kImage1.height));
        // The fonts are made again for each DPI and kept in members, because WM_SETFONT does not
        // give the control ownership of a font.
        linkFont_ = CreateFormFont(kLabel5Font, dpi);
        PlaceLinkLabel(Item(IDC_LABEL5), linkFont_.get(), s(kLabel5.x), top + s(kLabel5.y), dpi);
        fileFont_ = CreateFormFont(kFileFont, dpi);
        HWND edit1 = Item(IDC_EDIT1);
        SetFont(edit1, fileFont_.get());
        Move(edit1, s(kEdit1.x), top + s(kEdit1.y), s(kEdit1.width), s(kEdit1.height));
        // The box's own margins follow the font, which the system may replace (a Japanese one
        // for Arial) and which are not scaled: the path kept off the border at every density.
        ::SendMessageW(edit1, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN,
                       MAKELPARAM(s(kFileBoxMargin), s(kFileBoxMargin)));
        // The label in the same font on the line of the box's text, which the box places itself.
        RECT line{};
        ::SendMessageW(edit1, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&line));
        ::MapWindowPoints(edit1, window_, reinterpret_cast<POINT *>(&line), 2);
        // EM_GETRECT gives the box's text rectangle in its own coordinates. Mapped to the window,
        // its top is where the label's text goes, so both lines sit on one line.
        PlaceLabel(Item(IDC_LABEL1), fileFont_.get(), s(kLabel1.x), line.top);
    }
    PlaceControl(panel2_, Panel2Box(guided_), dpi);
    nameFont_ = CreateFormFont(kLabel2Font, dpi);
    PlaceLabel(::GetDlgItem(panel2_, IDC_LABEL2), nameFont_.get(), s(kLabel2.x), s(kLabel2.y));
    subtitleFont_ = CreateFormFont(kLabel3Font, dpi);
    PlaceLabel(::GetDlgItem(panel2_, IDC_LABEL3), subtitleFont_.get(), s(kLabel3.x), s(kLabel3.y));
    HWND label4 = ::GetDlgItem(panel2_, IDC_LABEL4);
    copyrightFont_ = CreateFormFont(kLabel4Font, dpi);
    const SIZE copyright = TextSize(label4, copyrightFont_.get(), Wide(CopyrightNotice()).c_str());
    PlaceLabel(label4, copyrightFont_.get(), width - copyright.cx - s(kLabel4RightMargin),
               s(kLabel4Top));
    PlaceControl(Item(IDC_STATUSBAR), StatusBarBox(guided_), dpi);
    SetIcons(dpi);
    // The layout fixes the client area, not the frame. SetClientSize adds the frame, which depends
    // on the DPI and on the style.
    SetClientSize(width, s(ClientHeight(guided_)), dpi);
    ::InvalidateRect(window_, nullptr, TRUE);
}

// The program's icon drawn for this DPI's sizes (the icon file holds several) in the caption and
// in the task bar.
void TMainForm::SetIcons(UINT dpi) {
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    // Each icon is loaded at the size the system uses at this DPI. The old one is destroyed only
    // after the window has been given the new one.
    for (auto [which, metric, icon] : {std::tuple{ICON_SMALL, SM_CXSMICON, &smallIcon_},
                                       std::tuple{ICON_BIG, SM_CXICON, &bigIcon_}}) {
        const int size = ::GetSystemMetricsForDpi(metric, dpi);
        HICON old = *icon;
        *icon = static_cast<HICON>(
            ::LoadImageW(instance, MAKEINTRESOURCEW(IDI_PROGRAM), IMAGE_ICON, size, size, 0));
        ::SendMessageW(window_, WM_SETICON, which, reinterpret_cast<LPARAM>(*icon));
        if (old) ::DestroyIcon(old);
    }
}

void TMainForm::SetClientSize(int width, int height, UINT dpi) {
    // The style is read from the window, since ShowGuidedMode changes it after creation.
    const auto style = static_cast<DWORD>(::GetWindowLongPtrW(window_, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(::GetWindowLongPtrW(window_, GWL_EXSTYLE));
    RECT frame{0, 0, width, height};
    ::AdjustWindowRectExForDpi(&frame, style, TRUE, exStyle, dpi);
    ::SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    // The menu bar may be higher than the system reckons: measure and make up the difference.
    RECT client;
    ::GetClientRect(window_, &client);
    // When the client area comes out short, for example 3 pixels because the menu bar is taller,
    // dy = 3 and the window is made 3 pixels taller. The second call skips SWP_FRAMECHANGED,
    // because the frame is already set.
    const int dx = width - client.right, dy = height - client.bottom;
    if (dx || dy)
        ::SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left + dx,
                       frame.bottom - frame.top + dy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK TMainForm::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_NCCREATE is the first message that carries the form. Earlier messages such as
    // WM_GETMINMAXINFO find zero in the user data and go to DefWindowProcW.
    if (message == WM_NCCREATE) {
        auto *form =
            static_cast<TMainForm *>(reinterpret_cast<CREATESTRUCTW *>(lParam)->lpCreateParams);
        form->window_ = window;
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto *form = reinterpret_cast<TMainForm *>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!form) return ::DefWindowProcW(window, message, wParam, lParam);
    // Nothing may unwind through the system's frames: an exception that escapes a handler ends
    // in the exception box, and the program goes on.
    LRESULT result = 0;
    Guarded(window, [&] { result = form->Handle(message, wParam, lParam); });
    return result;
}

LRESULT TMainForm::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        OnCommand(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_TIMER:
        // A tick of any other timer is ignored.
        if (wParam == kTimer1) Run(&MainPresenter::Timer1Timer);
        return 0;
    case WM_DROPFILES:
        OnDropFiles(reinterpret_cast<HDROP>(wParam));
        return 0;
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_CTLCOLORSTATIC:
        return OnControlColour(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_SETCURSOR:
        // The hand cursor is shown only while the mouse is in the link label's client area.
        // Elsewhere the default procedure sets the cursor.
        if (reinterpret_cast<HWND>(wParam) == Item(IDC_LABEL5) && LOWORD(lParam) == HTCLIENT) {
            ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
            return TRUE;
        }
        break;
    case WM_DPICHANGED: {
        // The new DPI is in the high word of wParam. Layout already sets the window's size for it,
        // so only the position of the suggested rectangle is taken.
        Layout(HIWORD(wParam));
        const auto *suggested = reinterpret_cast<const RECT *>(lParam);
        ::SetWindowPos(window_, nullptr, suggested->left, suggested->top, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_ACTIVATE:
        // The keyboard goes back where it was when the window lost it (after a box, too).
        if (LOWORD(wParam) == WA_INACTIVE) {
            // Only a child of this window is remembered, so a focus in another window is never
            // restored here.
            HWND focus = ::GetFocus();
            if (focus && ::IsChild(window_, focus)) focus_ = focus;
        }
        break;
    case WM_SETFOCUS:
        // In guided mode the file box is hidden, so no control is given the keyboard. A remembered
        // control that is now hidden gives way to the file box.
        if (!guided_) ::SetFocus(focus_ && ::IsWindowVisible(focus_) ? focus_ : Item(IDC_EDIT1));
        return 0;
    case WM_QUERYENDSESSION:
        return sessionEnd_.Query(window_);
    case WM_ENDSESSION:
        sessionEnd_.Ended();
        // The user logs off or the system shuts down: the process ends once this returns, and
        // no WM_DESTROY comes. A box now would only hold the session up: a failure goes untold.
        if (wParam) {
            try {
                // Any failure is swallowed, since the process ends right after this message.
                WriteSettings();
            } catch (...) {
            }
        }
        return 0;
    case WM_DESTROY:
        ::KillTimer(window_, kTimer1);
        // The drop target is revoked while the window still exists, as DropTargetRegistration
        // requires.
        dropTarget_.reset();
        FormDestroy();
        ::PostQuitMessage(0);
        return 0;
    case WM_NCDESTROY:
        ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        // With the user data cleared, later messages go straight to DefWindowProcW. A null window_
        // keeps the destructor from destroying the window a second time.
        window_ = nullptr;
        break;
    default:
        break;
    }
    return ::DefWindowProcW(window_, message, wParam, lParam);
}

void TMainForm::Run(void (MainPresenter::*handler)()) {
    // Before the presenter exists, commands and timer ticks are ignored.
    if (presenter_) (presenter_.get()->*handler)();
}

void TMainForm::OnCommand(int id, int code) {
    switch (id) {
    case IDM_OPEN:
        return Run(&MainPresenter::Open1Click);
    case IDM_GET_FIRMWARE:
        return Run(&MainPresenter::GetFirmware1Click);
    case IDM_EXIT:
        return Run(&MainPresenter::Exit1Click);
    case IDM_START:
        return Run(&MainPresenter::Send1Click);
    case IDM_COM_PORT:
        return Run(&MainPresenter::Comm2Click);
    case IDM_ABOUT:
        return Run(&MainPresenter::AboutClick);
    case IDC_EDIT1:
        if (code == EN_CHANGE) Run(&MainPresenter::Edit1Change);
        return;
    case IDC_IMAGE1:
        // A double-click on the picture runs the same handler as IDM_GET_FIRMWARE. A single click
        // does nothing.
        if (code == STN_DBLCLK) Run(&MainPresenter::GetFirmware1Click);
        return;
    case IDC_LABEL5:
        // The second click of a double-click comes as STN_DBLCLK: one page per double-click.
        if (code == STN_CLICKED) Run(&MainPresenter::GetFirmware1Click);
        return;
    default:
        return;
    }
}

void TMainForm::OnDropFiles(HDROP drop) {
    // The names are copied before DragFinish frees the drop's memory.
    const DroppedFiles files = FilesOf(drop);
    ::DragFinish(drop);
    if (presenter_) presenter_->WMDropFiles(files);
}

void TMainForm::OnPaint() {
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(window_, &paint);
    // The tool bar's edges are painted only while the tool bar is shown.
    if (!guided_) ToolBar::PaintEdges(dc, DpiOf(window_));
    ::EndPaint(window_, &paint);
}

LRESULT TMainForm::OnControlColour(HDC dc, HWND control) {
    const int id = ::GetDlgCtrlID(control);
    if (id == IDC_LABEL5) {
        ::SetTextColor(dc, ColorRefOf(kLabel5Colour));
        ::SetBkMode(dc, TRANSPARENT);
        // The face-colour brush fills the label's background, and the link colour is used for its
        // text.
        return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
    }
    if (::GetParent(control) == panel2_) { // over the splash picture
        // The colours are indexed by id - IDC_LABEL2, so IDC_LABEL2, IDC_LABEL3 and IDC_LABEL4
        // must be consecutive ids in that order.
        const Rgb colours[] = {kLabel2Colour, kLabel3Colour, kLabel4Colour};
        ::SetTextColor(dc, ColorRefOf(colours[id - IDC_LABEL2]));
        ::SetBkMode(dc, TRANSPARENT);
        // The null brush paints nothing, so the splash picture shows behind the text.
        return reinterpret_cast<LRESULT>(::GetStockObject(NULL_BRUSH));
    }
    return ::DefWindowProcW(window_, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                            reinterpret_cast<LPARAM>(control));
}

void TMainForm::FormDestroy() {
    // The window is going: the box, if any, has no owner.
    Guarded(nullptr, [&] { WriteSettings(); });
}

void TMainForm::WriteSettings() {
    // Nothing is written before the presenter exists, because the folder to store comes from it.
    if (presenter_) WriteIniFolder(settingsPath_, presenter_->IniFolderToStore());
}

void TMainForm::ShowGuidedMode() {
    guided_ = true;
    HMENU menu = ::GetMenu(window_);
    const std::vector<MainMenu> &menus = MainMenus();
    // Menus are deleted from the last position down, so a deletion does not shift positions still
    // to be checked. With menus 0 and 2 not guided, position 2 goes first and then position 0.
    for (auto position = static_cast<int>(menus.size()) - 1; position >= 0; --position)
        if (!menus[static_cast<std::size_t>(position)].guided)
            ::DeleteMenu(menu, static_cast<UINT>(position), MF_BYPOSITION);
    ::DrawMenuBar(window_);
    ::ShowWindow(Item(IDC_TOOLBAR), SW_HIDE);
    for (int id : kPanel1Items)
        ::ShowWindow(Item(id), SW_HIDE);
    // A dialog's border.
    ::SetWindowLongPtrW(window_, GWL_STYLE, kGuidedStyle);
    ::SetWindowLongPtrW(window_, GWL_EXSTYLE,
                        ::GetWindowLongPtrW(window_, GWL_EXSTYLE) | WS_EX_DLGMODALFRAME);
    // From here on drops are refused: the OLE target is revoked and WM_DROPFILES is turned off.
    dropTarget_.reset();
    ::DragAcceptFiles(window_, FALSE);
}

// The Start command is enabled or greyed in both places it appears, the tool bar button and the
// menu item.
void TMainForm::SetStartEnabled(bool enabled) {
    ::SendMessageW(Item(IDC_TOOLBAR), TB_ENABLEBUTTON, IDM_START, MAKELPARAM(enabled ? 1 : 0, 0));
    ::EnableMenuItem(::GetMenu(window_), IDM_START,
                     MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

std::string TMainForm::FileBoxText() const {
    return Utf8(WindowText(Item(IDC_EDIT1)));
}

void TMainForm::SetFileBoxText(const std::string &text) {
    const std::wstring wide = Wide(text);
    // Setting the same text would still send EN_CHANGE and run Edit1Change again.
    if (wide == WindowText(Item(IDC_EDIT1))) return; // the same text is no change
    ::SetWindowTextW(Item(IDC_EDIT1), wide.c_str()); // EN_CHANGE: Edit1Change
}

// Calling SetTimer again with the same id restarts the interval.
void TMainForm::StartStepTimer() {
    ::SetTimer(window_, kTimer1, GuidedSequence::kStepMs, nullptr);
}

void TMainForm::StopStepTimer() {
    ::KillTimer(window_, kTimer1);
}

BoxAnswer TMainForm::ShowBox(BoxType type, BoxButtons buttons, const std::string &text) {
    return win32::ShowBox(window_, type, buttons, text);
}

std::optional<std::string> TMainForm::OpenFile(const OpenFileRequest &request) {
    return RunOpenDialog(window_, request);
}

bool TMainForm::RunComPortDialog() {
    return win32::RunComPortDialog(window_, state_);
}

void TMainForm::RunUpdateDialog(update::Family family) {
    win32::RunUpdateDialog(window_, family, state_);
}

void TMainForm::ShowAboutBox() {
    // The about box is made once in Create and shown modally over the window each time.
    aboutBox_->ShowModal(window_);
}

void TMainForm::OpenUrl(const std::string &url) {
    ::ShellExecuteW(nullptr, L"open", Wide(url).c_str(), nullptr, nullptr, SW_SHOW);
}

// Closed once the handler that asks has returned, as when the user closes it.
void TMainForm::CloseWindow() {
    ::PostMessageW(window_, WM_CLOSE, 0, 0);
}

} // namespace ktr::app::win32
