/*
 * Backs pixel tests with a 32-bit DIB section selected into a memory DC. Callers draw through
 * dc(), and every read goes through At, which indexes the DIB bits directly. At is used by the
 * counting, comparison and saving helpers. Because reads bypass GDI, each one flushes batched
 * drawing first. WriteBmp turns a top-to-bottom COLORREF buffer into a bottom-up 24-bit BMP file.
 */
#include "DrawCanvas.h"

#include <cstdlib>
#include <vector>

#include "ui/RenderHelper.h"

namespace uitest {

DrawCanvas::DrawCanvas(int width, int height, COLORREF fill) : width_(width), height_(height) {
    void* bits = nullptr;
    bitmap_ = ui::CRenderHelper::CreateDib32(nullptr, width, height, &bits);
    bits_ = static_cast<uint8_t*>(bits);
    dc_ = CreateCompatibleDC(nullptr);
    // The DC's first bitmap is kept so the destructor can select it back, since the DIB cannot be
    // freed while it is still selected.
    old_ = SelectObject(dc_, bitmap_);
    Fill(fill);
}

DrawCanvas::~DrawCanvas() {
    // Teardown runs in reverse order of construction: restore the old bitmap, delete the DC, then
    // free the DIB.
    SelectObject(dc_, old_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
}

void DrawCanvas::Fill(COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    RECT rc{0, 0, width_, height_};
    FillRect(dc_, &rc, brush);
    DeleteObject(brush);
    GdiFlush();
}

COLORREF DrawCanvas::At(int x, int y) const {
    GdiFlush();
    // Rows are width_*4 bytes, top row first, with no padding. For example, at width 10 pixel
    // (3,2) starts at byte (2*10+3)*4 = 92. Memory holds B, G, R, so the bytes are swapped back
    // into RGB order.
    const uint8_t* p = bits_ + (static_cast<size_t>(y) * width_ + x) * 4;
    return RGB(p[2], p[1], p[0]);
}

int DrawCanvas::CountNot(const RECT& rc, COLORREF color) const {
    int count = 0;
    for (int y = rc.top; y < rc.bottom; ++y) {
        for (int x = rc.left; x < rc.right; ++x) {
            if (At(x, y) != color) ++count;
        }
    }
    return count;
}

int DrawCanvas::CountReddish(const RECT& rc) const {
    int count = 0;
    for (int y = rc.top; y < rc.bottom; ++y) {
        for (int x = rc.left; x < rc.right; ++x) {
            const COLORREF c = At(x, y);
            // For example, (200, 50, 50) counts, but (200, 120, 50) does not.
            if (GetRValue(c) > 150 && GetGValue(c) < 100 && GetBValue(c) < 100) ++count;
        }
    }
    return count;
}

bool DrawCanvas::SameAs(const DrawCanvas& other) const {
    if (other.width_ != width_ || other.height_ != height_) return false;
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            if (At(x, y) != other.At(x, y)) return false;
        }
    }
    return true;
}

bool DrawCanvas::SaveBmp(const std::wstring& path) const {
    std::vector<COLORREF> pixels(static_cast<size_t>(width_) * height_);
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) pixels[static_cast<size_t>(y) * width_ + x] = At(x, y);
    }
    return WriteBmp(path, width_, height_, pixels.data());
}

bool WriteBmp(const std::wstring& path, int width, int height, const COLORREF* pixels) {
    // Each 24-bit row is padded to a multiple of four bytes: width 5 needs 15 bytes and gets 16.
    const int stride = (width * 3 + 3) & ~3;
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    info.biSize = sizeof(info);
    info.biWidth = width;
    info.biHeight = height;  // bottom-up
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    info.biSizeImage = static_cast<DWORD>(stride * height);
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + info.biSizeImage;
    std::vector<uint8_t> data(info.biSizeImage, 0);
    for (int y = 0; y < height; ++y) {
        // A positive biHeight stores the bottom row first, so input row y goes to file row
        // height-1-y.
        uint8_t* row = data.data() + static_cast<size_t>(height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            const COLORREF c = pixels[static_cast<size_t>(y) * width + x];
            row[x * 3] = GetBValue(c);
            row[x * 3 + 1] = GetGValue(c);
            row[x * 3 + 2] = GetRValue(c);
        }
    }
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // The writes stop at the first failure, and the handle is closed either way.
    bool ok = WriteFile(h, &file, sizeof(file), &written, nullptr) && WriteFile(h, &info, sizeof(info), &written, nullptr) &&
              WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
    CloseHandle(h);
    return ok;
}

}  // namespace uitest
