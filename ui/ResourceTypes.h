// Decoded images and created fonts as the window managers keep them in their
// tables. Each record is owned by the table that holds it.
#pragma once

#include <windows.h>

#include "ui/UIString.h"

namespace ui {

struct TImageInfo {
    HBITMAP hBitmap = nullptr;  // 32-bit top-down DIB section, premultiplied BGRA
    BYTE* pBits = nullptr;      // the DIB's pixels, width * height * 4 bytes, owned by hBitmap
    BYTE* pSrcBits = nullptr;   // copy of the pixels kept for HSL adjustment, or null
    int nX = 0;                 // width in pixels
    int nY = 0;                 // height in pixels
    bool bAlpha = false;        // some pixel is not fully opaque or was cleared by the mask
    bool bUseHSL = false;
    CWideString sResType;       // empty for skin files
    DWORD dwMask = 0;           // ARGB mask colour the image was added with, 0 = none
};

struct TFontInfo {
    HFONT hFont = nullptr;
    CWideString sFontName;
    int iSize = 0;  // pixels
    bool bBold = false;
    bool bUnderline = false;
    bool bItalic = false;
    TEXTMETRICW tm{};  // zeroed until measured in a window's device context
};

// Frees the bitmap, the HSL copy and the record; null is ignored.
void FreeImageInfo(TImageInfo* image);
// Deletes the font handle and the record; null is ignored.
void FreeFontInfo(TFontInfo* font);

}  // namespace ui
