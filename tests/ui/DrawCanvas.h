// A 32-bit top-down DIB section in a memory DC for pixel tests, and a few helpers
// to read it back.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace uitest {

class DrawCanvas {
public:
    DrawCanvas(int width, int height, COLORREF fill = RGB(255, 255, 255));
    ~DrawCanvas();
    DrawCanvas(const DrawCanvas&) = delete;
    DrawCanvas& operator=(const DrawCanvas&) = delete;

    HDC dc() const { return dc_; }
    int width() const { return width_; }
    int height() const { return height_; }
    void Fill(COLORREF color);
    // The pixel as a GDI colour (red in the low byte).
    COLORREF At(int x, int y) const;
    // Pixels in the rectangle that differ from the colour.
    int CountNot(const RECT& rc, COLORREF color) const;
    // Pixels in the rectangle whose red channel clearly dominates.
    int CountReddish(const RECT& rc) const;
    bool SameAs(const DrawCanvas& other) const;
    // Writes a 24-bit BMP; false on failure.
    bool SaveBmp(const std::wstring& path) const;

private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    uint8_t* bits_ = nullptr;
    int width_;
    int height_;
};

// Writes a 24-bit BMP of the given BGR pixels (rows top to bottom).
bool WriteBmp(const std::wstring& path, int width, int height, const COLORREF* pixels);

}  // namespace uitest
