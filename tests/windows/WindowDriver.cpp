/*
 * Finds the window manager that paints a given window, looks up its controls by name or by visible
 * text, and drives them by sending mouse messages to a control's centre or posting key messages.
 * pump runs a message loop that offers each message to the window manager before the standard
 * translate and dispatch. A WM_QUIT taken off the queue is swallowed and recorded in a flag until
 * resetQuit clears it. The thread-window helpers enumerate this thread's visible top-level windows
 * and filter them by class name.
 */
#include "WindowDriver.h"

#include <cwchar>
#include <vector>

#include "ui/WindowManager.h"

namespace windriver {

namespace {

// Set by pump when a WM_QUIT comes off the queue; only resetQuit clears it.
bool g_quit = false;

// Linear search over every live manager; null when hWnd is not painted by any of them, so callers
// must check the result.
ui::CWindowManagerUI* managerOf(HWND hWnd) {
    for (ui::CWindowManagerUI* manager : ui::CWindowManagerUI::GetManagers()) {
        if (manager->GetPaintWindow() == hWnd) return manager;
    }
    return nullptr;
}

struct ClassSearch {
    const wchar_t* className;
    std::vector<HWND> found;
};

// Always returns TRUE, so the enumeration visits every window of the thread and collects all
// matches, not just the first.
BOOL CALLBACK matchClass(HWND hWnd, LPARAM data) {
    auto* search = reinterpret_cast<ClassSearch*>(data);
    wchar_t name[128] = {};
    ::GetClassNameW(hWnd, name, 128);
    if (::IsWindowVisible(hWnd) && wcscmp(name, search->className) == 0) search->found.push_back(hWnd);
    return TRUE;
}

ui::CControlUI* CALLBACK matchText(ui::CControlUI* control, LPVOID data) {
    return control->GetText() == static_cast<const wchar_t*>(data) ? control : nullptr;
}

}  // namespace

ui::CControlUI* findControl(HWND hWnd, const wchar_t* name) {
    ui::CWindowManagerUI* manager = managerOf(hWnd);
    return manager != nullptr ? manager->FindControl(name) : nullptr;
}

// A missing name yields null from findControl, which the other overload turns into false without
// sending anything.
bool clickControl(HWND hWnd, const wchar_t* name) { return clickControl(hWnd, findControl(hWnd, name)); }

ui::CControlUI* findControlByText(HWND hWnd, const wchar_t* text) {
    ui::CWindowManagerUI* manager = managerOf(hWnd);
    if (manager == nullptr || manager->GetRoot() == nullptr || text == nullptr) return nullptr;
    // The const_cast only lets the text pass through the LPVOID parameter; matchText reads it back
    // as const.
    return manager->GetRoot()->FindControl(&matchText, const_cast<wchar_t*>(text), ui::UIFIND_VISIBLE);
}

bool clickControl(HWND hWnd, ui::CControlUI* control) {
    if (!::IsWindow(hWnd) || !::IsWindowVisible(hWnd) || !::IsWindowEnabled(hWnd)) return false;
    if (control == nullptr || !control->IsVisible()) return false;
    const RECT rc = control->GetPos();
    // The centre is in client coordinates, e.g. rc {10,20,110,60} gives (60,40).
    const int x = (rc.left + rc.right) / 2;
    const int y = (rc.top + rc.bottom) / 2;
    // The real cursor is moved there as well, in screen coordinates, while the messages below
    // carry client coordinates.
    POINT screen{x, y};
    ::ClientToScreen(hWnd, &screen);
    ::SetCursorPos(screen.x, screen.y);
    // SendMessageW is synchronous, so the control has handled the click by the time this returns.
    const LPARAM at = MAKELPARAM(x, y);
    ::SendMessageW(hWnd, WM_MOUSEMOVE, 0, at);
    ::SendMessageW(hWnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageW(hWnd, WM_LBUTTONUP, 0, at);
    return true;
}

// lParam 1 is a repeat count of one; 0xC0000001 also sets the previous-state and transition bits
// that a key-up carries. The 30 ms pump dispatches both posted messages.
void pressKey(HWND hWnd, UINT virtualKey) {
    ::PostMessageW(hWnd, WM_KEYDOWN, virtualKey, 1);
    ::PostMessageW(hWnd, WM_KEYUP, virtualKey, 0xC0000001);
    pump(30);
}

void pump(DWORD ms) {
    const DWORD start = ::GetTickCount();
    // A do-while, so pump(0) still drains the queue once.
    do {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                g_quit = true;
                continue;
            }
            // The window manager gets the first look; only messages it does not take go through
            // the standard translate and dispatch.
            if (!ui::CWindowManagerUI::TranslateMessage(&msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
        }
        ::Sleep(1);
    } while (::GetTickCount() - start < ms);
}

bool pumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const DWORD start = ::GetTickCount();
    while (!done()) {
        // Unsigned subtraction of tick counts stays correct across the counter's wrap. done is
        // tested before any pumping, so a condition that already holds returns true at once.
        if (::GetTickCount() - start > timeoutMs) return false;
        pump(5);
    }
    return true;
}

bool quitSeen() { return g_quit; }
void resetQuit() { g_quit = false; }

std::vector<HWND> threadWindows(const wchar_t* className) {
    ClassSearch search{className, {}};
    ::EnumThreadWindows(::GetCurrentThreadId(), &matchClass, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND findThreadWindow(const wchar_t* className) {
    const std::vector<HWND> windows = threadWindows(className);
    // The first window in enumeration order.
    return windows.empty() ? nullptr : windows.front();
}

}  // namespace windriver
