/*
 * Ties a native window to a C++ object that receives its messages. Create registers either a new
 * class run by WindowProc or, when GetSuperClassName names a base class, a copy of that class run
 * by ControlProc, and then creates the window with `this` as its creation parameter. Subclass
 * instead takes over an existing window and routes it through ControlProc. Each procedure binds
 * the object on WM_NCCREATE and passes every later message to the virtual HandleMessage. On
 * WM_NCDESTROY it detaches the object and calls OnFinalMessage last.
 */
#include "ui/WindowWnd.h"

#include "platform/Log.h"
#include "ui/WindowManager.h"

namespace ui {

namespace {

// Windows of a superclassed or subclassed class keep their own user data; the
// object is found through this property instead.
constexpr wchar_t kObjectProperty[] = L"UiWindowObject";

}  // namespace

// Turns the rectangle into a position and a size: {10, 20, 110, 70} gives x 10, y 20, cx 100, cy
// 50.
HWND CWindowWnd::Create(HWND hwndParent, const wchar_t* name, DWORD style, DWORD exStyle, const RECT& rc,
                        HMENU hMenu) {
    return Create(hwndParent, name, style, exStyle, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, hMenu);
}

HWND CWindowWnd::Create(HWND hwndParent, const wchar_t* name, DWORD style, DWORD exStyle, int x, int y, int cx,
                        int cy, HMENU hMenu) {
    // Only one registration runs. A non-null super class name picks superclassing; otherwise a
    // plain class is registered. If registration fails, Create returns null without making a
    // window.
    if (GetSuperClassName() != nullptr && !RegisterSuperclass()) return nullptr;
    if (GetSuperClassName() == nullptr && !RegisterWindowClass()) return nullptr;
    // The procedures read `this` from lpCreateParams on WM_NCCREATE and store m_hWnd during this
    // call, and the assignment here leaves m_hWnd null when creation fails.
    m_hWnd = ::CreateWindowExW(exStyle, GetWindowClassName(), name, style, x, y, cx, cy, hwndParent, hMenu,
                               CWindowManagerUI::GetInstance(), this);
    if (m_hWnd == nullptr) {
        common::writeLog("CWindowWnd::Create", __LINE__, L"CreateWindowExW(%s) failed, err=%u", GetWindowClassName(),
                         ::GetLastError());
    }
    return m_hWnd;
}

bool CWindowWnd::RegisterWindowClass() {
    WNDCLASSW wc{};
    wc.style = GetClassStyle();
    wc.lpfnWndProc = &CWindowWnd::WindowProc;
    wc.hInstance = CWindowManagerUI::GetInstance();
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = GetWindowClassName();
    if (::RegisterClassW(&wc) != 0) return true;
    const DWORD err = ::GetLastError();
    // An existing class counts as success, so every object with the same class name can create
    // windows. Only the first registration's style applies.
    if (err == ERROR_CLASS_ALREADY_EXISTS) return true;
    common::writeLog("CWindowWnd::RegisterWindowClass", __LINE__, L"RegisterClassW(%s) failed, err=%u",
                     GetWindowClassName(), err);
    return false;
}

bool CWindowWnd::RegisterSuperclass() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    // Looks for a system class first (null instance), then for a class registered by this module.
    if (!::GetClassInfoExW(nullptr, GetSuperClassName(), &wc) &&
        !::GetClassInfoExW(CWindowManagerUI::GetInstance(), GetSuperClassName(), &wc)) {
        common::writeLog("CWindowWnd::RegisterSuperclass", __LINE__, L"no class %s, err=%u", GetSuperClassName(),
                         ::GetLastError());
        return false;
    }
    // This is set on every call, even when the derived class turns out to exist already, so each
    // object's HandleMessage can reach the base class's procedure.
    m_OldWndProc = wc.lpfnWndProc;
    // The copy keeps the base class's styles and extra bytes and only swaps in the procedure,
    // instance and name.
    wc.lpfnWndProc = &CWindowWnd::ControlProc;
    wc.hInstance = CWindowManagerUI::GetInstance();
    wc.lpszClassName = GetWindowClassName();
    if (::RegisterClassExW(&wc) != 0) return true;
    const DWORD err = ::GetLastError();
    if (err == ERROR_CLASS_ALREADY_EXISTS) return true;
    common::writeLog("CWindowWnd::RegisterSuperclass", __LINE__, L"RegisterClassExW(%s) failed, err=%u",
                     GetWindowClassName(), err);
    return false;
}

HWND CWindowWnd::Subclass(HWND hWnd) {
    // Null, destroyed, or already subclassed by this object: nothing changes.
    if (hWnd == nullptr || !::IsWindow(hWnd) || m_bSubclassed) return nullptr;
    m_hWnd = hWnd;
    ::SetPropW(hWnd, kObjectProperty, this);
    m_OldWndProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWindowWnd::ControlProc)));
    // A null previous procedure means the swap failed, so the property and state are undone.
    if (m_OldWndProc == nullptr) {
        ::RemovePropW(hWnd, kObjectProperty);
        m_OldWndProc = ::DefWindowProcW;
        m_hWnd = nullptr;
        return nullptr;
    }
    m_bSubclassed = true;
    return m_hWnd;
}

void CWindowWnd::Unsubclass() {
    if (!m_bSubclassed || m_hWnd == nullptr) return;
    // For a window already destroyed, only the object's own state is reset.
    if (::IsWindow(m_hWnd)) {
        ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_OldWndProc));
        ::RemovePropW(m_hWnd, kObjectProperty);
    }
    // Resetting this makes HandleMessage fall back to default processing afterwards.
    m_OldWndProc = ::DefWindowProcW;
    m_bSubclassed = false;
}

