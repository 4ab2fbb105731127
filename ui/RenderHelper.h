// Stateless drawing operations on a device context. Colours are ARGB; a colour
// whose alpha is 0 draws nothing.
#pragma once

#include <windows.h>

#include "ui/DrawInfo.h"
#include "ui/Gdi.h"

namespace ui {

class CWindowManagerUI;
class CControlUI;

// Narrows a DC's clip region for its lifetime and restores the previous one after.
class CRenderClip {
public:
    CRenderClip() = default;
    ~CRenderClip();
    CRenderClip(const CRenderClip&) = delete;
    CRenderClip& operator=(const CRenderClip&) = delete;

    RECT rcItem{};
    HDC hDC = nullptr;
    OwnedRegion hRgn;     // the narrowed clip
    OwnedRegion hOldRgn;  // the clip to restore; none: the DC had no clip
};

class CRenderHelper {
public:
    // Reads an image attribute string into the record's name, type, mask and
    // placement fields (nothing is loaded). False for an empty string.
    static bool ParseDrawString(const wchar_t* text, TDrawInfo& info);

    // Draws the image attribute over the control rectangle where it meets the paint
    // rectangle; true when drawn, or, without a DC, when the image is loaded.
    static bool DrawImageInfo(HDC hDC, CWindowManagerUI* manager, const RECT& rcItem, const RECT& rcPaint,
                              TDrawInfo& info);
    // The same with the source set to the index-th quarter of the image's width.
    static bool DrawImageInfoState(HDC hDC, CWindowManagerUI* manager, const RECT& rcItem, const RECT& rcPaint,
                                   TDrawInfo& info, int state);
    // Nine-part drawing: corners copied at their size, edges stretched along the
    // edge, the middle stretched or tiled (or left out with hole).
    static void DrawImage(HDC hDC, HBITMAP hBitmap, const RECT& rcDest, const RECT& rcPaint, const RECT& rcSource,
                          const RECT& rcCorner, bool alpha, BYTE fade = 255, bool hole = false, bool tiledX = false,
                          bool tiledY = false);
    static void DrawColor(HDC hDC, const RECT& rc, DWORD color);
    static void DrawGradient(HDC hDC, const RECT& rc, DWORD first, DWORD second, bool vertical, int steps);
    static void DrawLine(HDC hDC, const RECT& rc, int size, DWORD penColor, int style = PS_SOLID);
    static void DrawRect(HDC hDC, const RECT& rc, int size, DWORD penColor, int style = PS_SOLID);
    static void DrawRoundRect(HDC hDC, const RECT& rc, int size, int width, int height, DWORD penColor,
                              int style = PS_SOLID);

    // Plain text; "@id" texts are drawn in their translation; "&" is drawn as it stands.
    static void DrawText(HDC hDC, CWindowManagerUI* manager, RECT& rc, const wchar_t* text, DWORD color, int font,
                         UINT style);
    // Text with style tags (TextRenderer.cpp). With DT_CALCRECT rc becomes the needed
    // rectangle and nothing is drawn. links/linkTexts may be null; linkCount is the
    // room on entry and the number reported on return.
    static void DrawHtmlText(HDC hDC, CWindowManagerUI* manager, RECT& rc, const wchar_t* text, DWORD color,
                             RECT* links, CWideString* linkTexts, int& linkCount, int font, UINT style);

    static void GenerateClip(HDC hDC, const RECT& rc, CRenderClip& clip);
    static void GenerateRoundClip(HDC hDC, const RECT& rc, const RECT& rcItem, int width, int height,
                                  CRenderClip& clip);
    // Paints a control into a new 32-bit bitmap of the rectangle's size (the caller
    // deletes it); null on failure.
    static HBITMAP GenerateBitmap(CWindowManagerUI* manager, CControlUI* control, const RECT& rc);
    // A 32-bit top-down DIB section (row 0 at the top, bytes B, G, R, A) compatible
    // with the reference DC (may be null); bits receives its pixels. Null on
    // failure; the caller deletes it.
    static HBITMAP CreateDib32(HDC reference, int width, int height, void** bits);
};

}  // namespace ui
