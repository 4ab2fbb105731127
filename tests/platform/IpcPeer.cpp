// The second process of the single-instance IPC test: finds the first one's window by
// class name and sends it a few messages.
//   platform_ipc_peer.exe CLASSNAME   exit 0 when the window was found and reached,
//                                     1 when not found, 2 when a send or post failed
#include <windows.h>

#include <cwchar>

#include "platform/WindowIPC.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 3;
    utility::WindowIPC ipc;
    if (!ipc.open(argv[1])) return 1;
    bool ok = true;
    // Below or at WM_USER: must not reach the handler.
    ok = ipc.post(WM_USER - 24, 1, 2) && ok;
    ok = ipc.post(WM_USER, 3, 4) && ok;
    // WM_COPYDATA crosses processes only when sent.
    wchar_t payload[] = L"hello from the second instance";
    COPYDATASTRUCT data = {};
    data.dwData = 42;
    data.cbData = static_cast<DWORD>(sizeof(payload));
    data.lpData = payload;
    DWORD_PTR answer = 0;
    ok = SendMessageTimeoutW(ipc.window(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, 10000,
                             &answer) != 0 && ok;
    ok = ipc.post(WM_USER + 1, 7, 8) && ok;
    ok = ipc.post(11123, 0, 0) && ok;
    return ok ? 0 : 2;
}
