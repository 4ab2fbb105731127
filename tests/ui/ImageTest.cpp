// Image decoding into premultiplied BGRA DIB sections: alpha, mask colour, colour
// images and resource images.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "ResourceFixtures.h"
#include "ui/StbImage.h"
#include "ui/WindowManager.h"

using ui::CWindowManagerUI;
using ui::TImageInfo;

namespace {

// Every ImagePtr hands its image to FreeImageInfo on scope exit, including when a failing ASSERT
// returns early.
struct ImageDeleter {
    void operator()(TImageInfo* image) const { ui::FreeImageInfo(image); }
};
using ImagePtr = std::unique_ptr<TImageInfo, ImageDeleter>;

// Reads from the fixtures' images folder with a null type, so the name is treated as a file path;
// mask 0 means no mask colour.
ImagePtr loadFixture(const wchar_t* name, DWORD mask = 0) {
    return ImagePtr(CWindowManagerUI::LoadImage(ui_test::fixture(std::wstring(L"images/") + name).c_str(), nullptr,
                                                mask));
}

// Pixel i as B, G, R, A.
std::vector<int> pixel(const TImageInfo& image, int i) {
    // Pixels are packed four bytes each with rows top to bottom, so in a 2x2 image index 2 is the
    // first pixel of the second row.
    const BYTE* p = image.pBits + i * 4;
    return {p[0], p[1], p[2], p[3]};
}

}  // namespace

TEST(LoadImage, OpaquePixelsAreSwappedToBgraAndHaveNoAlpha) {
    ImagePtr image = loadFixture(L"opaque.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->nX, 2);
    EXPECT_EQ(image->nY, 2);
    EXPECT_FALSE(image->bAlpha);
    EXPECT_EQ(pixel(*image, 0), (std::vector<int>{0, 0, 255, 255}));    // red
    EXPECT_EQ(pixel(*image, 1), (std::vector<int>{0, 255, 0, 255}));    // green
    EXPECT_EQ(pixel(*image, 2), (std::vector<int>{255, 0, 0, 255}));    // blue, second row: top-down
    EXPECT_EQ(pixel(*image, 3), (std::vector<int>{30, 20, 10, 255}));
    // An image loaded from a file has no resource type and keeps no source bits.
    EXPECT_TRUE(image->sResType.IsEmpty());
    EXPECT_EQ(image->pSrcBits, nullptr);

    // The handle must be a 32-bit DIB section whose bits are the same memory as pBits.
    DIBSECTION dib{};
    ASSERT_EQ(GetObjectW(image->hBitmap, sizeof(dib), &dib), int(sizeof(dib)));
    EXPECT_EQ(dib.dsBmih.biBitCount, 32);
    EXPECT_EQ(dib.dsBm.bmBits, image->pBits);
}

TEST(LoadImage, TranslucentPixelsArePremultiplied) {
    ImagePtr image = loadFixture(L"alpha.png");
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->bAlpha);
    // (200,100,50) at alpha 128: each colour * 128 / 255, integer division.
    EXPECT_EQ(pixel(*image, 0), (std::vector<int>{25, 50, 100, 128}));
    EXPECT_EQ(pixel(*image, 1), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(pixel(*image, 2), (std::vector<int>{255, 255, 255, 255}));
}

TEST(LoadImage, MaskColourClearsMatchingPixelsAndSetsAlpha) {
    // A nonzero mask is an AARRGGBB value. A pixel equal to it becomes 0,0,0,0, and the image is
    // then marked as having alpha. Mask 0 leaves magenta opaque.
    const struct { const wchar_t* file; DWORD mask; bool alpha; std::vector<int> first; } cases[] = {
        {L"magenta.png", 0xFFFF00FF, true, {0, 0, 0, 0}},
        {L"magenta.png", 0, false, {255, 0, 255, 255}},
        {L"magenta.png", 0xFF00FF00, true, {255, 0, 255, 255}},  // the green one is cleared instead
        {L"rgb.png", 0, false, {3, 2, 1, 255}},                  // three channels read as opaque
        {L"pixel.bmp", 0xFFFF00FF, true, {7, 8, 9, 255}},
    };
    for (const auto& c : cases) {
        // The mask in hex tells which case failed.
        SCOPED_TRACE(testing::Message() << std::hex << c.mask);
        ImagePtr image = loadFixture(c.file, c.mask);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->bAlpha, c.alpha);
        EXPECT_EQ(pixel(*image, 0), c.first);
    }
    ImagePtr bmp = loadFixture(L"pixel.bmp", 0xFFFF00FF);
    // The BMP's second pixel is the one that matches the mask, so it comes back cleared.
    EXPECT_EQ(pixel(*bmp, 1), (std::vector<int>{0, 0, 0, 0}));
}

