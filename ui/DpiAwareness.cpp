/*
 * Picks the best DPI awareness call the running system exports, newest first, and reports which
 * one took effect. Each call is looked up at run time, and a missing one falls through to the
 * next.
 */
#include "ui/DpiAwareness.h"

#include <windows.h>

#include "ui/SystemLibrary.h"

namespace ui {

namespace {

// Gives null when the module failed to load or does not export the name.
template <typename Fn>
Fn lookUp(HMODULE module, const char* name) {
    return module != nullptr ? reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name))) : nullptr;
}

}  // namespace

const char* EnableDpiAwareness() {
    // Each is looked up: the program also starts on systems that predate them.
    HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    using SetContextFn = BOOL(WINAPI*)(HANDLE);
    // The value -4 is the per-monitor v2 context handle.
    if (auto setContext = lookUp<SetContextFn>(user32, "SetProcessDpiAwarenessContext")) {
        // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
        if (setContext(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4)))) return "PerMonitorV2";
        // When the awareness is already fixed, the call fails with access denied. Trying an older
        // call would change nothing.
        if (::GetLastError() == ERROR_ACCESS_DENIED) return "Manifest";  // the manifest has decided
    }
    using SetAwarenessFn = HRESULT(WINAPI*)(int);
    if (auto setAwareness = lookUp<SetAwarenessFn>(LoadSystemLibrary(L"shcore.dll"), "SetProcessDpiAwareness")) {
        const HRESULT result = setAwareness(2);  // PROCESS_PER_MONITOR_DPI_AWARE
        if (SUCCEEDED(result)) return "PerMonitor";
        if (result == E_ACCESSDENIED) return "Manifest";
    }
    using SetAwareFn = BOOL(WINAPI*)();
    if (auto setAware = lookUp<SetAwareFn>(user32, "SetProcessDPIAware")) {
        if (setAware()) return "System";
    }
    return "";
}

}  // namespace ui
