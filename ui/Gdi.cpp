#include "ui/Gdi.h"

#include <cstring>

#include "ui/RenderHelper.h"

namespace ui {

bool MemoryCanvas::create(HDC reference, int width, int height, Kind kind) {
    reset();
    if (width <= 0 || height <= 0) return false;
    void* bits = nullptr;
    bitmap_ = kind == Kind::Dib32 ? CRenderHelper::CreateDib32(reference, width, height, &bits)
                                  : ::CreateCompatibleBitmap(reference, width, height);
    if (bitmap_ == nullptr) return false;
    dc_ = ::CreateCompatibleDC(reference);
    if (dc_ == nullptr) {
        reset();
        return false;
    }
    old_ = ::SelectObject(dc_, bitmap_);
    bits_ = static_cast<BYTE*>(bits);
    if (bits_ != nullptr) std::memset(bits_, 0, static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    size_ = SIZE{width, height};
    return true;
}

void MemoryCanvas::reset() {
    if (dc_ != nullptr) {
        ::SelectObject(dc_, old_);
        ::DeleteDC(dc_);
    }
    if (bitmap_ != nullptr) ::DeleteObject(bitmap_);
    bitmap_ = nullptr;
    dc_ = nullptr;
    old_ = nullptr;
    bits_ = nullptr;
    size_ = SIZE{};
}

HBITMAP MemoryCanvas::releaseBitmap() {
    HBITMAP bitmap = bitmap_;
    bitmap_ = nullptr;
    reset();
    return bitmap;
}

}  // namespace ui
