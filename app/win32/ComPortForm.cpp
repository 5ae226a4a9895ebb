/*
 * TComPortForm supplies ModalDialog's hooks and ComPortView's callbacks. presenter_ changes the
 * port list through InsertPortRow, RemovePortRow and DescribePortRow, and rows_ must match
 * ComboBox1 index for index, since owner drawing and the tool tip read rows_ at the combo's index.
 * Create builds the controls and the tool tip, Started starts the presenter and the poll timer,
 * and Layout sizes everything for the DPI. Both timers call PollPorts, and device notices restart
 * the one-shot settle timer. OK passes through presenter_.OkClicked before the dialog ends.
 */
#include "app/win32/ComPortForm.h"

#include <commctrl.h>
#include <dbt.h>

#include <algorithm>

#include "app/ComPortLayout.h"
#include "app/Texts.h"
#include "app/win32/Accessible.h"
#include "app/win32/Box.h"
#include "app/win32/DialogIds.h"
#include "app/win32/WideText.h"
#include "app/win32/WidgetStyle.h"
#include "base/win32/ModalDialog.h"
#include "base/win32/Placement.h"

namespace ktr::app::win32 {
namespace {

using namespace com_port_layout;

constexpr UINT_PTR kPollTimer = 1;   // the steady look, about once a second
constexpr UINT_PTR kSettleTimer = 2; // a look soon after the system said devices changed
constexpr int kColumnGap = 12;       // between the open list's columns, 96-DPI pixels
constexpr int kListHeight = 160;     // the open list's, 96-DPI pixels

// The group boxes and their lists stand on the dialog. A list's height here is the open list's:
// the closed box takes its own from the item height.
Box96 ComboIn(const Box96 &group) {
    // The position comes from the group and kComboBox, but the height is replaced with the open
    // list's.
    Box96 box = Within(group, kComboBox);
    box.height = kListHeight;
    return box;
}

// The width in pixels of the UTF-8 text drawn in this font on the window's DC.
int TextWidth(HWND window, HFONT font, const std::string &text) {
    return TextSize(window, font, Wide(text).c_str()).cx;
}

} // namespace

// rows_ and the control handles are declared after presenter_, so they are initialized after it.
TComPortForm::TComPortForm(MainState &state, comm::PortWatch::PortFactory makePort,
                           PortDetailsSource details)
    : presenter_(*this, state, comm::PortWatch(std::move(makePort)), std::move(details)) {}

TComPortForm::~TComPortForm() = default;

bool TComPortForm::Run(HWND owner) {
    // Any result other than IDOK counts as a cancel.
    return ModalDialog::Run(owner, Wide(text::kComPortCaption)) == IDOK;
}

void TComPortForm::OnCommand(int id, int code) {
    // A new choice refreshes the tool tip.
    if (id == kComPortList && code == CBN_SELCHANGE)
        ShowChosenDetails();
    else if (id == IDOK)
        Button1Click();
    else if (id == IDCANCEL)
        End(IDCANCEL);
}

bool TComPortForm::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR &result) {
    switch (message) {
    case WM_MEASUREITEM:
        // ItemHeight reads dpi_, which Create sets before it adds the list, because this message
        // comes as the owner-drawn list is created.
        reinterpret_cast<MEASUREITEMSTRUCT *>(lParam)->itemHeight = ItemHeight();
        break;
    case WM_DRAWITEM:
        // Only the port list is owner-drawn; anything else gets default handling.
        if (wParam != kComPortList) return false;
        DrawPortItem(*reinterpret_cast<const DRAWITEMSTRUCT *>(lParam));
        break;
    case WM_PAINT:
        Paint();
        break;
    case WM_TIMER:
        // The settle timer fires once and is killed; the poll timer keeps running.
        if (wParam == kSettleTimer) ::KillTimer(Window(), kSettleTimer);
        presenter_.PollPorts();
        break;
    case WM_DEVICECHANGE:
        // A plugged adapter brings several notices: look once they have settled.
        if (wParam == DBT_DEVNODES_CHANGED || wParam == DBT_DEVICEARRIVAL ||
            wParam == DBT_DEVICEREMOVECOMPLETE)
            ::SetTimer(Window(), kSettleTimer, ComPortPresenter::kSettleMs, nullptr);
        break;
    case WM_DESTROY:
        ::KillTimer(Window(), kPollTimer);
        ::KillTimer(Window(), kSettleTimer);
        // Returning false leaves the default handling to go on.
        return false;
    default:
        return false;
    }
    result = TRUE;
    return true;
}

