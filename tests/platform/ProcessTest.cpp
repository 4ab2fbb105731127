/*
 * Exercises the process helpers against a real helper program, exit_with.exe, whose first argument
 * becomes its exit code. Each fixture test copies that helper into a fresh temp folder whose name
 * contains a blank, under a name chosen for the test. Several names carry the current process id,
 * so that listProcesses finds only this run's copies. A test that leaves a copy running must
 * terminate it or wait for it to exit before the fixture's TempDir goes away. The log checks read
 * the shared log through capturedLog, which lets them match the exact lines that a failure writes.
 */
#include "platform/Process.h"

#include <gtest/gtest.h>
#include <objbase.h>

#include <string>

#include "platform/SysLog.h"
#include "platform/UFile.h"
#include "support/TempDir.h"

using testing_support::capturedLog;
using testing_support::TempDir;
namespace process = utility::process;

namespace {

// The helper is expected beside the test executable; getExeDir ends in a backslash, so the name is
// appended directly.
std::wstring helperExe() { return utility::ufile::getExeDir() + L"exit_with.exe"; }

// Returns an empty string when the image name cannot be queried, so a comparison against it fails
// instead of reading an undefined buffer.
std::wstring imageOf(HANDLE process) {
    wchar_t path[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    if (!QueryFullProcessImageNameW(process, 0, path, &size)) return std::wstring();
    return path;
}

// Where a program named by its System32 path really runs from: a 32-bit process on 64-bit
// Windows is redirected to SysWOW64, and the started process reports that file.
std::wstring systemImage(const std::wstring& name) {
    BOOL wow64 = FALSE;
    wchar_t folder[MAX_PATH] = {};
    if (IsWow64Process(GetCurrentProcess(), &wow64) && wow64)
        GetSystemWow64DirectoryW(folder, MAX_PATH);
    else
        GetSystemDirectoryW(folder, MAX_PATH);
    return std::wstring(folder) + L"\\" + name;
}

// listProcesses keeps one id per name, so each round can kill only one instance. Five rounds cover
// up to five copies. The loop stops early once the name is gone or the process cannot be opened.
void terminateAll(const std::wstring& exeName) {
    for (int round = 0; round < 5; ++round) {
        process::ProcessMap map;
        process::listProcesses(map);
        auto it = map.find(exeName);
        if (it == map.end()) return;
        HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, it->second);
        if (h == nullptr) return;
        TerminateProcess(h, 0);
        WaitForSingleObject(h, 5000);
        CloseHandle(h);
    }
}

// Polls for at most 100 × 50 ms, about 5 seconds. If the name is still listed after that, it
// returns without reporting anything.
void waitUntilGone(const std::wstring& exeName) {
    for (int i = 0; i < 100; ++i) {
        process::ProcessMap map;
        process::listProcesses(map);
        if (map.count(exeName) == 0) return;
        Sleep(50);
    }
}

// The helper copied under its own name into a folder with a blank in its path.
class ProcessTest : public ::testing::Test {
protected:
    // The folder name "A B" forces every started path to contain a blank, which only works if the
    // command line quotes it.
    void SetUp() override {
        folder_ = dir_.file(L"A B");
        ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr));
    }
    // FALSE lets an existing file be overwritten. A failed copy is reported, but the path is still
    // returned, so the calling test goes on and fails at its own check.
    std::wstring copyHelper(const std::wstring& name) {
        const std::wstring path = folder_ + L"\\" + name;
        EXPECT_TRUE(CopyFileW(helperExe().c_str(), path.c_str(), FALSE)) << GetLastError();
        return path;
    }
    TempDir dir_;
    std::wstring folder_;
};

}  // namespace

TEST(ProcessCommandLine, QuotesTheFileAndAddsParametersAfterABlank) {
    // Empty parameters add nothing after the quoted file, not even a trailing blank.
    EXPECT_EQ(process::buildCommandLine(L"C:\\A B\\x.exe", L""), L"\"C:\\A B\\x.exe\"");
    EXPECT_EQ(process::buildCommandLine(L"C:\\A B\\x.exe", L"-a"), L"\"C:\\A B\\x.exe\" -a");
}

