/*
 * memoryMark logs the process's working set and pagefile usage at named points. memoryInfoFn
 * resolves the function once, in a static initialized on first use. It returns null when the
 * environment variable is unset or when kernel32 lacks the function, so each later mark then costs
 * one null test.
 */
#include "platform/MemoryMark.h"

#include <windows.h>
#define PSAPI_VERSION 1
#include <psapi.h>

#include "platform/Log.h"

namespace utility {

namespace {

using GetMemoryInfoFn = BOOL(WINAPI*)(HANDLE, PPROCESS_MEMORY_COUNTERS, DWORD);

// Looked up in kernel32 (Windows 7 on), so that marks neither load psapi nor add an import.
GetMemoryInfoFn memoryInfoFn() {
    static const GetMemoryInfoFn fn = [] {
        wchar_t value[4];
        // The variable counts as set whatever its value: a value too long for the buffer still
        // returns a nonzero required size.
        if (GetEnvironmentVariableW(L"VELMAROK_MEMORY_MARKS", value, 4) == 0) return GetMemoryInfoFn{};
        HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
        return kernel != nullptr ? reinterpret_cast<GetMemoryInfoFn>(reinterpret_cast<void*>(
                                       GetProcAddress(kernel, "K32GetProcessMemoryInfo")))
                                 : GetMemoryInfoFn{};
    }();
    return fn;
}

}  // namespace

void memoryMark(const wchar_t* point) {
    const GetMemoryInfoFn fn = memoryInfoFn();
    if (fn == nullptr) return;
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    if (!fn(GetCurrentProcess(), &counters, sizeof(counters))) return;
    // Both sizes are converted to KiB and cast to unsigned for %u; %s takes the wide point name.
    common::writeLog("memoryMark", __LINE__, L"memory at %s: working set %u KiB, private %u KiB", point,
                     static_cast<unsigned>(counters.WorkingSetSize / 1024),
                     static_cast<unsigned>(counters.PagefileUsage / 1024));
}

}  // namespace utility
