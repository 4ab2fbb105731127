// Single-instance IPC across two real processes, and bringing a window to the front.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/WindowFront.h"
#include "platform/WindowIPC.h"
#include "support/FileBytes.h"

namespace {

// One call to the handler as it arrived, plus the decoded payload when the message is WM_COPYDATA.
struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::wstring copied;  // WM_COPYDATA payload
    ULONG_PTR copyTag = 0;
};

// Records every message handed over by WindowIPC, in order, so a test can check their sequence and
// contents.
class RecordingHandler : public utility::IWindowIPCHandle {
public:
    void onHandleWindowIPC(UINT message, WPARAM wParam, LPARAM lParam) override {
        Received r{message, wParam, lParam, std::wstring()};
        if (message == WM_COPYDATA) {
            const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            r.copyTag = data->dwData;
            // cbData counts bytes including a terminating null wchar_t; dividing by
            // sizeof(wchar_t) and subtracting one leaves just the text.
            r.copied.assign(static_cast<const wchar_t*>(data->lpData), data->cbData / sizeof(wchar_t) - 1);
        }
        received.push_back(r);
    }
    std::vector<Received> received;
};

// Keeps the trailing backslash through the +1. With no backslash at all, npos + 1 wraps to 0 and
// the result is empty.
std::wstring exeDir() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dir(path);
    return dir.substr(0, dir.find_last_of(L'\\') + 1);
}

// Pumps messages until the process ends; returns its exit code (or -1 on time-out).
int runPumping(const std::wstring& commandLine, DWORD timeoutMs = 30000) {
    std::wstring cmd = commandLine;
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    // CreateProcessW may write into the command line, so it is given a writable copy.
    if (!CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -2;
    CloseHandle(pi.hThread);
    const ULONGLONG until = GetTickCount64() + timeoutMs;
    int code = -1;
    while (GetTickCount64() < until) {
        // Waits up to 100 ms for either the exit or new input. Messages are dispatched on every
        // pass, because the peer's messages reach the window only while this thread pumps.
        const DWORD r = MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, 100, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (r == WAIT_OBJECT_0) {
            DWORD exit = 0;
            GetExitCodeProcess(pi.hProcess, &exit);
            code = static_cast<int>(exit);
            break;
        }
    }
    // On time-out the child is killed with code 9, and -1 is returned.
    if (code == -1) TerminateProcess(pi.hProcess, 9);
    CloseHandle(pi.hProcess);
    return code;
}

// Dispatches for a fixed time, for messages posted to this thread's windows that are still queued.
void pumpFor(DWORD ms) {
    const ULONGLONG until = GetTickCount64() + ms;
    MSG msg;
    while (GetTickCount64() < until) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        Sleep(5);
    }
}

}  // namespace

TEST(WindowIPC, SecondProcessReachesTheFirstOnlyWithMessagesAboveWmUser) {
    // The pid suffix keeps parallel runs from finding each other's window class.
    const std::wstring className = L"{2266E930-7040-4A6B-B7C8-E44663785cdd}-test-" + std::to_wstring(GetCurrentProcessId());
    RecordingHandler handler;
    utility::WindowIPC first;
    ASSERT_TRUE(first.create(className, &handler));
    ASSERT_NE(first.window(), nullptr);
    EXPECT_FALSE(IsWindowVisible(first.window()));

    // The peer gets the class name as its only argument and must exit with 0.
    EXPECT_EQ(runPumping(L"\"" + exeDir() + L"platform_ipc_peer.exe\" " + className), 0);
    // Posted messages may still be queued after the peer has exited, so the test pumps a little
    // longer before counting.
    pumpFor(200);

    ASSERT_EQ(handler.received.size(), 3u);
    EXPECT_EQ(handler.received[0].message, static_cast<UINT>(WM_COPYDATA));
    EXPECT_EQ(handler.received[0].copyTag, 42u);
    EXPECT_EQ(handler.received[0].copied, L"hello from the second instance");
    EXPECT_EQ(handler.received[1].message, static_cast<UINT>(WM_USER + 1));
    EXPECT_EQ(handler.received[1].wParam, 7u);
    EXPECT_EQ(handler.received[1].lParam, 8);
    EXPECT_EQ(handler.received[2].message, 11123u);
    EXPECT_EQ(handler.received[2].wParam, 0u);
    EXPECT_EQ(handler.received[2].lParam, 0);
}

