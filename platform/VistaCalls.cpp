/*
 * Resolves functions that Vista added by name, on first use: from the already loaded kernel32, and
 * NtQueryObject from ntdll. Each address is cached, and the matching detail fallback runs when the
 * lookup yields null. equalOrdinalIgnoringCase and finalPathOfHandle cache in guarded statics;
 * tickCount64 caches in a relaxed atomic. In the 32-bit build the thread library's GetTickCount64
 * import slot is bound to tickCount64, so that call also goes through this lookup.
 */
#include "platform/VistaCalls.h"

#include <winternl.h>

#include <atomic>
#include <vector>

namespace utility {
namespace {

template <typename Fn>
Fn kernelCall(const char* name) {
    // Null when kernel32 lacks the name. The detour through void* turns the FARPROC into the
    // wanted function type.
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), name)));
}

using CompareStringOrdinalFn = int(WINAPI*)(LPCWCH, int, LPCWCH, int, BOOL);
using GetFinalPathFn = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);
using GetTickCount64Fn = ULONGLONG(WINAPI*)();
using NtQueryObjectFn = NTSTATUS(NTAPI*)(HANDLE, OBJECT_INFORMATION_CLASS, PVOID, ULONG, PULONG);

// Gives the fallback the WINAPI calling convention, so its address fits GetTickCount64Fn and can
// be cached beside the real call.
ULONGLONG WINAPI ticksFromCounter() { return detail::tickCountFromCounter(); }

}  // namespace

bool equalOrdinalIgnoringCase(const std::wstring& a, const std::wstring& b) {
    static const auto compare = kernelCall<CompareStringOrdinalFn>("CompareStringOrdinal");
    if (compare != nullptr) {
        return compare(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
               CSTR_EQUAL;
    }
    return detail::equalByUpperCase(a, b);
}

std::wstring finalPathOfHandle(HANDLE file) {
    static const auto finalPath = kernelCall<GetFinalPathFn>("GetFinalPathNameByHandleW");
    if (finalPath == nullptr) return detail::finalPathFromObjectName(file);
    std::vector<wchar_t> buffer(MAX_PATH * 4);
    const DWORD n = finalPath(file, buffer.data(), static_cast<DWORD>(buffer.size()),
                              FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    // On success n counts the characters without the terminator. When the path does not fit, n is
    // the size needed including the terminator, so n >= 1040 (MAX_PATH * 4) marks a path that did
    // not fit, and empty is returned.
    if (n == 0 || n >= buffer.size()) return {};
    return std::wstring(buffer.data(), n);
}

ULONGLONG WINAPI tickCount64() {
    // No guarded static: the thread library's own waits call this, and a guard would
    // wait through that library. Two threads looking the call up at once is harmless.
    static std::atomic<GetTickCount64Fn> cached{nullptr};
    GetTickCount64Fn call = cached.load(std::memory_order_relaxed);
    if (call == nullptr) {
        call = kernelCall<GetTickCount64Fn>("GetTickCount64");
        if (call == nullptr) call = ticksFromCounter;
        cached.store(call, std::memory_order_relaxed);
    }
    return call();
}

namespace detail {

ULONGLONG tickCountFromCounter() {
    LARGE_INTEGER frequency = {};
    LARGE_INTEGER counter = {};
    if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0 || !QueryPerformanceCounter(&counter)) {
        // GetTickCount is only 32 bits wide and wraps after about 49.7 days.
        return GetTickCount();
    }
    const ULONGLONG ticks = static_cast<ULONGLONG>(counter.QuadPart);
    const ULONGLONG perSecond = static_cast<ULONGLONG>(frequency.QuadPart);
    // Split into whole seconds and a remainder, so ticks * 1000 is never formed and cannot
    // overflow. Example: frequency 10,000,000 and counter 25,000,000 give 2 * 1000 + 5,000,000 *
    // 1000 / 10,000,000 = 2500 ms.
    return ticks / perSecond * 1000 + ticks % perSecond * 1000 / perSecond;
}

bool equalByUpperCase(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    std::wstring upperA = a;
    std::wstring upperB = b;
    // The sizes already match, so either both strings are empty or neither is; &s[0] is taken only
    // on a non-empty string.
    if (!a.empty()) {
        CharUpperBuffW(&upperA[0], static_cast<DWORD>(upperA.size()));
        CharUpperBuffW(&upperB[0], static_cast<DWORD>(upperB.size()));
    }
    return upperA == upperB;
}

std::wstring finalPathFromObjectName(HANDLE file) {
    static const auto query = reinterpret_cast<NtQueryObjectFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll"), "NtQueryObject")));
    if (query == nullptr) return {};
    // ObjectNameInformation: a UNICODE_STRING followed by its characters.
    constexpr OBJECT_INFORMATION_CLASS kObjectNameInformation = static_cast<OBJECT_INFORMATION_CLASS>(1);
    std::vector<unsigned char> buffer(sizeof(UNICODE_STRING) + MAX_PATH * 4 * sizeof(wchar_t));
    ULONG length = 0;
    // A negative NTSTATUS is a failure, as NT_SUCCESS counts it.
    if (query(file, kObjectNameInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &length) < 0) return {};
    const auto* name = reinterpret_cast<const UNICODE_STRING*>(buffer.data());
    if (name->Buffer == nullptr || name->Length == 0) return {};
    // Length is in bytes, not characters.
    const std::wstring device(name->Buffer, name->Length / sizeof(wchar_t));
    // A name already in the DOS devices' folder: "\??\C:\..." or "\??\UNC\server\...".
    if (device.rfind(L"\\??\\UNC\\", 0) == 0) return L"\\\\" + device.substr(8);
    if (device.rfind(L"\\??\\", 0) == 0) return device.substr(4);
    // "\Device\HarddiskVolume1\dir\file": the drive whose device is that prefix.
    wchar_t drive[3] = L"A:";
    wchar_t target[MAX_PATH];
    for (wchar_t letter = L'A'; letter <= L'Z'; ++letter) {
        drive[0] = letter;
        if (QueryDosDeviceW(drive, target, MAX_PATH) == 0) continue;
        const std::wstring prefix(target);
        if (prefix.empty() || device.compare(0, prefix.size(), prefix) != 0) continue;
        // The prefix must end at a separator: a drive whose device is "\Device\HarddiskVolume1"
        // must not claim "\Device\HarddiskVolume10\f", where the character after the prefix is
        // '0'.
        if (device.size() > prefix.size() && device[prefix.size()] != L'\\') continue;
        return std::wstring(drive) + device.substr(prefix.size());
    }
    return {};
}

}  // namespace detail
}  // namespace utility

#if defined(__i386__)
// The import slot the thread library (winpthread) reads GetTickCount64 from. Defined
// here, the linker takes it instead of kernel32's, which Windows XP lacks; the build's
// import check fails should it come back.
extern "C" ULONGLONG(WINAPI* velmarokTickCount64Slot)() __asm__("__imp__GetTickCount64@0");
ULONGLONG(WINAPI* velmarokTickCount64Slot)() = utility::tickCount64;
#endif
