// The shape of a layered window, drawn from its layered image. Only each pixel's alpha
// is kept: a quarter of a 32-bit canvas of the client's size, which the window would
// otherwise hold for as long as it lives. Drawn again after a change of size or image.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

namespace ui {

class LayeredMask {
public:
    void reset();
    bool hasSize(SIZE size) const { return !alpha_.empty() && size.cx == size_.cx && size.cy == size_.cy; }
    // Draws the mask through draw, into a 32-bit canvas of this size that lives only for
    // the call, and keeps its alpha; false (and no mask) when no canvas could be made.
    [[nodiscard]] bool Draw(HDC reference, SIZE size, const std::function<void(HDC)>& draw);
    // Gives each pixel of rc in bits (a top-down 32-bit buffer of the mask's size) the
    // mask's alpha, its colours scaled with it.
    void ApplyTo(BYTE* bits, const RECT& rc) const;

private:
    std::vector<BYTE> alpha_;
    SIZE size_{};
};

}  // namespace ui
