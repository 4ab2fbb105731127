/*
 * Wraps one registry key handle held in m_hKey. Each open call closes any key held before, leaves
 * m_hKey null on failure and returns the Windows status. The read and remove calls return -1
 * without touching the registry when no key is open. Registry calls return their error instead of
 * setting the thread's last error, so failures are copied into it around each log line.
 */
#include "platform/RegKey.h"

#include <cstring>

#include "platform/Log.h"
#include "platform/TextCodec.h"

namespace utility {
namespace {

// The element count of both read buffers: 1024 bytes for RegRead and 1024 wide characters for
// RegReadText.
constexpr DWORD kValueBytes = 1024;

// The registry reports its error by the result, not by the thread's last error; it is
// handed on there too, for the log line and for callers that log it.
LONG failed(LONG result, const char* function, int line, const wchar_t* what, const std::wstring& name) {
    SetLastError(static_cast<DWORD>(result));
    common::writeLog(function, line, what, name.c_str(), static_cast<int>(result));
    // Set again after logging, so the last error holds the registry's result whatever the log call
    // left there.
    SetLastError(static_cast<DWORD>(result));
    return result;
}

}  // namespace

LONG RegKey::RegRegOpen(HKEY root, const std::string& path, REGSAM access) {
    RegClose();
    const LONG result = RegOpenKeyExA(root, path.c_str(), 0, access, &m_hKey);
    if (result != ERROR_SUCCESS) {
        // Nulled so that isOpen stays false after a failed open.
        m_hKey = nullptr;
        // The registry reports its error by the result, not by the thread's last
        // error; hand it on there too, for the log line and for callers that log it.
        SetLastError(static_cast<DWORD>(result));
        common::writeLog("utility::RegKey::RegRegOpen", __LINE__, L"open reg = %s, lastError = %d",
                         codec::fromAnsi(path).c_str(), static_cast<int>(GetLastError()));
        SetLastError(static_cast<DWORD>(result));
    }
    return result;
}

LONG RegKey::RegOpenWide(HKEY root, const std::wstring& path, REGSAM access, bool create) {
    RegClose();
    // RegCreateKeyExW opens the key, or creates it together with any missing parent keys.
    const LONG result = create ? RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, access, nullptr, &m_hKey, nullptr)
                               : RegOpenKeyExW(root, path.c_str(), 0, access, &m_hKey);
    if (result == ERROR_SUCCESS) return result;
    m_hKey = nullptr;
    return failed(result, "utility::RegKey::RegOpenWide", __LINE__, L"open reg = %s, lastError = %d", path);
}

LONG RegKey::RegRead(const std::string& name, std::string& answer, DWORD* type) {
    if (m_hKey == nullptr) {
        common::writeLog("utility::RegKey::RegRead", __LINE__, L"m_hKey is null, query reg = %s",
                         codec::fromAnsi(name).c_str());
        // -1 is not a Windows status, so callers can tell that no key was open.
        return -1;
    }
    BYTE buffer[kValueBytes] = {};
    DWORD size = kValueBytes;
    // size goes in as the buffer's capacity and comes back as the number of bytes stored. A value
    // larger than 1024 bytes fails with ERROR_MORE_DATA, and answer is left unchanged.
    const LONG result = RegQueryValueExA(m_hKey, name.c_str(), nullptr, type, buffer, &size);
    if (result != ERROR_SUCCESS) {
        SetLastError(static_cast<DWORD>(result));
        common::writeLog("utility::RegKey::RegRead", __LINE__, L"read reg lastError = %d",
                         static_cast<int>(GetLastError()));
        SetLastError(static_cast<DWORD>(result));
        return result;
    }
    const char* text = reinterpret_cast<const char*>(buffer);
    // The text is cut at the first zero byte within the bytes returned. For example, a 6-byte
    // value "abc" followed by three zeros gives "abc".
    answer.assign(text, strnlen(text, size < kValueBytes ? size : kValueBytes));
    return ERROR_SUCCESS;
}

LONG RegKey::RegReadText(const std::wstring& name, std::wstring& answer) {
    if (m_hKey == nullptr) return -1;
    wchar_t buffer[kValueBytes] = {};
    // 2048 bytes minus 2 leaves room for 2046 bytes, which is 1023 characters.
    DWORD size = sizeof(buffer) - sizeof(wchar_t);  // the terminator always fits
    DWORD type = 0;
    const LONG result = RegQueryValueExW(m_hKey, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    if (result != ERROR_SUCCESS) {
        return failed(result, "utility::RegKey::RegReadText", __LINE__, L"read reg %s lastError = %d", name);
    }
    // The type is checked only after a successful read, so a value of another type leaves answer
    // unchanged.
    if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_UNSUPPORTED_TYPE;
    // size / 2 characters are searched for the first zero, which drops the stored terminator. For
    // example, "C:\a" stored as 10 bytes gives 5 characters, cut to 4.
    answer.assign(buffer, wcsnlen(buffer, size / sizeof(wchar_t)));
    return ERROR_SUCCESS;
}

LONG RegKey::RegRemoveValue(const std::wstring& name) {
    if (m_hKey == nullptr) return -1;
    // RegDeleteValueW's status is returned as is, without a log line.
    return RegDeleteValueW(m_hKey, name.c_str());
}

void RegKey::RegClose() {
    // m_hKey is nulled in every case, so calling RegClose again closes nothing twice.
    if (m_hKey != nullptr) RegCloseKey(m_hKey);
    m_hKey = nullptr;
}

}  // namespace utility
