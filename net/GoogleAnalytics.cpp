#include "net/GoogleAnalytics.h"

#include <iphlpapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>

#include "net/Md5.h"
#include "platform/Log.h"
#include "platform/OwnedHandle.h"

namespace zizo {

namespace {

constexpr DWORD kMaxRegistryBytes = 1024;
constexpr DWORD kMaxFileBytes = 128;
constexpr DWORD kMinFileBytes = 30;  // a copy this short is not an id

class RegistryKey {
public:
    ~RegistryKey() {
        if (key_) RegCloseKey(key_);
    }
    LSTATUS open(HKEY root, const std::wstring& path) { return RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key_); }
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

std::wstring fromAnsi(const std::string& text) {
    if (text.empty()) return {};
    const int count = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(count, 0)), L'\0');
    if (count > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), count);
    return wide;
}

std::string toAnsi(const std::wstring& text) {
    if (text.empty()) return {};
    const int count =
        WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(std::max(count, 0)), '\0');
    if (count > 0) {
        WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), narrow.data(), count, nullptr,
                            nullptr);
    }
    return narrow;
}

std::wstring defaultIdFile() {
    wchar_t folder[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder))) return {};
    return std::wstring(folder) + L"\\morvance_fenrova.data";
}

// The registry copy, as stored by the emulator in the ANSI code page.
std::string readRegistryValue(HKEY key) {
    char buffer[kMaxRegistryBytes + 1] = {};
    DWORD size = kMaxRegistryBytes;
    DWORD type = 0;
    if (RegQueryValueExA(key, "pcid", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS) {
        return {};
    }
    if (type != REG_SZ && type != REG_EXPAND_SZ) return {};
    return std::string(buffer, strnlen(buffer, size));
}

}  // namespace

bool queryAdapterAddresses(std::vector<AdapterAddress>& addresses) {
    addresses.clear();
    ULONG size = 0;
    const ULONG probe = GetAdaptersInfo(nullptr, &size);
    if (probe != ERROR_SUCCESS && probe != ERROR_BUFFER_OVERFLOW) return false;
    if (size == 0) return true;
    const HGLOBAL block = GlobalAlloc(GPTR, size);  // GPTR = fixed and zeroed
    if (!block) return false;
    auto* info = static_cast<IP_ADAPTER_INFO*>(block);
    const bool ok = GetAdaptersInfo(info, &size) == ERROR_SUCCESS;
    for (IP_ADAPTER_INFO* adapter = ok ? info : nullptr; adapter; adapter = adapter->Next) {
        AdapterAddress address{};
        std::copy(adapter->Address, adapter->Address + address.size(), address.begin());
        addresses.push_back(address);
    }
    GlobalFree(block);
    return ok;
}

GoogleAnalytics::GoogleAnalytics() : GoogleAnalytics(Sources{}) {}

GoogleAnalytics::GoogleAnalytics(Sources sources) : sources_(std::move(sources)) {
    if (sources_.idFile.empty()) sources_.idFile = defaultIdFile();
}

void GoogleAnalytics::calcPCID() {
    if (!pcid_.empty()) return;
    RegistryKey key;
    const LSTATUS opened = key.open(sources_.registryRoot, sources_.registryKey);
    if (opened != ERROR_SUCCESS) {
        common::writeLog("zizo::GoogleAnalytics::calcPCID", __LINE__, L"read rcmac from  user reg error %d",
                         static_cast<int>(opened));
    } else {
        const std::string stored = readRegistryValue(key.get());
        if (!stored.empty()) {
            pcid_ = fromAnsi(stored);
            return;
        }
    }
    utility::OwnedHandle file(CreateFileW(sources_.idFile.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file) {
        wchar_t buffer[kMaxFileBytes / 2] = {};
        DWORD read = 0;
        if (ReadFile(file.get(), buffer, kMaxFileBytes, &read, nullptr) && read > kMinFileBytes) {
            pcid_.assign(buffer, read / 2);
        }
    }
    if (pcid_.empty()) {
        std::string computed;
        if (computePCID(computed)) pcid_ = fromAnsi(computed);
    }
}

bool GoogleAnalytics::getMacAddresses(std::list<std::wstring>& addresses) {
    addresses.clear();
    std::vector<AdapterAddress> adapters;
    if (!sources_.adapters || !sources_.adapters(adapters)) return false;
    for (const AdapterAddress& address : adapters) {
        if (std::all_of(address.begin(), address.end(), [](unsigned char b) { return b == 0; })) continue;
        wchar_t text[16] = {};
        swprintf(text, 16, L"%02X%02X%02X%02X%02X%02X", address[0], address[1], address[2], address[3], address[4],
                 address[5]);
        addresses.push_back(text);
    }
    return !addresses.empty();
}

bool GoogleAnalytics::computePCID(std::string& pcid) {
    pcid.clear();
    std::list<std::wstring> addresses;
    if (!getMacAddresses(addresses)) return false;
    addresses.sort();
    std::wstring joined;
    for (const std::wstring& address : addresses) {
        if (!joined.empty()) joined += L"|";
        joined += address;
    }
    pcid = utility::Md5::hex(toAnsi(joined));
    if (addresses.size() > 1) {
        char prefix[24] = {};
        std::snprintf(prefix, sizeof(prefix), "%x-", static_cast<unsigned>(addresses.size()));
        pcid.insert(0, prefix);
    }
    return true;
}

}  // namespace zizo
