// Checks and limits around the image decoder (StbImageDecoder.c).
#include <stb/stb_image.h>

#include <climits>

#include "ui/StbImage.h"

namespace ui {

namespace {

// Far above any skin or background picture (a full-HD one has 2 million pixels), and small
// enough that the decoded pixels and their bitmap fit a 32-bit process together. A few
// bytes of GIF or PNG can claim billions of pixels; such a picture is refused before the
// decoder allocates and fills them.
constexpr long long kLargestPicturePixels = 1LL << 25;

}  // namespace

bool JpegTablesFit(const unsigned char* bytes, std::size_t size) {
    // The decoder reads past the end of the data as zeros, and takes fill bytes before any
    // marker, the first one included; so does this walk.
    auto at = [&](std::size_t i) -> unsigned { return i < size ? bytes[i] : 0u; };
    if (at(0) != 0xFF) return true;
    std::size_t i = 1;
    while (at(i) == 0xFF) ++i;
    if (at(i) != 0xD8) return true;
    ++i;
    while (i + 1 < size) {
        if (bytes[i] != 0xFF) {  // entropy-coded data
            ++i;
            continue;
        }
        const unsigned marker = bytes[i + 1];
        // Fill bytes, stuffed zeros, restart markers and the markers without a length.
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9)) {
            i += 2;
            continue;
        }
        const std::size_t length = (at(i + 2) << 8) | at(i + 3);
        if (marker == 0xC4) {
            // As the decoder reads it: tables follow one another while the segment's
            // length says more is left, each a class byte, 16 counts and the symbols.
            long left = static_cast<long>(length) - 2;
            std::size_t table = i + 4;
            while (left > 0) {
                unsigned codes = 0;
                for (std::size_t k = 0; k < 16; ++k) codes += at(table + 1 + k);
                if (codes > 256) return false;
                left -= 17 + static_cast<long>(codes);
                table += 17 + codes;
            }
        }
        i += 2 + length;
    }
    return true;
}

unsigned char* DecodeImageRgba(const unsigned char* bytes, std::size_t size, int& width, int& height) {
    width = height = 0;
    if (bytes == nullptr || size == 0 || size > static_cast<std::size_t>(INT_MAX)) return nullptr;
    if (!JpegTablesFit(bytes, size)) return nullptr;
    int channels = 0;
    if (stbi_info_from_memory(bytes, static_cast<int>(size), &width, &height, &channels) &&
        static_cast<long long>(width) * height > kLargestPicturePixels) {
        width = height = 0;
        return nullptr;
    }
    unsigned char* pixels = stbi_load_from_memory(bytes, static_cast<int>(size), &width, &height, &channels, 4);
    // The GIF reader hands back a buffer for a canvas without rows or columns.
    if (pixels != nullptr && (width <= 0 || height <= 0)) {
        stbi_image_free(pixels);
        pixels = nullptr;
    }
    if (pixels == nullptr) width = height = 0;
    return pixels;
}

void FreeImageRgba(unsigned char* pixels) { stbi_image_free(pixels); }

}  // namespace ui
