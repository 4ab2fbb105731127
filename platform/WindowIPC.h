// Window-message IPC between two processes of the installer: the first instance
// creates a hidden window of a known class; a later one finds it and posts to it.
#pragma once

#include <windows.h>

#include <string>

namespace utility {

class IWindowIPCHandle {
public:
    // A message above WM_USER, or WM_COPYDATA, that reached the IPC window.
    virtual void onHandleWindowIPC(UINT message, WPARAM wParam, LPARAM lParam) = 0;

protected:
    ~IWindowIPCHandle() = default;
};

class WindowIPC {
public:
    WindowIPC() = default;
    // Destroys the window this object created; a peer's window is left alone.
    ~WindowIPC();
    WindowIPC(const WindowIPC&) = delete;
    WindowIPC& operator=(const WindowIPC&) = delete;

    // Registers the class and creates this end's hidden top-level window; messages reach
    // the handler on the creating thread.
    [[nodiscard]] bool create(const std::wstring& className, IWindowIPCHandle* handler);
    // Finds the peer's top-level window by class (and window name when not empty).
    [[nodiscard]] bool open(const std::wstring& className, const std::wstring& windowName);
    [[nodiscard]] bool open(const std::wstring& className) { return open(className, std::wstring()); }
    bool post(UINT message, WPARAM wParam, LPARAM lParam);

    HWND window() const { return window_; }

private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void destroyOwnWindow();

    HWND window_ = nullptr;
    bool ownsWindow_ = false;
    IWindowIPCHandle* handler_ = nullptr;
};

}  // namespace utility
