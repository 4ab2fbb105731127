#include "platform/RegKey.h"

#include <cstring>

#include "platform/Log.h"

namespace utility {
namespace {

std::wstring fromAnsi(const std::string& text) {
    if (text.empty()) return std::wstring();
    const int count = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (count <= 0) return std::wstring();
    std::wstring wide(static_cast<std::size_t>(count), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), count);
    return wide;
}

constexpr DWORD kValueBytes = 1024;

}  // namespace

LONG RegKey::RegRegOpen(HKEY root, const std::string& path, REGSAM access) {
    RegClose();
    const LONG result = RegOpenKeyExA(root, path.c_str(), 0, access, &m_hKey);
    if (result != ERROR_SUCCESS) {
        m_hKey = nullptr;
        // The registry reports its error by the result, not by the thread's last
        // error; hand it on there too, for the log line and for callers that log it.
        SetLastError(static_cast<DWORD>(result));
        common::writeLog("utility::RegKey::RegRegOpen", __LINE__, L"open reg = %s, lastError = %d",
                         fromAnsi(path).c_str(), static_cast<int>(GetLastError()));
        SetLastError(static_cast<DWORD>(result));
    }
    return result;
}

LONG RegKey::RegRead(const std::string& name, std::string& answer) {
    if (m_hKey == nullptr) {
        common::writeLog("utility::RegKey::RegRead", __LINE__, L"m_hKey is null, query reg = %s",
                         fromAnsi(name).c_str());
        return -1;
    }
    BYTE buffer[kValueBytes] = {};
    DWORD size = kValueBytes;
    const LONG result = RegQueryValueExA(m_hKey, name.c_str(), nullptr, nullptr, buffer, &size);
    if (result != ERROR_SUCCESS) {
        SetLastError(static_cast<DWORD>(result));
        common::writeLog("utility::RegKey::RegRead", __LINE__, L"read reg lastError = %d",
                         static_cast<int>(GetLastError()));
        SetLastError(static_cast<DWORD>(result));
        return result;
    }
    const char* text = reinterpret_cast<const char*>(buffer);
    answer.assign(text, strnlen(text, size < kValueBytes ? size : kValueBytes));
    return ERROR_SUCCESS;
}

void RegKey::RegClose() {
    if (m_hKey != nullptr) RegCloseKey(m_hKey);
    m_hKey = nullptr;
}

}  // namespace utility
