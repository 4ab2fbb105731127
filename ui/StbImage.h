// Decoding the skin's and the downloaded pictures (PNG, JPEG, BMP, GIF) to 8-bit RGBA.
#pragma once

#include <cstddef>

namespace ui {

// The picture's pixels, 4 bytes each, row by row; null when the bytes are no picture the
// decoder takes or the picture claims more than 2^25 pixels. Free the pixels with
// FreeImageRgba.
unsigned char* DecodeImageRgba(const unsigned char* bytes, std::size_t size, int& width, int& height);
void FreeImageRgba(unsigned char* pixels);

// False for a JPEG with a Huffman table of more than 256 codes: the decoder would write
// past its tables. No valid JPEG has one; other formats pass.
bool JpegTablesFit(const unsigned char* bytes, std::size_t size);

}  // namespace ui