void TComPortForm::Create() {
    // Set before any control is added, for WM_MEASUREITEM.
    dpi_ = DpiOf(Window());
    font_ = CreateFormFont(kFont, dpi_);
    GroupBox1 = ktr::AddControl(Window(), L"BUTTON", Wide(text::kSelectPort).c_str(), BS_GROUPBOX,
                                kComPortGroup, font_);
    ComboBox1 = ktr::AddControl(Window(), L"COMBOBOX", L"",
                                CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS |
                                    WS_VSCROLL | WS_TABSTOP | WS_GROUP,
                                kComPortList, font_);
    GroupBox2 = ktr::AddControl(Window(), L"BUTTON", Wide(text::kSelectRate).c_str(), BS_GROUPBOX,
                                kRateGroup, font_);
    ComboBox2 =
        ktr::AddControl(Window(), L"COMBOBOX", L"",
                        CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, kRateList, font_);
    // Screen readers name each list after its group box, as they would after a label.
    SetAccessibleName(ComboBox1, Wide(text::kSelectPort));
    SetAccessibleName(ComboBox2, Wide(text::kSelectRate));
    // The rates keep RateChoices' order; ShowRateBox later finds the chosen one by its exact text.
    for (const std::string &rate : ComPortPresenter::RateChoices())
        ::SendMessageW(ComboBox2, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(rate).c_str()));
    Button1 = ktr::AddControl(Window(), L"BUTTON", Wide(text::kOk).c_str(),
                              BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, IDOK, font_);
    Button2 = ktr::AddControl(Window(), L"BUTTON", Wide(text::kCancel).c_str(),
                              BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL, font_);
    // The tip is owned by the dialog; TTF_SUBCLASS lets it see the mouse messages of ComboBox1
    // itself.
    toolTip_ =
        ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX, 0, 0, 0,
                          0, Window(), nullptr, ::GetModuleHandleW(nullptr), nullptr);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = Window();
    tool.uId = reinterpret_cast<UINT_PTR>(ComboBox1);
    // The tip reads from toolTipText_'s buffer, whose text ShowChosenDetails replaces.
    tool.lpszText = toolTipText_.data();
    ::SendMessageW(toolTip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void TComPortForm::Started() {
    // A failed start is shown, but the dialog stays open: the details and the poll timer start
    // either way.
    if (const auto failure = presenter_.Start())
        ShowBox(Window(), BoxType::Exception, BoxButtons::Ok, *failure);
    ShowChosenDetails();
    ::SetTimer(Window(), kPollTimer, ComPortPresenter::kPollIntervalMs, nullptr);
}

void TComPortForm::Layout(UINT dpi) {
    // The new font goes to every control before the assignment destroys the old one, so no control
    // is ever left holding a deleted font.
    if (dpi != dpi_ || !font_) {
        dpi_ = dpi;
        Font font = CreateFormFont(kFont, dpi_);
        for (HWND control : {GroupBox1, ComboBox1, GroupBox2, ComboBox2, Button1, Button2})
            ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), TRUE);
        font_ = std::move(font);
    }
    // -1 sets the closed box's selection field and 0 the open list's items.
    for (WPARAM part : {WPARAM(-1), WPARAM(0)})
        ::SendMessageW(ComboBox1, CB_SETITEMHEIGHT, part, ItemHeight());
    PlaceControl(GroupBox1, kGroupBox1, dpi_);
    PlaceControl(ComboBox1, ComboIn(kGroupBox1), dpi_);
    PlaceControl(GroupBox2, kGroupBox2, dpi_);
    PlaceControl(ComboBox2, ComboIn(kGroupBox2), dpi_);
    PlaceControl(Button1, kButton1, dpi_);
    PlaceControl(Button2, kButton2, dpi_);
    // Column widths depend on the font, so they are measured again.
    PortRowsChanged();
    // The tip's lines (one each for device, description, maker and USB ids) wrap at its width.
    ::SendMessageW(toolTip_, TTM_SETMAXTIPWIDTH, 0, Scale(400, dpi_));
    // false: the dialog is sized here but not centred.
    SizeDialog(Window(), kClientWidth, kClientHeight, dpi_, false);
    ::InvalidateRect(Window(), nullptr, TRUE);
}

// Panel1: a raised panel behind the group boxes.
void TComPortForm::Paint() {
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(Window(), &paint);
    RECT panel = ScaledRect(kPanel1, dpi_);
    ::DrawEdge(dc, &panel, BDR_RAISEDINNER, BF_RECT);
    ::EndPaint(Window(), &paint);
}

int TComPortForm::ItemHeight() const {
    // For example, 16 pixels at 96 DPI and 24 at 144 DPI.
    return Scale(16, dpi_);
}

