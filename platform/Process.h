// Starting other programs, waiting for them and listing running processes.
// Everything is synchronous and stateless; failures are results plus a log line.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "platform/OwnedHandle.h"

namespace utility {
namespace process {

// Executable file name (no path) -> id of the first process enumerated with it.
using ProcessMap = std::map<std::wstring, DWORD>;

// A program named without any folder (for example "taskkill") is taken from the
// Windows system folder, with ".exe" added when it has no extension. The installer
// runs elevated, often from a downloads folder: a search-path lookup could start a
// planted program of the same name from there. Names with a folder pass unchanged.
std::wstring resolveProgram(const std::wstring& file);

// The command line handed to CreateProcessW: the quoted file, then a blank and the
// parameters when there are any.
std::wstring buildCommandLine(const std::wstring& file, const std::wstring& parameters);

// ShellExecuteW with "runas" (Vista and later, when asked) or "open". True when started.
[[nodiscard]] bool shell(const std::wstring& file, const std::wstring& parameters, bool runas,
                         bool show);

// CreateProcessW in a new console; the process id is stored when pid is given.
[[nodiscard]] OwnedHandle create(const std::wstring& file, const std::wstring& parameters, bool show,
                                 DWORD* pid = nullptr);

// Starts the program and, unless limitMs is 0, waits up to limitMs (INFINITE: no
// limit). With a limit the result is true only for exit code 0; a program that
// outlives the limit keeps running and the result is false.
[[nodiscard]] bool execute(const std::wstring& file, const std::wstring& parameters, bool show,
                           DWORD limitMs);
// The waiting half of execute, for a process started by create: unless limitMs is 0,
// waits up to limitMs and answers whether it ended with exit code 0; closes the handle.
// A signalled stop event (manual reset) ends the wait early with false; the program
// keeps running, as when the limit passes.
[[nodiscard]] bool waitForExit(OwnedHandle process, DWORD limitMs, HANDLE stop = nullptr);

// One running process as the system's process snapshot lists it.
struct ProcessEntry {
    DWORD pid = 0;
    std::wstring exeFile;  // file name without folder
};
// Every running process, in the snapshot's order; empty when the snapshot fails.
std::vector<ProcessEntry> snapshotProcesses();

// Adds every running process; names already in the map keep their id.
void listProcesses(ProcessMap& processes);

}  // namespace process
}  // namespace utility
