// Image attribute strings and the pixels the drawing operations produce.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "DrawCanvas.h"
#include "support/BmpBytes.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"
#include "ui/Gdi.h"
#include "ui/ImageScaling.h"
#include "ui/LayeredMask.h"
#include "ui/PixelOps.h"
#include "ui/RenderHelper.h"
#include "ui/WindowManager.h"

using namespace ui;
using uitest::DrawCanvas;

namespace {

// A premultiplied 32-bit DIB section filled by a function of the pixel position.
HBITMAP MakeImage(int width, int height, const std::function<DWORD(int, int)>& argb) {
    // CreateDib32 hands back the pixel memory in bits; the loop fills it four bytes a pixel in B,
    // G, R, A order.
    void* bits = nullptr;
    HBITMAP bitmap = CRenderHelper::CreateDib32(nullptr, width, height, &bits);
    auto* p = static_cast<BYTE*>(bits);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x, p += 4) {
            const DWORD c = argb(x, y);
            // Colour channels are multiplied by alpha and truncated, so 0x80FF0000 stores red
            // 255*128/255 = 128 with alpha 128.
            const DWORD a = c >> 24;
            p[0] = static_cast<BYTE>((c & 0xFF) * a / 255);
            p[1] = static_cast<BYTE>(((c >> 8) & 0xFF) * a / 255);
            p[2] = static_cast<BYTE>(((c >> 16) & 0xFF) * a / 255);
            p[3] = static_cast<BYTE>(a);
        }
    }
    return bitmap;
}

// Only red, green and blue are compared, each within the tolerance, which absorbs rounding in
// blends and stretches; the high byte is ignored.
bool Near(COLORREF actual, COLORREF expected, int tolerance = 6) {
    return std::abs(GetRValue(actual) - GetRValue(expected)) <= tolerance &&
           std::abs(GetGValue(actual) - GetGValue(expected)) <= tolerance &&
           std::abs(GetBValue(actual) - GetBValue(expected)) <= tolerance;
}

// Prints a colour as (r,g,b) for failure messages.
std::string Describe(COLORREF c) {
    char text[32];
    snprintf(text, sizeof(text), "(%d,%d,%d)", GetRValue(c), GetGValue(c), GetBValue(c));
    return text;
}

// What ParseDrawString must produce for text; zero rectangles, mask 0 and fade 255 are what an
// unset key leaves.
struct GrammarCase {
    const wchar_t* text;
    const wchar_t* image;
    const wchar_t* type;
    DWORD mask;
    RECT dest;
    RECT source;
    RECT corner;
    int fade;
    bool hole, xtiled, ytiled, hsl;
};

}  // namespace

TEST(ImageAttribute, ParsesEveryKeyIntoTheRecord) {
    // A string without "=" is taken whole as the file name. scale9 fills the corner rectangle, and
    // mask takes both the #AARRGGBB and 0x forms. res with restype gives name 129 and type PNG,
    // and color puts the colour text in the name with the type *COLOR*.
    const GrammarCase cases[] = {
        {L"root_back.png", L"root_back.png", L"", 0, {}, {}, {}, 255, false, false, false, false},
        {L"common/msg_noice48.png", L"common/msg_noice48.png", L"", 0, {}, {}, {}, 255, false, false, false, false},
        {L"file='a.png' dest='1,2,3,4' source='5,6,7,8' corner='9,10,11,12' mask='#FFFF00FF' fade='128' "
         L"hole='true' xtiled='true' ytiled='true' hsl='true'",
         L"a.png", L"", 0xFFFF00FF, {1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, 128, true, true, true, true},
        {L"file='b.png' scale9='4,4,4,4' mask='0xffff00ff'", L"b.png", L"", 0xFFFF00FF, {}, {}, {4, 4, 4, 4}, 255,
         false, false, false, false},
        // No space after the first item: parsing stops there.
        {L"file='shadow.png'dest='0,0,610,480' mask='0xffff00ff'", L"shadow.png", L"", 0, {}, {}, {}, 255, false,
         false, false, false},
        {L"res='129' restype='PNG'", L"129", L"PNG", 0, {}, {}, {}, 255, false, false, false, false},
        // "restype" alone does not make a resource.
        {L"restype='PNG' file='c.png'", L"c.png", L"", 0, {}, {}, {}, 255, false, false, false, false},
        {L"color='#FF141929'", L"#FF141929", L"*COLOR*", 0, {}, {}, {}, 255, false, false, false, false},
        // Empty values are skipped; a missing quote or "=" ends parsing.
        {L"file='' dest='1,1,2,2'", L"file='' dest='1,1,2,2'", L"", 0, {1, 1, 2, 2}, {}, {}, 255, false, false, false,
         false},
        {L"file='d.png' dest=1,1,2,2 fade='9'", L"d.png", L"", 0, {}, {}, {}, 255, false, false, false, false},
        {L"file = 'e.png'  fade='300' hole='TRUE' unknown='x'", L"e.png", L"", 0, {}, {}, {}, 255, false, false,
         false, false},
    };
    // In the empty-file case the name falls back to the whole text while dest is still read. Fade
    // 300, hole='TRUE' and an unknown key leave their fields at the defaults.
    for (const GrammarCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.text, c.text + wcslen(c.text)).c_str());
        TDrawInfo info;
        // ParseDrawString returns true for all these texts, even where parsing stops early; only
        // the empty text returns false.
        ASSERT_TRUE(CRenderHelper::ParseDrawString(c.text, info));
        EXPECT_STREQ(c.image, info.sImageName.GetData());
        EXPECT_STREQ(c.type, info.sResType.GetData());
        EXPECT_EQ(c.mask, info.dwMask);
        EXPECT_TRUE(EqualRect(&c.dest, &info.rcDest));
        EXPECT_TRUE(EqualRect(&c.source, &info.rcSource));
        EXPECT_TRUE(EqualRect(&c.corner, &info.rcCorner));
        EXPECT_EQ(c.fade, info.uFade);
        EXPECT_EQ(c.hole, info.bHole);
        EXPECT_EQ(c.xtiled, info.bTiledX);
        EXPECT_EQ(c.ytiled, info.bTiledY);
        EXPECT_EQ(c.hsl, info.bHSL);
    }
    TDrawInfo empty;
    EXPECT_FALSE(CRenderHelper::ParseDrawString(L"", empty));
}

