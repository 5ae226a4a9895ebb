/*
 * Draws PNG pictures, kept as RCDATA resources, in child windows of one private class that is
 * registered on first use. Each window keeps the decoded GDI+ bitmap in its first extra slot and a
 * hand-cursor flag in its second. Bitmaps are decoded on first request and shared through a
 * two-entry cache, so PictureSupport must have started GDI+ before any Load. Its destructor
 * disposes them before shutting GDI+ down.
 */
#include "app/win32/Pictures.h"

#include <objidl.h>
#include <shlwapi.h>

#include <gdiplus.h>
#include <oleacc.h>

#include "app/win32/Accessible.h"
#include "app/win32/Resources.h"

namespace ktr::app::win32 {
namespace {

namespace gp = Gdiplus::DllExports;

constexpr wchar_t kPictureClass[] = L"KtrPicture";
constexpr int kImageSlot = 0;
// The second slot starts one LONG_PTR in, which is why cbWndExtra reserves two.
constexpr int kHandSlot = sizeof(LONG_PTR);

int ResourceId(Picture picture) {
    return picture == Picture::Program ? IDR_PROGRAM_PNG : IDR_SPLASH_PNG;
}

// Decoded once, kept while GDI+ runs.
Gdiplus::GpBitmap *loaded[2] = {};

Gdiplus::GpBitmap *Load(Picture picture) {
    // A reference into the cache, so a bitmap decoded below is kept for the next call; Program
    // uses entry 0 and Splash uses entry 1.
    Gdiplus::GpBitmap *&bitmap = loaded[picture == Picture::Program ? 0 : 1];
    if (bitmap) return bitmap;
    HMODULE module = ::GetModuleHandleW(nullptr);
    HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(ResourceId(picture)), RT_RCDATA);
    // A missing resource or a failed stream returns nullptr and leaves the cache entry empty, so a
    // later call tries again.
    if (!found) return nullptr;
    const auto *bytes = static_cast<const BYTE *>(::LockResource(::LoadResource(module, found)));
    IStream *stream = ::SHCreateMemStream(bytes, ::SizeofResource(module, found));
    if (!stream) return nullptr;
    gp::GdipCreateBitmapFromStream(stream, &bitmap);
    stream->Release();
    return bitmap;
}

void Paint(HWND window) {
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(window, &paint);
    RECT area;
    ::GetClientRect(window, &area);
    auto *bitmap = reinterpret_cast<Gdiplus::GpBitmap *>(::GetWindowLongPtrW(window, kImageSlot));
    Gdiplus::GpGraphics *graphics = nullptr;
    // Without a bitmap, or when no graphics object can be made, nothing is drawn, but EndPaint
    // still validates the area.
    if (bitmap && gp::GdipCreateFromHDC(dc, &graphics) == Gdiplus::Ok) {
        gp::GdipSetInterpolationMode(graphics, Gdiplus::InterpolationModeHighQualityBicubic);
        gp::GdipSetPixelOffsetMode(graphics, Gdiplus::PixelOffsetModeHalf);
        gp::GdipDrawImageRectI(graphics, bitmap, 0, 0, area.right, area.bottom);
        gp::GdipDeleteGraphics(graphics);
    }
    ::EndPaint(window, &paint);
}

LRESULT CALLBACK PictureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const bool hand = ::GetWindowLongPtrW(window, kHandSlot) != 0;
    switch (message) {
    case WM_PAINT:
        Paint(window);
        return 0;
    case WM_ERASEBKGND:
        // Nonzero tells the system the background is dealt with, so no erase runs before the
        // picture covers the client area.
        return 1;
    case WM_CTLCOLORSTATIC: // labels over the picture take their colours from the window
        return ::SendMessageW(::GetParent(window), message, wParam, lParam);
    case WM_SETCURSOR:
        if (hand && LOWORD(lParam) == HTCLIENT) {
            ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
            return TRUE;
        }
        break;
    case WM_LBUTTONDBLCLK:
        // The double-click reaches this procedure only because the class has CS_DBLCLKS; the
        // parent gets it as a static control's STN_DBLCLK carrying this window's id.
        if (hand)
            ::SendMessageW(::GetParent(window), WM_COMMAND,
                           MAKEWPARAM(::GetDlgCtrlID(window), STN_DBLCLK),
                           reinterpret_cast<LPARAM>(window));
        return 0;
    default:
        break;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

void RegisterPictureClass() {
    static const bool registered = [] {
        WNDCLASSEXW c{};
        c.cbSize = sizeof c;
        c.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
        c.lpfnWndProc = PictureProc;
        c.cbWndExtra = 2 * sizeof(LONG_PTR);
        c.hInstance = ::GetModuleHandleW(nullptr);
        c.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        c.lpszClassName = kPictureClass;
        return ::RegisterClassExW(&c) != 0;
    }();
    (void)registered;
}

} // namespace

PictureSupport::PictureSupport() {
    Gdiplus::GdiplusStartupInput input{};
    input.GdiplusVersion = 1;
    Gdiplus::GdiplusStartup(&token_, &input, nullptr);
}

PictureSupport::~PictureSupport() {
    for (Gdiplus::GpBitmap *&bitmap : loaded) {
        // Disposed before GdiplusShutdown below, and each entry is cleared so no stale pointer
        // stays in the cache.
        if (bitmap) gp::GdipDisposeImage(bitmap);
        bitmap = nullptr;
    }
    if (token_) Gdiplus::GdiplusShutdown(token_);
}

HWND CreatePictureWindow(HWND parent, int id, Picture picture, const wchar_t *name,
                         PictureWindowOptions options) {
    RegisterPictureClass();
    HWND window = ::CreateWindowExW(0, kPictureClass, name, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                                    parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                    ::GetModuleHandleW(nullptr), nullptr);
    ::SetWindowLongPtrW(window, kImageSlot, reinterpret_cast<LONG_PTR>(Load(picture)));
    ::SetWindowLongPtrW(window, kHandSlot, options.handCursor ? 1 : 0);
    // The system knows nothing of this class: without the role a reader calls it a client area.
    SetAccessibleName(window, name, ROLE_SYSTEM_GRAPHIC);
    return window;
}

} // namespace ktr::app::win32
