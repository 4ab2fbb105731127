// The device id ("pcid") the installer's reports carry. The emulator keeps the same id,
// so a stored copy (registry first, then a file) wins over one computed from the network
// adapters' hardware addresses. Found once and cached.
#pragma once

#include <windows.h>

#include <array>
#include <functional>
#include <list>
#include <string>
#include <vector>

namespace zizo {

// The 8-byte address field of one network adapter, in the order Windows lists them.
using AdapterAddress = std::array<unsigned char, 8>;
// Fills the adapters' address fields; false when the system cannot be asked.
using AdapterQuery = std::function<bool(std::vector<AdapterAddress>&)>;

// The system's adapter list (GetAdaptersInfo).
[[nodiscard]] bool queryAdapterAddresses(std::vector<AdapterAddress>& addresses);

class GoogleAnalytics {
public:
    // Where the stored copies live and where adapters come from; the defaults are the
    // emulator's own places and the system.
    struct Sources {
        HKEY registryRoot = HKEY_CURRENT_USER;
        std::wstring registryKey = L"Software\\zk\\qmplayer";
        std::wstring idFile;  // empty: the roaming application-data folder's "\morvance_fenrova.data"
        AdapterQuery adapters = queryAdapterAddresses;
    };

    GoogleAnalytics();
    explicit GoogleAnalytics(Sources sources);

    // Fills the cached id unless it is already set.
    void calcPCID();
    const std::wstring& pcid() const { return pcid_; }

    // The non-zero adapters' first six address bytes as 12 upper-case hex digits each.
    [[nodiscard]] bool getMacAddresses(std::list<std::wstring>& addresses);
    // MD5 of the sorted addresses joined by "|", with "<count in hex>-" in front when
    // there is more than one.
    [[nodiscard]] bool computePCID(std::string& pcid);

private:
    std::wstring pcid_;
    Sources sources_;
};

}  // namespace zizo