TEST(NinePart, CornersKeepTheirEndsWhileTheMiddleStretches) {
    // 60 x 44: 20 red, 20 green, 20 blue columns.
    HBITMAP image = MakeImage(60, 44, [](int x, int) {
        // Columns 0-19 are red, 20-39 green and 40-59 blue, all opaque.
        return x < 20 ? 0xFFFF0000u : (x < 40 ? 0xFF00FF00u : 0xFF0000FFu);
    });
    // The plain copy and the alpha-blend path must both give the same layout.
    for (bool alpha : {false, true}) {
        SCOPED_TRACE(alpha ? "blended" : "copied");
        DrawCanvas canvas(160, 44);
        const RECT dest{0, 0, 160, 44};
        // With a corner of 20 left and right, source columns 0-19 land on dest 0-19 and columns
        // 40-59 on dest 140-159. The 20 green columns stretch over the 120 between, so x 18 stays
        // red and x 142 is blue.
        CRenderHelper::DrawImage(canvas.dc(), image, dest, dest, RECT{0, 0, 60, 44}, RECT{20, 0, 20, 0}, alpha);
        for (int x : {1, 10, 18}) EXPECT_TRUE(Near(canvas.At(x, 20), RGB(255, 0, 0))) << x;
        for (int x : {22, 80, 137}) EXPECT_TRUE(Near(canvas.At(x, 20), RGB(0, 255, 0))) << x;
        for (int x : {142, 150, 158}) EXPECT_TRUE(Near(canvas.At(x, 20), RGB(0, 0, 255))) << x;

        // Without corners the red end is stretched with the rest.
        DrawCanvas plain(160, 44);
        // Sixty columns over 160 scale by 8/3, so dest x 40 reads source x 15, still red, where
        // the corner version shows green.
        CRenderHelper::DrawImage(plain.dc(), image, dest, dest, RECT{0, 0, 60, 44}, RECT{}, alpha);
        EXPECT_TRUE(Near(plain.At(40, 20), RGB(255, 0, 0))) << Describe(plain.At(40, 20));
    }
    DeleteObject(image);
}

TEST(NinePart, HoleTilingAndFade) {
    // 30 x 10 with corner 10 left and right; the middle 10 columns are black then white.
    HBITMAP image = MakeImage(30, 10, [](int x, int) {
        // The corners, columns 0-9 and 20-29, are red; middle columns 10-14 are black and 15-19
        // white.
        if (x < 10 || x >= 20) return 0xFFFF0000u;
        return x < 15 ? 0xFF000000u : 0xFFFFFFFFu;
    });
    const RECT source{0, 0, 30, 10};
    const RECT corner{10, 0, 10, 0};
    {
        DrawCanvas canvas(60, 10, RGB(0, 0, 255));
        const RECT dest{0, 0, 60, 10};
        // Here the middle is tiled along x. The 10-column middle repeats over dest's 40 middle
        // columns (60 minus two 10-column corners), so columns 12+10t are black and 17+10t are
        // white.
        CRenderHelper::DrawImage(canvas.dc(), image, dest, dest, source, corner, false, 255, false, true, false);
        // Middle 40 pixels: four copies of black-then-white.
        for (int tile = 0; tile < 4; ++tile) {
            EXPECT_EQ(RGB(0, 0, 0), canvas.At(10 + tile * 10 + 2, 5)) << tile;
            EXPECT_EQ(RGB(255, 255, 255), canvas.At(10 + tile * 10 + 7, 5)) << tile;
        }
        EXPECT_EQ(RGB(255, 0, 0), canvas.At(55, 5));
    }
    {
        // The last tile is cut to fit: 45 wide middle ends with half a tile (black).
        DrawCanvas canvas(65, 10, RGB(0, 0, 255));
        const RECT dest{0, 0, 65, 10};
        // Width 65 leaves a middle of 45. Four tiles cover 10-49 and the fifth is cut to its five
        // black columns 50-54, so x 52 is black and the right corner starts at 55.
        CRenderHelper::DrawImage(canvas.dc(), image, dest, dest, source, corner, false, 255, false, true, false);
        EXPECT_EQ(RGB(0, 0, 0), canvas.At(52, 5));
        EXPECT_EQ(RGB(255, 0, 0), canvas.At(60, 5));
    }
    {
        DrawCanvas canvas(60, 10, RGB(0, 0, 255));
        const RECT dest{0, 0, 60, 10};
        // With hole set the middle is not painted at all, so x 30 keeps the blue background while
        // the red corner at x 5 is drawn.
        CRenderHelper::DrawImage(canvas.dc(), image, dest, dest, source, corner, false, 255, true);
        EXPECT_EQ(RGB(0, 0, 255), canvas.At(30, 5));  // the hole keeps the background
        EXPECT_EQ(RGB(255, 0, 0), canvas.At(5, 5));
    }
    {
        DrawCanvas canvas(30, 10, RGB(255, 255, 255));
        const RECT dest{0, 0, 30, 10};
        // Fade 128 of opaque red over white keeps 255*127/255 = 127 of the white in green and
        // blue, while red stays 255.
        CRenderHelper::DrawImage(canvas.dc(), image, dest, dest, source, RECT{}, false, 128);
        EXPECT_TRUE(Near(canvas.At(5, 5), RGB(255, 127, 127))) << Describe(canvas.At(5, 5));
    }
    {
        // Only the parts meeting the paint rectangle are drawn.
        DrawCanvas canvas(30, 10, RGB(0, 0, 255));
        const RECT dest{0, 0, 30, 10};
        // The paint rectangle 0-9 meets only the left corner; the middle and the right corner at
        // 20-29 are skipped, so x 25 stays blue.
        CRenderHelper::DrawImage(canvas.dc(), image, dest, RECT{0, 0, 9, 10}, source, corner, false);
        EXPECT_EQ(RGB(255, 0, 0), canvas.At(5, 5));
        EXPECT_EQ(RGB(0, 0, 255), canvas.At(25, 5));
    }
    DeleteObject(image);
}

