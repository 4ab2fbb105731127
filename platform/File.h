// One open Windows file, closed by close() or when the owner goes away.
#pragma once

#include <windows.h>

#include <string>

namespace utility {
namespace ufile {

class File {
public:
    File() = default;
    ~File() { close(); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Read-only, others may read but neither write, rename nor delete the file while it
    // is open; also takes the (32-bit) size.
    [[nodiscard]] bool openRead(const std::wstring& path);
    // Read and write, shared; creates a missing file when asked.
    [[nodiscard]] bool open(const std::wstring& path, bool createIfMissing);
    // Read and write, shared; an existing file is emptied.
    [[nodiscard]] bool create(const std::wstring& path);
    // Read and write, shared, created when missing; cut to keepBytes and positioned at
    // its end, so that writing continues what was kept.
    [[nodiscard]] bool openAt(const std::wstring& path, long long keepBytes);
    // Bytes in the file at path; -1 when it cannot be read.
    static long long sizeOf(const std::wstring& path);

    // Bytes read; 0 on failure or at the end.
    DWORD read(void* buffer, DWORD count);
    // True only when every byte was written.
    [[nodiscard]] bool write(const void* buffer, DWORD count);
    // Exactly count bytes from offset; false when fewer are there. Moves the file pointer.
    [[nodiscard]] bool readAt(unsigned long long offset, void* buffer, DWORD count);
    // The size found by the last openRead (kept after close).
    DWORD size() const { return size_; }
    // The open file's size now; false when closed or unreadable.
    [[nodiscard]] bool currentSize(unsigned long long& bytes) const;
    // For system calls that work on the open file itself (INVALID_HANDLE_VALUE when closed).
    HANDLE handle() const { return handle_; }
    bool isOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    void close();

private:
    bool openWith(const std::wstring& path, DWORD disposition);

    HANDLE handle_ = INVALID_HANDLE_VALUE;
    DWORD size_ = 0;
};

}  // namespace ufile
}  // namespace utility
