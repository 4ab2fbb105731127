/*
 * Checks how `GoogleAnalytics` settles on a device id. It reads a value from a per-test registry
 * key first, then an id file, and last computes an MD5-based id from a list of adapter addresses.
 * The `DeviceIdentity` fixture points all three sources at test-owned places and injects a
 * recorded adapter list in place of the system query. The `pcid()` helper builds a fresh object
 * and runs `calcPCID` each time, so every call re-reads the sources. Only the last test uses the
 * real system adapter query.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <windows.h>

#include <string>
#include <vector>

#include "net/GoogleAnalytics.h"
#include "net/Md5.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"

namespace {

using zizo::AdapterAddress;

AdapterAddress mac(const char* hex12) {
    AdapterAddress address{};
    // Each pair of hex digits becomes one byte, for six bytes. `AdapterAddress{}` starts all zero,
    // so any bytes past the sixth stay zero. For example, "00155D012345" gives
    // 0x00,0x15,0x5D,0x01,0x23,0x45.
    for (int i = 0; i < 6; ++i) address[i] = static_cast<unsigned char>(std::stoul(std::string(hex12 + i * 2, 2), nullptr, 16));
    return address;
}

zizo::AdapterQuery recorded(std::vector<AdapterAddress> list) {
    // The lambda holds its own copy of the list. Every call overwrites `out` with it and reports
    // success, so repeated queries see the same adapters.
    return [list](std::vector<AdapterAddress>& out) {
        out = list;
        return true;
    };
}

// A registry key and id file of the test's own, so the emulator's real copies stay untouched.
class DeviceIdentity : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id makes the key unique, so concurrent test processes do not read each
        // other's values. `TearDown` removes the whole parent tree.
        key_ = L"Software\\velmarok-net-test\\" + std::to_wstring(GetCurrentProcessId());
        sources_.registryKey = key_;
        sources_.idFile = dir_.file(L"morvance_fenrova.data");
        sources_.adapters = recorded({mac("00155D012345")});
    }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\velmarok-net-test"); }

    void storeInRegistry(const char* value) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The value is written as a narrow REG_SZ whose size includes the terminating NUL; `strlen
        // + 1` is 1 for an empty string.
        RegSetValueExA(key, "pcid", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), DWORD(strlen(value) + 1));
        RegCloseKey(key);
    }
    void storeInFile(const std::wstring& text) {
        // The wide text is written as its raw UTF-16 bytes, two per character, with no terminator.
        // The length tests below therefore count bytes, not characters.
        ASSERT_TRUE(testing_support::writeFile(
            sources_.idFile, std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2)));
    }
    std::wstring pcid() {
        zizo::GoogleAnalytics analytics(sources_);
        analytics.calcPCID();
        return analytics.pcid();
    }

    testing_support::TempDir dir_;
    std::wstring key_;
    zizo::GoogleAnalytics::Sources sources_;
};

// This is the id expected when neither the registry nor the file supplies one. The single recorded
// adapter yields the bare MD5 of its twelve digits, with no count prefix.
const std::wstring kComputedOne = testing_support::widen(utility::Md5::hex("00155D012345"));

TEST_F(DeviceIdentity, RegistryValueComesFirst) {
    storeInRegistry("stored-in-registry");
    storeInFile(std::wstring(32, L'F'));
    EXPECT_EQ(pcid(), L"stored-in-registry");
}

TEST_F(DeviceIdentity, FileIsUsedOnlyWhenLongerThanThirtyBytes) {
    // An empty registry value does not count as an id, so lookup falls through to the file.
    storeInRegistry("");  // the key exists, the value is empty
    storeInFile(std::wstring(L"0123456789abcdef0123456789ABCDEF"));  // 64 bytes
    EXPECT_EQ(pcid(), L"0123456789abcdef0123456789ABCDEF");

    // Fifteen characters are 30 bytes, which is not above the threshold, so the adapters decide.
    storeInFile(std::wstring(15, L'x'));  // 30 bytes: not an id
    EXPECT_EQ(pcid(), kComputedOne);

    // 100 characters are 200 bytes. Only the first 128 bytes are read, which is 64 characters.
    storeInFile(std::wstring(100, L'y'));  // only the first 128 bytes count
    EXPECT_EQ(pcid(), std::wstring(64, L'y'));
}

TEST_F(DeviceIdentity, MissingKeyAndFileFallBackToTheAdapters) {
    EXPECT_EQ(pcid(), kComputedOne);
}

TEST_F(DeviceIdentity, ComputedIdSortsJoinsAndCountsTheAdapters) {
    const struct {
        std::vector<AdapterAddress> adapters;
        std::string expected;
    } cases[] = {
        {{mac("00155D012345")}, utility::Md5::hex("00155D012345")},
        {{mac("00155D0000FF"), mac("000C29AABBCC")}, "2-" + utility::Md5::hex("000C29AABBCC|00155D0000FF")},
        {{mac("000000000000"), mac("00155d0000ff")}, utility::Md5::hex("00155D0000FF")},  // zero address skipped
        {{}, ""},
    };
    for (const auto& c : cases) {
        sources_.adapters = recorded(c.adapters);
        zizo::GoogleAnalytics analytics(sources_);
        std::string id;
        // An empty adapter list makes `computePCID` return false and leave the id empty.
        EXPECT_EQ(analytics.computePCID(id), !c.expected.empty());
        EXPECT_EQ(id, c.expected);
    }

    std::vector<AdapterAddress> ten;
    // This builds ten distinct addresses, 00155D000000 through 00155D000090, by varying one digit
    // of the fifth byte.
    for (int i = 0; i < 10; ++i) ten.push_back(mac(("00155D0000" + std::string(1, char('0' + i)) + "0").c_str()));
    sources_.adapters = recorded(ten);
    zizo::GoogleAnalytics analytics(sources_);
    std::string id;
    ASSERT_TRUE(analytics.computePCID(id));
    EXPECT_EQ(id.substr(0, 2), "a-");
    // Ten adapters give the prefix "a-", and 34 characters is those two plus the 32 hex digits of
    // the digest.
    EXPECT_EQ(id.size(), 34u);
}

TEST_F(DeviceIdentity, AddressesAreTwelveUpperCaseDigitsInListOrder) {
    AdapterAddress eightBytes = mac("0a1b2c3d4e5f");
    eightBytes[6] = 0x77;  // bytes beyond the sixth only count for the all-zero test
    AdapterAddress onlyHigh{};
    // Only a byte past the sixth is set, so the address is not all zero and is kept. Its text is
    // still twelve zeros.
    onlyHigh[7] = 1;
    sources_.adapters = recorded({eightBytes, onlyHigh});
    zizo::GoogleAnalytics analytics(sources_);
    std::list<std::wstring> list;
    ASSERT_TRUE(analytics.getMacAddresses(list));
    EXPECT_EQ(list, (std::list<std::wstring>{L"0A1B2C3D4E5F", L"000000000000"}));
}

// Whatever adapters the machine has (none at all in a network namespace of its own), the
// system's query answers; a machine without any gives no computed id, not a wrong one.
TEST(DeviceIdentitySystem, TheSystemAdapterQueryAnswers) {
    std::vector<AdapterAddress> adapters;
    EXPECT_TRUE(zizo::queryAdapterAddresses(adapters));
    zizo::GoogleAnalytics::Sources sources;
    sources.registryKey = L"Software\\velmarok-net-test\\none";
    sources.idFile = L"C:\\velmarok-no-such-id-file";
    zizo::GoogleAnalytics analytics(sources);
    std::string computed;
    // `real` is true when any adapter has a nonzero byte anywhere in its array. That mirrors the
    // skipping of all-zero addresses seen in the computed-id cases.
    const bool real = std::any_of(adapters.begin(), adapters.end(), [](const AdapterAddress& a) {
        return std::any_of(a.begin(), a.end(), [](unsigned char b) { return b != 0; });
    });
    EXPECT_EQ(analytics.computePCID(computed), real);
    EXPECT_EQ(computed.empty(), !real);
}

}  // namespace
