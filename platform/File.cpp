/*
 * Wraps one Win32 file handle. openRead opens the file read-only and notes its size; the other
 * opens go through openWith, which opens for reading and writing through createNoFollow. Each open
 * closes any earlier handle first, and the methods on a closed handle return 0 or false.
 */
#include "platform/File.h"

#include "platform/NoFollow.h"

namespace utility {
namespace ufile {

bool File::openRead(const std::wstring& path) {
    close();
    size_ = 0;
    handle_ = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) return false;
    const DWORD size = GetFileSize(handle_, nullptr);
    if (size == INVALID_FILE_SIZE) {
        // A failure leaves the object closed with size 0.
        close();
        return false;
    }
    size_ = size;
    return true;
}

bool File::open(const std::wstring& path, bool createIfMissing) {
    // OPEN_ALWAYS creates a missing file and keeps an existing file's contents.
    return openWith(path, createIfMissing ? OPEN_ALWAYS : OPEN_EXISTING);
}

// CREATE_ALWAYS empties an existing file.
bool File::create(const std::wstring& path) { return openWith(path, CREATE_ALWAYS); }

bool File::openAt(const std::wstring& path, long long keepBytes) {
    if (!openWith(path, OPEN_ALWAYS)) return false;
    LARGE_INTEGER at;
    // The file is cut or extended to keepBytes, and a negative value empties it. The pointer stays
    // there, so the next write continues at that point.
    at.QuadPart = keepBytes < 0 ? 0 : keepBytes;
    if (!SetFilePointerEx(handle_, at, nullptr, FILE_BEGIN) || !SetEndOfFile(handle_)) {
        // The error is kept across close so the caller still sees it.
        const DWORD error = GetLastError();
        close();
        SetLastError(error);
        return false;
    }
    return true;
}

long long File::sizeOf(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    // A high part of 1 and a low part of 16 give 4294967312. A file whose attributes cannot be
    // read gives -1.
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool File::openWith(const std::wstring& path, DWORD disposition) {
    close();
    size_ = 0;
    // Files are written where the user's unelevated programs can plant links (roaming
    // application data, the install folder): none is followed.
    handle_ = createNoFollow(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, disposition,
                             FILE_ATTRIBUTE_NORMAL);
    return handle_ != INVALID_HANDLE_VALUE;
}

DWORD File::read(void* buffer, DWORD count) {
    DWORD done = 0;
    // A return of 0 means either end of file or failure.
    if (handle_ == INVALID_HANDLE_VALUE || !ReadFile(handle_, buffer, count, &done, nullptr)) return 0;
    return done;
}

bool File::readAt(unsigned long long offset, void* buffer, DWORD count) {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    if (handle_ == INVALID_HANDLE_VALUE || !SetFilePointerEx(handle_, at, nullptr, FILE_BEGIN)) return false;
    DWORD done = 0;
    // A short read is false even though part of the buffer was filled.
    return ReadFile(handle_, buffer, count, &done, nullptr) && done == count;
}

bool File::write(const void* buffer, DWORD count) {
    DWORD done = 0;
    if (handle_ == INVALID_HANDLE_VALUE || !WriteFile(handle_, buffer, count, &done, nullptr)) return false;
    // A partial write counts as a failure.
    return done == count;
}

bool File::currentSize(unsigned long long& bytes) const {
    LARGE_INTEGER size = {};
    if (handle_ == INVALID_HANDLE_VALUE || !GetFileSizeEx(handle_, &size)) return false;
    bytes = static_cast<unsigned long long>(size.QuadPart);
    return true;
}

void File::close() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
}

}  // namespace ufile
}  // namespace utility
