#include "ui/LayeredMask.h"

#include "ui/Gdi.h"
#include "ui/PixelOps.h"

namespace ui {

void LayeredMask::reset() {
    std::vector<BYTE>().swap(alpha_);
    size_ = SIZE{};
}

bool LayeredMask::Draw(HDC reference, SIZE size, const std::function<void(HDC)>& draw) {
    reset();
    if (size.cx <= 0 || size.cy <= 0) return false;
    MemoryCanvas canvas(reference, size.cx, size.cy);
    if (!canvas.ok() || canvas.bits() == nullptr) return false;
    draw(canvas.dc());
    ::GdiFlush();  // GDI's drawing reaches the pixels before they are read
    const size_t pixels = static_cast<size_t>(size.cx) * static_cast<size_t>(size.cy);
    alpha_.resize(pixels);
    const BYTE* bgra = canvas.bits();
    for (size_t i = 0; i < pixels; ++i) alpha_[i] = bgra[i * 4 + 3];
    size_ = size;
    return true;
}

void LayeredMask::ApplyTo(BYTE* bits, const RECT& rc) const {
    if (alpha_.empty() || bits == nullptr) return;
    const LONG right = rc.right < size_.cx ? rc.right : size_.cx;
    const LONG bottom = rc.bottom < size_.cy ? rc.bottom : size_.cy;
    const LONG left = rc.left > 0 ? rc.left : 0;
    for (LONG y = rc.top > 0 ? rc.top : 0; y < bottom && left < right; ++y) {
        const size_t offset = static_cast<size_t>(y) * static_cast<size_t>(size_.cx) + static_cast<size_t>(left);
        pixels::ApplyMask(reinterpret_cast<uint32_t*>(bits) + offset, alpha_.data() + offset,
                          static_cast<int>(right - left));
    }
}

}  // namespace ui
