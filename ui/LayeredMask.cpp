/*
 * Captures a window shape's alpha by having the caller draw into a temporary 32-bit canvas, then
 * packs each row's alpha into runs. Draw builds the mask; ApplyTo later replays it onto a frame's
 * pixels, unpacking one row at a time through RowAlpha. An empty rows_ marks the unpacked form of
 * one byte a pixel, and both readers check it.
 */
#include "ui/LayeredMask.h"

#include <cstring>

#include "ui/Gdi.h"
#include "ui/PixelOps.h"

namespace ui {

void LayeredMask::reset() {
    // Swapping with empty vectors gives the memory back, which clear would keep.
    std::vector<BYTE>().swap(data_);
    std::vector<uint32_t>().swap(rows_);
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
    const BYTE* bgra = canvas.bits();
    rows_.reserve(static_cast<size_t>(size.cy));
    // Alpha is byte 3 of each BGRA pixel, and a run stops at the row's end or at 255 pixels.
    // Encoding stops once it outgrows a byte a pixel: a 4-pixel row 0,0,255,255 packs to
    // (2,0)(2,255), four bytes, but alternating alphas take two bytes a pixel.
    for (size_t i = 0; i < pixels && data_.size() <= pixels; ++i) {
        if (i % static_cast<size_t>(size.cx) == 0) rows_.push_back(static_cast<uint32_t>(data_.size()));
        const BYTE alpha = bgra[i * 4 + 3];
        const size_t rowEnd = (i / static_cast<size_t>(size.cx) + 1) * static_cast<size_t>(size.cx);
        BYTE length = 1;
        while (i + 1 < rowEnd && length < 255 && bgra[(i + 1) * 4 + 3] == alpha) {
            ++i;
            ++length;
        }
        data_.push_back(length);
        data_.push_back(alpha);
    }
    // Packing outgrew the raw form, so one alpha byte a pixel is kept instead and the row index is
    // dropped; an empty row index is how readers tell the two forms apart.
    if (data_.size() > pixels) {
        std::vector<uint32_t>().swap(rows_);
        data_.resize(pixels);
        for (size_t i = 0; i < pixels; ++i) data_[i] = bgra[i * 4 + 3];
    }
    data_.shrink_to_fit();
    size_ = size;
    return true;
}

void LayeredMask::RowAlpha(LONG y, LONG left, LONG right, BYTE* out) const {
    const BYTE* run = data_.data() + rows_[static_cast<size_t>(y)];
    for (LONG x = 0; x < right; run += 2) {
        const LONG end = x + run[0];
        if (end > left) {
            const LONG from = x > left ? x : left;
            std::memset(out + (from - left), run[1], static_cast<size_t>((end < right ? end : right) - from));
        }
        x = end;
    }
}

void LayeredMask::ApplyTo(BYTE* bits, const RECT& rc) const {
    if (data_.empty() || bits == nullptr) return;
    // rc is clipped to the mask. In the packed form each row is first unpacked into row; in the
    // raw form the alpha is read straight at the pixel's offset.
    const LONG right = rc.right < size_.cx ? rc.right : size_.cx;
    const LONG bottom = rc.bottom < size_.cy ? rc.bottom : size_.cy;
    const LONG left = rc.left > 0 ? rc.left : 0;
    if (left >= right) return;
    std::vector<BYTE> row(rows_.empty() ? 0 : static_cast<size_t>(right - left));
    for (LONG y = rc.top > 0 ? rc.top : 0; y < bottom; ++y) {
        const size_t offset = static_cast<size_t>(y) * static_cast<size_t>(size_.cx) + static_cast<size_t>(left);
        const BYTE* alpha = data_.data() + offset;
        if (!rows_.empty()) {
            RowAlpha(y, left, right, row.data());
            alpha = row.data();
        }
        pixels::ApplyMask(reinterpret_cast<uint32_t*>(bits) + offset, alpha, static_cast<int>(right - left));
    }
}

}  // namespace ui