TEST(NinePart, StretchedPartsThatRepeatAreDrawnAsTheSystemStretchesThem) {
    // A part that is the same all along the axis it is stretched on (a plain middle, an
    // edge whose rows or columns are one colour each) is blended by rows on the toolkit's
    // canvases; any other stretched part is left to the system. Either way the pixels
    // must be the system's own, exactly, and stay within the clip.
    HBITMAP image = MakeImage(30, 30, [](int x, int y) -> DWORD {
        // The corner of 10 on each side cuts the 30x30 image into nine 10x10 parts; dest is 90x70,
        // so every edge and the 70x50 middle are stretched.
        const bool midX = x >= 10 && x < 20;
        const bool midY = y >= 10 && y < 20;
        if (midX && midY) return 0xE0101B2Cu;                                                // plain middle
        if (midX && y < 10) return static_cast<DWORD>(0x30 + y * 20) << 24 | 0xFF8000u | y;  // rows of one colour
        if (midX) return static_cast<DWORD>(0x40 + x * 9) << 24 | 0x2060A0u;                 // varies along x
        if (midY && x < 10) return static_cast<DWORD>(0x50 + x * 19) << 24 | 0x00C0FFu;      // columns of one colour
        if (midY) return static_cast<DWORD>(0x60 + y * 7) << 24 | 0xA0FF40u;                 // varies along y
        return static_cast<DWORD>(0x80 + x + y) << 24 | 0x3050F0u;                           // corners
    });
    // Canvas is a MemoryCanvas, the toolkit's own canvas, read straight from its bits; system is a
    // DrawCanvas of the same size and fill, so the two runs differ only in the path DrawImage
    // takes.
    struct Canvas : MemoryCanvas {
        Canvas() {
            EXPECT_TRUE(create(nullptr, 100, 80));
            HBRUSH brush = CreateSolidBrush(RGB(30, 160, 90));
            RECT rc{0, 0, 100, 80};
            FillRect(dc(), &rc, brush);
            DeleteObject(brush);
            // GdiFlush makes batched GDI fills reach the bits before they are read.
            GdiFlush();
        }
        COLORREF At(int x, int y) const {
            GdiFlush();
            // Pixels are four bytes in B, G, R order, with a row stride equal to the width, 100.
            const BYTE* p = bits() + (static_cast<size_t>(y) * 100 + x) * 4;
            return RGB(p[2], p[1], p[0]);
        }
    };
    const RECT dest{4, 3, 94, 73};
    const RECT all{0, 0, 100, 80};
    // Each check runs at full fade and at fade 100.
    for (BYTE fade : {BYTE{255}, BYTE{100}}) {
        SCOPED_TRACE(fade);
        Canvas direct;
        DrawCanvas system(100, 80, RGB(30, 160, 90));
        CRenderHelper::DrawImage(direct.dc(), image, dest, all, RECT{0, 0, 30, 30}, RECT{10, 10, 10, 10}, true, fade);
        CRenderHelper::DrawImage(system.dc(), image, dest, all, RECT{0, 0, 30, 30}, RECT{10, 10, 10, 10}, true, fade);
        int differing = 0;
        for (int y = 0; y < 80; ++y) {
            for (int x = 0; x < 100; ++x) {
                if (direct.At(x, y) != system.At(x, y)) ++differing;
            }
        }
        // Equality here is exact, with no tolerance.
        EXPECT_EQ(0, differing);

        // Clipped to a round region, and to a paint rectangle that cuts the parts.
        Canvas clipped;
        // untouched is never drawn on and gives the colour that every pixel outside the drawn area
        // must keep.
        Canvas untouched;
        HRGN round = CreateEllipticRgn(10, 6, 90, 70);
        SelectClipRgn(clipped.dc(), round);
        // The paint rectangle 20-70 by 0-50 combines with the ellipse clip; only their
        // intersection may change.
        CRenderHelper::DrawImage(clipped.dc(), image, dest, RECT{20, 0, 70, 50}, RECT{0, 0, 30, 30},
                                 RECT{10, 10, 10, 10}, true, fade);
        int inside = 0;
        int outside = 0;
        for (int y = 0; y < 80; ++y) {
            for (int x = 0; x < 100; ++x) {
                const bool drawn = PtInRegion(round, x, y) && x >= 20 && x < 70 && y < 50;
                // Inside, clipped must match the unclipped direct drawing; outside, it must match
                // untouched.
                if (drawn && clipped.At(x, y) != direct.At(x, y)) ++inside;
                if (!drawn && clipped.At(x, y) != untouched.At(x, y)) ++outside;
            }
        }
        EXPECT_EQ(0, inside);
        EXPECT_EQ(0, outside);
        DeleteObject(round);
    }
    DeleteObject(image);
}

