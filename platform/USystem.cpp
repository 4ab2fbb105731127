/*
 * Answers questions about the running Windows system and acts on it through Win32 and shell calls.
 * Two function-local statics hold the test seams: pretended() keeps the SystemFacts that
 * windowsMajorVersion and is64BitSystem read before asking Windows, and urlOpener() keeps the
 * callable that openUrl uses in place of the shell. openUrl refuses anything but http and https
 * through isWebAddress, tries ShellExecuteExW, and then falls back to Internet Explorer by its
 * full path.
 */
#include "platform/USystem.h"

#include <shellapi.h>
#include <shlobj.h>

#include <utility>

#include "platform/Log.h"

namespace utility {
namespace usystem {
namespace {

bool startsWithNoCase(const std::wstring& text, const wchar_t* prefix) {
    for (std::size_t i = 0; prefix[i] != L'\0'; ++i) {
        if (i >= text.size()) return false;
        wchar_t c = text[i];
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// The fallback browser by its full path, so that no folder on the search path
// (the installer's own download folder among them) can supply an "iexplore.exe".
std::wstring internetExplorerPath() {
    wchar_t folder[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, folder)))
        return std::wstring();
    return std::wstring(folder) + L"\\Internet Explorer\\iexplore.exe";
}

SystemFacts& pretended() {
    static SystemFacts facts;
    return facts;
}

UrlOpener& urlOpener() {
    static UrlOpener opener;
    return opener;
}

}  // namespace

bool isWebAddress(const std::wstring& url) {
    return startsWithNoCase(url, L"http:") || startsWithNoCase(url, L"https:");
}

bool openUrl(const std::wstring& url) {
    if (!isWebAddress(url)) {
        common::writeLog("utility::usystem::openUrl", __LINE__,
                         L"openUrl refused, not an http or https address: [%s]", url.c_str());
        return false;
    }
    // An empty std::function tests false, so the shell is used unless a test installed an opener.
    // The refusal above still comes before the seam.
    if (urlOpener()) return urlOpener()(url);
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    // NO_UI keeps the shell from showing its own error box, so a failure falls quietly through to
    // the Internet Explorer attempt. NOCLOSEPROCESS hands back the process handle, which is closed
    // at once below.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = url.c_str();
    info.nShow = SW_SHOW;
    if (ShellExecuteExW(&info)) {
        OwnedHandle browser(info.hProcess);  // not waited for
        return true;
    }
    const std::wstring explorer = internetExplorerPath();
    if (explorer.empty()) return false;
    HINSTANCE ret = ShellExecuteW(nullptr, L"open", explorer.c_str(), url.c_str(), nullptr, SW_SHOW);
    // Values up to 32 are error codes, not a started browser.
    return reinterpret_cast<INT_PTR>(ret) > 32;
}

bool enableShutdownPrivilege() {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &raw))
        return false;
    OwnedHandle token(raw);
    TOKEN_PRIVILEGES privileges = {};
    if (!LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", &privileges.Privileges[0].Luid))
        return false;
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    return AdjustTokenPrivileges(token.get(), FALSE, &privileges, 0, nullptr, nullptr) != FALSE;
}

bool restartSystem() {
    OSVERSIONINFOW version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    if (!GetVersionExW(&version)) return false;
    // On NT-family systems the reboot needs SeShutdownPrivilege enabled in the token. That step's
    // result is discarded, leaving ExitWindowsEx to report whether the request went through.
    if (version.dwPlatformId == VER_PLATFORM_WIN32_NT) (void)enableShutdownPrivilege();
    return ExitWindowsEx(EWX_REBOOT | EWX_FORCEIFHUNG, 0) != FALSE;
}

void overrideSystemFacts(const SystemFacts& facts) { pretended() = facts; }

void overrideUrlOpener(UrlOpener opener) { urlOpener() = std::move(opener); }

int windowsMajorVersion() {
    if (pretended().majorVersion >= 0) return pretended().majorVersion;
    OSVERSIONINFOEXW version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    // A system that rejects the larger OSVERSIONINFOEXW size is asked again with the plain
    // structure's size; only dwMajorVersion is read, and both structures share it.
    if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&version))) {
        version.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
        if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&version))) return 0;
    }
    return static_cast<int>(version.dwMajorVersion);
}

bool isVistaOrLater() { return windowsMajorVersion() > 5; }

bool is64BitSystem() {
    if (pretended().is64Bit >= 0) return pretended().is64Bit != 0;
    SYSTEM_INFO info = {};
    using NativeInfoFn = void(WINAPI*)(LPSYSTEM_INFO);
    // Looked up by name so the program still loads where kernel32 lacks it; GetSystemInfo, which
    // reports the process's own view, is used only then. Example: a 32-bit process on 64-bit
    // Windows gets AMD64 from the native call.
    auto native = reinterpret_cast<NativeInfoFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "GetNativeSystemInfo")));
    if (native != nullptr)
        native(&info);
    else
        GetSystemInfo(&info);
    return info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ||
           info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_IA64;
}

OwnedHandle createMutex(const std::wstring& name, bool initiallyOwned, bool failIfExists) {
    OwnedHandle mutex(CreateMutexW(nullptr, initiallyOwned ? TRUE : FALSE, name.c_str()));
    // GetLastError is read straight after CreateMutexW, which sets ERROR_ALREADY_EXISTS when it
    // opened an existing mutex. Returning an empty OwnedHandle drops the local one, which closes
    // that handle.
    if (mutex && GetLastError() == ERROR_ALREADY_EXISTS && failIfExists) return OwnedHandle();
    return mutex;
}

}  // namespace usystem
}  // namespace utility
