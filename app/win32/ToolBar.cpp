/*
 * Builds the main window's toolbar from the kToolBarItems table and fits it to a DPI. Create must
 * come first: it makes the window and adds a separator between each two buttons, while the font,
 * image list and every size are set only by Layout. Layout may be called again, and each call
 * replaces the font and image list of the last. The bar sits inside the band kToolBar1, centred in
 * its height. PaintEdges draws the band's etched lines on the parent's paint DC.
 */
#include "app/win32/ToolBar.h"

#include <string>
#include <vector>

#include "app/MainLayout.h"
#include "app/MainToolBar.h"
#include "app/win32/CommandIds.h"
#include "app/win32/ToolBarImages.h"
#include "app/win32/WidgetStyle.h"
#include "base/win32/Placement.h"
#include "base/win32/WideText.h"

namespace ktr::app::win32 {
namespace {

using namespace main_layout;

// The band's lines share what the buttons leave of its height.
constexpr int kEdgeHeight = (kToolBar1.height - kToolButtonHeight) / 2;

} // namespace

// The image list belongs to this object: a toolbar does not destroy the list it is given.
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
    // All captions are made before any pointer to them is taken, so no growth of the vector moves
    // them while iString holds them.
    std::vector<std::wstring> captions;
    for (const ToolBarItem &item : kToolBarItems)
        captions.push_back(Wide(item.caption));
    std::vector<TBBUTTON> buttons;
    for (std::size_t i = 0; i < std::size(kToolBarItems); ++i) {
        const ToolBarItem &item = kToolBarItems[i];
        // A separator goes before every button but the first, so n items give 2n-1 entries; a
        // separator's iBitmap is its width.
        if (!buttons.empty()) {
            TBBUTTON separator{};
            separator.iBitmap = kToolSeparatorWidth;
            separator.fsStyle = BTNS_SEP;
            buttons.push_back(separator);
        }
        TBBUTTON button{};
        button.iBitmap = static_cast<int>(item.image);
        button.idCommand = CommandId(item.command);
        button.fsState = item.enabled ? TBSTATE_ENABLED : 0;
        button.fsStyle = BTNS_BUTTON;
        button.iString = reinterpret_cast<INT_PTR>(captions[i].c_str());
        buttons.push_back(button);
    }
    ::SendMessageW(window_, TB_SETMAXTEXTROWS, 1, 0);
    ::SendMessageW(window_, TB_ADDBUTTONSW, buttons.size(),
                   reinterpret_cast<LPARAM>(buttons.data()));
}

void ToolBar::Layout(UINT dpi) {
    // The toolbar only borrows the font through WM_SETFONT, so font_ keeps it alive.
    font_ = CreateFormFont(kToolBarFont, dpi);
    ::SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), TRUE);
    const int size = Scale(kToolImageSize, dpi);
    // The new list is set before the old one is destroyed, so the toolbar never holds a freed
    // list.
    HIMAGELIST old = images_;
    images_ = CreateToolBarImages(size);
    ::SendMessageW(window_, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images_));
    if (old) ::ImageList_Destroy(old);
    ::SendMessageW(window_, TB_SETBITMAPSIZE, 0, MAKELPARAM(size, size));
    ::SendMessageW(window_, TB_SETPADDING, 0, MAKELPARAM(Scale(4, dpi), Scale(2, dpi)));
    ::SendMessageW(window_, TB_SETBUTTONSIZE, 0,
                   MAKELPARAM(Scale(kToolButtonWidth, dpi), Scale(kToolButtonHeight, dpi)));
    // The separators stand between the buttons, at the odd indexes.
    TBBUTTONINFOW separator{};
    separator.cbSize = sizeof separator;
    separator.dwMask = TBIF_SIZE | TBIF_BYINDEX;
    separator.cx = static_cast<WORD>(Scale(kToolSeparatorWidth, dpi));
    // With three items the entries are button, separator, button, separator, button: index takes 1
    // and 3 and stops before 5 = 2*3-1.
    for (std::size_t index = 1; index + 1 < 2 * std::size(kToolBarItems); index += 2)
        ::SendMessageW(window_, TB_SETBUTTONINFOW, index, reinterpret_cast<LPARAM>(&separator));
    // The bar is only as high as a button and starts kEdgeHeight below the band's top, so the
    // lines have equal room above and below: a band 40 high with buttons 30 high puts it 5 down.
    PlaceControl(window_,
                 {kToolBar1.x, kToolBar1.y + kEdgeHeight, kToolBar1.width, kToolButtonHeight}, dpi);
}

void ToolBar::PaintEdges(HDC dc, UINT dpi) {
    // BF_TOP | BF_BOTTOM draws the two lines only, with no sides.
    RECT band = ScaledRect(kToolBar1, dpi);
    ::DrawEdge(dc, &band, EDGE_ETCHED, BF_TOP | BF_BOTTOM);
}

} // namespace ktr::app::win32
