/*
 * Starts other programs either through the shell or through CreateProcessW, first turning a bare
 * program name into a path in the system folder, and waits for them through the handle that create
 * returns. execute is create followed by waitForExit, which takes the handle over and closes it
 * when it returns, whatever the outcome. Listing reads one toolhelp snapshot of all processes;
 * listProcesses folds that snapshot into a map from name to id. Each step writes a log line, and
 * create restores its error code after logging so that execute can report it.
 */
#include "platform/Process.h"

#include <tlhelp32.h>
#include <shellapi.h>

#include <utility>
#include <vector>

#include "platform/Log.h"
#include "platform/USystem.h"

namespace utility {
namespace process {

std::wstring resolveProgram(const std::wstring& file) {
    // Any backslash, slash or colon means a folder or a drive was given, so the name passes
    // unchanged; an empty name passes too. For example, "taskkill" becomes the system folder
    // followed by "\taskkill.exe", while "cmd.exe" gets no second extension.
    if (file.empty() || file.find_first_of(L"\\/:") != std::wstring::npos) return file;
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    // A length of 0 means the call failed, and a length of MAX_PATH or more means the buffer was
    // too small; in both cases the name is returned as given.
    if (length == 0 || length >= MAX_PATH) return file;
    std::wstring path(folder, length);
    if (path.back() != L'\\') path += L'\\';
    path += file;
    if (file.find(L'.') == std::wstring::npos) path += L".exe";
    return path;
}

std::wstring buildCommandLine(const std::wstring& file, const std::wstring& parameters) {
    // The quotes keep a path that contains blanks as one argument; the parameters are appended
    // unquoted, exactly as given.
    std::wstring line = L"\"" + file + L"\"";
    if (!parameters.empty()) line += L" " + parameters;
    return line;
}

bool shell(const std::wstring& file, const std::wstring& parameters, bool runas, bool show) {
    const std::wstring program = resolveProgram(file);
    common::writeLog("utility::process::shell", __LINE__,
                     L"shell filename = [%s], param = [%s], runas = %d, show = %d", program.c_str(),
                     parameters.c_str(), runas ? 1 : 0, show ? 1 : 0);
    // "runas" is used only when the caller asks for it and usystem::isVistaOrLater agrees;
    // otherwise the verb is "open".
    const wchar_t* verb = (runas && usystem::isVistaOrLater()) ? L"runas" : L"open";
    HINSTANCE ret = ShellExecuteW(nullptr, verb, program.c_str(), parameters.c_str(), nullptr,
                                  show ? SW_SHOW : SW_HIDE);
    // The error is read right after the call, before writeLog can overwrite it.
    const DWORD error = GetLastError();
    common::writeLog("utility::process::shell", __LINE__, L"shellEx ret . lastError = %d",
                     static_cast<int>(error));
    // ShellExecuteW signals success with a value above 32; values of 32 and below are error codes.
    if (reinterpret_cast<INT_PTR>(ret) > 32) return true;
    common::writeLog("utility::process::shell", __LINE__, L"shellEx failed!!! lastError = %d",
                     static_cast<int>(error));
    return false;
}

OwnedHandle create(const std::wstring& file, const std::wstring& parameters, bool show, DWORD* pid) {
    const std::wstring program = resolveProgram(file);
    common::writeLog("utility::process::create", __LINE__,
                     L"createProcess filename = [%s], param = [%s], show = %d", program.c_str(),
                     parameters.c_str(), show ? 1 : 0);
    const std::wstring line = buildCommandLine(program, parameters);
    std::vector<wchar_t> writable(line.begin(), line.end());  // CreateProcessW may write into it
    writable.push_back(L'\0');

    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(show ? SW_SHOW : SW_HIDE);
    PROCESS_INFORMATION info = {};
    // FALSE means no handles are inherited, and CREATE_NEW_CONSOLE gives the child its own console
    // window.
    if (!CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE,
                        nullptr, nullptr, &startup, &info)) {
        const DWORD error = GetLastError();
        common::writeLog("utility::process::create", __LINE__,
                         L"createProcess failed!!! lastError = %d", static_cast<int>(error));
        SetLastError(error);  // execute reports the same code
        return OwnedHandle();
    }
    // The thread handle is wrapped only so that it closes when this function returns; the caller
    // gets the process handle alone.
    OwnedHandle thread(info.hThread);
    if (pid != nullptr) *pid = info.dwProcessId;
    return OwnedHandle(info.hProcess);
}

bool execute(const std::wstring& file, const std::wstring& parameters, bool show, DWORD limitMs) {
    OwnedHandle process = create(file, parameters, show);
    if (!process) {
        common::writeLog("utility::process::execute", __LINE__, L"execute failed!!! last error = %d",
                         static_cast<int>(GetLastError()));
        return false;
    }
    return waitForExit(std::move(process), limitMs);
}

bool waitForExit(OwnedHandle process, DWORD limitMs, HANDLE stop) {
    // A limit of 0 returns true without waiting; the handle passed by value closes on return, and
    // the program keeps running.
    if (limitMs == 0) return true;

    bool result = false;
    const HANDLE waited[] = {process.get(), stop};
    // With no stop event only the first entry is counted, so the null handle never reaches the
    // wait.
    const DWORD count = stop != nullptr ? 2 : 1;
    // Wait-any: WAIT_OBJECT_0 is the process ending and WAIT_OBJECT_0 + 1 is the stop event. When
    // both are signalled, the lower index wins, so an exit is reported.
    switch (WaitForMultipleObjects(count, waited, FALSE, limitMs)) {
        case WAIT_OBJECT_0: {
            // The code starts at -1, so a failing GetExitCodeProcess leaves a nonzero value and
            // gives false.
            DWORD code = static_cast<DWORD>(-1);
            GetExitCodeProcess(process.get(), &code);
            result = code == 0;
            common::writeLog("utility::process::execute", __LINE__,
                             L"execute exitcode = %d lastError = %d", static_cast<int>(code),
                             static_cast<int>(GetLastError()));
            break;
        }
        case WAIT_OBJECT_0 + 1:
            common::writeLog("utility::process::execute", __LINE__, L"execute wait ended: stop requested");
            break;
        case WAIT_TIMEOUT:
            common::writeLog("utility::process::execute", __LINE__, L"execute timeout!!!");
            break;
        case WAIT_FAILED:
            common::writeLog("utility::process::execute", __LINE__,
                             L"execute failed!!! lastError = %d", static_cast<int>(GetLastError()));
            break;
        default:
            break;
    }
    return result;
}

std::vector<ProcessEntry> snapshotProcesses() {
    std::vector<ProcessEntry> entries;
    OwnedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return entries;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    // dwSize must be set before the first call; the loop ends when Process32FirstW or
    // Process32NextW returns FALSE.
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
        entries.push_back({entry.th32ProcessID, entry.szExeFile});
    }
    return entries;
}

void listProcesses(ProcessMap& processes) {
    // emplace leaves an existing key untouched, so the first process listed with a name keeps its
    // id.
    for (const ProcessEntry& entry : snapshotProcesses()) processes.emplace(entry.exeFile, entry.pid);
}

}  // namespace process
}  // namespace utility
