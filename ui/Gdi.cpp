/*
 * Keeps a process-wide list of the live 32-bit canvases behind one mutex, so Of can map a device
 * context back to the canvas that owns it. create registers a canvas only once it has a DIB
 * section with bits. reset removes the canvas from the list before freeing its DC and bitmap, so
 * the list never holds a canvas whose handles are gone. releaseBitmap hands the bitmap out through
 * that same reset path.
 */
#include "ui/Gdi.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include <cstring>

#include "ui/RenderHelper.h"

namespace ui {

namespace {

// Function-local statics are built on first use, so the list and its lock exist before any canvas
// registers.
std::mutex& canvasLock() {
    static std::mutex lock;
    return lock;
}

std::vector<const MemoryCanvas*>& liveCanvases() {
    static std::vector<const MemoryCanvas*> canvases;
    return canvases;
}

}  // namespace

const MemoryCanvas* MemoryCanvas::Of(HDC dc) {
    if (dc == nullptr) return nullptr;
    std::lock_guard<std::mutex> hold(canvasLock());
    for (const MemoryCanvas* canvas : liveCanvases()) {
        if (canvas->dc() == dc) return canvas;
    }
    return nullptr;
}

bool MemoryCanvas::create(HDC reference, int width, int height, Kind kind) {
    // Starting with reset lets a canvas be re-created at another size; a failed create leaves it
    // empty rather than holding the old bitmap.
    reset();
    if (width <= 0 || height <= 0) return false;
    void* bits = nullptr;
    bitmap_ = kind == Kind::Dib32 ? CRenderHelper::CreateDib32(reference, width, height, &bits)
                                  : ::CreateCompatibleBitmap(reference, width, height);
    if (bitmap_ == nullptr) return false;
    dc_ = ::CreateCompatibleDC(reference);
    if (dc_ == nullptr) {
        reset();
        return false;
    }
    old_ = ::SelectObject(dc_, bitmap_);
    bits_ = static_cast<BYTE*>(bits);
    if (bits_ != nullptr) std::memset(bits_, 0, static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    size_ = SIZE{width, height};
    // Only canvases with bits join the list, so Of answers only for the 32-bit form.
    if (bits_ != nullptr) {
        std::lock_guard<std::mutex> hold(canvasLock());
        liveCanvases().push_back(this);
    }
    return true;
}

void MemoryCanvas::reset() {
    if (bits_ != nullptr) {
        std::lock_guard<std::mutex> hold(canvasLock());
        auto& canvases = liveCanvases();
        canvases.erase(std::remove(canvases.begin(), canvases.end(), this), canvases.end());
    }
    if (dc_ != nullptr) {
        ::SelectObject(dc_, old_);
        ::DeleteDC(dc_);
    }
    if (bitmap_ != nullptr) ::DeleteObject(bitmap_);
    bitmap_ = nullptr;
    dc_ = nullptr;
    old_ = nullptr;
    bits_ = nullptr;
    size_ = SIZE{};
}

HBITMAP MemoryCanvas::releaseBitmap() {
    HBITMAP bitmap = bitmap_;
    // Clearing the handle first stops reset from deleting the bitmap; reset still selects the old
    // object back, so the bitmap leaves the DC before the DC is deleted.
    bitmap_ = nullptr;
    reset();
    return bitmap;
}

}  // namespace ui
