#include "ui/PixelOps.h"

#include <cstring>

namespace ui {
namespace pixels {

namespace {

constexpr uint32_t kPairMask = 0x00FF00FFu;  // blue and red, or green and alpha after >> 8

// Two channels at once, each in a 16-bit lane of one word: x * m / 255 rounded down, with
// round added before the division. Exact for x, m in 0..255 and round 0 or 127 (the
// largest lane value, 255 * 255 + 127 + 1 + 254, stays below 65536, so no lane carries
// into the other; the division is (n + 1 + (n >> 8)) >> 8, which equals n / 255 there).
inline uint32_t ScalePair(uint32_t pair, uint32_t m, uint32_t round) {
    uint32_t n = pair * m + round * 0x00010001u;
    n += 0x00010001u + ((n >> 8) & kPairMask);
    return (n >> 8) & kPairMask;
}

// d * (255 - a) / 255 for all four channels, rounded as the system's AlphaBlend rounds it.
inline uint32_t KeepAll(uint32_t dst, uint32_t a) {
    const uint32_t k = 255 - a;
    return ScalePair(dst & kPairMask, k, 127) | ScalePair((dst >> 8) & kPairMask, k, 127) << 8;
}

// A premultiplied colour has no channel above its alpha; over anything its sums then stay
// within a byte, and no channel needs clamping.
inline bool Premultiplied(uint32_t p) {
    const uint32_t a = p >> 24;
    return (p & 0xFF) <= a && ((p >> 8) & 0xFF) <= a && ((p >> 16) & 0xFF) <= a;
}

// d * (255 - a) / 255, rounded as the system's AlphaBlend rounds it.
inline uint32_t Keep(uint32_t d, uint32_t a) { return (d * (255 - a) + 127) / 255; }

// Source-over with each channel clamped: for pixels that are not truly premultiplied.
inline uint32_t OverClamped(uint32_t dst, uint32_t src) {
    const uint32_t a = src >> 24;
    const uint32_t b = (src & 0xFF) + Keep(dst & 0xFF, a);
    const uint32_t g = ((src >> 8) & 0xFF) + Keep((dst >> 8) & 0xFF, a);
    const uint32_t r = ((src >> 16) & 0xFF) + Keep((dst >> 16) & 0xFF, a);
    const uint32_t alpha = a + Keep(dst >> 24, a);
    return (b > 255 ? 255 : b) | (g > 255 ? 255 : g) << 8 | (r > 255 ? 255 : r) << 16 |
           (alpha > 255 ? 255 : alpha) << 24;
}

inline uint32_t Over(uint32_t dst, uint32_t src) {
    const uint32_t a = src >> 24;
    if (a == 255) return src;
    if (src == 0) return dst;
    if (!Premultiplied(src)) return OverClamped(dst, src);
    return src + KeepAll(dst, a);
}

// Eight mask bytes at once: all opaque.
inline bool EightOpaque(const uint8_t* alpha) {
    uint64_t eight;
    std::memcpy(&eight, alpha, sizeof(eight));
    return eight == ~uint64_t{0};
}

}  // namespace

void ApplyMask(uint32_t* dst, const uint8_t* alpha, int count) {
    int i = 0;
    while (i < count) {
        // The body of a window is opaque: there only the alpha byte is set.
        if (count - i >= 8 && EightOpaque(alpha + i)) {
            for (int end = i + 8; i < end; ++i) dst[i] |= 0xFF000000u;
            continue;
        }
        const uint32_t a = alpha[i];
        if (a == 255) {
            dst[i] |= 0xFF000000u;
        } else if (a == 0) {
            dst[i] = 0;
        } else {
            const uint32_t p = dst[i];
            dst[i] = ScalePair(p & kPairMask, a, 0) | (ScalePair((p >> 8) & 0xFFu, a, 0) << 8) | a << 24;
        }
        ++i;
    }
}

bool FromRgba(uint32_t* dst, const uint8_t* rgba, size_t count, uint32_t mask) {
    bool alpha = false;
    for (size_t i = 0; i < count; ++i, rgba += 4) {
        const uint32_t a = rgba[3];
        uint32_t p;
        if (a == 255) {
            p = 0xFF000000u | uint32_t{rgba[0]} << 16 | uint32_t{rgba[1]} << 8 | rgba[2];
        } else {
            p = a << 24 | (rgba[0] * a / 255) << 16 | (rgba[1] * a / 255) << 8 | rgba[2] * a / 255;
            alpha = true;
        }
        if (p == mask) {
            p = 0;
            alpha = true;
        }
        dst[i] = p;
    }
    return alpha;
}

void BlendSolid(uint32_t* dst, int count, uint32_t color) {
    if (color == 0) return;  // nothing over anything leaves it as it is
    const uint32_t a = color >> 24;
    if (a == 255) {
        for (int i = 0; i < count; ++i) dst[i] = color;
        return;
    }
    if (!Premultiplied(color)) {
        for (int i = 0; i < count; ++i) dst[i] = OverClamped(dst[i], color);
        return;
    }
    for (int i = 0; i < count; ++i) dst[i] = color + KeepAll(dst[i], a);
}

void BlendRow(uint32_t* dst, const uint32_t* src, int count, uint32_t fade) {
    if (fade >= 255) {
        for (int i = 0; i < count; ++i) dst[i] = Over(dst[i], src[i]);
        return;
    }
    for (int i = 0; i < count; ++i) dst[i] = Over(dst[i], Fade(src[i], fade));
}

}  // namespace pixels
}  // namespace ui
