// Starting the emulator as the ordinary user although the installer runs elevated: with
// the desktop shell's token on Windows 8 and later, through the shell otherwise.
#include <windows.h>
// psapi.dll's own functions, delay-loaded: the K32 forms that version 2 names exist only
// from Windows 7 on, and importing them would keep the program from loading on XP.
#define PSAPI_VERSION 1
#include <psapi.h>

#include <vector>

#include "core/QMDownloaderModel.h"
#include "core/VerifiedStart.h"
#include "net/ZKReporter.h"
#include "platform/Log.h"
#include "platform/MemoryMark.h"
#include "platform/Process.h"

namespace {

// runUnelevated refuses a command line that needs more than 1023 characters with its terminator,
// so the zero-filled 1040-character buffer always keeps a terminator after the copied text and
// gives CreateProcessWithTokenW the writable command line it takes.
constexpr std::size_t kCommandLineChars = 1023;  // terminator included
constexpr std::size_t kCommandBuffer = 1040;

std::wstring windowsFolder() {
    wchar_t folder[MAX_PATH] = {};
    GetWindowsDirectoryW(folder, MAX_PATH);
    return folder;
}

// Asks with the extended structure first and falls back to the basic one; if both fail it answers
// false, so an unknown version takes the Windows 8 path. Version 6.2 is Windows 8: 6.1 gives true,
// 10.0 gives false.
bool versionBelowWindows8() {
    OSVERSIONINFOEXW extended = {};
    extended.dwOSVersionInfoSize = sizeof(extended);
    OSVERSIONINFOW& plain = reinterpret_cast<OSVERSIONINFOW&>(extended);
    if (!GetVersionExW(&plain)) {
        OSVERSIONINFOW basic = {};
        basic.dwOSVersionInfoSize = sizeof(basic);
        if (!GetVersionExW(&basic)) return false;
        plain.dwMajorVersion = basic.dwMajorVersion;
        plain.dwMinorVersion = basic.dwMinorVersion;
    }
    return plain.dwMajorVersion < 6 || (plain.dwMajorVersion == 6 && plain.dwMinorVersion < 2);
}

// The file name of the process's first module; empty when it cannot be read.
std::wstring processImage(DWORD pid) {
    const utility::OwnedHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid));
    if (!process) return {};
    HMODULE module = nullptr;
    DWORD needed = 0;
    wchar_t name[MAX_PATH] = {};
    // With room for one handle, EnumProcessModules fills in the first module, the executable; if
    // it fails the name stays empty.
    if (EnumProcessModules(process.get(), &module, sizeof(module), &needed)) {
        GetModuleFileNameExW(process.get(), module, name, MAX_PATH);
    }
    return name;
}

// "runas" starts the emulator with this process's administrator rights: only the maker's
// signed program is started that way.
void shellStart(const std::wstring& program, const std::wstring& arguments) {
    if (!verified::shell(program, arguments, true, false)) {
        // Already logged by the check or the shell start; the launch is still reported.
    }
}

}  // namespace

// Returns a primary-token copy of the first process whose image is the Windows folder's
// explorer.exe, or whose snapshot name is a bare "explorer.exe" when the image path cannot be
// read. Processes that cannot be opened are skipped, but a failure to open or duplicate the
// matched process's token ends the search with an empty handle.
utility::OwnedHandle QMDownloaderModel::getExplorerToken() {
    const std::wstring expected = windowsFolder() + L"\\explorer.exe";
    for (const utility::process::ProcessEntry& entry : utility::process::snapshotProcesses()) {
        const utility::OwnedHandle process(OpenProcess(PROCESS_ALL_ACCESS, FALSE, entry.pid));
        if (!process) continue;
        std::wstring path = processImage(entry.pid);
        if (path.empty()) path = entry.exeFile;
        if (path != expected && path != L"explorer.exe") continue;
        HANDLE shellToken = nullptr;
        if (!OpenProcessToken(process.get(), TOKEN_DUPLICATE, &shellToken)) return {};
        const utility::OwnedHandle owned(shellToken);
        HANDLE token = nullptr;
        if (!DuplicateTokenEx(owned.get(), TOKEN_ALL_ACCESS, nullptr, SecurityImpersonation, TokenPrimary, &token)) {
            return {};
        }
        return utility::OwnedHandle(token);
    }
    return {};
}

// Quotes the program and appends the arguments, e.g. C:\g\qmplayer.exe and "a=1" give
// "C:\g\qmplayer.exe" a=1; -1 for a too-long line, no shell token, no CreateProcessWithTokenW or a
// failed start, 0 once the process is started.
int QMDownloaderModel::runUnelevated(const std::wstring& program, const std::wstring& arguments) {
    const std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    if (commandLine.size() + 1 > kCommandLineChars) return -1;
    const utility::OwnedHandle token = getExplorerToken();
    if (!token) return -1;
    using CreateWithToken = BOOL(WINAPI*)(HANDLE, DWORD, LPCWSTR, LPWSTR, DWORD, LPVOID, LPCWSTR,
                                          LPSTARTUPINFOW, LPPROCESS_INFORMATION);
    // Looked up at run time instead of imported, so a system without the export gets -1 here
    // rather than a failure to load the program.
    HMODULE advapi = LoadLibraryW(L"advapi32.dll");
    auto create = advapi ? reinterpret_cast<CreateWithToken>(
                               reinterpret_cast<void*>(GetProcAddress(advapi, "CreateProcessWithTokenW")))
                         : nullptr;
    if (create == nullptr) return -1;
    std::vector<wchar_t> buffer(kCommandBuffer, L'\0');
    commandLine.copy(buffer.data(), commandLine.size());
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    const BOOL started = create(token.get(), LOGON_WITH_PROFILE, nullptr, buffer.data(), 0, nullptr, nullptr, &startup, &info);
    if (!started) return -1;
    // Both handles are held only to be closed; the started process is not waited on.
    const utility::OwnedHandle thread(info.hThread), process(info.hProcess);
    return 0;
}

void QMDownloaderModel::runPlayer(const std::wstring& arguments) const {
    runPlayerProgram(playerProgram(), arguments);
}

std::wstring QMDownloaderModel::playerProgram() const { return getInstallDir() + L"\\qmplayer.exe"; }

void QMDownloaderModel::runPlayerProgram(const std::wstring& program, const std::wstring& arguments) {
    if (versionBelowWindows8()) {
        shellStart(program, arguments);
    } else {
        common::writeLog("runPlayer", __LINE__, L"runPlayer no amdin %s", arguments.c_str());
        if (QMDownloaderModel::runUnelevated(program, arguments) == -1) {
            common::writeLog("runPlayer", __LINE__, L"runPlayer no amdin error %d", static_cast<int>(GetLastError()));
            shellStart(program, arguments);
        }
    }
    // Reached whether the start succeeded or not, so the hand-over is reported even after a failed
    // launch.
    utility::memoryMark(L"hand-over");
    ZKReporter::instance().report(L"call_dud");
    ZKReporter::instance().notify();
}

std::wstring QMDownloaderModel::startPlayerArguments() const {
    const std::wstring package = gamePackage();
    // E.g. package "com.a.b" gives "downloadpackage=com.a.b|package=com.a.b"; with no package the
    // player gets no arguments.
    return package.empty() ? std::wstring() : L"downloadpackage=" + package + L"|package=" + package;
}

void QMDownloaderModel::startPlayer() { runPlayer(startPlayerArguments()); }