// A bare name, with or without ".exe", is looked up only in the system folder. Anything carrying a
// separator or a drive, including the drive-relative "C:x.exe", and the empty string come back
// unchanged.
TEST(ProcessResolve, BareNamesComeFromTheSystemFolder) {
    wchar_t system[MAX_PATH] = {};
    // GetSystemDirectoryW returns the length as an unsigned count, so it is compared with 0u.
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
    const std::wstring folder = std::wstring(system) + L"\\";
    struct Case {
        std::wstring in, out;
    } cases[] = {
        {L"taskkill", folder + L"taskkill.exe"},
        {L"taskkill.exe", folder + L"taskkill.exe"},
        {L"C:\\tools\\taskkill.exe", L"C:\\tools\\taskkill.exe"},
        {L"sub\\x.exe", L"sub\\x.exe"},
        {L"./x.exe", L"./x.exe"},
        {L"C:x.exe", L"C:x.exe"},
        {L"", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(process::resolveProgram(c.in), c.out) << c.in.c_str();
}

// An elevated installer started from a downloads folder must not run a "taskkill.exe"
// planted there.
TEST_F(ProcessTest, BareNameIgnoresAPlantedProgramInTheCurrentFolder) {
    // Plants a copy of the helper named taskkill.exe in what becomes the current directory.
    copyHelper(L"taskkill.exe");
    wchar_t previous[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryW(folder_.c_str()));
    DWORD pid = 0;
    utility::OwnedHandle started = process::create(L"taskkill", L"/?", false, &pid);
    // The previous directory is restored before any ASSERT can return, so later tests never run
    // inside the temp folder.
    SetCurrentDirectoryW(previous);
    ASSERT_TRUE(started);
    EXPECT_NE(pid, 0u);
    const std::wstring image = imageOf(started.get());
    // The comparison ignores case because the path reported for the image may differ in case from
    // the one built here.
    EXPECT_EQ(CompareStringOrdinal(image.c_str(), -1, systemImage(L"taskkill.exe").c_str(), -1, TRUE), CSTR_EQUAL)
        << image.c_str();
    // The "/?" argument makes taskkill exit without acting on any process. It is given 10 s to do
    // so and is killed otherwise.
    if (WaitForSingleObject(started.get(), 10000) != WAIT_OBJECT_0) TerminateProcess(started.get(), 0);
}

// A limit of 0 means execute does not wait, so a started program counts as success even if it
// exits with 1. INFINITE waits with no limit at all.
TEST_F(ProcessTest, ExecuteResultFollowsExitCodeUnlessNotWaiting) {
    const std::wstring exe = copyHelper(L"exit_with.exe");
    struct Case {
        const wchar_t* parameters;
        DWORD limit;
        bool expected;
    } cases[] = {
        {L"0", 30000, true},
        {L"1", 30000, false},
        {L"1", 0, true},          // started, not waited for
        {L"0", INFINITE, true},
        {L"7", INFINITE, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(process::execute(exe, c.parameters, false, c.limit), c.expected)
            << c.parameters << " limit " << c.limit;
    // A non-zero exit code is logged with its value; here 7 comes from the last case.
    EXPECT_NE(capturedLog().find("execute exitcode = 7 lastError = "), std::string::npos);
    waitUntilGone(L"exit_with.exe");  // the one not waited for, before its folder goes
}

TEST_F(ProcessTest, ExecuteTimeOutLeavesTheProgramRunning) {
    // The pid in the name keeps this copy apart from any other run's copy in the process list.
    const std::wstring name = L"sleeper-timeout-" + std::to_wstring(GetCurrentProcessId()) + L".exe";
    const std::wstring exe = copyHelper(name);
    // Searching from the earlier log size ignores any time-out lines left by other tests.
    const std::size_t logBefore = capturedLog().size();
    // The helper is given "0 20000", which keeps it running well past the 300 ms limit.
    EXPECT_FALSE(process::execute(exe, L"0 20000", false, 300));
    EXPECT_NE(capturedLog().find("execute timeout!!!", logBefore), std::string::npos);
    process::ProcessMap map;
    process::listProcesses(map);
    // A time-out does not stop the program: it is still listed afterwards.
    EXPECT_EQ(map.count(name), 1u);
    // The running copy has to go before TempDir deletes its folder.
    terminateAll(name);
}

TEST_F(ProcessTest, MissingProgramFailsWithTheWindowsCode) {
    // The exe is missing, so both calls fail with Windows error 2, ERROR_FILE_NOT_FOUND.
    const std::wstring missing = folder_ + L"\\missing.exe";
    EXPECT_FALSE(process::execute(missing, L"", false, 1000));
    EXPECT_FALSE(process::create(missing, L"", false));
    const std::string log = capturedLog();
    EXPECT_NE(log.find("createProcess failed!!! lastError = 2\r\n"), std::string::npos);
    EXPECT_NE(log.find("execute failed!!! last error = 2\r\n"), std::string::npos);
}

// Two copies share one name. The map keeps a single id for that name, and the test does not fix
// which of the two it is.
TEST_F(ProcessTest, ListProcessesKeepsTheFirstIdOfAName) {
    const std::wstring name = L"sleeper-list-" + std::to_wstring(GetCurrentProcessId()) + L".exe";
    const std::wstring exe = copyHelper(name);
    DWORD first = 0, second = 0;
    utility::OwnedHandle a = process::create(exe, L"0 20000", false, &first);
    utility::OwnedHandle b = process::create(exe, L"0 20000", false, &second);
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);

    process::ProcessMap map;
    process::listProcesses(map);
    ASSERT_EQ(map.count(name), 1u);
    EXPECT_TRUE(map[name] == first || map[name] == second) << map[name];

    // The prefilled id survives the call, so an existing key is not overwritten. The size above
    // one shows that other names are still added.
    process::ProcessMap prefilled{{name, 4242}};
    process::listProcesses(prefilled);
    EXPECT_EQ(prefilled[name], 4242u);
    EXPECT_GT(prefilled.size(), 1u);

    // Both copies are killed and waited for so that the folder can be removed.
    TerminateProcess(a.get(), 0);
    TerminateProcess(b.get(), 0);
    WaitForSingleObject(a.get(), 5000);
    WaitForSingleObject(b.get(), 5000);
}

TEST_F(ProcessTest, ShellStartsAProgramAndReportsAMissingOne) {
    const std::wstring name = L"shell-started-" + std::to_wstring(GetCurrentProcessId()) + L".exe";
    const std::wstring exe = copyHelper(name);
    // Shell execution may need COM on this thread. Only a successful initialisation, S_FALSE
    // included, is balanced by CoUninitialize.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // The two false flags show up in the log as "runas = 0, show = 0".
    EXPECT_TRUE(process::shell(exe, L"0", false, false));
    EXPECT_FALSE(process::shell(folder_ + L"\\missing.exe", L"", false, false));
    const std::string log = capturedLog();
    EXPECT_NE(log.find("runas = 0, show = 0\r\n"), std::string::npos);
    EXPECT_NE(log.find("shellEx failed!!! lastError = "), std::string::npos);
    if (SUCCEEDED(com)) CoUninitialize();
    // No handle comes back from shell, so the test waits for the copy by name before its folder is
    // deleted.
    waitUntilGone(name);
}
