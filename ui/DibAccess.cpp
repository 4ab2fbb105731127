/*
 * Gives direct row access to 32-bit DIB pixels and builds drawing targets over toolkit canvases. A
 * target uses the canvas bits only when its DC has zero viewport and window origins, MM_TEXT
 * mapping and compatible graphics mode. It then copies the DC's clip region into rectangles that
 * Visible intersects with each requested area. Any failed step leaves the target not ok, so the
 * caller draws through GDI instead.
 */
#include "ui/DibAccess.h"

#include "ui/Gdi.h"

namespace ui {

DibPixels::DibPixels(HBITMAP image) {
    DIBSECTION dib{};
    // Only a DIB section fills the whole DIBSECTION, so a device-dependent bitmap is rejected, and
    // so are sections that are not uncompressed 32-bit.
    if (image == nullptr || ::GetObjectW(image, sizeof(dib), &dib) != sizeof(dib)) return;
    if (dib.dsBm.bmBits == nullptr || dib.dsBm.bmBitsPixel != 32 || dib.dsBmih.biCompression != BI_RGB) return;
    bits_ = static_cast<BYTE*>(dib.dsBm.bmBits);
    width_ = dib.dsBm.bmWidth;
    height_ = dib.dsBm.bmHeight;
    stride_ = dib.dsBm.bmWidthBytes;
}

DibPixels::DibPixels(BYTE* bits, int width, int height)
    : bits_(bits), width_(width), height_(height), stride_(static_cast<ptrdiff_t>(width) * 4) {}

DibPixels DibTarget::CanvasPixels(HDC dc) {
    const MemoryCanvas* canvas = MemoryCanvas::Of(dc);
    if (canvas == nullptr || canvas->bits() == nullptr) return DibPixels(nullptr, 0, 0);
    // Only plain device-pixel coordinates: an origin moved for a child's WM_PRINT, a
    // mapping mode or a world transform leave the drawing to GDI.
    POINT origin{};
    if (!::GetViewportOrgEx(dc, &origin) || origin.x != 0 || origin.y != 0) return DibPixels(nullptr, 0, 0);
    if (!::GetWindowOrgEx(dc, &origin) || origin.x != 0 || origin.y != 0) return DibPixels(nullptr, 0, 0);
    if (::GetMapMode(dc) != MM_TEXT || ::GetGraphicsMode(dc) != GM_COMPATIBLE) return DibPixels(nullptr, 0, 0);
    return DibPixels(canvas->bits(), canvas->width(), canvas->height());
}

DibTarget::DibTarget(HDC dc) : pixels_(CanvasPixels(dc)) {
    if (!pixels_.ok()) return;
    OwnedRegion region(::CreateRectRgn(0, 0, 0, 0));
    if (!region) {
        pixels_ = DibPixels(nullptr, 0, 0);
        return;
    }
    // GetClipRgn returns 1 and copies the region when the DC has a clip, 0 when it has none, and
    // -1 on error.
    const int has = ::GetClipRgn(dc, region.get());
    if (has < 0) {
        pixels_ = DibPixels(nullptr, 0, 0);
        return;
    }
    ::GdiFlush();  // what GDI drew so far is in the pixels before a loop reads them
    if (has == 0) return;  // no clip: the whole bitmap
    clipped_ = true;
    // The first call reports the size needed, and the second fills the buffer. An empty size or a
    // short read gives up on direct access.
    const DWORD bytes = ::GetRegionData(region.get(), 0, nullptr);
    std::vector<BYTE> data(bytes);
    if (bytes == 0 || ::GetRegionData(region.get(), bytes, reinterpret_cast<RGNDATA*>(data.data())) != bytes) {
        pixels_ = DibPixels(nullptr, 0, 0);
        return;
    }
    const auto* header = reinterpret_cast<const RGNDATA*>(data.data());
    const auto* rects = reinterpret_cast<const RECT*>(header->Buffer);
    clip_.assign(rects, rects + header->rdh.nCount);
}

// With rc {-5,0,10,10} on a 100x100 bitmap, the bounded part is {0,0,10,10}. Under a clip of two
// rectangles, up to two pieces come back, and an empty vector means nothing may be drawn.
std::vector<RECT> DibTarget::Visible(const RECT& rc) const {
    std::vector<RECT> out;
    RECT bounded{};
    const RECT whole{0, 0, pixels_.width(), pixels_.height()};
    if (!::IntersectRect(&bounded, &rc, &whole)) return out;
    if (!clipped_) {
        out.push_back(bounded);
        return out;
    }
    for (const RECT& c : clip_) {
        RECT meet{};
        if (::IntersectRect(&meet, &bounded, &c)) out.push_back(meet);
    }
    return out;
}

}  // namespace ui
