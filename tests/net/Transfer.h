// What the net transfer tests share: the testbed's generated content and small helpers.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace transfer_test {

// The bytes the testbed serves for "/gen/N": byte i is (i * 31 + 7) mod 256.
inline std::string generated(std::size_t size, std::size_t offset = 0) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(((offset + i) * 31 + 7) & 0xFF);
    return bytes;
}

inline std::int64_t fileSize(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    return (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace transfer_test
