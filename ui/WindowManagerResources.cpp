// Per-window resource tables of the window manager: images, fonts, default
// attribute lists and default colours, with the process-wide shared tables behind.
#include <windows.h>

#include <cwchar>
#include <cwctype>
#include <cstring>
#include <new>
#include <string>

#include "ui/SharedResources.h"
#include "ui/WindowManager.h"

namespace ui {

namespace {

// Keeps each window's tables of images, fonts and default attribute lists, and falls back to the
// process-wide tables from GetSharedResources whenever the window's own table has no entry. Each
// ResourceTables prepares the shared defaults once, copies the shared colours, and frees on
// destruction everything it owns. Lookups check the window table first, then the shared one.
// AddImage, AddFont and SetDefaultFont write to the shared tables when asked or when forceShared
// is set. When the DPI is not 96, fonts are handed out as cached copies rebuilt at the scaled size
// and keyed by the address of the source record.
CWideString fontKey(int id) {
    CWideString key;
    key.Format(L"%d", id);
    return key;
}

// The struct is value-initialised, so if GetObjectW fails the caller gets all-zero fields rather
// than garbage.
LOGFONTW stockLogFont() {
    LOGFONTW lf{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(LOGFONTW), &lf);
    return lf;
}

// Starts from the stock GUI font and overrides only the face, charset, height and the three style
// flags. A negative lfHeight asks GDI for character height, so size 12 becomes lfHeight -12.
HFONT createFont(const wchar_t* faceName, int size, bool bold, bool underline, bool italic) {
    LOGFONTW lf = stockLogFont();
    if (faceName != nullptr) {
        wcsncpy(lf.lfFaceName, faceName, LF_FACESIZE);
        lf.lfFaceName[LF_FACESIZE - 1] = L'\0';
    }
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfHeight = -size;
    if (bold) lf.lfWeight += FW_BOLD;
    if (underline) lf.lfUnderline = TRUE;
    if (italic) lf.lfItalic = TRUE;
    return CreateFontIndirectW(&lf);
}

// Runs once for each shared table set, guarded by managerSeen. The shared default font mirrors the
// stock GUI font, for example lfHeight -11 gives iSize 11. Its metrics are zeroed so they are
// measured on first use.
void prepareSharedDefaults(SharedResources& shared) {
    if (shared.managerSeen) return;
    shared.managerSeen = true;
    const LOGFONTW lf = stockLogFont();
    shared.defaultFont.hFont = CreateFontIndirectW(&lf);
    shared.defaultFont.sFontName = lf.lfFaceName;
    shared.defaultFont.iSize = -lf.lfHeight;
    shared.defaultFont.bBold = lf.lfWeight >= FW_BOLD;
    shared.defaultFont.bUnderline = lf.lfUnderline != 0;
    shared.defaultFont.bItalic = lf.lfItalic != 0;
    shared.defaultFont.tm = TEXTMETRICW{};
    shared.updateRectPen = CreatePen(PS_SOLID, 1, RGB(220, 0, 0));
    // By full path: the installer may be started from a folder where a planted
    // copy waits, and this DLL is not one Windows always takes from System32.
    wchar_t system[MAX_PATH] = {};
    const UINT n = GetSystemDirectoryW(system, MAX_PATH);
    if (n > 0 && n < MAX_PATH) LoadLibraryW((std::wstring(system) + L"\\msimg32.dll").c_str());
}

// The three helpers free each stored value by its kind and then empty the table. They must be used
// on tables whose values all hold that kind.
void freeImages(CStringPtrMap& table) {
    for (int i = 0; i < table.GetSize(); ++i) FreeImageInfo(static_cast<TImageInfo*>(table.GetDataAt(i)));
    table.RemoveAll();
}

void freeFonts(CStringPtrMap& table) {
    for (int i = 0; i < table.GetSize(); ++i) FreeFontInfo(static_cast<TFontInfo*>(table.GetDataAt(i)));
    table.RemoveAll();
}

void freeLists(CStringPtrMap& table) {
    for (int i = 0; i < table.GetSize(); ++i) delete static_cast<CWideString*>(table.GetDataAt(i));
    table.RemoveAll();
}

}  // namespace

CWindowManagerUI::ResourceTables::ResourceTables() {
    SharedResources& shared = GetSharedResources();
    prepareSharedDefaults(shared);
    // The colours are copied once here, so changes made later to the shared colours do not reach
    // windows that already exist.
    disabledColor = shared.disabledColor;
    fontColor = shared.fontColor;
    linkFontColor = shared.linkFontColor;
    linkHoverFontColor = shared.linkHoverFontColor;
    selectedBkColor = shared.selectedBkColor;
}

CWindowManagerUI::ResourceTables::~ResourceTables() {
    freeImages(images);
    freeFonts(fonts);
    freeImages(scaledImages);
    freeFonts(scaledFonts);
    // Scaled records replaced by AtScale stay alive until here, so pointers handed out earlier
    // remain valid while the window lives.
    for (TFontInfo* font : retiredFonts) FreeFontInfo(font);
    freeLists(defaultAttrs);
    if (defaultFont.hFont != nullptr) {
        DeleteObject(defaultFont.hFont);
        // Text measured in the deleted default font must not be reused.
        TextExtentCache::FontsChanged();
    }
}

// ---- images ----

TImageInfo* CWindowManagerUI::AddImage(const wchar_t* name, const wchar_t* type, DWORD mask, bool useHSL,
                                       bool shared) {
    // Names whose first digit is a digit, with a type other than *COLOR*, are treated as numeric
    // resource ids, so "104" with type PNG loads resource 104. Untyped names first try
    // TakeFirstPicture before LoadImage.
    if (name == nullptr || name[0] == L'\0') return nullptr;
    const bool typed = type != nullptr && type[0] != L'\0';
    const wchar_t* source = name;
    if (typed && iswdigit(name[0]) && wcscmp(type, L"*COLOR*") != 0)
        source = MAKEINTRESOURCEW(_wtoi(name));
    TImageInfo* image = typed ? nullptr : TakeFirstPicture(name, mask);
    if (image == nullptr) image = LoadImage(source, typed ? type : nullptr, mask);
    if (image == nullptr) return nullptr;
    if (typed) image->sResType = type;
    image->dwMask = mask;
    image->bUseHSL = useHSL;
    // Keeps an untouched copy of the pixels, nX*nY*4 bytes (a 10x20 image needs 800). If that
    // allocation fails, pSrcBits stays null and the image is still stored.
    if (useHSL) {
        const size_t bytes = static_cast<size_t>(image->nX) * static_cast<size_t>(image->nY) * 4;
        image->pSrcBits = new (std::nothrow) BYTE[bytes];
        if (image->pSrcBits != nullptr) memcpy(image->pSrcBits, image->pBits, bytes);
    }
    CStringPtrMap& table = shared || m_res.forceShared ? GetSharedResources().images : m_res.images;
    // Replacing an entry frees the old image. The generation bump tells holders of the old pointer
    // that it is gone.
    if (auto* old = static_cast<TImageInfo*>(table.Find(name))) {
        FreeImageInfo(old);
        table.Remove(name);
        ++m_res.imageGeneration;
    }
    // On a failed insert the new image is freed here, so the caller gets null and owns nothing.
    if (!table.Insert(name, image)) {
        FreeImageInfo(image);
        return nullptr;
    }
    return image;
}

const TImageInfo* CWindowManagerUI::GetImage(const wchar_t* name) const {
    if (name == nullptr) return nullptr;
    // A window entry hides a shared entry of the same name.
    if (auto* image = static_cast<const TImageInfo*>(m_res.images.Find(name))) return image;
    return static_cast<const TImageInfo*>(GetSharedResources().images.Find(name));
}

const TImageInfo* CWindowManagerUI::GetImageEx(const wchar_t* name, const wchar_t* type, DWORD mask, bool useHSL) {
    NoteImageUse(name);
    // A miss is loaded into the window's table, or the shared one under forceShared. The second
    // lookup returns null if loading failed.
    if (const TImageInfo* image = GetImage(name)) return image;
    if (name != nullptr && !IS_INTRESOURCE(name)) NoteDecodedHere(name);
    AddImage(name, type, mask, useHSL, false);
    return GetImage(name);
}

bool CWindowManagerUI::RemoveImage(const wchar_t* name) {
    if (name == nullptr) return false;
    // Only the first table holding the name loses it, so a window entry is removed before any
    // shared one. The generation is bumped in either case.
    for (CStringPtrMap* table : {&m_res.images, &GetSharedResources().images}) {
        if (auto* image = static_cast<TImageInfo*>(table->Find(name))) {
            FreeImageInfo(image);
            table->Remove(name);
            ++m_res.imageGeneration;
            return true;
        }
    }
    return false;
}

void CWindowManagerUI::RemoveAllImages() {
    freeImages(m_res.images);
    ++m_res.imageGeneration;
}

void CWindowManagerUI::NoteImageUse(const wchar_t* key) {
    // Integer resource ids are never tracked. Keys are recorded as one-off only during one-off
    // drawing or while the backdrop composes its base.
    if (key == nullptr || IS_INTRESOURCE(key)) return;
    if (m_res.oneOffDraw || m_backdrop.ComposingBase()) {
        m_res.oneOffImages.insert(key);
    } else {
        m_res.liveImages.insert(key);
    }
}

void CWindowManagerUI::ReleaseOneOffImages() {
    if (m_res.oneOffImages.empty()) return;
    bool released = false;
    for (const std::wstring& key : m_res.oneOffImages) {
        // An image used in ordinary drawing is kept even if a one-off pass also used it.
        if (m_res.liveImages.count(key) != 0) continue;
        // Only this window's tables: a shared image may be drawn by another window.
        for (CStringPtrMap* table : {&m_res.images, &m_res.scaledImages}) {
            if (auto* image = static_cast<TImageInfo*>(table->Find(key.c_str()))) {
                FreeImageInfo(image);
                table->Remove(key.c_str());
                released = true;
            }
        }
    }
    m_res.oneOffImages.clear();
    // The generation changes only if something was actually freed. The set is cleared either way.
    if (released) ++m_res.imageGeneration;
}

// ---- fonts ----

void CWindowManagerUI::MeasureFont(TFontInfo& font) const {
    // Measuring needs the paint DC. Without it tm stays zero and measuring is tried again on a
    // later lookup.
    if (m_hDcPaint == nullptr || font.hFont == nullptr) return;
    // The previous font is selected back, so the DC is left as it was found.
    HGDIOBJ old = SelectObject(m_hDcPaint, font.hFont);
    GetTextMetricsW(m_hDcPaint, &font.tm);
    SelectObject(m_hDcPaint, old);
}

HFONT CWindowManagerUI::AddFont(int id, const wchar_t* faceName, int size, bool bold, bool underline, bool italic,
                                bool shared) {
    HFONT font = createFont(faceName, size, bold, underline, italic);
    if (font == nullptr) return nullptr;
    TextExtentCache::FontsChanged();  // texts of this id measured before were in another font
    auto* info = new TFontInfo();
    info->hFont = font;
    info->sFontName = faceName != nullptr ? CWideString(faceName, LF_FACESIZE) : CWideString();
    info->iSize = size;
    info->bBold = bold;
    info->bUnderline = underline;
    info->bItalic = italic;
    // Measured when first asked for (GetFontInfo): realising a font is the costly part
    // of it, and a window declares more fonts than its first page draws with.

    const CWideString key = fontKey(id);
    CStringPtrMap& table = shared || m_res.forceShared ? GetSharedResources().fonts : m_res.fonts;
    // Re-adding an id frees the previous font record and its handle.
    if (auto* old = static_cast<TFontInfo*>(table.Find(key))) {
        FreeFontInfo(old);
        table.Remove(key);
    }
    if (!table.Insert(key, info)) {
        FreeFontInfo(info);
        return nullptr;
    }
    // The handle stays owned by the table and is freed with its record.
    return font;
}

TFontInfo* CWindowManagerUI::GetDefaultFontInfo() {
    // An empty face name in the window's default means none was set, so the shared default is
    // used.
    TFontInfo& font = m_res.defaultFont.sFontName.IsEmpty() ? GetSharedResources().defaultFont : m_res.defaultFont;
    if (m_dpi != 96) return AtScale(&font);
    if (font.tm.tmHeight == 0) MeasureFont(font);
    return &font;
}

TFontInfo* CWindowManagerUI::GetFontInfo(int id) {
    // Negative ids, and ids found in neither table, fall back to the default font. The result is
    // therefore never null.
    if (id >= 0) {
        const CWideString key = fontKey(id);
        auto* font = static_cast<TFontInfo*>(m_res.fonts.Find(key));
        if (font == nullptr) font = static_cast<TFontInfo*>(GetSharedResources().fonts.Find(key));
        if (font != nullptr) {
            if (m_dpi != 96) return AtScale(font);
            if (font->tm.tmHeight == 0) MeasureFont(*font);
            return font;
        }
    }
    return GetDefaultFontInfo();
}

HFONT CWindowManagerUI::GetFont(int id) { return GetFontInfo(id)->hFont; }

TFontInfo* CWindowManagerUI::AtScale(TFontInfo* font) {
    if (font == nullptr || m_dpi == 96) return font;
    CWideString key;
    // The cache key is the source record's address, so each record gets at most one scaled copy.
    key.Format(L"%p", static_cast<void*>(font));
    auto* scaled = static_cast<TFontInfo*>(m_res.scaledFonts.Find(key));
    // A record freed and made again may come back at the same address.
    if (scaled != nullptr && (scaled->iSize != font->iSize || scaled->bBold != font->bBold ||
                              scaled->bUnderline != font->bUnderline || scaled->bItalic != font->bItalic ||
                              !(scaled->sFontName == font->sFontName))) {
        // The stale copy is retired rather than freed, because earlier callers may still hold its
        // pointer.
        m_res.retiredFonts.push_back(scaled);
        m_res.scaledFonts.Remove(key);
        scaled = nullptr;
    }
    if (scaled == nullptr) {
        // Made at the device's size, so text is drawn sharp rather than stretched.
        HFONT handle = createFont(font->sFontName.IsEmpty() ? nullptr : font->sFontName.GetData(), Scale(font->iSize),
                                  font->bBold, font->bUnderline, font->bItalic);
        // If the scaled font cannot be made, the unscaled record is returned instead.
        if (handle == nullptr) return font;
        scaled = new TFontInfo();
        scaled->hFont = handle;
        scaled->sFontName = font->sFontName;
        scaled->iSize = font->iSize;  // the size as declared; the handle carries the scale
        scaled->bBold = font->bBold;
        scaled->bUnderline = font->bUnderline;
        scaled->bItalic = font->bItalic;
        if (!m_res.scaledFonts.Insert(key, scaled)) {
            FreeFontInfo(scaled);
            return font;
        }
    }
    if (scaled->tm.tmHeight == 0) MeasureFont(*scaled);
    return scaled;
}

void CWindowManagerUI::SetDefaultFont(const wchar_t* faceName, int size, bool bold, bool underline, bool italic,
                                      bool shared) {
    HFONT font = createFont(faceName, size, bold, underline, italic);
    if (font == nullptr) return;
    // Unlike AddFont, this ignores forceShared and only looks at the shared flag. A null face name
    // leaves sFontName empty, so GetDefaultFontInfo keeps returning the shared default.
    TFontInfo& target = shared ? GetSharedResources().defaultFont : m_res.defaultFont;
    if (target.hFont != nullptr) DeleteObject(target.hFont);
    TextExtentCache::FontsChanged();
    target.hFont = font;
    target.sFontName = faceName != nullptr ? CWideString(faceName, LF_FACESIZE) : CWideString();
    target.iSize = size;
    target.bBold = bold;
    target.bUnderline = underline;
    target.bItalic = italic;
    target.tm = TEXTMETRICW{};  // measured when first asked for
}

// ---- default attribute lists ----

void CWindowManagerUI::AddDefaultAttributeList(const wchar_t* controlName, const wchar_t* attributeList,
                                               bool shared) {
    if (controlName == nullptr || controlName[0] == L'\0') return;
    CStringPtrMap& table = shared ? GetSharedResources().defaultAttrs : m_res.defaultAttrs;
    auto* list = new CWideString(attributeList != nullptr ? attributeList : L"");
    // Set returns the list it replaced, which is deleted here. A null attribute list is stored as
    // an empty string.
    delete static_cast<CWideString*>(table.Set(controlName, list));
}

const wchar_t* CWindowManagerUI::GetDefaultAttributeList(const wchar_t* controlName) const {
    if (controlName == nullptr) return nullptr;
    auto* list = static_cast<const CWideString*>(m_res.defaultAttrs.Find(controlName));
    if (list == nullptr) list = static_cast<const CWideString*>(GetSharedResources().defaultAttrs.Find(controlName));
    // The pointer refers to the stored string and stays valid only until that control's list is
    // replaced or the tables are freed.
    return list != nullptr ? list->GetData() : nullptr;
}

}  // namespace ui
