#include "platform/RegKey.h"
#include "platform/StartupGate.h"
#include "platform/SystemRandom.h"
#include "platform/VistaCalls.h"
#include "platform/USystem.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/SysLog.h"

using testing_support::capturedLog;
namespace usystem = utility::usystem;

namespace {

// A scratch key under HKEY_CURRENT_USER\Software, removed afterwards.
class RegKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = "Software\\VelmarokSysTest-" + std::to_string(GetCurrentProcessId());
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        setString(key, "InstallDir", "D:\\Games\\ZKPlayer");
        setString(key, "Exact", std::string(1023, 'e'));  // 1024 bytes with the terminator
        const std::string big(2000, 'b');
        RegSetValueExA(key, "Big", 0, REG_BINARY, reinterpret_cast<const BYTE*>(big.data()), 2000);
        const BYTE raw[] = {'a', 'b', 0, 'c'};  // stored without a terminator after "c"
        RegSetValueExA(key, "Raw", 0, REG_BINARY, raw, sizeof(raw));
        RegCloseKey(key);
    }
    void TearDown() override {
        RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str());  // values and sub-keys
        RegDeleteKeyA(HKEY_CURRENT_USER, path_.c_str());
    }
    static void setString(HKEY key, const char* name, const std::string& value) {
        RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
    }
    std::string path_;
};

}  // namespace

TEST_F(RegKeyTest, ReadsValuesOfTheOpenKey) {
    utility::RegKey key;
    ASSERT_EQ(key.RegRegOpen(HKEY_CURRENT_USER, path_, KEY_READ), ERROR_SUCCESS);
    std::string answer;
    EXPECT_EQ(key.RegRead("InstallDir", answer), 0);
    EXPECT_EQ(answer, "D:\\Games\\ZKPlayer");
    EXPECT_EQ(key.RegRead("Exact", answer), 0);
    EXPECT_EQ(answer, std::string(1023, 'e'));
    EXPECT_EQ(key.RegRead("Raw", answer), 0);
    EXPECT_EQ(answer, "ab");

    answer = "kept";
    EXPECT_EQ(key.RegRead("Big", answer), ERROR_MORE_DATA);
    EXPECT_EQ(answer, "kept");
    EXPECT_EQ(key.RegRead("Missing", answer), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(answer, "kept");
    EXPECT_NE(capturedLog().find("read reg lastError = 234\r\n"), std::string::npos);

    key.RegClose();
    EXPECT_EQ(key.RegRead("InstallDir", answer), -1);
    EXPECT_EQ(answer, "kept");
}

TEST_F(RegKeyTest, FailedOpenIsLoggedAndLeavesNoKey) {
    utility::RegKey key;
    const std::string missing = path_ + "\\Missing";
    EXPECT_EQ(key.RegRegOpen(HKEY_CURRENT_USER, missing, KEY_READ), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));  // callers log it
    std::string answer = "kept";
    EXPECT_EQ(key.RegRead("pcid", answer), -1);
    EXPECT_EQ(answer, "kept");
    const std::string log = capturedLog();
    EXPECT_NE(log.find("open reg = " + missing + ", lastError = 2\r\n"), std::string::npos);
    EXPECT_NE(log.find("m_hKey is null, query reg = pcid\r\n"), std::string::npos);
}

TEST(USystem, VersionAndArchitecture) {
    EXPECT_TRUE(usystem::isVistaOrLater());
    // This prefix is 64-bit; a 32-bit build on it answers the same.
    EXPECT_TRUE(usystem::is64BitSystem());
    EXPECT_TRUE(usystem::enableShutdownPrivilege());
}

TEST(USystem, CreateMutexSecondOpenSeesTheFirst) {
    const std::wstring name = L"Local\\velmarok-sys-test-" + std::to_wstring(GetCurrentProcessId());
    utility::OwnedHandle first = usystem::createMutex(name, true, true);
    ASSERT_TRUE(first);
    EXPECT_FALSE(usystem::createMutex(name, false, true));
    utility::OwnedHandle second = usystem::createMutex(name, false, false);
    ASSERT_TRUE(second);
    // The same mutex: this thread owns it, so another thread cannot take it.
    DWORD wait = 0;
    std::thread([&] { wait = WaitForSingleObject(second.get(), 0); }).join();
    EXPECT_EQ(wait, static_cast<DWORD>(WAIT_TIMEOUT));
    ReleaseMutex(first.get());
}

