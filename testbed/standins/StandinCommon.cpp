#include "StandinCommon.h"

#include <wincrypt.h>

#include <cstdlib>
#include <fstream>
#include <map>

namespace standin {

std::wstring ownPath() {
    wchar_t path[MAX_PATH * 2] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
    return path;
}

std::wstring ownFolder() {
    const std::wstring path = ownPath();
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

namespace {
std::wstring homeOverride;
std::wstring homeFolder() { return homeOverride.empty() ? ownFolder() : homeOverride; }
}  // namespace

void setHomeFolder(const std::wstring& folder) { homeOverride = folder; }

std::wstring ownFileName() {
    const std::wstring path = ownPath();
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring ownBaseName() {
    std::wstring name = ownFileName();
    const std::size_t dot = name.rfind(L'.');
    // Only the last extension is removed and the result is lowercased, so "Setup.EXE" becomes
    // "setup".
    if (dot != std::wstring::npos) name.resize(dot);
    for (wchar_t& c : name) c = static_cast<wchar_t>(towlower(c));
    return name;
}

std::wstring argumentText() {
    const wchar_t* p = GetCommandLineW();
    // Skips the program name, quoted or not, and then the blanks after it; the rest is returned as
    // it stands.
    if (*p == L'"') {
        ++p;
        while (*p && *p != L'"') ++p;
        if (*p == L'"') ++p;
    } else {
        while (*p && *p != L' ' && *p != L'\t') ++p;
    }
    while (*p == L' ' || *p == L'\t') ++p;
    return p;
}

std::string toUtf8(const std::wstring& text) {
    if (text.empty()) return {};
    // The first call only measures the output size; the second fills the buffer.
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring fromUtf8(const std::string& text) {
    if (text.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

void appendJournal(const std::wstring& fields) {
    wchar_t env[MAX_PATH * 2] = {};
    std::wstring path;
    // The VELMAROK_STANDIN_JOURNAL environment variable, when set, overrides the home-folder
    // journal.
    if (GetEnvironmentVariableW(L"VELMAROK_STANDIN_JOURNAL", env, MAX_PATH * 2) > 0) {
        path = env;
    } else {
        path = homeFolder() + L"standin-journal.txt";
    }
    const std::string line = toUtf8(ownFileName() + L"\t" + fields) + "\r\n";
    // Several stand-ins may start at once: append under a named mutex.
    HANDLE lock = CreateMutexW(nullptr, FALSE, L"VelmarokStandinJournal");
    // After waiting up to five seconds, the line is written whether or not the mutex was obtained.
    if (lock) WaitForSingleObject(lock, 5000);
    // FILE_APPEND_DATA makes each write land at the end of the file, even when it is opened by
    // several processes.
    HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        CloseHandle(file);
    }
    if (lock) {
        ReleaseMutex(lock);
        CloseHandle(lock);
    }
}

namespace {

// A missing file gives an empty map. Lines without "=" are skipped, and a later duplicate key
// overwrites an earlier one.
std::map<std::wstring, std::wstring> readControl() {
    std::map<std::wstring, std::wstring> values;
    std::ifstream in((homeFolder() + L"standin.control").c_str(), std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        values[fromUtf8(line.substr(0, eq))] = fromUtf8(line.substr(eq + 1));
    }
    return values;
}

}  // namespace

long controlValue(const std::wstring& key, long fallback) {
    const std::map<std::wstring, std::wstring> values = readControl();
    auto it = values.find(ownBaseName() + L"." + key);
    if (it == values.end()) it = values.find(key);
    if (it != values.end()) return std::wcstol(it->second.c_str(), nullptr, 10);
    std::wstring name = L"VELMAROK_STANDIN_" + key;
    for (wchar_t& c : name) c = static_cast<wchar_t>(towupper(c));
    wchar_t env[64] = {};
    if (GetEnvironmentVariableW(name.c_str(), env, 64) > 0) return std::wcstol(env, nullptr, 10);
    return fallback;
}

bool fileDigest(const std::wstring& path, unsigned long long& size, std::string& sha256) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    HCRYPTPROV provider = 0;
    HCRYPTHASH hash = 0;
    bool ok = CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT) &&
              CryptCreateHash(provider, CALG_SHA_256, 0, 0, &hash);
    size = 0;
    char buffer[65536];
    DWORD got = 0;
    // Reading stops at end of file, when got is 0, or when a read fails; size counts the bytes
    // hashed.
    while (ok && ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0) {
        ok = CryptHashData(hash, reinterpret_cast<BYTE*>(buffer), got, 0);
        size += got;
    }
    BYTE digest[32] = {};
    DWORD digestSize = sizeof(digest);
    ok = ok && CryptGetHashParam(hash, HP_HASHVAL, digest, &digestSize, 0);
    if (hash) CryptDestroyHash(hash);
    if (provider) CryptReleaseContext(provider, 0);
    CloseHandle(file);
    if (!ok) return false;
    static const char* hex = "0123456789abcdef";
    sha256.clear();
    // Each digest byte becomes two lowercase hex characters.
    for (DWORD i = 0; i < digestSize; ++i) {
        sha256 += hex[digest[i] >> 4];
        sha256 += hex[digest[i] & 15];
    }
    return true;
}

int finish(long defaultRunMs) {
    const long runMs = controlValue(L"run_ms", defaultRunMs);
    // A run_ms of 0 or less skips the sleep; exit_code defaults to 0.
    if (runMs > 0) Sleep(static_cast<DWORD>(runMs));
    return static_cast<int>(controlValue(L"exit_code", 0));
}

}  // namespace standin
