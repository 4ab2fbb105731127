// System calls that Windows Vista added, looked up when first used rather than imported:
// the program must load on Windows XP, where the loader refuses an executable that
// imports a function kernel32 lacks, so that it can tell the user to upgrade. Each has
// a fallback built from calls every supported system has.
#pragma once

#include <windows.h>

#include <string>

namespace utility {

// Two strings equal when compared code unit by code unit after upper-casing, as the
// file system compares names (CompareStringOrdinal with case ignored).
[[nodiscard]] bool equalOrdinalIgnoringCase(const std::wstring& a, const std::wstring& b);

// The full path the system names an open file or folder by, links on the way resolved
// (GetFinalPathNameByHandleW, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS: "\\?\C:\..." or
// "\\?\UNC\..."). Without it: the object's name from ntdll with its device turned back
// into a drive letter ("C:\..."). Empty when neither tells.
[[nodiscard]] std::wstring finalPathOfHandle(HANDLE file);

// Milliseconds since the system started, 64 bits wide (GetTickCount64). Without it: the
// performance counter, which every supported system has. The C++ runtime's thread
// library calls GetTickCount64 through its import slot; in the 32-bit build that slot is
// this function, so the program does not import it.
[[nodiscard]] ULONGLONG WINAPI tickCount64();

namespace detail {
// The fallbacks alone, for tests on systems that have the newer calls.
[[nodiscard]] bool equalByUpperCase(const std::wstring& a, const std::wstring& b);
[[nodiscard]] std::wstring finalPathFromObjectName(HANDLE file);
[[nodiscard]] ULONGLONG tickCountFromCounter();
}  // namespace detail

}  // namespace utility