TEST(USystem, OnlyWebAddressesAreOpened) {
    for (const wchar_t* url : {L"http://127.0.0.1/", L"https://www.zkplayer.com/x?a=1", L"HTTPS://A/", L"Http:x"})
        EXPECT_TRUE(usystem::isWebAddress(url)) << url;
    const wchar_t* refused[] = {L"file:///C:/windows/notepad.exe", L"C:\\windows\\notepad.exe", L"notepad",
                                L"javascript:alert(1)", L"mailto:a@b.c", L"ftp://h/", L"httpx://h/",
                                L" http://h/", L""};
    // A test's opener stands in for the shell only: the refusal still comes first.
    std::vector<std::wstring> handed;
    usystem::overrideUrlOpener([&handed](const std::wstring& url) {
        handed.push_back(url);
        return true;
    });
    for (const wchar_t* url : refused) {
        EXPECT_FALSE(usystem::isWebAddress(url)) << url;
        EXPECT_FALSE(usystem::openUrl(url)) << url;
    }
    EXPECT_TRUE(usystem::openUrl(L"HTTPS://A/"));
    usystem::overrideUrlOpener(nullptr);
    EXPECT_EQ(handed, std::vector<std::wstring>{L"HTTPS://A/"});
    EXPECT_NE(capturedLog().find("openUrl refused, not an http or https address: [C:\\windows\\notepad.exe]\r\n"),
              std::string::npos);
}

// The retry jitter's source: every draw inside [0, ceiling], and the whole range reached
// (a scaling slip would leave the top value out or overshoot it).
TEST(SystemRandom, DrawsCoverExactlyZeroToTheCeiling) {
    EXPECT_EQ(0u, utility::systemRandomUpTo(0));
    std::set<DWORD> seen;
    for (int i = 0; i < 400; ++i) {
        const DWORD value = utility::systemRandomUpTo(3);
        ASSERT_LE(value, 3u);
        seen.insert(value);
    }
    EXPECT_EQ(4u, seen.size());
    std::set<DWORD> wide;
    for (int i = 0; i < 8; ++i) wide.insert(utility::systemRandomUpTo(0xFFFFFFFFu));
    EXPECT_GT(wide.size(), 4u);  // not a constant
}

// The thread library's 64-bit tick count in the 32-bit build is ours (see VistaCalls):
// it and its older systems' form both count milliseconds.
TEST(SystemInfo, TickCountsOfBothFormsAdvanceInMilliseconds) {
    const ULONGLONG newer = utility::tickCount64();
    const ULONGLONG older = utility::detail::tickCountFromCounter();
    Sleep(200);
    const ULONGLONG newerSpan = utility::tickCount64() - newer;
    const ULONGLONG olderSpan = utility::detail::tickCountFromCounter() - older;
    EXPECT_GE(newerSpan, 150u);
    EXPECT_LT(newerSpan, 5000u);
    EXPECT_GE(olderSpan, 180u);
    EXPECT_LT(olderSpan, 5000u);
}

// Held-back start-up work waits at most its cap while no frame is up, then runs at once
// for good once the gate is open. Work queued behind the gate holds no thread: the cap
// reaches it through the queuing thread's message loop, the opening on the opener's
// thread. One test: the gate is the process's and opens only once.
TEST(StartupGate, ClosedItHoldsForTheCapOpenItHoldsNoMore) {
    const DWORD before = GetTickCount();
    EXPECT_FALSE(utility::waitForStartupGate(120));
    EXPECT_GE(GetTickCount() - before, 100u);

    const DWORD self = GetCurrentThreadId();
    std::vector<std::pair<char, DWORD>> ran;  // which work, on which thread
    utility::afterStartupGate(150, [&] { ran.emplace_back('a', GetCurrentThreadId()); });
    EXPECT_TRUE(ran.empty());
    const DWORD queued = GetTickCount();
    for (MSG msg; ran.empty() && GetTickCount() - queued < 5000;) {
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&msg);
        } else {
            Sleep(5);
        }
    }
    ASSERT_EQ(ran.size(), 1u) << "the cap never let the work run";
    EXPECT_GE(GetTickCount() - queued, 120u);
    EXPECT_EQ(ran[0].second, self);

    utility::afterStartupGate(60000, [&] { ran.emplace_back('b', GetCurrentThreadId()); });
    DWORD openerId = 0;
    std::thread opener([&] {
        Sleep(50);
        openerId = GetCurrentThreadId();
        utility::openStartupGate();
    });
    EXPECT_TRUE(utility::waitForStartupGate(5000));
    opener.join();
    ASSERT_EQ(ran.size(), 2u) << "the opening did not run the queued work";
    EXPECT_EQ(ran[1], std::make_pair('b', openerId));
    const DWORD open = GetTickCount();
    EXPECT_TRUE(utility::waitForStartupGate(5000));
    EXPECT_LT(GetTickCount() - open, 1000u);
    utility::afterStartupGate(60000, [&] { ran.emplace_back('c', GetCurrentThreadId()); });
    ASSERT_EQ(ran.size(), 3u) << "work queued behind an open gate waited";
    EXPECT_EQ(ran[2], std::make_pair('c', self));
}
