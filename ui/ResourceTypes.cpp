/*
 * Frees the image and font records held in the managers' tables, deleting their GDI handles before
 * the records themselves.
 */
#include "ui/ResourceTypes.h"

#include "ui/TextExtentCache.h"

namespace ui {

void FreeImageInfo(TImageInfo* image) {
    if (image == nullptr) return;
    if (image->hBitmap != nullptr) DeleteObject(image->hBitmap);
    delete[] image->pSrcBits;
    delete image;
}

void FreeFontInfo(TFontInfo* font) {
    if (font == nullptr) return;
    if (font->hFont != nullptr) {
        DeleteObject(font->hFont);
        // The text extent cache is notified only when a font handle was actually deleted.
        TextExtentCache::FontsChanged();
    }
    delete font;
}

}  // namespace ui
