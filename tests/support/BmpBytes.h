// Small bottom-up BMP files built in memory, for tests that feed pictures to the toolkit.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace testing_support {

// A BMP of width x height at 24 or 32 bits per pixel; pixel(x, y) gives 0xAARRGGBB (the
// alpha byte is written only at 32 bits). y counts rows as stored, bottom row first.
std::string bmpBytes(int width, int height, int bitsPerPixel, const std::function<DWORD(int x, int y)>& pixel);

}  // namespace testing_support
