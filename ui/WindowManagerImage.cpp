// Image decoding: skin files, module resources and "*COLOR*" single-pixel images
// into premultiplied 32-bit DIB sections that AlphaBlend can draw directly.
#include <windows.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "ui/PixelOps.h"
#include "ui/RenderHelper.h"
#include "ui/FrameSteps.h"
#include "ui/SharedResources.h"
#include "ui/StbImage.h"
#include "ui/WindowManager.h"

namespace ui {

namespace {

// The type string that makes LoadImage read the name as a color rather than as a resource or file
// name.
const wchar_t kColorType[] = L"*COLOR*";

// IS_INTRESOURCE is checked first because an integer resource type is not a readable string, and
// wcscmp must not touch it.
bool isColorType(const wchar_t* type) { return type != nullptr && !IS_INTRESOURCE(type) && wcscmp(type, kColorType) == 0; }

// The resource memory stays with the module, so the bytes are copied out. This answers false when
// the resource is missing, cannot be loaded or locked, or has zero size.
bool readResource(HINSTANCE module, const wchar_t* name, const wchar_t* type, std::vector<BYTE>& bytes) {
    HRSRC resource = FindResourceW(module, name, type);
    if (resource == nullptr) return false;
    HGLOBAL loaded = LoadResource(module, resource);
    const DWORD size = SizeofResource(module, resource);
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (data == nullptr || size == 0) return false;
    bytes.assign(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + size);
    return true;
}

bool readWholeFile(const wchar_t* path, std::vector<BYTE>& bytes) {
    if (path == nullptr || IS_INTRESOURCE(path)) return false;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = false;
    LARGE_INTEGER size{};
    // Empty files and files of INT_MAX bytes or more are rejected, so the DWORD cast in ReadFile
    // cannot truncate the size.
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart < INT_MAX) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        // A short read counts as a failure, the same as a failed call.
        ok = ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) && read == bytes.size();
    }
    CloseHandle(file);
    return ok;
}

// Allocates a 32-bit DIB and fills it with width*height pixels converted by pixels::FromRgba under
// mask; bAlpha is whatever that conversion reports. If the DIB cannot be made, the bitmap is freed
// and null is returned; otherwise the caller owns the new image.
TImageInfo* makeImage(const BYTE* rgba, int width, int height, DWORD mask) {
    void* bits = nullptr;
    HBITMAP bitmap = CRenderHelper::CreateDib32(nullptr, width, height, &bits);
    if (bitmap == nullptr || bits == nullptr) {
        if (bitmap != nullptr) DeleteObject(bitmap);
        return nullptr;
    }
    auto* image = new TImageInfo();
    image->hBitmap = bitmap;
    image->pBits = static_cast<BYTE*>(bits);
    image->nX = width;
    image->nY = height;
    image->bAlpha = pixels::FromRgba(static_cast<uint32_t*>(bits), rgba,
                                     static_cast<size_t>(width) * static_cast<size_t>(height), mask);
    return image;
}

}  // namespace

TImageInfo* CWindowManagerUI::LoadImage(const wchar_t* name, const wchar_t* type, DWORD mask) {
    if (name == nullptr) return nullptr;
    if (isColorType(type)) {
        if (IS_INTRESOURCE(name)) return nullptr;
        const DWORD argb = ParseColor(name);
        // Reorders ARGB into R, G, B, A bytes: 0x80FF0000 becomes {0xFF, 0x00, 0x00, 0x80}, which
        // is one half-transparent red pixel.
        const BYTE rgba[4] = {static_cast<BYTE>(argb >> 16), static_cast<BYTE>(argb >> 8), static_cast<BYTE>(argb),
                              static_cast<BYTE>(argb >> 24)};
        return makeImage(rgba, 1, 1, mask);
    }

    std::vector<BYTE> bytes;
    // A null or empty type means the name is a file read through LoadFileData; any other type is a
    // resource of the resource module.
    if (type == nullptr || (!IS_INTRESOURCE(type) && type[0] == L'\0')) {
        if (!IS_INTRESOURCE(name)) {
            std::string data;
            if (LoadFileData(name, data)) bytes.assign(data.begin(), data.end());
        }
    } else {
        readResource(GetResourceInstance(), name, type, bytes);
    }
    // Whichever source came back empty, the name is tried once more as a plain path; readWholeFile
    // refuses integer names.
    if (bytes.empty() && !readWholeFile(name, bytes)) return nullptr;
    if (bytes.size() > static_cast<size_t>(INT_MAX)) return nullptr;

    FrameSteps::Step timed(FrameSteps::Decode);
    return DecodeImageBytes(bytes.data(), bytes.size(), mask);
}

TImageInfo* CWindowManagerUI::DecodeImageBytes(const BYTE* bytes, size_t size, DWORD mask) {
    if (bytes == nullptr || size == 0 || size > static_cast<size_t>(INT_MAX)) return nullptr;
    int width = 0;
    int height = 0;
    unsigned char* rgba = DecodeImageRgba(bytes, size, width, height);
    if (rgba == nullptr) return nullptr;
    // A decode with a zero dimension yields null, but the RGBA buffer is still freed on the next
    // line.
    TImageInfo* image = width > 0 && height > 0 ? makeImage(rgba, width, height, mask) : nullptr;
    FreeImageRgba(rgba);
    return image;
}

}  // namespace ui
