// Direct access to the pixels of 32-bit DIB sections, for drawing with row loops where
// GDI would go pixel by pixel (blending, translucent fills). A target is usable only
// when its DC maps logical to device pixels one to one; its clip region is taken as a
// list of rectangles, so the loops never write where GDI would not.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace ui {

// The pixels of a 32-bit top-down DIB section. The system does not tell which way a
// DIB section's rows run, so only the toolkit's own are taken: its images (CreateDib32)
// as sources, its canvases (MemoryCanvas) as targets.
class DibPixels {
public:
    // A decoded image of the toolkit.
    explicit DibPixels(HBITMAP image);
    DibPixels(BYTE* bits, int width, int height);
    bool ok() const { return bits_ != nullptr; }
    int width() const { return width_; }
    int height() const { return height_; }
    uint32_t* row(int y) const { return reinterpret_cast<uint32_t*>(bits_ + static_cast<ptrdiff_t>(y) * stride_); }

private:
    BYTE* bits_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    ptrdiff_t stride_ = 0;
};

// The pixels of a toolkit canvas (MemoryCanvas) through its DC, with the DC's clip; not
// usable for any other DC.
class DibTarget {
public:
    explicit DibTarget(HDC dc);
    bool ok() const { return pixels_.ok(); }
    const DibPixels& pixels() const { return pixels_; }
    // The parts of rc (device pixels) that drawing may touch, clipped to the bitmap.
    std::vector<RECT> Visible(const RECT& rc) const;

private:
    static DibPixels CanvasPixels(HDC dc);
    DibPixels pixels_;
    bool clipped_ = false;
    std::vector<RECT> clip_;
};

}  // namespace ui
