/*
 * Creates a uniquely named folder in the temp folder when constructed and deletes it, with
 * everything in it and without prompts, when destroyed.
 */
#include "support/TempDir.h"

#include <windows.h>
#include <shellapi.h>

namespace testing_support {

TempDir::TempDir() {
    wchar_t base[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, base);
    static LONG counter = 0;
    // The process id, this per-process interlocked counter and the tick count together keep names
    // apart across threads, processes and quick reruns.
    const LONG n = InterlockedIncrement(&counter);
    path_ = std::wstring(base) + L"velmarok-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(n) + L"-" + std::to_wstring(GetTickCount());
    CreateDirectoryW(path_.c_str(), nullptr);
}

TempDir::~TempDir() {
    std::wstring from = path_;
    from.push_back(L'\0');  // SHFileOperation takes a double-terminated list
    SHFILEOPSTRUCTW op = {};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NO_UI;
    SHFileOperationW(&op);
}

}  // namespace testing_support
