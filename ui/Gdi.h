// GDI ownership: one owner per object, released when the owner goes away, the
// colour conversion every painter needs, and a bitmap selected into its own memory
// DC (the back buffers, the layered mask, off-screen pictures of controls).
#pragma once

#include <windows.h>

#include <utility>

namespace ui {

// ARGB (alpha ignored) to the GDI colour.
inline COLORREF ToColorRef(DWORD argb) { return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF); }

// A pen, brush, bitmap, font or region with one owner, deleted when the owner goes.
template <typename T>
class GdiObject {
public:
    GdiObject() = default;
    explicit GdiObject(T object) : object_(object) {}
    ~GdiObject() { reset(); }
    GdiObject(GdiObject&& other) noexcept : object_(other.release()) {}
    GdiObject& operator=(GdiObject&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    T get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    [[nodiscard]] T release() { return std::exchange(object_, nullptr); }
    void reset(T object = nullptr) {
        if (object_ != nullptr && object_ != object) ::DeleteObject(object_);
        object_ = object;
    }

private:
    T object_ = nullptr;
};

using OwnedBitmap = GdiObject<HBITMAP>;
using OwnedBrush = GdiObject<HBRUSH>;
using OwnedPen = GdiObject<HPEN>;
using OwnedRegion = GdiObject<HRGN>;
using OwnedFont = GdiObject<HFONT>;

// A memory DC of one owner, deleted when the owner goes.
class OwnedMemoryDC {
public:
    OwnedMemoryDC() = default;
    explicit OwnedMemoryDC(HDC reference) : dc_(::CreateCompatibleDC(reference)) {}
    ~OwnedMemoryDC() {
        if (dc_ != nullptr) ::DeleteDC(dc_);
    }
    // A DC compatible with the reference (null: the screen), replacing any held one.
    HDC create(HDC reference) {
        if (dc_ != nullptr) ::DeleteDC(dc_);
        dc_ = ::CreateCompatibleDC(reference);
        return dc_;
    }
    OwnedMemoryDC(const OwnedMemoryDC&) = delete;
    OwnedMemoryDC& operator=(const OwnedMemoryDC&) = delete;
    HDC get() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }

private:
    HDC dc_ = nullptr;
};

// Selects an object into a DC for the lifetime of the guard.
class SelectGuard {
public:
    SelectGuard(HDC dc, HGDIOBJ object) : dc_(dc), old_(dc != nullptr ? ::SelectObject(dc, object) : nullptr) {}
    ~SelectGuard() {
        if (dc_ != nullptr) ::SelectObject(dc_, old_);
    }
    SelectGuard(const SelectGuard&) = delete;
    SelectGuard& operator=(const SelectGuard&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};

// A bitmap selected into its own memory DC. The 32-bit form is a top-down DIB
// section (row 0 at the top, bytes B, G, R, A, all zero when made) whose pixels
// bits() reaches; the compatible form matches the reference DC and has no bits.
class MemoryCanvas {
public:
    enum class Kind { Dib32, Compatible };

    MemoryCanvas() = default;
    MemoryCanvas(HDC reference, int width, int height, Kind kind = Kind::Dib32) {
        (void)create(reference, width, height, kind);
    }
    ~MemoryCanvas() { reset(); }
    MemoryCanvas(const MemoryCanvas&) = delete;
    MemoryCanvas& operator=(const MemoryCanvas&) = delete;

    [[nodiscard]] bool create(HDC reference, int width, int height, Kind kind = Kind::Dib32);
    void reset();
    // Hands the bitmap to the caller (who deletes it) and frees the DC.
    [[nodiscard]] HBITMAP releaseBitmap();

    bool ok() const { return dc_ != nullptr; }
    HDC dc() const { return dc_; }
    HBITMAP bitmap() const { return bitmap_; }
    BYTE* bits() const { return bits_; }
    int width() const { return size_.cx; }
    int height() const { return size_.cy; }
    SIZE size() const { return size_; }
    bool hasSize(SIZE size) const { return ok() && size.cx == size_.cx && size.cy == size_.cy; }
    // The live 32-bit canvas whose DC this is, or null: its pixels are known top-down
    // (the system does not say how a DIB section's rows run).
    static const MemoryCanvas* Of(HDC dc);

private:
    HBITMAP bitmap_ = nullptr;
    HDC dc_ = nullptr;
    HGDIOBJ old_ = nullptr;
    BYTE* bits_ = nullptr;
    SIZE size_{};
};

}  // namespace ui
