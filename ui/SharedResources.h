// Process-wide resource state shared by every window manager. Internal to the
// toolkit's resource code.
#pragma once

#include <windows.h>

#include <vector>

#include "ui/ResourceTypes.h"
#include "ui/UIString.h"

namespace ui {

struct SharedResources {
    HINSTANCE instance = nullptr;
    HINSTANCE resourceInstance = nullptr;
    int osMajorVersion = 0;
    CWideString language;
    CWideString resourcePath;
    std::vector<CWideString> colorTable;

    CStringPtrMap images;        // name -> TImageInfo*
    CStringPtrMap fonts;         // decimal id -> TFontInfo*
    CStringPtrMap defaultAttrs;  // element name -> CWideString*
    TFontInfo defaultFont;
    DWORD disabledColor = 0xFFA7A6AA;
    DWORD fontColor = 0xFF000000;
    DWORD linkFontColor = 0xFF0000FF;
    DWORD linkHoverFontColor = 0xFFD3215F;
    DWORD selectedBkColor = 0xFFBAE4FF;

    bool managerSeen = false;  // the first manager prepares the shared defaults
    HPEN updateRectPen = nullptr;
};

// Created on first use and kept until exit.
SharedResources& GetSharedResources();

}  // namespace ui