TEST(WindowIPC, OpenFindsNothingQuietlyAndPostNeedsAWindow) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring logPath = std::wstring(temp) + L"velmarok-ipc-test-" + std::to_wstring(GetCurrentProcessId()) + L".log";
    common::initLog();
    common::openLog(logPath);

    utility::WindowIPC ipc;
    // The tick count makes the class name one that no window has.
    EXPECT_FALSE(ipc.open(L"velmarok-no-such-class-" + std::to_wstring(GetTickCount64())));
    EXPECT_EQ(ipc.window(), nullptr);
    // Without a window found by open, post fails.
    EXPECT_FALSE(ipc.post(11123, 0, 0));

    // The marker proves that the log was flushed and read, so the missing "className:" line means
    // the failed open logged nothing.
    common::writeLog("WindowIPCTest", __LINE__, L"marker");
    common::flushLog(2000);
    const std::string log = testing_support::readFile(logPath);
    EXPECT_NE(log.find("marker"), std::string::npos);
    EXPECT_EQ(log.find("className:"), std::string::npos);
    DeleteFileW(logPath.c_str());
}

TEST(WindowIPC, DestroyingTheOwnerRemovesItsWindow) {
    const std::wstring className = L"velmarok-ipc-destroy-" + std::to_wstring(GetCurrentProcessId());
    RecordingHandler handler;
    HWND created = nullptr;
    {
        utility::WindowIPC ipc;
        ASSERT_TRUE(ipc.create(className, &handler));
        created = ipc.window();
        utility::WindowIPC peer;
        // open finds the window by class name, so the peer sees the very HWND that create made.
        ASSERT_TRUE(peer.open(className));
        EXPECT_EQ(peer.window(), created);
    }
    // Leaving the scope destroyed the window that create made.
    EXPECT_FALSE(IsWindow(created));
    utility::WindowIPC again;  // the class stays registered: a second create still works
    EXPECT_TRUE(again.create(className, &handler));
}

TEST(BringWindowToFront, RestoresAMinimisedWindowAndKeepsTopmostOnesTopmost) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"velmarok-front-test";
    // A failed registration, for example when the class already exists, is ignored; window
    // creation is then checked by the asserts.
    RegisterClassW(&wc);
    HWND plain = CreateWindowExW(0, wc.lpszClassName, L"plain", WS_OVERLAPPEDWINDOW, 10, 10, 200, 100, nullptr,
                                 nullptr, wc.hInstance, nullptr);
    HWND topmost = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"topmost", WS_POPUP, 10, 10, 100, 50, nullptr,
                                   nullptr, wc.hInstance, nullptr);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(topmost, nullptr);

    // The window starts minimised, so the test can check that bringWindowToFront restores it.
    ShowWindow(plain, SW_SHOWMINIMIZED);
    pumpFor(50);
    ASSERT_TRUE(IsIconic(plain));
    utility::usystem::bringWindowToFront(plain);
    pumpFor(50);
    EXPECT_FALSE(IsIconic(plain));
    EXPECT_TRUE(IsWindowVisible(plain));
    EXPECT_EQ(GetWindowLongPtrW(plain, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);  // back out of the topmost band

    utility::usystem::bringWindowToFront(topmost);
    pumpFor(50);
    EXPECT_TRUE(IsWindowVisible(topmost));
    // A window that was topmost before keeps WS_EX_TOPMOST.
    EXPECT_NE(GetWindowLongPtrW(topmost, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);

    utility::usystem::bringWindowToFront(nullptr);  // nothing to do, no crash
    DestroyWindow(plain);
    DestroyWindow(topmost);
}
