#include "ui/PixelOps.h"

#include <cstring>

namespace ui {
namespace pixels {

namespace {

// d * (255 - a) / 255, rounded as the system's AlphaBlend rounds it.
inline uint32_t Keep(uint32_t d, uint32_t a) { return (d * (255 - a) + 127) / 255; }

inline uint32_t Over(uint32_t dst, uint32_t src) {
    const uint32_t a = src >> 24;
    if (a == 255) return src;
    if (a == 0 && src == 0) return dst;
    const uint32_t b = (src & 0xFF) + Keep(dst & 0xFF, a);
    const uint32_t g = ((src >> 8) & 0xFF) + Keep((dst >> 8) & 0xFF, a);
    const uint32_t r = ((src >> 16) & 0xFF) + Keep((dst >> 16) & 0xFF, a);
    const uint32_t alpha = a + Keep(dst >> 24, a);
    return (b > 255 ? 255 : b) | (g > 255 ? 255 : g) << 8 | (r > 255 ? 255 : r) << 16 |
           (alpha > 255 ? 255 : alpha) << 24;
}

// Scaled by a constant alpha, rounded as the system's AlphaBlend rounds it.
inline uint32_t Scale(uint32_t x, uint32_t fade) { return (x * fade + 127) / 255; }

inline uint32_t Faded(uint32_t src, uint32_t fade) {
    return Scale(src & 0xFF, fade) | Scale((src >> 8) & 0xFF, fade) << 8 | Scale((src >> 16) & 0xFF, fade) << 16 |
           Scale(src >> 24, fade) << 24;
}

}  // namespace

void ApplyMask(uint32_t* dst, const uint8_t* alpha, int count) {
    for (int i = 0; i < count; ++i) {
        const uint32_t a = alpha[i];
        if (a == 255) {
            dst[i] |= 0xFF000000u;
        } else if (a == 0) {
            dst[i] = 0;
        } else {
            const uint32_t p = dst[i];
            dst[i] = MulDiv255(p & 0xFF, a) | MulDiv255((p >> 8) & 0xFF, a) << 8 |
                     MulDiv255((p >> 16) & 0xFF, a) << 16 | a << 24;
        }
    }
}

void BlendSolid(uint32_t* dst, int count, uint32_t color) {
    if ((color >> 24) == 255) {
        for (int i = 0; i < count; ++i) dst[i] = color;
        return;
    }
    for (int i = 0; i < count; ++i) dst[i] = Over(dst[i], color);
}

void BlendRow(uint32_t* dst, const uint32_t* src, int count, uint32_t fade) {
    if (fade >= 255) {
        for (int i = 0; i < count; ++i) dst[i] = Over(dst[i], src[i]);
        return;
    }
    for (int i = 0; i < count; ++i) dst[i] = Over(dst[i], Faded(src[i], fade));
}

}  // namespace pixels
}  // namespace ui
