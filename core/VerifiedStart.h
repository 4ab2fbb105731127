// Starting one of the emulator's programs with this process's administrator rights. A
// program in the install folder can be replaced by any process of the user, so it must
// carry the emulator maker's signature, like the full installer: it is opened once, so
// that nobody can change, rename or delete it, checked through that handle and held until
// its process has started. A program that fails is not started; a log line says why, and
// the caller goes on as when the start fails.
#pragma once

#include <windows.h>

#include <string>

namespace verified {

// utility::process::execute for a checked program; a signalled stop event (manual
// reset) ends the wait early, as utility::process::waitForExit does.
[[nodiscard]] bool execute(const std::wstring& program, const std::wstring& parameters, bool show, DWORD limitMs,
                           HANDLE stop = nullptr);

// utility::process::shell for a checked program ("runas" starts it elevated too).
[[nodiscard]] bool shell(const std::wstring& program, const std::wstring& parameters, bool runas, bool show);

}  // namespace verified
