// One registry key. The emulator's own values are read through the ANSI functions
// (narrow strings in the system code page); the installer's keys, which may hold
// folder names outside that code page, through the wide ones. The key is closed by
// RegClose or when the object goes away.
#pragma once

#include <windows.h>

#include <string>

namespace utility {

class RegKey {
public:
    RegKey() = default;
    ~RegKey() { RegClose(); }
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;

    // RegOpenKeyExA; the Windows status (0 = success). A key already open is closed first.
    LONG RegRegOpen(HKEY root, const std::string& path, REGSAM access);
    // RegOpenKeyExW, or RegCreateKeyExW when create is set; the Windows status, logged
    // like RegRegOpen.
    LONG RegOpenWide(HKEY root, const std::wstring& path, REGSAM access, bool create = false);
    // Reads a value of up to 1024 bytes, whatever its type, up to its first zero
    // byte; its type is stored when asked for. The Windows status, or -1 when no key is
    // open; answer is unchanged on failure.
    LONG RegRead(const std::string& name, std::string& answer, DWORD* type = nullptr);
    // A text value (REG_SZ or REG_EXPAND_SZ) of up to 1023 characters through the wide
    // functions. ERROR_UNSUPPORTED_TYPE for any other type; answer is unchanged on failure.
    LONG RegReadText(const std::wstring& name, std::wstring& answer);
    // The Windows status, or -1 when no key is open.
    LONG RegRemoveValue(const std::wstring& name);
    void RegClose();
    bool isOpen() const { return m_hKey != nullptr; }

private:
    HKEY m_hKey = nullptr;
};

}  // namespace utility
