// One registry key, read through the ANSI functions: names and values are narrow
// strings in the system code page. The key is closed by RegClose or when the
// object goes away.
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
    // Reads a value of up to 1024 bytes, whatever its type, up to its first zero
    // byte. The Windows status, or -1 when no key is open; answer is unchanged on failure.
    LONG RegRead(const std::string& name, std::string& answer);
    void RegClose();
    bool isOpen() const { return m_hKey != nullptr; }

private:
    HKEY m_hKey = nullptr;
};

}  // namespace utility
