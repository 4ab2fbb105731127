/*
 * Finds a device id and caches it in pcid_. calcPCID tries a string value named pcid under the
 * registry key in Sources, then the text of the id file, then an id computed from adapter hardware
 * addresses. The computation goes through getMacAddresses, which asks sources_.adapters, so a
 * caller can supply its own adapter list instead of queryAdapterAddresses.
 */
#include "net/GoogleAnalytics.h"

#include <iphlpapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>

#include "net/Md5.h"
#include "platform/Log.h"
#include "platform/File.h"
#include "platform/RegKey.h"
#include "platform/TextCodec.h"

namespace zizo {

namespace {

constexpr DWORD kMaxFileBytes = 128;
constexpr DWORD kMinFileBytes = 30;  // a copy this short is not an id

std::wstring defaultIdFile() {
    wchar_t folder[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder))) return {};
    return std::wstring(folder) + L"\\morvance_fenrova.data";
}

}  // namespace

bool queryAdapterAddresses(std::vector<AdapterAddress>& addresses) {
    addresses.clear();
    ULONG size = 0;
    // Asked with no buffer, GetAdaptersInfo reports the size it needs, normally through
    // ERROR_BUFFER_OVERFLOW.
    const ULONG probe = GetAdaptersInfo(nullptr, &size);
    if (probe == ERROR_NO_DATA) return true;  // the system answered: no adapter at all
    if (probe != ERROR_SUCCESS && probe != ERROR_BUFFER_OVERFLOW) return false;
    if (size == 0) return true;
    const HGLOBAL block = GlobalAlloc(GPTR, size);  // GPTR = fixed and zeroed
    if (!block) return false;
    auto* info = static_cast<IP_ADAPTER_INFO*>(block);
    // When the list grew between the two calls, the buffer is too small: this call fails, no
    // address is returned, and the result is false.
    const bool ok = GetAdaptersInfo(info, &size) == ERROR_SUCCESS;
    // The adapters form a linked list inside the one block, so every address is copied out before
    // the block is freed below.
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
    // The emulator stores its copy in the ANSI code page.
    utility::RegKey key;
    const LONG opened = key.RegRegOpen(sources_.registryRoot, codec::toAnsi(sources_.registryKey), KEY_READ);
    if (opened != ERROR_SUCCESS) {
        common::writeLog("zizo::GoogleAnalytics::calcPCID", __LINE__, L"read rcmac from  user reg error %d",
                         static_cast<int>(opened));
    } else {
        std::string stored;
        DWORD type = 0;
        // Only a non-empty string value counts; any other type or a failed read falls through to
        // the file, as a key that would not open does.
        if (key.RegRead("pcid", stored, &type) == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ) &&
            !stored.empty()) {
            pcid_ = codec::fromAnsi(stored);
            return;
        }
    }
    utility::ufile::File file;
    if (file.openRead(sources_.idFile)) {
        wchar_t buffer[kMaxFileBytes / 2] = {};
        const DWORD read = file.read(buffer, kMaxFileBytes);
        // The bytes are taken as wide characters: 40 bytes read give 20 characters, and a copy of
        // 30 bytes or fewer is ignored.
        if (read > kMinFileBytes) pcid_.assign(buffer, read / 2);
    }
    if (pcid_.empty()) {
        std::string computed;
        if (computePCID(computed)) pcid_ = codec::fromAnsi(computed);
    }
}

bool GoogleAnalytics::getMacAddresses(std::list<std::wstring>& addresses) {
    addresses.clear();
    std::vector<AdapterAddress> adapters;
    if (!sources_.adapters || !sources_.adapters(adapters)) return false;
    for (const AdapterAddress& address : adapters) {
        // A field whose 8 bytes are all zero is skipped. Only the first six bytes are printed, so
        // 00 1A 2B 3C 4D 5E becomes 001A2B3C4D5E.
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
    // Sorting makes the id independent of the order in which Windows lists the adapters.
    addresses.sort();
    std::wstring joined;
    for (const std::wstring& address : addresses) {
        if (!joined.empty()) joined += L"|";
        joined += address;
    }
    pcid = utility::Md5::hex(codec::toAnsi(joined));
    // Three adapters give "3-" before the digest; a single adapter gives the digest alone.
    if (addresses.size() > 1) {
        char prefix[24] = {};
        std::snprintf(prefix, sizeof(prefix), "%x-", static_cast<unsigned>(addresses.size()));
        pcid.insert(0, prefix);
    }
    return true;
}

}  // namespace zizo