namespace {

// The row loops' arithmetic written out one channel at a time, as the system's AlphaBlend
// and the layered mask define it.
uint32_t KeepReference(uint32_t d, uint32_t a) { return (d * (255 - a) + 127) / 255; }

// Source-over for premultiplied pixels. Each channel, alpha included, is the source value plus the
// destination scaled by 255 minus the source alpha with rounding, clamped at 255 for colours that
// exceed their alpha. Over white with alpha 128, (255*127+127)/255 = 127 of the white is kept.
uint32_t OverReference(uint32_t dst, uint32_t src) {
    const uint32_t a = src >> 24;
    uint32_t out = 0;
    for (int shift : {0, 8, 16, 24}) {
        const uint32_t s = shift == 24 ? a : (src >> shift) & 0xFF;
        const uint32_t sum = s + KeepReference((dst >> shift) & 0xFF, a);
        out |= (sum > 255 ? 255 : sum) << shift;
    }
    return out;
}

// Scales all four channels by fade/255, rounded to nearest: fade 100 on 255 gives (25500+127)/255
// = 100.
uint32_t FadeReference(uint32_t p, uint32_t fade) {
    uint32_t out = 0;
    for (int shift : {0, 8, 16, 24}) out |= (((p >> shift) & 0xFF) * fade + 127) / 255 << shift;
    return out;
}

// Alpha 0 clears the pixel. Otherwise the alpha byte becomes a and the colours are scaled by a/255
// and truncated, ignoring the pixel's own alpha: 0x32 at a 128 gives 25.
uint32_t MaskReference(uint32_t p, uint32_t a) {
    if (a == 0) return 0;
    uint32_t out = a << 24;
    for (int shift : {0, 8, 16}) out |= ((p >> shift) & 0xFF) * a / 255 << shift;
    return out;
}

}  // namespace

TEST(PixelRows, BlendsAndTheMaskMatchTheirChannelFormulasForEveryAlpha) {
    // The loops work on two channels per word and skip what cannot change; every result
    // must still be the formula's, for every alpha, for colours that are not truly
    // premultiplied too (those are clamped), and for row lengths around the eight-pixel
    // steps of the mask.
    uint32_t seed = 12345;
    // A linear congruential step; the result rotates the low byte to the top so the alpha byte
    // varies too.
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8 | (seed & 0xFF) << 24;
    };
    std::vector<uint32_t> under(61);
    for (uint32_t& p : under) p = next();
    // All-zero and all-ones destinations cover both extremes.
    under[0] = 0;
    under[1] = 0xFFFFFFFFu;
    std::vector<uint32_t> colours;
    for (uint32_t a = 0; a < 256; ++a) {
        // Five red values per alpha: 0, a/2, a, a+1 capped at 255, and 255. The last two exceed
        // alpha, so those colours are not premultiplied and exercise the clamp. Blue is reduced
        // modulo a+1, so it never exceeds alpha.
        for (uint32_t c : {0u, a / 2, a, a + 1 > 255 ? 255 : a + 1, 255u}) {
            colours.push_back(a << 24 | c << 16 | (a / 3) << 8 | (c ^ a) % (a + 1));
        }
    }
    int wrong = 0;
    for (uint32_t colour : colours) {
        std::vector<uint32_t> row = under;
        // BlendSolid lays one colour over every pixel of the row.
        pixels::BlendSolid(row.data(), static_cast<int>(row.size()), colour);
        for (size_t i = 0; i < row.size(); ++i) wrong += row[i] != OverReference(under[i], colour);
    }
    EXPECT_EQ(0, wrong) << "solid";
    for (uint32_t fade : {255u, 100u, 1u}) {
        std::vector<uint32_t> source(colours.size());
        std::vector<uint32_t> row(colours.size());
        // The 61 destination pixels repeat across the 1280 colours.
        for (size_t i = 0; i < row.size(); ++i) row[i] = under[i % under.size()];
        const std::vector<uint32_t> before = row;
        // BlendRow lays source i, faded, over row i; the result must equal fading the colour first
        // and then blending it.
        pixels::BlendRow(row.data(), colours.data(), static_cast<int>(row.size()), fade);
        wrong = 0;
        for (size_t i = 0; i < row.size(); ++i) {
            wrong += row[i] != OverReference(before[i], FadeReference(colours[i], fade));
        }
        EXPECT_EQ(0, wrong) << "row, fade " << fade;
    }
    for (int length : {1, 7, 8, 9, 17, 64, 61}) {
        std::vector<uint8_t> alpha(static_cast<size_t>(length));
        for (size_t i = 0; i < alpha.size(); ++i) {
            // In every 23 alphas there are twelve at 255, one 0 and ten random values, so opaque
            // runs, zeros and partial values all meet the eight-pixel steps.
            alpha[i] = static_cast<uint8_t>(i % 23 < 12 ? 255 : (i % 23 == 12 ? 0 : next() & 0xFF));
        }
        std::vector<uint32_t> row(under.begin(), under.begin() + length);
        pixels::ApplyMask(row.data(), alpha.data(), length);
        wrong = 0;
        for (int i = 0; i < length; ++i) {
            // For alpha 255 the colour is kept and only the alpha byte is forced to FF.
            const uint32_t expected = alpha[i] == 255 ? under[i] | 0xFF000000u : MaskReference(under[i], alpha[i]);
            wrong += row[i] != expected;
        }
        EXPECT_EQ(0, wrong) << "mask, length " << length;
    }
    std::vector<uint8_t> every(256);
    for (int a = 0; a < 256; ++a) every[a] = static_cast<uint8_t>(a);
    for (uint32_t p : under) {
        // The pixel is repeated 256 times and masked by alphas 0 to 255 in order, so position a
        // holds the result for alpha a.
        std::vector<uint32_t> row(256, p);
        pixels::ApplyMask(row.data(), every.data(), 256);
        wrong = 0;
        for (uint32_t a = 0; a < 255; ++a) wrong += row[a] != MaskReference(p, a);
        EXPECT_EQ(0, wrong) << std::hex << p;
    }
}

