/*
 * Resamples premultiplied BGRA images in two separable passes. makeTaps turns each axis into a run
 * of source pixels and 16.16 weights for every target pixel. A horizontal pass sums each source
 * row into fixed-point rows, and a vertical pass blends those rows into a fresh 32-bit DIB
 * section. The ratio overload derives the steps from the sizes; the stepped overload does the work
 * and is timed as a resample step.
 */
#include "ui/ImageScaling.h"

#include <cwchar>
#include <new>
#include <vector>

#include "ui/RenderHelper.h"
#include "ui/FrameSteps.h"

namespace ui {

namespace {

// One axis of the resampling: for every target index, the source indices it reads and
// their weights in 1/65536 (summing to 65536).
struct Tap {
    // Index of the first source pixel read; the pass reads consecutive pixels from here, one per
    // weight.
    int first = 0;
    std::vector<int> weights;
};

// step: source pixels per target pixel. Above 1 each target pixel averages the source
// area under it; up to 1 it interpolates between the two nearest source centres.
std::vector<Tap> makeTaps(int from, int to, double step) {
    // One tap per target pixel, and every tap ends up with at least one weight, so both passes
    // always read a source pixel.
    std::vector<Tap> taps(static_cast<size_t>(to));
    if (step > 1.0) {
        // Area averaging: target pixel i covers source span [i*step, (i+1)*step); the
        // last one may reach past the source and averages what it covers.
        for (int i = 0; i < to; ++i) {
            const double start = i * step;
            const double end = start + step;
            Tap& tap = taps[static_cast<size_t>(i)];
            tap.first = static_cast<int>(start);
            if (tap.first > from - 1) tap.first = from - 1;
            std::vector<double> cover;
            double covered = 0;
            for (int s = tap.first; s < from && s < end; ++s) {
                const double lo = s > start ? s : start;
                const double hi = s + 1 < end ? s + 1 : end;
                cover.push_back(hi > lo ? hi - lo : 0);
                covered += cover.back();
            }
            // Nothing is covered when the span lies wholly past the source; the edge pixel is then
            // used at full weight.
            if (covered <= 0) {
                tap.weights = {65536};
                continue;
            }
            int total = 0;
            for (double c : cover) {
                const int w = static_cast<int>(c / covered * 65536.0 + 0.5);
                tap.weights.push_back(w);
                total += w;
            }
            // Rounding can leave the sum off 65536, and the last weight absorbs it. Example: 10 to
            // 4 (step 2.5), pixel 1 spans 2.5 to 5.0 and covers 0.5, 1 and 1 of 2.5. That gives
            // 13107, 26214 and 26214, summing to 65535, so the last weight becomes 26215.
            tap.weights.back() += 65536 - total;
        }
    } else {
        // Linear interpolation between pixel centres; the same size copies.
        for (int i = 0; i < to; ++i) {
            // The centre of target pixel i is mapped into source coordinates. From 2 to 4 (step
            // 0.5), pixel 1 lands at 0.25, giving weights 49152 and 16384 on source pixels 0 and
            // 1.
            double pos = (i + 0.5) * step - 0.5;
            if (pos < 0) pos = 0;
            int left = static_cast<int>(pos);
            if (left > from - 1) left = from - 1;
            const double frac = pos - left;
            Tap& tap = taps[static_cast<size_t>(i)];
            tap.first = left;
            const int w = static_cast<int>(frac * 65536.0 + 0.5);
            // A zero fraction, or no right neighbour, reads one pixel. In that example, pixel 3
            // lands at 1.25, but source pixel 1 is the last one, so it is copied.
            if (w == 0 || left + 1 >= from) {
                tap.weights = {65536};
            } else {
                tap.weights = {65536 - w, w};
            }
        }
    }
    return taps;
}

}  // namespace

// The size is checked before dividing. A source 300 wide drawn 200 wide gives stepX 1.5, which
// area-averages.
TImageInfo* ResampleImage(const TImageInfo& src, int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    return ResampleImage(src, width, height, static_cast<double>(src.nX) / width, static_cast<double>(src.nY) / height);
}

TImageInfo* ResampleImage(const TImageInfo& src, int width, int height, double stepX, double stepY) {
    FrameSteps::Step timed(FrameSteps::Resample);
    if (src.pBits == nullptr || src.nX <= 0 || src.nY <= 0 || width <= 0 || height <= 0) return nullptr;
    void* bits = nullptr;
    HBITMAP bitmap = CRenderHelper::CreateDib32(nullptr, width, height, &bits);
    if (bitmap == nullptr || bits == nullptr) {
        if (bitmap != nullptr) DeleteObject(bitmap);
        return nullptr;
    }
    if (stepX <= 0 || stepY <= 0) return nullptr;
    const std::vector<Tap> xs = makeTaps(src.nX, width, stepX);
    const std::vector<Tap> ys = makeTaps(src.nY, height, stepY);

    // Horizontal pass into 16.16 fixed point rows, then the vertical pass.
    std::vector<unsigned> rows;
    // Intermediate rows keep the source height but the target width, four channels each. A channel
    // sum reaches at most 255 × 65536, which fits an unsigned.
    rows.resize(static_cast<size_t>(src.nY) * static_cast<size_t>(width) * 4);
    for (int y = 0; y < src.nY; ++y) {
        const BYTE* in = src.pBits + static_cast<size_t>(y) * src.nX * 4;
        unsigned* out = rows.data() + static_cast<size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            const Tap& tap = xs[static_cast<size_t>(x)];
            unsigned acc[4] = {0, 0, 0, 0};
            for (size_t k = 0; k < tap.weights.size(); ++k) {
                const BYTE* p = in + static_cast<size_t>(tap.first + static_cast<int>(k)) * 4;
                for (int c = 0; c < 4; ++c) acc[c] += p[c] * static_cast<unsigned>(tap.weights[k]);
            }
            for (int c = 0; c < 4; ++c) out[x * 4 + c] = acc[c];
        }
    }
    auto* dst = static_cast<BYTE*>(bits);
    bool alpha = false;
    for (int y = 0; y < height; ++y) {
        const Tap& tap = ys[static_cast<size_t>(y)];
        BYTE* out = dst + static_cast<size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            unsigned long long acc[4] = {0, 0, 0, 0};
            for (size_t k = 0; k < tap.weights.size(); ++k) {
                const unsigned* p = rows.data() + (static_cast<size_t>(tap.first + static_cast<int>(k)) * width + x) * 4;
                for (int c = 0; c < 4; ++c) acc[c] += static_cast<unsigned long long>(p[c]) * tap.weights[k];
            }
            for (int c = 0; c < 4; ++c) {
                // Each value carries two 16-bit weight scales, 2^32 in all; adding 2^31 before the
                // shift rounds to nearest. Products stay below 2^40, well inside 64 bits.
                unsigned long long v = (acc[c] + (1ull << 31)) >> 32;
                out[x * 4 + c] = static_cast<BYTE>(v > 255 ? 255 : v);
            }
            // Premultiplied colour never exceeds its alpha.
            for (int c = 0; c < 3; ++c) {
                if (out[x * 4 + c] > out[x * 4 + 3]) out[x * 4 + c] = out[x * 4 + 3];
            }
            // Any pixel short of full opacity marks the result as having alpha, as does a source
            // that already had it.
            if (out[x * 4 + 3] != 255) alpha = true;
        }
    }
    auto* image = new (std::nothrow) TImageInfo();
    if (image == nullptr) {
        DeleteObject(bitmap);
        return nullptr;
    }
    image->hBitmap = bitmap;
    image->pBits = dst;
    image->nX = width;
    image->nY = height;
    image->bAlpha = alpha || src.bAlpha;
    image->sResType = src.sResType;
    image->dwMask = src.dwMask;
    return image;
}

