// Test helper for the process functions: exit_with CODE [SLEEP_MS]
// Sleeps when asked, then exits with CODE. A window-less GUI program, so that a
// new console is never opened for it.
#include <windows.h>
#include <shellapi.h>

#include <cwchar>
#include <cstdlib>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc < 2) return 99;
    const int code = static_cast<int>(std::wcstol(argv[1], nullptr, 10));
    if (argc >= 3) Sleep(static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)));
    return code;
}