// Three 10-pixel bands over white: opaque, alpha 0x80, and alpha 0.
TEST(DrawColor, OpaqueFillsTranslucentBlendsTransparentDrawsNothing) {
    DrawCanvas canvas(30, 10, RGB(255, 255, 255));
    CRenderHelper::DrawColor(canvas.dc(), RECT{0, 0, 10, 10}, 0xFF141929);
    CRenderHelper::DrawColor(canvas.dc(), RECT{10, 0, 20, 10}, 0x80000000);
    CRenderHelper::DrawColor(canvas.dc(), RECT{20, 0, 30, 10}, 0x00EF2920);
    EXPECT_EQ(RGB(0x14, 0x19, 0x29), canvas.At(5, 5));
    // Black at alpha 128 keeps 255*127/255 of the white, about 127 in each channel.
    EXPECT_TRUE(Near(canvas.At(15, 5), RGB(127, 127, 127))) << Describe(canvas.At(15, 5));
    EXPECT_EQ(RGB(255, 255, 255), canvas.At(25, 5));

    // Half-transparent red over black is a dark red, not full red.
    DrawCanvas dark(10, 10, RGB(0, 0, 0));
    // The colour is weighted by its alpha, giving about 128 red over black.
    CRenderHelper::DrawColor(dark.dc(), RECT{0, 0, 10, 10}, 0x80FF0000);
    EXPECT_TRUE(Near(dark.At(5, 5), RGB(128, 0, 0))) << Describe(dark.At(5, 5));
}

TEST(DrawColor, RowLoopsMatchTheSystemsBlendAndKeepToTheClip) {
    // On the toolkit's own 32-bit canvases blends run as row loops over the pixels; any
    // other DC leaves them to GDI. Both must give the same pixels, and the loops must
    // touch nothing outside the DC's clip region.
    HBITMAP image = MakeImage(40, 30, [](int x, int y) {
        // Alpha is x*5+y, at most 224 at x 39, y 29; MakeImage premultiplies the colours by it.
        return (static_cast<DWORD>(x * 5 + y) << 24) | (x * 5) << 16 | (255 - y * 8) << 8 | 0x40;
    });
    struct Case {
        const char* what;
        BYTE fade;
        DWORD color;
    };
    // The third case leaves alpha 1 in both the fade and the colour, so almost nothing may change.
    const Case cases[] = {{"image", 255, 0x80FF2040}, {"faded image", 100, 0xEB11141D}, {"no alpha left", 1, 0x01FFFFFF}};
    const RECT all{0, 0, 64, 48};
    const auto draw = [&](HDC dc, const Case& c) {
        // The 40x30 image is drawn at its own size at 10,6, and then a colour band over rows 20-39
        // crosses both it and the background.
        CRenderHelper::DrawImage(dc, image, RECT{10, 6, 50, 36}, all, RECT{0, 0, 40, 30}, RECT{}, true, c.fade);
        CRenderHelper::DrawColor(dc, RECT{0, 20, 64, 40}, c.color);
    };
    struct Canvas : MemoryCanvas {
        Canvas() {
            EXPECT_TRUE(create(nullptr, 64, 48));
            HBRUSH brush = CreateSolidBrush(RGB(30, 160, 90));
            RECT rc{0, 0, 64, 48};
            FillRect(dc(), &rc, brush);
            DeleteObject(brush);
            GdiFlush();
        }
        COLORREF At(int x, int y) const {
            GdiFlush();
            const BYTE* p = bits() + (static_cast<size_t>(y) * 64 + x) * 4;
            return RGB(p[2], p[1], p[0]);
        }
    };
    const auto countDiffering = [](const std::function<COLORREF(int, int)>& a,
                                    const std::function<COLORREF(int, int)>& b, HRGN within) {
        int differing = 0;
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 64; ++x) {
                if (within != nullptr && !PtInRegion(within, x, y)) continue;
                // Tolerance 1 allows a one-step rounding difference per channel between the two
                // paths.
                if (!Near(a(x, y), b(x, y), 1)) ++differing;
            }
        }
        return differing;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Canvas direct;
        DrawCanvas system(64, 48, RGB(30, 160, 90));
        draw(direct.dc(), c);
        draw(system.dc(), c);
        const auto directAt = [&](int x, int y) { return direct.At(x, y); };
        EXPECT_EQ(countDiffering(directAt, [&](int x, int y) { return system.At(x, y); }, nullptr), 0);

        Canvas clipped;
        Canvas untouched;
        HRGN round = CreateEllipticRgn(4, 2, 60, 44);
        SelectClipRgn(clipped.dc(), round);
        draw(clipped.dc(), c);
        const auto clippedAt = [&](int x, int y) { return clipped.At(x, y); };
        EXPECT_EQ(countDiffering(clippedAt, directAt, round), 0);  // inside: as drawn without the clip
        // outside is the whole canvas minus the ellipse.
        HRGN outside = CreateRectRgn(0, 0, 64, 48);
        CombineRgn(outside, outside, round, RGN_DIFF);
        EXPECT_EQ(countDiffering(clippedAt, [&](int x, int y) { return untouched.At(x, y); }, outside), 0);
        DeleteObject(outside);
        DeleteObject(round);
    }
    DeleteObject(image);
}

TEST(DrawGradient, RunsFromTheFirstColourToTheSecond) {
    DrawCanvas canvas(10, 64, RGB(0, 255, 0));
    // With true the colours run along y, from opaque black at the top to opaque white at the
    // bottom. Red is under 40 near the top, over 215 near the bottom, and rises between rows 20
    // and 40.
    CRenderHelper::DrawGradient(canvas.dc(), RECT{0, 0, 10, 64}, 0xFF000000, 0xFFFFFFFF, true, 16);
    EXPECT_LT(GetRValue(canvas.At(5, 1)), 40);
    EXPECT_GT(GetRValue(canvas.At(5, 62)), 215);
    EXPECT_LT(GetRValue(canvas.At(5, 20)), GetRValue(canvas.At(5, 40)));
    // Fully transparent colours draw nothing.
    CRenderHelper::DrawGradient(canvas.dc(), RECT{0, 0, 10, 64}, 0x00000000, 0x00FFFFFF, true, 16);
    EXPECT_LT(GetRValue(canvas.At(5, 1)), 40);
}

