// Stands in for the installer's file class in the native fuzz build: the file is the
// fuzzer's input in memory, read with the same contract (all bytes or false).
#pragma once

#include <windows.h>

#include <cstring>

namespace utility::ufile {

class File {
public:
    File(const BYTE* data, std::size_t size) : data_(data), size_(size) {}

    [[nodiscard]] bool readAt(unsigned long long offset, void* buffer, DWORD count) {
        if (offset > size_ || size_ - offset < count) return false;
        if (count > 0) std::memcpy(buffer, data_ + offset, count);
        return true;
    }

    [[nodiscard]] bool currentSize(unsigned long long& bytes) const {
        bytes = size_;
        return true;
    }

private:
    const BYTE* data_;
    std::size_t size_;
};

}  // namespace utility::ufile
