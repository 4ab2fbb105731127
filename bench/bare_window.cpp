// The baseline of the launch benchmark: the least a Win32 program does to show a window
// the size of the installer's main window with one line of text in the main window's
// font. It tells a watcher that its first frame is on the screen the same way the
// toolkit does (the named event "Local\VelmarokFirstFrame.<pid>"), so both are timed
// alike from outside.
#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

HFONT g_font = nullptr;
bool g_announced = false;
int g_startClockMs = -1;  // local time of day when wWinMain began

int clockMs() {
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    return ((now.wHour * 60 + now.wMinute) * 60 + now.wSecond) * 1000 + now.wMilliseconds;
}

// The benchmark's breakdown reads when wWinMain began from "<exe name>.clock" beside the
// program; written after the first frame so that it costs the timed launch nothing.
void writeStartClock() {
    wchar_t path[MAX_PATH + 8] = {};
    const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return;
    wchar_t* dot = std::wcsrchr(path, L'.');
    if (dot == nullptr) return;
    std::wcscpy(dot, L".clock");
    HANDLE file = ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    char text[32];
    const int length = std::snprintf(text, sizeof(text), "%d\n", g_startClockMs);
    DWORD written = 0;
    ::WriteFile(file, text, static_cast<DWORD>(length), &written, nullptr);
    ::CloseHandle(file);
}

void announceFrame() {
    if (g_announced) return;
    g_announced = true;
    wchar_t name[64];
    std::swprintf(name, 64, L"Local\\VelmarokFirstFrame.%lu", ::GetCurrentProcessId());
    HANDLE event = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, name);
    if (event == nullptr) return;
    ::SetEvent(event);
    ::CloseHandle(event);
    writeStartClock();
}

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        // The main window's default font: "微软雅黑", 12 pixels.
        g_font = ::CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                               CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"微软雅黑");
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(window, &ps);
        RECT client;
        ::GetClientRect(window, &client);
        ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        HGDIOBJ old = ::SelectObject(dc, g_font);
        ::DrawTextW(dc, L"Velmarok 安装程序", -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        ::SelectObject(dc, old);
        ::EndPaint(window, &ps);
        ::GdiFlush();
        announceFrame();
        return 0;
    }
    case WM_DESTROY:
        if (g_font != nullptr) ::DeleteObject(g_font);
        ::PostQuitMessage(0);
        return 0;
    default:
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    g_startClockMs = clockMs();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = L"VelmarokBareWindow";
    if (!::RegisterClassExW(&wc)) return 1;
    const int width = 640, height = 400;
    const int x = (::GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int y = (::GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    HWND window = ::CreateWindowExW(0, wc.lpszClassName, L"bare window", WS_POPUP, x, y, width, height, nullptr,
                                    nullptr, instance, nullptr);
    if (window == nullptr) return 1;
    ::ShowWindow(window, SW_SHOW);
    ::UpdateWindow(window);
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return 0;
}