// Writes a 4x2 bitmap into a temporary directory for each test. Str appends further items after
// "file='path'", and each must begin with a space, since parsing stops at an item not preceded by
// one.
class ImageInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // 4 x 2: red, green, blue, white columns.
        const COLORREF pixels[8] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 255),
                                    RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 255)};
        path_ = dir_.file(L"strip.bmp");
        ASSERT_TRUE(uitest::WriteBmp(path_, 4, 2, pixels));
    }
    std::wstring Str(const std::wstring& items) { return L"file='" + path_ + L"'" + items; }

    testing_support::TempDir dir_;
    std::wstring path_;
    CWindowManagerUI manager_;
};

TEST_F(ImageInfoTest, DestinationOffsetsAndSourceClamping) {
    DrawCanvas canvas(34, 34, RGB(0, 0, 0));
    const RECT item{0, 0, 34, 34};
    TDrawInfo info;
    // dest 5,5,29,29 offsets the picture inside the 34x34 item, and source 0,0,1,2 picks the red
    // column. A 24x24 red square therefore covers 5-28, with black around it.
    info.sDrawString = Str(L" dest='5,5,29,29' source='0,0,1,2'").c_str();
    ASSERT_TRUE(CRenderHelper::DrawImageInfo(canvas.dc(), &manager_, item, item, info));
    EXPECT_EQ(RGB(0, 0, 0), canvas.At(4, 4));
    EXPECT_EQ(RGB(255, 0, 0), canvas.At(5, 5));
    EXPECT_EQ(RGB(255, 0, 0), canvas.At(28, 28));
    EXPECT_EQ(RGB(0, 0, 0), canvas.At(29, 29));

    // A source wider than the image is clamped to it.
    DrawCanvas wide(40, 10, RGB(0, 0, 0));
    TDrawInfo clamped;
    // The source 2-400 is clamped to columns 2-3 of the 4-wide image, blue and white, which are
    // stretched over 40 columns.
    clamped.sDrawString = Str(L" source='2,0,400,2'").c_str();
    ASSERT_TRUE(CRenderHelper::DrawImageInfo(wide.dc(), &manager_, RECT{0, 0, 40, 10}, RECT{0, 0, 40, 10}, clamped));
    // Two columns stretched over forty (the halftone stretch softens the seam).
    EXPECT_TRUE(Near(wide.At(1, 5), RGB(0, 0, 255), 70)) << Describe(wide.At(1, 5));
    EXPECT_TRUE(Near(wide.At(38, 5), RGB(255, 255, 255), 70)) << Describe(wide.At(38, 5));
}

TEST_F(ImageInfoTest, StateQuartersAndFailedImagesAreNotRetried) {
    const RECT item{0, 0, 10, 10};
    // A bare path with a state: the 4-column image splits into four 1-column quarters (red, green,
    // blue, white), and state n stretches column n over the 10x10 item.
    for (int state = 0; state < 4; ++state) {
        DrawCanvas canvas(10, 10, RGB(0, 0, 0));
        TDrawInfo info;
        info.sDrawString = path_.c_str();
        ASSERT_TRUE(CRenderHelper::DrawImageInfoState(canvas.dc(), &manager_, item, item, info, state));
        const COLORREF expected[4] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 255)};
        EXPECT_EQ(expected[state], canvas.At(5, 5)) << state;
    }
    TDrawInfo missing;
    missing.sDrawString = L"file='no-such-image.png'";
    DrawCanvas canvas(10, 10);
    // The failed lookup sets bLoaded and leaves pImageInfo null.
    EXPECT_FALSE(CRenderHelper::DrawImageInfo(canvas.dc(), &manager_, item, item, missing));
    EXPECT_TRUE(missing.bLoaded);
    EXPECT_EQ(nullptr, missing.pImageInfo);
    // Once tried, the same string is not looked up again even if the file appears.
    missing.sImageName = path_.c_str();
    EXPECT_FALSE(CRenderHelper::DrawImageInfo(canvas.dc(), &manager_, item, item, missing));

    // A colour image: one pixel stretched over the control.
    TDrawInfo color;
    // A color string draws without any file.
    color.sDrawString = L"color='#FF00FF00'";
    ASSERT_TRUE(CRenderHelper::DrawImageInfo(canvas.dc(), &manager_, item, item, color));
    EXPECT_EQ(RGB(0, 255, 0), canvas.At(5, 5));
}

