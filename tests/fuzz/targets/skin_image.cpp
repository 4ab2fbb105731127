// Pictures the window decodes: the skin's images and the downloaded game background,
// through the program's own decoding call (ui/StbImage.cpp). Input: the picture's bytes.
#include <cstddef>
#include <cstdint>


#include "FuzzSupport.h"
#include "ui/StbImage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    int width = 0, height = 0;
    unsigned char* rgba = ui::DecodeImageRgba(data, size, width, height);
    if (rgba == nullptr) return 0;
    FUZZ_CHECK(width > 0 && height > 0);
    // The window manager reads every pixel: the buffer must hold them all.
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    unsigned sum = 0;
    for (std::size_t i = 0; i < pixels * 4; i += 4093) sum += rgba[i];
    sum += rgba[pixels * 4 - 1];
    (void)sum;
    ui::FreeImageRgba(rgba);
    return 0;
}