// The closed box shows "COMn" alone; the open list adds the device and the description.
void TComPortForm::DrawPortItem(const DRAWITEMSTRUCT &item) {
    // The background is filled first, so an item without a row is still cleared.
    const bool selected = item.itemState & ODS_SELECTED;
    ::FillRect(item.hDC, &item.rcItem,
               ::GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    // itemID is -1 when the list has no item to draw.
    if (item.itemID == static_cast<UINT>(-1) || item.itemID >= rows_.size()) return;
    const PortRow &row = rows_[item.itemID];
    ::SetBkMode(item.hDC, TRANSPARENT);
    ::SetTextColor(item.hDC, ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    HGDIOBJ old = ::SelectObject(item.hDC, font_);
    RECT cell = item.rcItem;
    cell.left += Scale(2, dpi_);
    // Each column runs from its start to the item's right edge and is cut with an ellipsis.
    auto draw = [&](const std::string &text, int from) {
        RECT at = cell;
        at.left = cell.left + from;
        const std::wstring wide = Wide(text);
        ::DrawTextW(item.hDC, wide.c_str(), static_cast<int>(wide.size()), &at,
                    DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    };
    draw(row.name, 0);
    // ODS_COMBOBOXEDIT marks the closed box's field, which shows the name alone.
    if (!(item.itemState & ODS_COMBOBOXEDIT)) {
        draw(row.device, columns_[0]);
        draw(row.description, columns_[1]);
    }
    ::SelectObject(item.hDC, old);
    if (item.itemState & ODS_FOCUS) ::DrawFocusRect(item.hDC, &item.rcItem);
}

void TComPortForm::Button1Click() {
    // A failure is shown, and the dialog still ends with IDOK, as long as its window is still
    // there.
    if (const auto failure = presenter_.OkClicked())
        ShowBox(Window(), BoxType::Exception, BoxButtons::Ok, *failure);
    if (Window()) End(IDOK);
}

void TComPortForm::InsertPortRow(int row, const PortRow &port) {
    // rows_ changes before the list does, so any drawing the list does at the new index finds its
    // row.
    rows_.insert(rows_.begin() + row, port);
    ::SendMessageW(ComboBox1, CB_INSERTSTRING, static_cast<WPARAM>(row),
                   reinterpret_cast<LPARAM>(Wide(port.name).c_str()));
}

void TComPortForm::RemovePortRow(int row) {
    rows_.erase(rows_.begin() + row);
    ::SendMessageW(ComboBox1, CB_DELETESTRING, static_cast<WPARAM>(row), 0);
}

void TComPortForm::DescribePortRow(int row, const PortRow &port) {
    // row must be a valid index; nothing checks it here.
    rows_[static_cast<std::size_t>(row)] = port;
    ::InvalidateRect(ComboBox1, nullptr, FALSE);
    ShowChosenDetails();
}

// The closed box's tool tip is the chosen port's.
void TComPortForm::ShowChosenDetails() {
    const int row = ChosenPortRow();
    // The check covers -1 (CB_ERR) when nothing is chosen, which gives an empty tip.
    toolTipText_ = row >= 0 && row < static_cast<int>(rows_.size())
                       ? Wide(rows_[static_cast<std::size_t>(row)].toolTip)
                       : std::wstring();
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = Window();
    tool.uId = reinterpret_cast<UINT_PTR>(ComboBox1);
    tool.lpszText = toolTipText_.data();
    ::SendMessageW(toolTip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

// The open list is as wide as its longest device and description need, never narrower than
// the box; the box itself keeps "COMn" alone.
void TComPortForm::PortRowsChanged() {
    // The widest name, device and description, in that order.
    int widths[3] = {0, 0, 0};
    for (const PortRow &row : rows_) {
        widths[0] = std::max(widths[0], TextWidth(ComboBox1, font_, row.name));
        widths[1] = std::max(widths[1], TextWidth(ComboBox1, font_, row.device));
        widths[2] = std::max(widths[2], TextWidth(ComboBox1, font_, row.description));
    }
    const int gap = Scale(kColumnGap, dpi_);
    columns_[0] = widths[0] + gap;
    // The gap before the description is added only when some description has text. For example, at
    // 96 DPI with name 40, device 60 and description 100: columns_ are 52 and 124, and the wanted
    // width is 4 + 124 + 100 plus the scroll bar.
    columns_[1] = columns_[0] + widths[1] + (widths[2] > 0 ? gap : 0);
    const int wanted = Scale(4, dpi_) + columns_[1] + widths[2] + ::GetSystemMetrics(SM_CXVSCROLL);
    ::SendMessageW(ComboBox1, CB_SETDROPPEDWIDTH,
                   static_cast<WPARAM>(std::max(wanted, Scale(kComboBox.width, dpi_))), 0);
}

int TComPortForm::ChosenPortRow() const {
    // CB_ERR (-1) when nothing is chosen.
    return static_cast<int>(::SendMessageW(ComboBox1, CB_GETCURSEL, 0, 0));
}

void TComPortForm::ChoosePortRow(int row) {
    ::SendMessageW(ComboBox1, CB_SETCURSEL, static_cast<WPARAM>(row), 0);
    ShowChosenDetails();
}

void TComPortForm::ShowRateBox(bool visible, const std::string &chosen) {
    // Starting from -1 searches the whole list; a rate that is not found gives CB_ERR, which
    // clears the selection.
    const LRESULT at = ::SendMessageW(ComboBox2, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                      reinterpret_cast<LPARAM>(Wide(chosen).c_str()));
    ::SendMessageW(ComboBox2, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    for (HWND control : {GroupBox2, ComboBox2})
        ::ShowWindow(control, visible ? SW_SHOWNA : SW_HIDE);
}

std::string TComPortForm::ChosenPortText() const {
    const int row = ChosenPortRow();
    // The name comes from rows_, not from the list's text.
    return row >= 0 && row < static_cast<int>(rows_.size()) ? rows_[row].name : std::string();
}

std::string TComPortForm::ChosenRateText() const {
    // For a drop-down list, the window text is the text of the chosen item.
    return Utf8(WindowText(ComboBox2));
}

} // namespace ktr::app::win32