void CWindowWnd::ShowWindow(bool show, bool takeFocus) {
    if (!::IsWindow(m_hWnd)) return;
    ::ShowWindow(m_hWnd, show ? (takeFocus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE) : SW_HIDE);
}

void CWindowWnd::CenterWindow() {
    if (!::IsWindow(m_hWnd)) return;
    RECT rcWindow{};
    ::GetWindowRect(m_hWnd, &rcWindow);
    HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    ::GetMonitorInfoW(::MonitorFromWindow(owner != nullptr ? owner : m_hWnd, MONITOR_DEFAULTTONEAREST), &mi);
    const RECT work = mi.rcWork;
    RECT reference = work;
    // Centres on the owner's rectangle unless the owner is missing or minimised, in which case it
    // centres on the work area.
    if (owner != nullptr && !::IsIconic(owner)) ::GetWindowRect(owner, &reference);
    const int width = rcWindow.right - rcWindow.left;
    const int height = rcWindow.bottom - rcWindow.top;
    int x = (reference.left + reference.right) / 2 - width / 2;
    int y = (reference.top + reference.bottom) / 2 - height / 2;
    // Clamps into the work area. With work 0..1920, owner 1500..1900 and width 600, x = 1700 − 300
    // = 1400, and 1400 + 600 > 1920 gives x = 1320.
    if (x < work.left) {
        x = work.left;
    } else if (x + width > work.right) {
        x = work.right - width;
    }
    if (y < work.top) {
        y = work.top;
    } else if (y + height > work.bottom) {
        y = work.bottom - height;
    }
    ::SetWindowPos(m_hWnd, nullptr, x, y, -1, -1, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWindowWnd::SetIcon(UINT resourceId) {
    // Icons come from the resource instance, which can differ from the instance classes are
    // registered with.
    HINSTANCE instance = CWindowManagerUI::GetResourceInstance();
    // Shared icons stay loaded with the module, so the window never holds a freed one.
    HANDLE big = ::LoadImageW(instance, MAKEINTRESOURCEW(resourceId), IMAGE_ICON, ::GetSystemMetrics(SM_CXICON),
                              ::GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR | LR_SHARED);
    if (big != nullptr) ::SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    HANDLE small = ::LoadImageW(instance, MAKEINTRESOURCEW(resourceId), IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON),
                                ::GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR | LR_SHARED);
    if (small != nullptr) ::SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
}

void CWindowWnd::Close(UINT result) {
    if (!::IsWindow(m_hWnd)) return;
    ::PostMessageW(m_hWnd, WM_CLOSE, static_cast<WPARAM>(result), 0);
}

LRESULT CWindowWnd::SendMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return ::SendMessageW(m_hWnd, uMsg, wParam, lParam);
}

LRESULT CWindowWnd::PostMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return ::PostMessageW(m_hWnd, uMsg, wParam, lParam);
}

// For a plain class m_OldWndProc is DefWindowProcW, so this gives default handling.
LRESULT CWindowWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return ::CallWindowProcW(m_OldWndProc, m_hWnd, uMsg, wParam, lParam);
}

void CWindowWnd::OnFinalMessage(HWND) {}

LRESULT CALLBACK CWindowWnd::WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    CWindowWnd* self = nullptr;
    // Messages arriving before WM_NCCREATE find no user data and go to DefWindowProcW.
    if (uMsg == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        self = static_cast<CWindowWnd*>(create->lpCreateParams);
        if (self != nullptr) {
            self->m_hWnd = hWnd;
            ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        }
    } else {
        self = reinterpret_cast<CWindowWnd*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
        if (uMsg == WM_NCDESTROY && self != nullptr) {
            // Runs the previous procedure while the object is still bound, then clears the user
            // data so no later message reaches the object. OnFinalMessage comes last because it
            // may delete the object, and nothing uses self after it.
            const LRESULT result = ::CallWindowProcW(self->m_OldWndProc, hWnd, uMsg, wParam, lParam);
            ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, 0);
            if (self->m_bSubclassed) self->Unsubclass();
            self->m_hWnd = nullptr;
            self->OnFinalMessage(hWnd);
            return result;
        }
    }
    if (self != nullptr) return self->HandleMessage(uMsg, wParam, lParam);
    return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

LRESULT CALLBACK CWindowWnd::ControlProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    CWindowWnd* self = nullptr;
    if (uMsg == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        self = static_cast<CWindowWnd*>(create->lpCreateParams);
        if (self != nullptr) {
            self->m_hWnd = hWnd;
            ::SetPropW(hWnd, kObjectProperty, self);
        }
    } else {
        self = static_cast<CWindowWnd*>(::GetPropW(hWnd, kObjectProperty));
        if (uMsg == WM_NCDESTROY && self != nullptr) {
            const LRESULT result = ::CallWindowProcW(self->m_OldWndProc, hWnd, uMsg, wParam, lParam);
            // Unsubclass restores the procedure and removes the property. The removal afterwards
            // also covers superclassed windows, where m_bSubclassed is false.
            if (self->m_bSubclassed) self->Unsubclass();
            ::RemovePropW(hWnd, kObjectProperty);
            self->m_hWnd = nullptr;
            self->OnFinalMessage(hWnd);
            return result;
        }
    }
    if (self != nullptr) return self->HandleMessage(uMsg, wParam, lParam);
    return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

}  // namespace ui
