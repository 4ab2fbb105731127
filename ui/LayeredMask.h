// The shape of a layered window, drawn from its layered image. Only each pixel's alpha
// is kept, and that as runs of one alpha along each row: a window's shape is mostly
// long runs (its opaque body, the transparent outside), so the mask holds a few KiB
// instead of a byte a pixel for as long as the window lives. A shape that does not pack
// (alpha changing from pixel to pixel) is kept a byte a pixel. Drawn again after a
// change of size or image.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace ui {

class LayeredMask {
public:
    void reset();
    bool hasSize(SIZE size) const { return !data_.empty() && size.cx == size_.cx && size.cy == size_.cy; }
    // Draws the mask through draw, into a 32-bit canvas of this size that lives only for
    // the call, and keeps its alpha; false (and no mask) when no canvas could be made.
    [[nodiscard]] bool Draw(HDC reference, SIZE size, const std::function<void(HDC)>& draw);
    // Gives each pixel of rc in bits (a top-down 32-bit buffer of the mask's size) the
    // mask's alpha, its colours scaled with it.
    void ApplyTo(BYTE* bits, const RECT& rc) const;
    size_t HeldBytes() const { return data_.capacity() + rows_.capacity() * sizeof(uint32_t); }

private:
    // The alpha of row y from left to right (exclusive) into out.
    void RowAlpha(LONG y, LONG left, LONG right, BYTE* out) const;

    // Per row, pairs of (length 1..255, alpha); or, when rows_ is empty, a byte a pixel.
    std::vector<BYTE> data_;
    std::vector<uint32_t> rows_;  // where each row's pairs begin in data_
    SIZE size_{};
};

}  // namespace ui
