// Image attribute strings, nine-part image drawing, colours, gradients, lines and
// clips. Text drawing is in TextRenderer.cpp.
#include "ui/RenderHelper.h"

#include <cstring>
#include <cwchar>
#include <optional>
#include <utility>
#include <vector>

#include "ui/Control.h"
#include "ui/DibAccess.h"
#include "ui/Gdi.h"
#include "ui/ImageScaling.h"
#include "ui/PixelOps.h"
#include "ui/SystemLibrary.h"
#include "ui/WindowManager.h"

namespace ui {

namespace {

using AlphaBlendFn = BOOL(WINAPI*)(HDC, int, int, int, int, HDC, int, int, int, int, BLENDFUNCTION);
using GradientFillFn = BOOL(WINAPI*)(HDC, PTRIVERTEX, ULONG, PVOID, ULONG, ULONG);

int Width(const RECT& rc) { return rc.right - rc.left; }
int Height(const RECT& rc) { return rc.bottom - rc.top; }

// Looked up once on first use; the UI thread is the only caller.
AlphaBlendFn GetAlphaBlend() {
    // The flag is kept apart from the pointer, so a system without the export is asked only once
    // and not on every call.
    static bool looked = false;
    static AlphaBlendFn fn = nullptr;
    if (!looked) {
        looked = true;
        if (HMODULE module = LoadSystemLibrary(L"msimg32.dll")) {
            fn = reinterpret_cast<AlphaBlendFn>(reinterpret_cast<void*>(::GetProcAddress(module, "AlphaBlend")));
        }
    }
    return fn;
}

GradientFillFn GetGradientFill() {
    static bool looked = false;
    static GradientFillFn fn = nullptr;
    if (!looked) {
        looked = true;
        if (HMODULE module = LoadSystemLibrary(L"msimg32.dll")) {
            fn = reinterpret_cast<GradientFillFn>(reinterpret_cast<void*>(::GetProcAddress(module, "GradientFill")));
        }
    }
    return fn;
}

// Composites premultiplied source pixels scaled by the constant alpha over the
// destination; stands in when msimg32 has no AlphaBlend. Without source alpha every
// source pixel counts as opaque.
void SoftBlend(HDC dst, const RECT& d, HDC src, const RECT& s, BYTE fade, bool sourceAlpha) {
    // Two canvases of the destination's size are used: top receives the source stretched to that
    // size, and under receives what the destination holds now. The blend is done in under, which
    // is then copied back.
    const int w = Width(d);
    const int h = Height(d);
    MemoryCanvas top(dst, w, h);
    MemoryCanvas under(dst, w, h);
    // If either canvas cannot be made, nothing is drawn.
    if (!top.ok() || !under.ok()) return;
    ::SetStretchBltMode(top.dc(), COLORONCOLOR);
    ::StretchBlt(top.dc(), 0, 0, w, h, src, s.left, s.top, Width(s), Height(s), SRCCOPY);
    ::BitBlt(under.dc(), 0, 0, w, h, dst, d.left, d.top, SRCCOPY);
    ::GdiFlush();
    // The bytes are read only after GdiFlush, so that the batched StretchBlt and BitBlt have
    // landed. Each pixel is 4 bytes, with channels 0 to 2 as colour and 3 as alpha.
    BYTE* p = top.bits();
    BYTE* q = under.bits();
    for (int i = 0; i < w * h; ++i, p += 4, q += 4) {
        // Each colour channel becomes src*fade/255 + dst*(255-sa)/255. For example, fade 128 with
        // an opaque source gives sa = 128, and src 200 over dst 100 gives 100 + 49 = 149.
        const int sa = (sourceAlpha ? p[3] : 255) * fade / 255;
        for (int c = 0; c < 3; ++c) q[c] = static_cast<BYTE>(p[c] * fade / 255 + q[c] * (255 - sa) / 255);
    }
    ::BitBlt(dst, d.left, d.top, w, h, under.dc(), 0, 0, SRCCOPY);
}

// The pixels on both sides of an image drawing, when both are 32-bit DIB sections: an
// unstretched blend is then a row loop over the part that is seen.
struct DirectBlend {
    // The source is opened only when the target is a pixel-accessible DIB, so a target of any
    // other kind never touches the image's bits.
    DirectBlend(HDC dst, HBITMAP image) : target(dst), source(target.ok() ? image : nullptr) {}
    bool ok() const { return target.ok() && source.ok(); }
    DibTarget target;
    DibPixels source;
};

bool BlendDirect(const DirectBlend& direct, const RECT& d, const RECT& s, const RECT& meet, BYTE fade) {
    // A source rectangle outside the bitmap returns false, and the caller then falls back to the
    // system blend.
    if (s.left < 0 || s.top < 0 || s.right > direct.source.width() || s.bottom > direct.source.height()) return false;
    for (const RECT& r : direct.target.Visible(meet)) {
        for (LONG y = r.top; y < r.bottom; ++y) {
            // Destination row y maps to source row s.top + (y - d.top), and the column offset is
            // r.left - d.left. For example, d.left 10, s.left 0 and a visible piece starting at 15
            // read from source column 5.
            const uint32_t* from = direct.source.row(s.top + (y - d.top)) + s.left + (r.left - d.left);
            pixels::BlendRow(direct.target.pixels().row(y) + r.left, from, r.right - r.left, fade);
        }
    }
    return true;
}

// Whether every row of the source part is one colour (a stretch along x then samples
// nothing but that colour), and whether all its rows are alike (the same along y).
bool RowsAreUniform(const DibPixels& source, const RECT& s) {
    // Each row is compared only with its own first pixel, so different rows may have different
    // colours.
    for (LONG y = s.top; y < s.bottom; ++y) {
        const uint32_t* row = source.row(y);
        for (LONG x = s.left + 1; x < s.right; ++x) {
            if (row[x] != row[s.left]) return false;
        }
    }
    return true;
}

bool RowsAreAlike(const DibPixels& source, const RECT& s) {
    // Every row's Width(s)*4 bytes are compared with the first row's.
    const size_t bytes = static_cast<size_t>(Width(s)) * 4;
    const uint32_t* first = source.row(s.top) + s.left;
    for (LONG y = s.top + 1; y < s.bottom; ++y) {
        if (std::memcmp(source.row(y) + s.left, first, bytes) != 0) return false;
    }
    return true;
}

// A stretched part that repeats along each axis it is stretched on (a panel's plain
// middle, the edges of a bar): whichever source pixels the system's stretch would pick,
// they are the same, so the part is blended by rows without resampling. False when the
// part is not like that; the caller then leaves it to the system.
bool BlendStretchedDirect(const DirectBlend& direct, const RECT& d, const RECT& s, const RECT& meet, BYTE fade) {
    const DibPixels& source = direct.source;
    if (s.left < 0 || s.top < 0 || s.right > source.width() || s.bottom > source.height()) return false;
    // A part stretched on both axes must pass both tests, which means it is a single colour
    // throughout.
    const bool alongX = Width(d) != Width(s);
    const bool alongY = Height(d) != Height(s);
    if (alongX && !RowsAreUniform(source, s)) return false;
    if (alongY && !RowsAreAlike(source, s)) return false;
    for (const RECT& r : direct.target.Visible(meet)) {
        for (LONG y = r.top; y < r.bottom; ++y) {
            // When stretched along y, row s.top stands for every row because all rows are alike.
            // When stretched along x, that row's first pixel, faded, stands for the whole row and
            // is blended as a solid colour.
            const uint32_t* from = source.row(alongY ? s.top : s.top + (y - d.top));
            uint32_t* to = direct.target.pixels().row(y) + r.left;
            if (alongX) {
                pixels::BlendSolid(to, r.right - r.left, pixels::Fade(from[s.left], fade));
            } else {
                pixels::BlendRow(to, from + s.left + (r.left - d.left), r.right - r.left, fade);
            }
        }
    }
    return true;
}

// One part of a nine-part drawing.
void DrawPart(HDC dst, const RECT& d, HDC src, const RECT& s, const RECT& rcPaint, bool blend, BYTE fade,
              const DirectBlend* direct = nullptr) {
    // An empty destination or source, or one that misses the paint area, draws nothing.
    if (Width(d) <= 0 || Height(d) <= 0 || Width(s) <= 0 || Height(s) <= 0) return;
    RECT meet;
    if (!::IntersectRect(&meet, &d, &rcPaint)) return;
    // The row loop is tried first, and only when blending. If it declines, AlphaBlend (with
    // per-pixel alpha) is used, and SoftBlend is used when that export is absent.
    if (blend && direct != nullptr && direct->ok()) {
        const bool sameSize = Width(d) == Width(s) && Height(d) == Height(s);
        if (sameSize ? BlendDirect(*direct, d, s, meet, fade) : BlendStretchedDirect(*direct, d, s, meet, fade)) {
            return;
        }
    }
    // Unblended parts are copied. Same-size parts use BitBlt; other sizes use StretchBlt, which
    // follows the stretch mode that DrawImage set (HALFTONE).
    if (blend) {
        if (AlphaBlendFn alphaBlend = GetAlphaBlend()) {
            BLENDFUNCTION bf{AC_SRC_OVER, 0, fade, AC_SRC_ALPHA};
            alphaBlend(dst, d.left, d.top, Width(d), Height(d), src, s.left, s.top, Width(s), Height(s), bf);
        } else {
            SoftBlend(dst, d, src, s, fade, true);
        }
    } else if (Width(d) == Width(s) && Height(d) == Height(s)) {
        ::BitBlt(dst, d.left, d.top, Width(d), Height(d), src, s.left, s.top, SRCCOPY);
    } else {
        ::StretchBlt(dst, d.left, d.top, Width(d), Height(d), src, s.left, s.top, Width(s), Height(s), SRCCOPY);
    }
}

void TileMiddle(HDC dst, const RECT& d, HDC src, const RECT& s, const RECT& rcPaint, bool blend, BYTE fade,
                bool tiledX, bool tiledY, const DirectBlend* direct) {
    // Tiles are placed from the middle's top-left in steps of the source size. The last tile on
    // each axis is cut short, and its source is cut from the tile's top-left by the same amount.
    // For example, a width of 25 with 10-pixel tiles draws 10, 10 and 5.
    const int tileW = Width(s);
    const int tileH = Height(s);
    if (tileW <= 0 || tileH <= 0) return;
    if (tiledX && tiledY) {
        for (int y = d.top; y < d.bottom; y += tileH) {
            const int h = (d.bottom - y < tileH) ? d.bottom - y : tileH;
            for (int x = d.left; x < d.right; x += tileW) {
                const int w = (d.right - x < tileW) ? d.right - x : tileW;
                DrawPart(dst, RECT{x, y, x + w, y + h}, src, RECT{s.left, s.top, s.left + w, s.top + h}, rcPaint,
                         blend, fade, direct);
            }
        }
    } else if (tiledX) {
        for (int x = d.left; x < d.right; x += tileW) {
            const int w = (d.right - x < tileW) ? d.right - x : tileW;
            DrawPart(dst, RECT{x, d.top, x + w, d.bottom}, src, RECT{s.left, s.top, s.left + w, s.bottom}, rcPaint,
                     blend, fade, direct);
        }
    } else {
        for (int y = d.top; y < d.bottom; y += tileH) {
            const int h = (d.bottom - y < tileH) ? d.bottom - y : tileH;
            DrawPart(dst, RECT{d.left, y, d.right, y + h}, src, RECT{s.left, s.top, s.right, s.top + h}, rcPaint,
                     blend, fade, direct);
        }
    }
}

// An absolute path ("C:\..."): a picture from disk rather than from the skin.
bool IsFilePath(const CWideString& name) { return name.GetLength() > 1 && name.GetData()[1] == L':'; }

// Every non-zero character up to and including space counts as a blank, which covers tabs and line
// breaks. The terminating zero stops the loop.
const wchar_t* SkipBlanks(const wchar_t* p) {
    while (*p > 0 && *p <= L' ') ++p;
    return p;
}

// Resolves the image once per string; false when there is nothing to draw.
bool LoadDrawInfo(CWindowManagerUI* manager, TDrawInfo& info) {
    // What was resolved at another scale is resolved again: the image and the
    // attribute's rectangles are both at the window's scale.
    // So is an image the window has let go of since.
    if (info.bLoaded && manager != nullptr &&
        (info.nDpi != manager->GetDpi() || info.nImageGeneration != manager->GetImageGeneration())) {
        info.bLoaded = false;
    }
    if (!info.bLoaded) {
        // Without a window manager an unloaded string cannot be resolved and draws nothing.
        if (manager == nullptr) return false;
        // bLoaded is set before parsing, so a string that fails to parse or an image that fails to
        // load is not retried on every paint. pImageInfo stays null, and the DPI and generation
        // checks above are what trigger a retry.
        info.bLoaded = true;
        info.nDpi = manager->GetDpi();
        info.nImageGeneration = manager->GetImageGeneration();
        info.pImageInfo = nullptr;
        // In enlarge mode a non-empty enlarge string replaces the normal one.
        const bool enlarged = CWindowManagerUI::IsEnlargeMode() && !info.sEnlargeString.IsEmpty();
        const CWideString text = enlarged ? info.sEnlargeString : info.sDrawString;
        if (!CRenderHelper::ParseDrawString(text, info)) return false;
        info.pImageInfo = manager->GetImageAtScale(
            info.sImageName, info.sResType.IsEmpty() ? nullptr : info.sResType.GetData(), info.dwMask, info.bHSL);
        if (info.pImageInfo == nullptr) return false;
        info.rcDest = manager->Scale(info.rcDest);
        // A picture from disk (downloaded) keeps its own size and is resampled to where
        // it is drawn; skin images come at the window's scale.
        if (!IsFilePath(info.sImageName)) {
            info.rcSource = manager->Scale(info.rcSource);
            info.rcCorner = manager->Scale(info.rcCorner);
        }
        const RECT& s = info.rcSource;
        // An all-zero source means the whole image. The check comes after scaling, which leaves
        // zero at zero.
        if (s.left == 0 && s.top == 0 && s.right == 0 && s.bottom == 0) {
            info.rcSource = RECT{0, 0, info.pImageInfo->nX, info.pImageInfo->nY};
        }
    }
    return info.pImageInfo != nullptr;
}

// A picture resampled to one column (ResampledSize), blended along each row of dest as the
// picture resampled to dest's width would be blended; false where that blend is not a row
// loop (not a toolkit canvas), so the caller draws the picture of the drawn size instead.
bool SpreadColumn(HDC hDC, const TImageInfo* column, const RECT& dest, const RECT& rcPaint, BYTE fade) {
    // The column must be exactly one pixel wide and as tall as dest, because its pixels are
    // indexed by y - dest.top.
    if (column == nullptr || column->nX != 1 || column->nY != Height(dest)) return false;
    const DibTarget target(hDC);
    if (!target.ok()) return false;
    RECT meet;
    // Nothing inside the paint area is still success, so the caller draws nothing more.
    if (!::IntersectRect(&meet, &dest, &rcPaint)) return true;
    const auto* colours = reinterpret_cast<const uint32_t*>(column->pBits);
    for (const RECT& r : target.Visible(meet)) {
        for (LONG y = r.top; y < r.bottom; ++y) {
            pixels::BlendSolid(target.pixels().row(y) + r.left, r.right - r.left,
                               pixels::Fade(colours[y - dest.top], fade));
        }
    }
    return true;
}

bool DrawLoaded(CWindowManagerUI* manager, HDC hDC, const RECT& rcItem, const RECT& rcPaint, const TDrawInfo& info,
                RECT source) {
    const TImageInfo* image = info.pImageInfo;
    // The source is clipped to the image. A state quarter or a source attribute may reach past it.
    if (source.right > image->nX) source.right = image->nX;
    if (source.bottom > image->nY) source.bottom = image->nY;
    RECT dest = rcItem;
    const RECT& d = info.rcDest;
    // An all-zero rcDest covers the whole item. Otherwise its values are offsets from the item's
    // top-left, and only right and bottom are clamped to the item. For example, an item
    // {100,50,300,80} with dest {0,0,50,30} gives {100,50,150,80}.
    if (d.left != 0 || d.top != 0 || d.right != 0 || d.bottom != 0) {
        dest.left = rcItem.left + d.left;
        dest.top = rcItem.top + d.top;
        dest.right = rcItem.left + d.right;
        if (dest.right > rcItem.right) dest.right = rcItem.right;
        dest.bottom = rcItem.top + d.bottom;
        if (dest.bottom > rcItem.bottom) dest.bottom = rcItem.bottom;
    }
    RECT meet;
    // False is returned when the destination misses the item or the paint area.
    if (!::IntersectRect(&meet, &dest, &rcItem) || !::IntersectRect(&meet, &dest, &rcPaint)) return false;
    // A whole picture drawn at another size than its own (a downloaded background, a
    // stretched skin image such as a shade across a page) is resampled once, averaged
    // when it shrinks, rather than thinned out or blocked up by a stretch on every paint;
    // what is drawn then is a plain blend of equal sizes. A shade (rows of one colour each)
    // is resampled to a column only and spread along its rows: the same pixels.
    const RECT& c = info.rcCorner;
    // Resampling applies only to the whole image drawn without corners or tiling. A sub-rectangle
    // or a nine-part drawing goes to DrawImage as it is.
    const bool whole = source.left == 0 && source.top == 0 && source.right == image->nX && source.bottom == image->nY;
    const bool plain = c.left == 0 && c.top == 0 && c.right == 0 && c.bottom == 0 && !info.bTiledX && !info.bTiledY;
    if (manager != nullptr && whole && plain &&
        (Width(dest) != image->nX || Height(dest) != image->nY) && Width(dest) > 0 && Height(dest) > 0) {
        // An opaque shade drawn unfaded is copied by the system whole: no column for it.
        const SIZE to = (image->bAlpha || info.uFade != 255) && !info.bHole
                            ? ResampledSize(*image, SIZE{Width(dest), Height(dest)})
                            : SIZE{Width(dest), Height(dest)};
        // A resampled width that differs from the destination's means a one-column shade. If
        // SpreadColumn cannot draw it, the image is resampled at the full drawn size instead.
        if (to.cx != Width(dest) &&
            SpreadColumn(hDC, manager->GetResampledImage(info.sImageName, image, to.cx, to.cy), dest, rcPaint,
                         info.uFade)) {
            return true;
        }
        image = manager->GetResampledImage(info.sImageName, image, Width(dest), Height(dest));
        // The source becomes the whole resampled image, so DrawImage blends equal sizes.
        source = RECT{0, 0, image->nX, image->nY};
    }
    CRenderHelper::DrawImage(hDC, image->hBitmap, dest, rcPaint, source, info.rcCorner, image->bAlpha, info.uFade,
                             info.bHole, info.bTiledX, info.bTiledY);
    return true;
}

}  // namespace

// A null saved region passed to SelectClipRgn removes clipping, which restores a DC that had no
// clip before.
CRenderClip::~CRenderClip() {
    if (hDC != nullptr) ::SelectClipRgn(hDC, hOldRgn.get());
}

// Every field is reset first, so nothing from a previous string survives a new parse.
bool CRenderHelper::ParseDrawString(const wchar_t* text, TDrawInfo& info) {
    info.sImageName.Empty();
    info.sResType.Empty();
    info.dwMask = 0;
    info.bHSL = false;
    info.rcDest = info.rcSource = info.rcCorner = RECT{};
    info.uFade = 255;
    info.bHole = info.bTiledX = info.bTiledY = false;
    // Any non-empty text returns true, even when no key in it was recognised.
    if (text == nullptr || *text == 0) return false;

    // The text has the form key='value' with pairs separated by spaces. Parsing stops at the first
    // piece that does not fit and keeps what it already read. A bare name such as "a.png" stops at
    // the missing '=', leaving the whole text as the image name.
    info.sImageName = text;  // a bare file name is a whole image string
    CWideString resType;
    bool fromResource = false;
    bool fromColor = false;
    const wchar_t* p = text;
    while (*p != 0) {
        p = SkipBlanks(p);
        const wchar_t* keyStart = p;
        while (*p != 0 && *p != L'=' && !(*p > 0 && *p <= L' ')) ++p;
        const CWideString key(keyStart, static_cast<int>(p - keyStart));
        p = SkipBlanks(p);
        if (*p != L'=') break;
        p = SkipBlanks(p + 1);
        if (*p != L'\'') break;
        const wchar_t* valueStart = ++p;
        while (*p != 0 && *p != L'\'') ++p;
        if (*p != L'\'') break;
        const CWideString value(valueStart, static_cast<int>(p - valueStart));
        ++p;
        // Empty values and unknown keys are skipped without ending the parse.
        if (!value.IsEmpty()) {
            if (key == L"file") {
                info.sImageName = value;
            } else if (key == L"res") {
                info.sImageName = value;
                fromResource = true;
            } else if (key == L"restype") {
                resType = value;
            } else if (key == L"color") {
                info.sImageName = value;
                fromColor = true;
            } else if (key == L"dest") {
                info.rcDest = attr::ParseRect(value);
            } else if (key == L"source") {
                info.rcSource = attr::ParseRect(value);
            } else if (key == L"corner" || key == L"scale9") {
                info.rcCorner = attr::ParseRect(value);
            } else if (key == L"mask") {
                info.dwMask = CWindowManagerUI::ParseColor(value);
            } else if (key == L"fade") {
                // The fade is clamped to 0..255. For example, '300' becomes 255 and '-5' becomes
                // 0.
                int fade = _wtoi(value);
                info.uFade = static_cast<BYTE>(fade < 0 ? 0 : (fade > 255 ? 255 : fade));
            } else if (key == L"hole") {
                info.bHole = attr::IsTrue(value);
            } else if (key == L"xtiled") {
                info.bTiledX = attr::IsTrue(value);
            } else if (key == L"ytiled") {
                info.bTiledY = attr::IsTrue(value);
            } else if (key == L"hsl") {
                info.bHSL = attr::IsTrue(value);
            }
        }
        // After a closing quote only a space continues the parse. SkipBlanks at the top of the
        // loop then absorbs any further blanks.
        if (*p != L' ') break;
        ++p;
    }
    // color takes precedence over res, and restype is kept only for res. Otherwise sResType stays
    // empty, which LoadDrawInfo passes as a null type.
    if (fromColor) {
        info.sResType = L"*COLOR*";
    } else if (fromResource) {
        info.sResType = resType;
    }
    return true;
}

bool CRenderHelper::DrawImageInfo(HDC hDC, CWindowManagerUI* manager, const RECT& rcItem, const RECT& rcPaint,
                                  TDrawInfo& info) {
    if (!LoadDrawInfo(manager, info)) return false;
    // A null DC only resolves the image, which lets a caller check for an image before it draws.
    if (hDC == nullptr) return true;
    return DrawLoaded(manager, hDC, rcItem, rcPaint, info, info.rcSource);
}

bool CRenderHelper::DrawImageInfoState(HDC hDC, CWindowManagerUI* manager, const RECT& rcItem, const RECT& rcPaint,
                                       TDrawInfo& info, int state) {
    if (!LoadDrawInfo(manager, info)) return false;
    if (hDC == nullptr) return true;
    // The image holds four states side by side, and state n takes the nth quarter of its width.
    // For example, a width of 400 and state 2 give x 200..300; widths not divisible by 4 give
    // quarters that differ by a pixel.
    const int width = info.pImageInfo->nX;
    const RECT quarter{state * width / 4, 0, (state + 1) * width / 4, info.pImageInfo->nY};
    return DrawLoaded(manager, hDC, rcItem, rcPaint, info, quarter);
}

void CRenderHelper::DrawImage(HDC hDC, HBITMAP hBitmap, const RECT& rcDest, const RECT& rcPaint, const RECT& rcSource,
                              const RECT& rcCorner, bool alpha, BYTE fade, bool hole, bool tiledX, bool tiledY) {
    if (hDC == nullptr || hBitmap == nullptr) return;
    // The bitmap is selected into a memory DC made for this call, and the guard deselects it when
    // the call ends.
    OwnedMemoryDC memoryDc(hDC);
    if (!memoryDc) return;
    HDC memory = memoryDc.get();
    SelectGuard useBitmap(memory, hBitmap);
    // The destination's stretch mode is set to HALFTONE for stretched copies and restored at the
    // end. A return of 0 means the call failed, and then there is nothing to restore.
    const int oldMode = ::SetStretchBltMode(hDC, HALFTONE);
    // A blend is needed when the image has alpha or is faded; otherwise parts are plain copies.
    const bool blend = alpha || fade < 255;
    std::optional<DirectBlend> directBlend;
    if (blend) directBlend.emplace(hDC, hBitmap);
    const DirectBlend* direct = directBlend ? &*directBlend : nullptr;
    const RECT& d = rcDest;
    const RECT& s = rcSource;
    const RECT& c = rcCorner;

    // With hole set the middle is skipped, and only the border parts are drawn.
    if (!hole) {
        // The middle is inset by the corner sizes on both rectangles. For example, a destination
        // {0,0,100,40}, corner {4,4,4,4} and a 20x12 source map source {4,4,16,8} onto destination
        // {4,4,96,36}.
        const RECT dm{d.left + c.left, d.top + c.top, d.right - c.right, d.bottom - c.bottom};
        const RECT sm{s.left + c.left, s.top + c.top, s.right - c.right, s.bottom - c.bottom};
        RECT meet;
        if (::IntersectRect(&meet, &dm, &rcPaint)) {
            if (!tiledX && !tiledY) {
                DrawPart(hDC, dm, memory, sm, rcPaint, blend, fade, direct);
            } else {
                TileMiddle(hDC, dm, memory, sm, rcPaint, blend, fade, tiledX, tiledY, direct);
            }
        }
    }
    // A corner piece is drawn only when both of its sides are non-zero. Edge pieces need only
    // their own side and are stretched, never tiled.
    if (c.left > 0 && c.top > 0) {  // top-left
        DrawPart(hDC, RECT{d.left, d.top, d.left + c.left, d.top + c.top}, memory,
                 RECT{s.left, s.top, s.left + c.left, s.top + c.top}, rcPaint, blend, fade, direct);
    }
    if (c.top > 0) {  // top
        DrawPart(hDC, RECT{d.left + c.left, d.top, d.right - c.right, d.top + c.top}, memory,
                 RECT{s.left + c.left, s.top, s.right - c.right, s.top + c.top}, rcPaint, blend, fade, direct);
    }
    if (c.right > 0 && c.top > 0) {  // top-right
        DrawPart(hDC, RECT{d.right - c.right, d.top, d.right, d.top + c.top}, memory,
                 RECT{s.right - c.right, s.top, s.right, s.top + c.top}, rcPaint, blend, fade, direct);
    }
    if (c.left > 0) {  // left
        DrawPart(hDC, RECT{d.left, d.top + c.top, d.left + c.left, d.bottom - c.bottom}, memory,
                 RECT{s.left, s.top + c.top, s.left + c.left, s.bottom - c.bottom}, rcPaint, blend, fade, direct);
    }
    if (c.right > 0) {  // right
        DrawPart(hDC, RECT{d.right - c.right, d.top + c.top, d.right, d.bottom - c.bottom}, memory,
                 RECT{s.right - c.right, s.top + c.top, s.right, s.bottom - c.bottom}, rcPaint, blend, fade, direct);
    }
    if (c.left > 0 && c.bottom > 0) {  // bottom-left
        DrawPart(hDC, RECT{d.left, d.bottom - c.bottom, d.left + c.left, d.bottom}, memory,
                 RECT{s.left, s.bottom - c.bottom, s.left + c.left, s.bottom}, rcPaint, blend, fade, direct);
    }
    if (c.bottom > 0) {  // bottom
        DrawPart(hDC, RECT{d.left + c.left, d.bottom - c.bottom, d.right - c.right, d.bottom}, memory,
                 RECT{s.left + c.left, s.bottom - c.bottom, s.right - c.right, s.bottom}, rcPaint, blend, fade, direct);
    }
    if (c.right > 0 && c.bottom > 0) {  // bottom-right
        DrawPart(hDC, RECT{d.right - c.right, d.bottom - c.bottom, d.right, d.bottom}, memory,
                 RECT{s.right - c.right, s.bottom - c.bottom, s.right, s.bottom}, rcPaint, blend, fade, direct);
    }

    // The stretch mode is restored after all nine parts have been drawn.
    if (oldMode != 0) ::SetStretchBltMode(hDC, oldMode);
}

void CRenderHelper::DrawColor(HDC hDC, const RECT& rc, DWORD color) {
    if (hDC == nullptr) return;
    // The colour is 0xAARRGGBB. A fully transparent colour draws nothing.
    const DWORD alpha = color >> 24;
    if (alpha == 0) return;
    // An opaque colour is filled by ExtTextOutW with ETO_OPAQUE and no text, which paints the
    // rectangle in the background colour.
    if (alpha == 255) {
        ::SetBkColor(hDC, ToColorRef(color));
        ::ExtTextOutW(hDC, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);
        return;
    }
    // Blending expects premultiplied pixels, so the colour is scaled by its alpha first.
    const DWORD premultiplied = pixels::MulDiv255(color & 0xFF, alpha) |
                                pixels::MulDiv255((color >> 8) & 0xFF, alpha) << 8 |
                                pixels::MulDiv255((color >> 16) & 0xFF, alpha) << 16 | alpha << 24;
    // For example, 0x80FF0000 premultiplies to 0x80800000, because MulDiv255(255,128) = (32640 + 1
    // + 127) >> 8 = 128.
    const DibTarget target(hDC);
    if (target.ok()) {
        for (const RECT& r : target.Visible(rc)) {
            for (LONG y = r.top; y < r.bottom; ++y) {
                pixels::BlendSolid(target.pixels().row(y) + r.left, r.right - r.left, premultiplied);
            }
        }
        return;
    }
    // Elsewhere: one pixel stretched over the rectangle.
    void* bits = nullptr;
    // The pixel is a 1x1 32-bit DIB. DrawImage stretches it over rc with per-pixel alpha and no
    // corners.
    OwnedBitmap pixel(CreateDib32(hDC, 1, 1, &bits));
    if (!pixel) return;
    *static_cast<DWORD*>(bits) = premultiplied;
    DrawImage(hDC, pixel.get(), rc, rc, RECT{0, 0, 1, 1}, RECT{}, true, 255);
}

namespace {

void FillGradient(HDC hDC, const RECT& rc, DWORD first, DWORD second, bool vertical, int steps) {
    if (GradientFillFn gradientFill = GetGradientFill()) {
        // GradientFill takes 16-bit channels, so each byte is shifted into the high byte and both
        // ends are opaque.
        TRIVERTEX v[2]{};
        v[0].x = rc.left;
        v[0].y = rc.top;
        v[0].Red = static_cast<COLOR16>(((first >> 16) & 0xFF) << 8);
        v[0].Green = static_cast<COLOR16>(((first >> 8) & 0xFF) << 8);
        v[0].Blue = static_cast<COLOR16>((first & 0xFF) << 8);
        v[0].Alpha = 0xFF00;
        v[1].x = rc.right;
        v[1].y = rc.bottom;
        v[1].Red = static_cast<COLOR16>(((second >> 16) & 0xFF) << 8);
        v[1].Green = static_cast<COLOR16>(((second >> 8) & 0xFF) << 8);
        v[1].Blue = static_cast<COLOR16>((second & 0xFF) << 8);
        v[1].Alpha = 0xFF00;
        GRADIENT_RECT gr{0, 1};
        gradientFill(hDC, v, 2, &gr, 1, vertical ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H);
        return;
    }
    // Without GradientFill the rectangle is split into solid bands: steps below 4 give 2 bands,
    // below 8 give 4, below 16 give 8, below 32 give 16, below 64 give 32, and anything else gives
    // 64.
    int shift = 6;
    if (steps < 4) shift = 1;
    else if (steps < 8) shift = 2;
    else if (steps < 16) shift = 3;
    else if (steps < 32) shift = 4;
    else if (steps < 64) shift = 5;
    const int bands = 1 << shift;
    const int length = vertical ? Height(rc) : Width(rc);
    for (int i = 0; i < bands; ++i) {
        auto mix = [&](int at) {
            const int a = static_cast<int>((first >> at) & 0xFF);
            const int b = static_cast<int>((second >> at) & 0xFF);
            // Band i mixes linearly from first (band 0) to second (the last band). For example,
            // with 8 bands and channel values 0 and 70, band 3 gets 30.
            return a + (b - a) * i / (bands - 1);
        };
        RECT band = rc;
        if (vertical) {
            // Band edges are taken as length*i/bands, so bands tile the length without gaps and
            // differ by at most one pixel.
            band.top = rc.top + length * i / bands;
            band.bottom = rc.top + length * (i + 1) / bands;
        } else {
            band.left = rc.left + length * i / bands;
            band.right = rc.left + length * (i + 1) / bands;
        }
        OwnedBrush brush(::CreateSolidBrush(RGB(mix(16), mix(8), mix(0))));
        if (brush) ::FillRect(hDC, &band, brush.get());
    }
}

}  // namespace

void CRenderHelper::DrawGradient(HDC hDC, const RECT& rc, DWORD first, DWORD second, bool vertical, int steps) {
    if (hDC == nullptr || Width(rc) <= 0 || Height(rc) <= 0) return;
    // The two alphas are averaged into one constant alpha. For example, 0xFF and 0x80 give 191.
    // The gradient's colours themselves are drawn opaque.
    const DWORD alpha = ((first >> 24) + (second >> 24)) / 2;
    if (alpha == 0) return;
    if (alpha == 255) {
        FillGradient(hDC, rc, first, second, vertical, steps);
        return;
    }
    // A translucent gradient is painted opaque into a canvas and then blended with the constant
    // alpha only (no source alpha).
    MemoryCanvas temp(hDC, Width(rc), Height(rc));
    if (!temp.ok()) return;
    FillGradient(temp.dc(), RECT{0, 0, Width(rc), Height(rc)}, first, second, vertical, steps);
    const RECT source{0, 0, Width(rc), Height(rc)};
    if (AlphaBlendFn alphaBlend = GetAlphaBlend()) {
        BLENDFUNCTION bf{AC_SRC_OVER, 0, static_cast<BYTE>(alpha), 0};
        alphaBlend(hDC, rc.left, rc.top, Width(rc), Height(rc), temp.dc(), 0, 0, Width(rc), Height(rc), bf);
    } else {
        SoftBlend(hDC, rc, temp.dc(), source, static_cast<BYTE>(alpha), false);
    }
}

void CRenderHelper::DrawLine(HDC hDC, const RECT& rc, int size, DWORD penColor, int style) {
    if (hDC == nullptr) return;
    LOGPEN lg{};
    lg.lopnColor = ToColorRef(penColor);
    lg.lopnStyle = static_cast<UINT>(style);
    // The width is taken from lopnWidth.x; the y field is not used for pen width.
    lg.lopnWidth.x = size;
    OwnedPen pen(::CreatePenIndirect(&lg));
    if (!pen) return;
    SelectGuard usePen(hDC, pen.get());
    ::MoveToEx(hDC, rc.left, rc.top, nullptr);
    ::LineTo(hDC, rc.right, rc.bottom);
}

void CRenderHelper::DrawRect(HDC hDC, const RECT& rc, int size, DWORD penColor, int style) {
    if (hDC == nullptr) return;
    // PS_INSIDEFRAME keeps the pen's width inside rc.
    OwnedPen pen(::CreatePen(style | PS_INSIDEFRAME, size, ToColorRef(penColor)));
    if (!pen) return;
    SelectGuard usePen(hDC, pen.get());
    // The null brush leaves the interior unfilled, and the guards restore the previous pen and
    // brush.
    SelectGuard useBrush(hDC, ::GetStockObject(NULL_BRUSH));
    ::Rectangle(hDC, rc.left, rc.top, rc.right, rc.bottom);
}

void CRenderHelper::DrawRoundRect(HDC hDC, const RECT& rc, int size, int width, int height, DWORD penColor,
                                  int style) {
    if (hDC == nullptr) return;
    OwnedPen pen(::CreatePen(style | PS_INSIDEFRAME, size, ToColorRef(penColor)));
    if (!pen) return;
    SelectGuard usePen(hDC, pen.get());
    SelectGuard useBrush(hDC, ::GetStockObject(NULL_BRUSH));
    ::RoundRect(hDC, rc.left, rc.top, rc.right, rc.bottom, width, height);
}

namespace {

// Clip regions live in device coordinates while painters work in logical ones (a
// control painted into its own bitmap runs with a moved window origin).
RECT ToDevice(HDC hDC, const RECT& rc) {
    // The rectangle is converted as its two corner points.
    RECT device = rc;
    ::LPtoDP(hDC, reinterpret_cast<POINT*>(&device), 2);
    return device;
}

// Keeps the DC's current clip (none: nothing to restore but "no clip").
void SaveClip(HDC hDC, CRenderClip& clip) {
    // GetClipRgn returns 1 only when a clip exists. Otherwise the saved region is dropped, so the
    // destructor selects no region and removes clipping.
    OwnedRegion old(::CreateRectRgn(0, 0, 0, 0));
    if (old && ::GetClipRgn(hDC, old.get()) != 1) old.reset();
    clip.hOldRgn = std::move(old);
    clip.hDC = hDC;
}

}  // namespace

void CRenderHelper::GenerateClip(HDC hDC, const RECT& rc, CRenderClip& clip) {
    // The new region is ANDed with the current clip, so nested clips can only shrink the painted
    // area.
    SaveClip(hDC, clip);
    const RECT device = ToDevice(hDC, rc);
    // The region is kept in the clip object for as long as the clip is in use.
    clip.hRgn.reset(::CreateRectRgnIndirect(&device));
    ::ExtSelectClipRgn(hDC, clip.hRgn.get(), RGN_AND);
    clip.rcItem = rc;
}

void CRenderHelper::GenerateRoundClip(HDC hDC, const RECT& rc, const RECT& rcItem, int width, int height,
                                      CRenderClip& clip) {
    SaveClip(hDC, clip);
    const RECT device = ToDevice(hDC, rc);
    const RECT item = ToDevice(hDC, rcItem);
    clip.hRgn.reset(::CreateRectRgnIndirect(&device));
    // The rounded shape of the item is intersected with rc, so the clip is both inside rc and
    // inside the item's rounded corners.
    OwnedRegion round(::CreateRoundRectRgn(item.left, item.top, item.right + 1, item.bottom + 1, width, height));
    ::CombineRgn(clip.hRgn.get(), clip.hRgn.get(), round.get(), RGN_AND);
    ::ExtSelectClipRgn(hDC, clip.hRgn.get(), RGN_AND);
    clip.rcItem = rc;
}

HBITMAP CRenderHelper::GenerateBitmap(CWindowManagerUI* manager, CControlUI* control, const RECT& rc) {
    if (control == nullptr || Width(rc) <= 0 || Height(rc) <= 0) return nullptr;
    HDC reference = manager != nullptr ? manager->GetPaintDC() : nullptr;
    MemoryCanvas canvas(reference, Width(rc), Height(rc));
    if (!canvas.ok()) return nullptr;
    ::SetWindowOrgEx(canvas.dc(), rc.left, rc.top, nullptr);
    control->DoPaint(canvas.dc(), rc, nullptr);
    // The bitmap leaves the canvas and becomes the caller's to delete.
    return canvas.releaseBitmap();
}

HBITMAP CRenderHelper::CreateDib32(HDC reference, int width, int height, void** bits) {
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = width;
    // A negative height makes the DIB top-down, so row 0 of the bits is the top row, as the row
    // loops expect.
    bmi.bmiHeader.biHeight = -height;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    return ::CreateDIBSection(reference, &bmi, DIB_RGB_COLORS, bits, nullptr, 0);
}

}  // namespace ui
