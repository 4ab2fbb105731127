// The window's display scale: its DPI, the images drawn at it and the change of it
// when the window moves to a monitor of another DPI.
#include <windows.h>

#include <cwchar>
#include <string>

#include "ui/Control.h"
#include "ui/ImageScaling.h"
#include "ui/WindowManager.h"

namespace ui {

namespace {

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);

// Windows 10 1607 and later; looked up so the program still starts everywhere else.
GetDpiForWindowFn getDpiForWindowFn() {
    static const GetDpiForWindowFn fn = [] {
        HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
        return user32 != nullptr ? reinterpret_cast<GetDpiForWindowFn>(
                                       reinterpret_cast<void*>(::GetProcAddress(user32, "GetDpiForWindow")))
                                 : nullptr;
    }();
    return fn;
}

bool isFileImage(const wchar_t* name, const wchar_t* type) {
    return name != nullptr && !IS_INTRESOURCE(name) && (type == nullptr || (!IS_INTRESOURCE(type) && type[0] == L'\0'));
}

bool isAbsolute(const wchar_t* name) { return name[0] != L'\0' && name[1] == L':'; }

bool skinFileExists(const wchar_t* name) {
    std::string bytes;
    return CWindowManagerUI::LoadFileData(name, bytes);
}

void freeImages(CStringPtrMap& table) {
    for (int i = 0; i < table.GetSize(); ++i) FreeImageInfo(static_cast<TImageInfo*>(table.GetDataAt(i)));
    table.RemoveAll();
}

}  // namespace

int CWindowManagerUI::QueryWindowDpi(HWND hWnd) {
    int dpi = 0;
    if (hWnd != nullptr) {
        if (GetDpiForWindowFn fn = getDpiForWindowFn()) dpi = static_cast<int>(fn(hWnd));
    }
    if (dpi <= 0) {
        HDC screen = ::GetDC(nullptr);
        if (screen != nullptr) {
            dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
            ::ReleaseDC(nullptr, screen);
        }
    }
    return dpi > 0 ? dpi : 96;
}

void CWindowManagerUI::SetDpi(int dpi) {
    if (dpi <= 0) dpi = 96;
    if (dpi == m_dpi) return;
    m_dpi = dpi;
    m_backdrop.Release();  // the base too: its pictures were drawn at the old scale
    // Pictures drawn at the old scale go at once: nothing outside a paint holds one, and a
    // draw info resolved before looks its picture up again (the scale and the generation
    // it was resolved at no longer match).
    freeImages(m_res.scaledImages);
    ++m_res.imageGeneration;
    for (int i = 0; i < m_res.scaledFonts.GetSize(); ++i) {
        m_res.retiredFonts.push_back(static_cast<TFontInfo*>(m_res.scaledFonts.GetDataAt(i)));
    }
    m_res.scaledFonts.RemoveAll();
    m_textExtents.Clear();
    // The back buffers and the layered mask are drawn at the old size.
    m_msg.offscreen.reset();
    m_msg.mask.reset();
    m_win.layeredImage.Clear();
    m_win.layeredChanged = true;
    if (m_tree.root != nullptr) m_tree.root->NeedUpdate();
    m_tree.updateNeeded = true;
    if (m_hWndPaint != nullptr) Invalidate();
}

bool CWindowManagerUI::DrawnAsIs(const wchar_t* name, const wchar_t* type, int dpi) {
    // A picture from disk (a downloaded background) stays as it is: it is resampled
    // once to wherever it is drawn (GetResampledImage).
    return dpi == 96 || name == nullptr || IS_INTRESOURCE(name) || isAbsolute(name) ||
           (type != nullptr && !IS_INTRESOURCE(type) && wcscmp(type, L"*COLOR*") == 0);
}

TImageInfo* CWindowManagerUI::DecodeAtScale(const wchar_t* name, const wchar_t* type, DWORD mask, int dpi) {
    if (DrawnAsIs(name, type, dpi)) return nullptr;
    const auto scale = [dpi](int value) { return ::MulDiv(value, dpi, 96); };
    // The nearest variant drawn at or above the scale, else the largest there is; the
    // size at 96 DPI follows from the variant's own scale.
    const int wanted = ::MulDiv(dpi, 100, 96);
    int percent = 100;
    CWideString file = name;
    if (wanted > 100 && isFileImage(name, type)) {
        for (int variant : kImageVariantPercents) {
            const CWideString candidate = ImageVariantName(name, variant);
            if (!skinFileExists(candidate)) continue;
            percent = variant;
            file = candidate;
            if (variant >= wanted) break;
        }
    }
    TImageInfo* source = LoadImage(file, type, mask);
    if (source == nullptr) return nullptr;
    const int baseWidth = ::MulDiv(source->nX, 100, percent);
    const int baseHeight = ::MulDiv(source->nY, 100, percent);
    const int width = scale(baseWidth) > 0 ? scale(baseWidth) : 1;
    const int height = scale(baseHeight) > 0 ? scale(baseHeight) : 1;
    TImageInfo* image = source;
    if (width != source->nX || height != source->nY) {
        const double step = static_cast<double>(percent) * 96.0 / (100.0 * dpi);
        image = ResampleImage(*source, width, height, step, step);
        FreeImageInfo(source);
        if (image == nullptr) return nullptr;
    }
    if (type != nullptr && !IS_INTRESOURCE(type)) image->sResType = type;
    image->dwMask = mask;
    return image;
}

CWideString CWindowManagerUI::ScaledImageKey(const wchar_t* name, int dpi) {
    CWideString key;
    key.Format(L"%s|%d", name, dpi);
    return key;
}

CWideString CWindowManagerUI::ResampledImageKey(const wchar_t* name, int dpi, int width, int height) {
    CWideString key;
    key.Format(L"%s|%d|%dx%d", name != nullptr && !IS_INTRESOURCE(name) ? name : L"", dpi, width, height);
    return key;
}

const TImageInfo* CWindowManagerUI::GetImageAtScale(const wchar_t* name, const wchar_t* type, DWORD mask,
                                                    bool useHSL) {
    if (DrawnAsIs(name, type, m_dpi)) return GetImageEx(name, type, mask, useHSL);
    const CWideString key = ScaledImageKey(name, m_dpi);
    NoteImageUse(key);
    if (auto* image = static_cast<const TImageInfo*>(m_res.scaledImages.Find(key))) return image;
    NoteDecodedHere(key);
    TImageInfo* image = DecodeAtScale(name, type, mask, m_dpi);
    if (image == nullptr) return GetImageEx(name, type, mask, useHSL);
    if (!m_res.scaledImages.Insert(key, image)) {
        FreeImageInfo(image);
        return GetImageEx(name, type, mask, useHSL);
    }
    return image;
}

const TImageInfo* CWindowManagerUI::GetResampledImage(const wchar_t* name, const TImageInfo* image, int width,
                                                      int height) {
    if (image == nullptr || width <= 0 || height <= 0) return image;
    if (width == image->nX && height == image->nY) return image;
    const CWideString key = ResampledImageKey(name, m_dpi, width, height);
    NoteImageUse(key);
    if (auto* cached = static_cast<const TImageInfo*>(m_res.scaledImages.Find(key))) return cached;
    NoteDecodedHere(key);
    TImageInfo* resampled = ResampleImage(*image, width, height);
    if (resampled == nullptr) return image;
    if (!m_res.scaledImages.Insert(key, resampled)) {
        FreeImageInfo(resampled);
        return image;
    }
    return resampled;
}

}  // namespace ui