TEST(LoadImage, ColourImagesAreOnePixel) {
    // Names are AARRGGBB, with or without a leading '#'. Blue ends up first because pixels are
    // stored as B, G, R, A.
    const struct { const wchar_t* name; DWORD mask; bool alpha; std::vector<int> bgra; } cases[] = {
        {L"#FF141929", 0, false, {0x29, 0x19, 0x14, 0xFF}},
        {L"FF141929", 0, false, {0x29, 0x19, 0x14, 0xFF}},
        {L"#FF141929", 0xFF141929, true, {0, 0, 0, 0}},  // the mask test applies here too
        {L"#80FF0000", 0, true, {0, 0, 128, 128}},      // premultiplied like any other pixel
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mask);
        // The type *COLOR* makes the name parse as a colour instead of a path.
        ImagePtr image(CWindowManagerUI::LoadImage(c.name, L"*COLOR*", c.mask));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->nX, 1);
        EXPECT_EQ(image->nY, 1);
        EXPECT_EQ(image->bAlpha, c.alpha);
        EXPECT_EQ(pixel(*image, 0), c.bgra);
    }
}

TEST(LoadImage, ResourceImagesAndFailures) {
    // Resource images are looked up in the test executable's own module.
    CWindowManagerUI::SetInstance(GetModuleHandleW(nullptr));
    ImagePtr byId(CWindowManagerUI::LoadImage(MAKEINTRESOURCEW(300), L"PNGRES", 0));
    ASSERT_TRUE(byId);
    EXPECT_EQ(byId->nX, 2);

    // A corrupt file, an absent file, resource 301, a null name and a non-image file all yield no
    // image.
    EXPECT_FALSE(loadFixture(L"broken.png"));
    EXPECT_FALSE(loadFixture(L"missing.png"));
    EXPECT_FALSE(ImagePtr(CWindowManagerUI::LoadImage(MAKEINTRESOURCEW(301), L"PNGRES", 0)));
    EXPECT_FALSE(ImagePtr(CWindowManagerUI::LoadImage(nullptr, nullptr, 0)));
    // A file that is not an image at all.
    EXPECT_FALSE(ImagePtr(CWindowManagerUI::LoadImage(ui_test::fixture(L"tree/mainframe.xml").c_str(), nullptr, 0)));
}

