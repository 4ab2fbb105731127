// One image attribute of a control: the string as written and what drawing it
// resolved (image, destination, source, corners, fade, tiling).
#pragma once

#include <windows.h>

#include "ui/ResourceTypes.h"
#include "ui/UIString.h"

namespace ui {

struct TDrawInfo {
    CWideString sDrawString;
    CWideString sEnlargeString;  // stays empty while enlarge mode is off
    CWideString sImageName;
    CWideString sResType;        // "restype" with "res", "*COLOR*" with "color", else empty
    DWORD dwMask = 0;
    bool bHSL = false;
    const TImageInfo* pImageInfo = nullptr;
    bool bLoaded = false;  // an attempt was made; a failed one is not repeated at the same scale
    int nDpi = 0;          // the window scale the image and rectangles were resolved at
    unsigned nImageGeneration = 0;  // the window's image generation then (GetImageGeneration)
    RECT rcDest{};
    RECT rcSource{};
    RECT rcCorner{};
    BYTE uFade = 255;
    bool bHole = false;
    bool bTiledX = false;
    bool bTiledY = false;

    // Forgets everything resolved from the string and keeps the string.
    void Clear() {
        sImageName.Empty();
        sResType.Empty();
        dwMask = 0;
        bHSL = false;
        pImageInfo = nullptr;
        bLoaded = false;
        nDpi = 0;
        nImageGeneration = 0;
        rcDest = RECT{};
        rcSource = RECT{};
        rcCorner = RECT{};
        uFade = 255;
        bHole = bTiledX = bTiledY = false;
    }
};

}  // namespace ui