SIZE ResampledSize(const TImageInfo& image, SIZE drawnAt) {
    // Pictures one column wide or narrower keep their drawn size. The scan compares each pixel
    // with the first pixel of its row, so a 200×30 vertical shade drawn at 400×60 gives 1×60.
    if (image.pBits == nullptr || image.nX <= 0 || drawnAt.cx <= 1) return drawnAt;
    const auto* pixels = reinterpret_cast<const DWORD*>(image.pBits);
    for (int y = 0; y < image.nY; ++y) {
        const DWORD* row = pixels + static_cast<size_t>(y) * image.nX;
        for (int x = 1; x < image.nX; ++x) {
            if (row[x] != row[0]) return drawnAt;
        }
    }
    return SIZE{1, drawnAt.cy};
}

CWideString ImageVariantName(const wchar_t* name, int percent) {
    CWideString text = name != nullptr ? name : L"";
    if (percent == 100 || text.IsEmpty()) return text;
    CWideString suffix;
    // Whole multiples print as @Nx; others keep one decimal, truncated, so 125 gives @1.2x.
    if (percent % 100 == 0) {
        suffix.Format(L"@%dx", percent / 100);
    } else {
        suffix.Format(L"@%d.%dx", percent / 100, (percent % 100) / 10);
    }
    const wchar_t* data = text.GetData();
    const wchar_t* dot = wcsrchr(data, L'.');
    const wchar_t* slash = wcsrchr(data, L'/');
    const wchar_t* backslash = wcsrchr(data, L'\\');
    if (backslash != nullptr && (slash == nullptr || backslash > slash)) slash = backslash;
    // The suffix goes before the last dot of the file part. A dot that appears only in a folder
    // name, as in skin.v/btn, puts the suffix at the end: skin.v/btn@2x.
    if (dot == nullptr || (slash != nullptr && dot < slash)) return text + suffix;
    const int at = static_cast<int>(dot - data);
    return CWideString(data, at) + suffix + CWideString(dot);
}

}  // namespace ui