// The decoding call itself, with pictures made to hurt: a JPEG whose Huffman table has
// more codes than the decoder's tables hold, and a few bytes of GIF claiming a canvas of
// hundreds of millions of pixels or one without rows. A plain JPEG still decodes.
TEST(DecodeImageRgba, RefusesOverlongJpegTablesAndHugeCanvasesButDecodesPlainPictures) {
    const std::vector<unsigned char> plainJpeg = {
        0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01,
        0x00, 0x01, 0x00, 0x00, 0xFF, 0xDB, 0x00, 0x43, 0x00, 0x03, 0x02, 0x02, 0x02, 0x02, 0x02, 0x03,
        0x02, 0x02, 0x02, 0x03, 0x03, 0x03, 0x03, 0x04, 0x06, 0x04, 0x04, 0x04, 0x04, 0x04, 0x08, 0x06,
        0x06, 0x05, 0x06, 0x09, 0x08, 0x0A, 0x0A, 0x09, 0x08, 0x09, 0x09, 0x0A, 0x0C, 0x0F, 0x0C, 0x0A,
        0x0B, 0x0E, 0x0B, 0x09, 0x09, 0x0D, 0x11, 0x0D, 0x0E, 0x0F, 0x10, 0x10, 0x11, 0x10, 0x0A, 0x0C,
        0x12, 0x13, 0x12, 0x10, 0x13, 0x0F, 0x10, 0x10, 0x10, 0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x08,
        0x00, 0x08, 0x01, 0x01, 0x11, 0x00, 0xFF, 0xC4, 0x00, 0x14, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0xFF, 0xC4, 0x00, 0x17,
        0x10, 0x00, 0x03, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x19, 0x66, 0xA3, 0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00, 0x1A,
        0x65, 0x1E, 0xA7, 0xFF, 0xD9,
    };
    int width = 0, height = 0;
    // Width and height come back through the reference parameters; the buffer must go back to
    // FreeImageRgba.
    unsigned char* pixels = ui::DecodeImageRgba(plainJpeg.data(), plainJpeg.size(), width, height);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(width, 8);
    EXPECT_EQ(height, 8);
    ui::FreeImageRgba(pixels);

    const std::vector<unsigned char> overlongTable = {
        0xFF, 0xD8, 0xFF, 0xC4, 0xFF, 0x08, 0x00, 0xFF, 0xDF, 0xFF, 0x00, 0x00, 0xB4,
    };
    // JpegTablesFit screens the tables without decoding. Decoding must refuse the same data on its
    // own, and the plain picture must pass the screen.
    EXPECT_FALSE(ui::JpegTablesFit(overlongTable.data(), overlongTable.size()));
    EXPECT_TRUE(ui::JpegTablesFit(plainJpeg.data(), plainJpeg.size()));
    EXPECT_EQ(ui::DecodeImageRgba(overlongTable.data(), overlongTable.size(), width, height), nullptr);

    std::vector<unsigned char> hugeGif = {
        0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0xF4, 0x29, 0x87, 0xBD, 0x96, 0xE8, 0xAD, 0x8B, 0xFF, 0x9E,
        0x61, 0x8E, 0xE2, 0x61, 0x9E, 0x66, 0x02, 0x00, 0x3B, 0x1A, 0xFE, 0x4E, 0xC8, 0x29, 0x87, 0xBD,
        0x96, 0xE8, 0xAD, 0x8B, 0xFF, 0x9E, 0x61, 0x8E, 0xE2, 0x61, 0x9E, 0x66, 0x02, 0x00, 0x3B,
    };
    for (const auto& [w, h] : {std::pair<int, int>{10740, 48519}, {8192, 4097}, {65535, 1024}}) {
        // Bytes 6 to 9 take the width and height low byte first. For example, 8192x4097 writes
        // 0x00, 0x20 and 0x01, 0x10, a canvas of 33,562,624 pixels.
        hugeGif[6] = static_cast<unsigned char>(w), hugeGif[7] = static_cast<unsigned char>(w >> 8);
        hugeGif[8] = static_cast<unsigned char>(h), hugeGif[9] = static_cast<unsigned char>(h >> 8);
        EXPECT_EQ(ui::DecodeImageRgba(hugeGif.data(), hugeGif.size(), width, height), nullptr) << w << "x" << h;
        // On refusal, at least one reported dimension is zero.
        EXPECT_EQ(width * height, 0);
    }

    // A GIF canvas 65534 pixels wide and none high: no picture, not an empty buffer.
    const std::vector<unsigned char> flatGif = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0xFE, 0xFF, 0x00, 0x00,
                                                0xE8, 0xBA, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x2C};
    EXPECT_EQ(ui::DecodeImageRgba(flatGif.data(), flatGif.size(), width, height), nullptr);
    // Both dimensions are reset to zero, not left from the earlier calls.
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
}
