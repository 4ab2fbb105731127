// Row loops over 32-bit premultiplied BGRA pixels (the layered back buffer and the
// decoded skin images). The paint calls them once per row, never once per pixel, and
// they live in a file built for speed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ui {
namespace pixels {

// x * a / 255 rounded down, exactly, for x and a in 0..255.
inline uint32_t MulDiv255(uint32_t x, uint32_t a) {
    const uint32_t n = x * a;
    return (n + 1 + (n >> 8)) >> 8;
}

// A premultiplied pixel scaled by a constant alpha (255: as it is), rounded as the
// system's AlphaBlend rounds it.
inline uint32_t Fade(uint32_t src, uint32_t fade) {
    if (fade >= 255) return src;
    const auto scale = [fade](uint32_t x) { return (x * fade + 127) / 255; };
    return scale(src & 0xFF) | scale((src >> 8) & 0xFF) << 8 | scale((src >> 16) & 0xFF) << 16 | scale(src >> 24) << 24;
}

// Each pixel takes its alpha A from the mask (one byte a pixel) as its own, its colour
// channels scaled by A / 255 (a layered window's shape over colours that GDI left
// without alpha).
void ApplyMask(uint32_t* dst, const uint8_t* alpha, int count);

// Decoded pixels (bytes R, G, B, A) as premultiplied pixels; one that then equals mask
// (0xAARRGGBB) is cleared. True when some pixel is not opaque or was cleared.
bool FromRgba(uint32_t* dst, const uint8_t* rgba, size_t count, uint32_t mask);

// Source-over of one premultiplied colour over count pixels.
void BlendSolid(uint32_t* dst, int count, uint32_t color);

// Source-over of premultiplied source pixels, scaled by fade first (255: as they are).
void BlendRow(uint32_t* dst, const uint32_t* src, int count, uint32_t fade);

}  // namespace pixels
}  // namespace ui
