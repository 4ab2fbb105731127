/*
 * Wraps one HWND. It is either a hidden window this object created, whose messages are routed to a
 * handler, or a peer's window found by class, which only receives posts. create passes this
 * through CreateWindowExW, so windowProc can bind the window to the object in GWLP_USERDATA at
 * WM_NCCREATE; later custom messages are routed through that pointer. ownsWindow_ tells the two
 * cases apart, so only a created window is ever destroyed, and both create and open first drop any
 * earlier window.
 */
#include "platform/WindowIPC.h"

#include "platform/Log.h"

namespace utility {

WindowIPC::~WindowIPC() { destroyOwnWindow(); }

void WindowIPC::destroyOwnWindow() {
    if (ownsWindow_ && window_ != nullptr && IsWindow(window_)) {
        // Detach first so that nothing arriving during destruction reaches the handler.
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
    window_ = nullptr;
    ownsWindow_ = false;
}

bool WindowIPC::create(const std::wstring& className, IWindowIPCHandle* handler) {
    destroyOwnWindow();
    handler_ = handler;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW wc = {};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &WindowIPC::windowProc;
    wc.hInstance = instance;
    wc.lpszClassName = className.c_str();
    // A class already registered under this name, as by an earlier create in the same process, is
    // accepted.
    if (RegisterClassW(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        common::writeLog("utility::WindowIPC::create", __LINE__, L"RegisterClassW failed, className:%s, error:%d",
                         className.c_str(), static_cast<int>(GetLastError()));
        return false;
    }
    // WM_NCCREATE stores the handle in window_.
    HWND hwnd = CreateWindowExW(0, className.c_str(), L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, this);
    if (hwnd == nullptr) {
        common::writeLog("utility::WindowIPC::create", __LINE__, L"CreateWindowExW failed, className:%s, error:%d",
                         className.c_str(), static_cast<int>(GetLastError()));
        window_ = nullptr;
        return false;
    }
    window_ = hwnd;
    ownsWindow_ = true;
    return true;
}

bool WindowIPC::open(const std::wstring& className, const std::wstring& windowName) {
    destroyOwnWindow();
    // Cleared so that a plain not-found result, which leaves 0 or ERROR_FILE_NOT_FOUND, can be
    // told apart from a real failure worth logging.
    SetLastError(0);
    HWND hwnd = FindWindowExW(nullptr, nullptr, className.empty() ? nullptr : className.c_str(),
                              windowName.empty() ? nullptr : windowName.c_str());
    window_ = hwnd;
    if (hwnd == nullptr) {
        const DWORD error = GetLastError();
        if (error != 0 && error != ERROR_FILE_NOT_FOUND) {
            common::writeLog("utility::WindowIPC::open", __LINE__, L"className:%s, windowName:%s, error:%d",
                             className.c_str(), windowName.c_str(), static_cast<int>(error));
        }
        return false;
    }
    return true;
}

bool WindowIPC::post(UINT message, WPARAM wParam, LPARAM lParam) {
    if (window_ == nullptr) return false;
    return PostMessageW(window_, message, wParam, lParam) != FALSE;
}

LRESULT CALLBACK WindowIPC::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* self = static_cast<WindowIPC*>(create->lpCreateParams);
        if (self != nullptr) self->window_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    // WM_USER itself and lower messages other than WM_COPYDATA keep default handling; the messages
    // routed here answer 0 to their sender.
    if (message > WM_USER || message == WM_COPYDATA) {
        auto* self = reinterpret_cast<WindowIPC*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        // Routed only while the object still records this window as its own. destroyOwnWindow
        // clears the user data before destroying, so late messages are dropped.
        if (self != nullptr && self->window_ == hwnd && self->handler_ != nullptr) {
            self->handler_->onHandleWindowIPC(message, wParam, lParam);
        }
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace utility
