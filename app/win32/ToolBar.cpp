#include "app/win32/ToolBar.h"

#include <string>
#include <vector>

#include "app/Texts.h"
#include "app/win32/Resources.h"
#include "app/win32/ToolBarImages.h"
#include "base/win32/WideText.h"

namespace ktr::app::win32 {
namespace {

constexpr int kImageSize = 20;           // 96-DPI pixels
constexpr int kSeparator = 8;            // its width
constexpr int kSeparators[] = {1, 3, 5}; // between the buttons

} // namespace

ToolBar::~ToolBar() {
    if (images_) ::ImageList_Destroy(images_);
}

void ToolBar::Create(HWND parent, int id) {
    window_ = ::CreateWindowExW(
        0, TOOLBARCLASSNAMEW, L"",
        WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER, 0,
        0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
        ::GetModuleHandleW(nullptr), nullptr);
    ::SendMessageW(window_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    const struct {
        ToolBarImage image;
        int command;
        std::wstring caption;
    } buttons[] = {
        {ToolBarImage::Open, IDM_OPEN, Wide(text::kOpenButton)},
        {ToolBarImage::Start, IDM_START, Wide(text::kStartButton)},
        {ToolBarImage::ComPort, IDM_COM_PORT, Wide(text::kComPortButton)},
        {ToolBarImage::Exit, IDM_EXIT, Wide(text::kExitButton)},
    };
    std::vector<TBBUTTON> items;
    for (const auto &b : buttons) {
        if (!items.empty()) {
            TBBUTTON separator{};
            separator.iBitmap = kSeparator;
            separator.fsStyle = BTNS_SEP;
            items.push_back(separator);
        }
        TBBUTTON button{};
        button.iBitmap = static_cast<int>(b.image);
        button.idCommand = b.command;
        button.fsState = b.command == IDM_START ? 0 : TBSTATE_ENABLED;
        button.fsStyle = BTNS_BUTTON;
        button.iString = reinterpret_cast<INT_PTR>(b.caption.c_str());
        items.push_back(button);
    }
    ::SendMessageW(window_, TB_SETMAXTEXTROWS, 1, 0);
    ::SendMessageW(window_, TB_ADDBUTTONSW, items.size(), reinterpret_cast<LPARAM>(items.data()));
}

void ToolBar::Layout(UINT dpi, int width) {
    font_ = CreateArial(15, dpi);
    ::SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), TRUE);
    const int size = Scale(kImageSize, dpi);
    HIMAGELIST old = images_;
    images_ = CreateToolBarImages(size);
    ::SendMessageW(window_, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images_));
    if (old) ::ImageList_Destroy(old);
    ::SendMessageW(window_, TB_SETBITMAPSIZE, 0, MAKELPARAM(size, size));
    ::SendMessageW(window_, TB_SETPADDING, 0, MAKELPARAM(Scale(4, dpi), Scale(2, dpi)));
    ::SendMessageW(window_, TB_SETBUTTONSIZE, 0, MAKELPARAM(Scale(72, dpi), Scale(40, dpi)));
    TBBUTTONINFOW separator{};
    separator.cbSize = sizeof separator;
    separator.dwMask = TBIF_SIZE | TBIF_BYINDEX;
    separator.cx = static_cast<WORD>(Scale(kSeparator, dpi));
    for (int index : kSeparators)
        ::SendMessageW(window_, TB_SETBUTTONINFOW, index, reinterpret_cast<LPARAM>(&separator));
    ::SetWindowPos(window_, nullptr, 0, Scale(kEdgeHeight, dpi), Scale(width, dpi), Scale(40, dpi),
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

void ToolBar::PaintEdges(HDC dc, UINT dpi, int width) {
    RECT band{0, 0, Scale(width, dpi), Scale(kBandHeight, dpi)};
    ::DrawEdge(dc, &band, EDGE_ETCHED, BF_TOP | BF_BOTTOM);
}

} // namespace ktr::app::win32