TEST(StretchedPicture, AShadeIsBlendedAsItsPictureResampledToWhereItIsDrawn) {
    // A whole picture drawn at another size is the picture resampled to that size and
    // blended, whether its rows are one colour each (a shade) or not, on the toolkit's
    // canvases and on any other DC, faded, clipped and cut by the paint rectangle.
    testing_support::TempDir dir;
    struct Case {
        const char* what;
        SIZE picture;
        RECT item;
        BYTE fade;
        bool rowsVary;
    };
    const Case cases[] = {
        {"shrinks along y", {4, 48}, {10, 8, 630, 48}, 255, false},
        {"same height", {4, 340}, {10, 8, 630, 348}, 255, false},
        {"grows along y, faded", {3, 30}, {0, 0, 300, 90}, 100, false},
        {"one column", {1, 20}, {5, 5, 205, 45}, 255, false},
        {"one row differs", {4, 48}, {10, 8, 630, 48}, 255, true},
    };
    CWindowManagerUI manager;
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring path = dir.file((L"shade" + std::to_wstring(index++) + L".bmp").c_str());
        ASSERT_TRUE(testing_support::writeFile(
            path, testing_support::bmpBytes(c.picture.cx, c.picture.cy, 32, [&](int x, int y) -> DWORD {
                // Alpha falls from 255 by y*200/height and the colour is 0x0A0C14 plus y, so each
                // row is one colour; with rowsVary, one pixel of the middle row differs.
                if (c.rowsVary && y == c.picture.cy / 2 && x == 1) return 0xFF20C040u;
                return static_cast<DWORD>(255 - y * 200 / c.picture.cy) << 24 | 0x0A0C14u + static_cast<DWORD>(y);
            })));
        TDrawInfo info;
        info.sDrawString = (L"file='" + path + L"' fade='" + std::to_wstring(c.fade) + L"'").c_str();
        // Called with a null DC to load the picture into info; it must still return true.
        ASSERT_TRUE(CRenderHelper::DrawImageInfo(nullptr, &manager, c.item, c.item, info));
        const RECT& item = c.item;
        // The reference is the picture resampled to the item size, for example 4x48 to 620x40 in
        // the first case.
        TImageInfo* resampled = ResampleImage(*info.pImageInfo, item.right - item.left, item.bottom - item.top);
        ASSERT_NE(nullptr, resampled);
        for (bool clipped : {false, true}) {
            SCOPED_TRACE(clipped);
            // The cut paint rectangle is inset 7 on the left, 3 at the top, 40 on the right and 2
            // at the bottom.
            const RECT paint = clipped ? RECT{item.left + 7, item.top + 3, item.right - 40, item.bottom - 2} : item;
            auto prepare = [&](HDC dc) {
                if (!clipped) return;
                HRGN round = CreateEllipticRgn(0, 0, 500, 300);
                SelectClipRgn(dc, round);
                DeleteObject(round);
            };
            auto fill = [](MemoryCanvas& canvas) {
                auto* p = reinterpret_cast<uint32_t*>(canvas.bits());
                // Every seventh pixel is zero and the rest vary with i%61, so the background is
                // neither uniform nor opaque everywhere.
                for (int i = 0; i < canvas.width() * canvas.height(); ++i) p[i] = (i % 7 == 0) ? 0 : 0xFF305A8Eu - i % 61;
            };
            MemoryCanvas drawn(nullptr, 640, 360);
            MemoryCanvas expected(nullptr, 640, 360);
            fill(drawn);
            fill(expected);
            prepare(drawn.dc());
            prepare(expected.dc());
            ASSERT_TRUE(CRenderHelper::DrawImageInfo(drawn.dc(), &manager, item, paint, info));
            // The reference draws the resampled bitmap one to one, with no corners, the picture's
            // alpha flag and the same fade; the two canvases must match byte for byte.
            CRenderHelper::DrawImage(expected.dc(), resampled->hBitmap, item, paint,
                                     RECT{0, 0, resampled->nX, resampled->nY}, RECT{}, resampled->bAlpha, c.fade);
            GdiFlush();
            EXPECT_EQ(0, std::memcmp(drawn.bits(), expected.bits(), 640 * 360 * 4));

            // The same comparison is repeated on DrawCanvas, the other kind of DC, through SameAs.
            DrawCanvas other(640, 360, RGB(48, 90, 142));
            DrawCanvas otherExpected(640, 360, RGB(48, 90, 142));
            prepare(other.dc());
            prepare(otherExpected.dc());
            ASSERT_TRUE(CRenderHelper::DrawImageInfo(other.dc(), &manager, item, paint, info));
            CRenderHelper::DrawImage(otherExpected.dc(), resampled->hBitmap, item, paint,
                                     RECT{0, 0, resampled->nX, resampled->nY}, RECT{}, resampled->bAlpha, c.fade);
            EXPECT_TRUE(other.SameAs(otherExpected));
        }
        // The resampled copy belongs to the test and is freed here.
        FreeImageInfo(resampled);
    }
}

TEST(StretchedPicture, AShadeDrawnAcrossALargeAreaHoldsNoPictureOfThatSize) {
    testing_support::TempDir dir;
    const std::wstring path = dir.file(L"shade.bmp");
    // A 4x50 shade whose alpha rises by 4 a row from 40, one colour per row.
    ASSERT_TRUE(testing_support::writeFile(path, testing_support::bmpBytes(4, 50, 32, [](int, int y) -> DWORD {
        return static_cast<DWORD>(40 + y * 4) << 24 | 0x05070Cu;
    })));
    // Memory the process has committed outside its modules: a picture's pixels may lie in
    // a section of their own rather than in private memory.
    auto committed = [] {
        // Walks the address space region by region from address zero and sums the committed
        // regions that are not mapped images.
        size_t total = 0;
        MEMORY_BASIC_INFORMATION info{};
        for (const BYTE* at = nullptr; VirtualQuery(at, &info, sizeof(info)) == sizeof(info);
             at = static_cast<const BYTE*>(info.BaseAddress) + info.RegionSize) {
            if (info.State == MEM_COMMIT && info.Type != MEM_IMAGE) total += info.RegionSize;
            // A zero-sized region would not advance the walk, so it ends there.
            if (info.RegionSize == 0) break;
        }
        return total;
    };
    CWindowManagerUI manager;
    MemoryCanvas canvas(nullptr, 1600, 1000);  // a picture of its size is 6.1 MiB
    const RECT item{0, 0, 1600, 1000};
    TDrawInfo info;
    info.sDrawString = (L"file='" + path + L"'").c_str();
    const size_t before = committed();
    ASSERT_TRUE(CRenderHelper::DrawImageInfo(canvas.dc(), &manager, item, item, info));
    const size_t after = committed();
    // Growth under 1 MiB shows that no picture of the canvas size was held during the draw.
    EXPECT_LT(after, before + 1024 * 1024) << (after - before) / 1024 << " KiB more";
    GdiFlush();
    const auto* p = reinterpret_cast<const uint32_t*>(canvas.bits());
    // The bottom row is drawn from its first pixel to its last, with equal values and nonzero
    // alpha.
    EXPECT_EQ(p[999 * 1600], p[999 * 1600 + 1599]);
    EXPECT_NE(0u, p[999 * 1600] >> 24);
}

