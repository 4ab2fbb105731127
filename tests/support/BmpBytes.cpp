/*
 * Builds a whole BMP file in a string: a 14-byte file header and a 40-byte info header, so pixels
 * start at offset 54. Rows follow, each padded to a multiple of four bytes. Each pixel is the low
 * bytes of pixel(x, y), little-endian.
 */
#include "support/BmpBytes.h"

namespace testing_support {

std::string bmpBytes(int width, int height, int bitsPerPixel, const std::function<DWORD(int x, int y)>& pixel) {
    const int pixelBytes = bitsPerPixel / 8;
    // Three pixels at 24 bits take 9 bytes, rounded up to 12.
    const int rowBytes = (width * pixelBytes + 3) & ~3;
    std::string bytes(54 + static_cast<size_t>(rowBytes) * height, '\0');
    auto put = [&bytes](size_t at, DWORD v, int count) {
        for (int i = 0; i < count; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(2, static_cast<DWORD>(bytes.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<DWORD>(width), 4);
    put(22, static_cast<DWORD>(height), 4);
    bytes[26] = 1;
    // Header fields not set stay zero, so there is no compression and no explicit image size.
    bytes[28] = static_cast<char>(bitsPerPixel);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            put(54 + static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x) * pixelBytes, pixel(x, y), pixelBytes);
        }
    }
    return bytes;
}

}  // namespace testing_support