// A layered window's shape keeps only the alpha of its drawn image: each pixel of the
// repainted part takes the mask's alpha, colours scaled with it; pixels outside the part
// and a mask of another size stay as they are.
TEST(LayeredMaskTest, KeepsTheDrawnAlphaAndAppliesItOnlyWithinThePart) {
    ui::LayeredMask mask;
    const SIZE size{4, 2};
    EXPECT_FALSE(mask.hasSize(size));
    const BYTE alphas[8] = {255, 128, 0, 255, 0, 64, 255, 255};
    // Draw hands the callback a DC that MemoryCanvas::Of maps back to its canvas; the callback
    // writes only the alpha byte, at offset 3 of each pixel.
    ASSERT_TRUE(mask.Draw(nullptr, size, [&](HDC dc) {
        const ui::MemoryCanvas* canvas = ui::MemoryCanvas::Of(dc);
        ASSERT_NE(canvas, nullptr);
        for (int i = 0; i < 8; ++i) canvas->bits()[i * 4 + 3] = alphas[i];
    }));
    EXPECT_TRUE(mask.hasSize(size));
    EXPECT_FALSE(mask.hasSize(SIZE{2, 4}));

    uint32_t pixels[8];
    std::fill(std::begin(pixels), std::end(pixels), 0x00C86432u);  // GDI's colour, no alpha
    // The part covers pixels 0-2 of row 0, with alphas 255, 128 and 0. The first keeps its colour
    // with alpha FF, the second gets alpha 128 and blue 0x32*128/255 = 25, and the third becomes
    // 0.
    mask.ApplyTo(reinterpret_cast<BYTE*>(pixels), RECT{0, 0, 3, 1});
    EXPECT_EQ(pixels[0], 0xFFC86432u);
    EXPECT_EQ(pixels[1] >> 24, 128u);
    EXPECT_NEAR(static_cast<int>(pixels[1] & 0xFF), 0x32 * 128 / 255, 1);
    EXPECT_EQ(pixels[2], 0u);
    for (int i = 3; i < 8; ++i) EXPECT_EQ(pixels[i], 0x00C86432u) << "pixel " << i << " is outside the part";

    // Clamped to x 0-3 of row 1, which is pixels 4-7 with alphas 0, 64, 255 and 255.
    mask.ApplyTo(reinterpret_cast<BYTE*>(pixels), RECT{-5, 1, 99, 9});  // clamped to the mask
    EXPECT_EQ(pixels[4], 0u);
    EXPECT_EQ(pixels[5] >> 24, 64u);
    EXPECT_EQ(pixels[7], 0xFFC86432u);

    // reset drops the mask, so no size matches any longer.
    mask.reset();
    EXPECT_FALSE(mask.hasSize(size));
}

// A window's shape is held as runs along each row, far below a byte a pixel; one whose
// alpha changes from pixel to pixel is held a byte a pixel. Either way every part takes
// exactly the drawn alpha, wherever it starts and ends among the runs (255 pixels at most).
TEST(LayeredMaskTest, HoldsAWindowsShapeInRunsAndAppliesTheDrawnAlpha) {
    const SIZE size{700, 24};
    struct Case {
        const char* name;
        std::function<BYTE(int, int)> alpha;
        size_t mostHeld;
    };
    const Case cases[] = {
        {"a window's shape",
         [](int x, int y) {
             const int edge = std::min(std::min(x, y), std::min(699 - x, 23 - y));
             // Alpha depends on the distance to the nearest edge: 0 within 4 pixels, edge*30 (120
             // to 210) from 4 to 7, and 255 inside, so each row is a few long runs. The bound
             // 700*24/8 = 2100 bytes is an eighth of a byte a pixel; the varying case may use a
             // byte a pixel, 16800.
             return static_cast<BYTE>(edge < 4 ? 0 : edge < 8 ? edge * 30 : 255);
         },
         700 * 24 / 8},
        {"alpha changing from pixel to pixel", [](int x, int y) { return static_cast<BYTE>(x * 7 + y); }, 700 * 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::LayeredMask mask;
        ASSERT_TRUE(mask.Draw(nullptr, size, [&](HDC dc) {
            const ui::MemoryCanvas* canvas = ui::MemoryCanvas::Of(dc);
            ASSERT_NE(canvas, nullptr);
            for (int y = 0; y < size.cy; ++y) {
                for (int x = 0; x < size.cx; ++x) canvas->bits()[(y * size.cx + x) * 4 + 3] = c.alpha(x, y);
            }
        }));
        EXPECT_LE(mask.HeldBytes(), c.mostHeld);
        // The parts cover the whole mask, an interior block, a row from 254 to 511 crossing run
        // boundaries, and a corner running past the mask, which is clamped.
        for (const RECT& part : {RECT{0, 0, 700, 24}, RECT{3, 2, 300, 9}, RECT{254, 5, 511, 6}, RECT{690, 20, 800, 30}}) {
            std::vector<uint32_t> got(700 * 24, 0x00C86432u);
            std::vector<uint32_t> want = got;
            mask.ApplyTo(reinterpret_cast<BYTE*>(got.data()), part);
            // The expected pixels come from pixels::ApplyMask applied row by row with the drawn
            // alphas, over the part cut to the mask's size.
            for (LONG y = part.top; y < std::min<LONG>(part.bottom, size.cy); ++y) {
                std::vector<BYTE> row;
                for (LONG x = part.left; x < std::min<LONG>(part.right, size.cx); ++x) row.push_back(c.alpha(x, y));
                ui::pixels::ApplyMask(want.data() + y * size.cx + part.left, row.data(), static_cast<int>(row.size()));
            }
            EXPECT_TRUE(got == want) << "part " << part.left << "," << part.top << "-" << part.right << "," << part.bottom;
        }
    }
}
