// The input side of the manager: mouse and key messages become control events,
// hover and pushed tracking, capture, tooltips, the Tab and shortcut keys and the
// dispatch of control timers.
#include <windowsx.h>

#include <algorithm>
#include <cwctype>

#include "ui/Control.h"
#include "ui/StringTable.h"
#include "ui/WindowManager.h"

namespace ui {

namespace {

// GetKeyState is negative while a key is down. It gives the state as of the message being handled,
// not the live hardware state.
WORD currentKeyState() {
    WORD state = 0;
    if (::GetKeyState(VK_LBUTTON) < 0) state |= UIKEYSTATE_LBUTTON;
    if (::GetKeyState(VK_RBUTTON) < 0) state |= UIKEYSTATE_RBUTTON;
    if (::GetKeyState(VK_SHIFT) < 0) state |= UIKEYSTATE_SHIFT;
    if (::GetKeyState(VK_CONTROL) < 0) state |= UIKEYSTATE_CONTROL;
    if (::GetKeyState(VK_MENU) < 0) state |= UIKEYSTATE_ALT;
    return state;
}

POINT pointOf(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

// A FindControl callback. data points to an already uppercased character, and the control's own
// shortcut is uppercased before the compare, so the match ignores case; a control with no shortcut
// (0) never matches.
CControlUI* CALLBACK matchShortcut(CControlUI* control, LPVOID data) {
    const wchar_t wanted = *static_cast<const wchar_t*>(data);
    const wchar_t own = control->GetShortcut();
    return own != 0 && static_cast<wchar_t>(std::towupper(own)) == wanted ? control : nullptr;
}

// A rich edit that keeps the Tab key for itself.
bool wantsTab(CControlUI* control) {
    // The Tab key is left to the focused control only when it is visible, enabled, a RichEdit, and
    // its "wanttab" attribute is exactly "true".
    if (control == nullptr || !control->IsVisible() || !control->IsEnabled()) return false;
    if (control->GetInterface(L"RichEdit") == nullptr) return false;
    return control->GetAttribute(L"wanttab") == L"true";
}

}  // namespace

// Every event is stamped with the tick count and the current modifier and button state. chKey is
// filled only for key events, where wParam carries the key or character.
void CWindowManagerUI::DeliverEvent(CControlUI* control, int type, WPARAM wParam, LPARAM lParam, POINT pt,
                                    CControlUI* sender) {
    if (control == nullptr) return;
    TControlEvent event;
    event.Type = type;
    event.pSender = sender;
    event.dwTimestamp = ::GetTickCount();
    event.ptMouse = pt;
    event.wKeyState = currentKeyState();
    event.wParam = wParam;
    event.lParam = lParam;
    if (type == UIEVENT_KEYDOWN || type == UIEVENT_KEYUP || type == UIEVENT_CHAR || type == UIEVENT_SYSKEY) {
        event.chKey = static_cast<wchar_t>(wParam);
    }
    control->Event(event);
}

bool CWindowManagerUI::IsMouseLeaveNeeded(CControlUI* control) const {
    const auto& list = m_tree.mouseLeaveNeeded;
    return std::find(list.begin(), list.end(), control) != list.end();
}

// The old hover and every registered leave listener get MOUSELEAVE before the new hover gets
// MOUSEENTER. Because those handlers can change the tree, the new hover is looked up again at the
// last mouse point rather than taken from the argument; that lookup only happens when there was an
// old hover.
void CWindowManagerUI::ChangeHover(CControlUI* newHover) {
    if (newHover == m_tree.hover) return;
    const POINT pt = m_tree.lastMousePos;
    if (CControlUI* old = m_tree.hover) {
        // A control destroyed by an earlier handler is no longer on the live list
        // (the tree reaps it), so it is skipped rather than reached through a stale copy.
        const std::vector<CControlUI*> listeners = m_tree.mouseLeaveNeeded;
        for (CControlUI* listener : listeners) {
            if (!IsMouseLeaveNeeded(listener)) continue;
            // The sender is the old hover only while it is still the hover; after a handler has
            // moved it, listeners get a null sender.
            DeliverEvent(listener, UIEVENT_MOUSELEAVE, 0, 0, pt, m_tree.hover == old ? old : nullptr);
        }
        // The old control gets its own leave only if no listener's handler has already changed the
        // hover.
        if (m_tree.hover == old) DeliverEvent(old, UIEVENT_MOUSELEAVE, 0, 0, pt, old);
        m_tree.hover = nullptr;
        HideTooltip();
        // The handlers may have changed the tree under the mouse.
        newHover = FindControl(pt);
        // A control that belongs to another manager is not made the hover.
        if (newHover != nullptr && newHover->GetManager() != this) newHover = nullptr;
    }
    if (newHover != nullptr) {
        m_tree.hover = newHover;
        DeliverEvent(newHover, UIEVENT_MOUSEENTER, 0, 0, pt, newHover);
    }
}

// While mouseCapture is set, WM_MOUSEMOVE keeps the current hover and WM_SETCURSOR leaves the
// cursor unchanged.
void CWindowManagerUI::SetCapture() {
    if (m_hWndPaint == nullptr) return;
    ::SetCapture(m_hWndPaint);
    m_msg.mouseCapture = true;
}

void CWindowManagerUI::ReleaseCapture() {
    m_msg.mouseCapture = false;
    ::ReleaseCapture();
}

void CWindowManagerUI::HideTooltip() {
    if (m_msg.tooltip != nullptr) {
        ::SendMessageW(m_msg.tooltip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&m_msg.toolInfo));
    }
}

// The text is copied into m_msg.toolText so that lpszText stays valid after this returns. The
// tooltip window is created on the first show and registered as a tool keyed by the paint window,
// covering the control's rectangle; later shows update that tool and activate tracking again.
void CWindowManagerUI::ShowTooltip(CControlUI* control) {
    CWideString text = control->GetToolTip();
    if (text.IsEmpty()) return;
    TranslateText(text);
    m_msg.toolText = text;
    TOOLINFOW& info = m_msg.toolInfo;
    info = TOOLINFOW{};
    // The smallest record every comctl32 version accepts.
    info.cbSize = TTTOOLINFOW_V2_SIZE;
    info.uFlags = TTF_IDISHWND;
    info.hwnd = m_hWndPaint;
    info.uId = reinterpret_cast<UINT_PTR>(m_hWndPaint);
    info.hinst = GetInstance();
    info.lpszText = const_cast<wchar_t*>(m_msg.toolText.GetData());
    info.rect = control->GetPos();
    if (m_msg.tooltip == nullptr) {
        INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES};
        ::InitCommonControlsEx(&icc);
        m_msg.tooltip = ::CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                          CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_hWndPaint,
                                          nullptr, GetInstance(), nullptr);
        // If creation fails, tooltip stays null, so the next show tries again.
        if (m_msg.tooltip == nullptr) return;
        ::SendMessageW(m_msg.tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    }
    ::SendMessageW(m_msg.tooltip, TTM_SETMAXTIPWIDTH, 0, control->GetToolTipWidth());
    ::SendMessageW(m_msg.tooltip, TTM_SETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&info));
    ::SendMessageW(m_msg.tooltip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&info));
}

// Only the low word of the native id is compared. The first live timer of this window with that id
// is delivered as UIEVENT_TIMER with its local id, and the search ends there.
void CWindowManagerUI::DispatchTimer(UINT_PTR nativeId) {
    const UINT_PTR id = LOWORD(nativeId);
    for (const TimerInfo& timer : m_tree.timers) {
        if (timer.hWnd == m_hWndPaint && timer.nativeId == id && !timer.killed) {
            CControlUI* control = timer.sender;
            const UINT localId = timer.localId;
            DeliverEvent(control, UIEVENT_TIMER, localId, 0, m_tree.lastMousePos, control);
            return;
        }
    }
}

// The filters are iterated over a copy, so a filter can unregister itself without invalidating the
// loop. The first filter that reports handled ends the message with its result. Otherwise Tab
// moves focus, a system key goes to the focus, and Alt plus a character activates a matching
// shortcut.
bool CWindowManagerUI::PreMessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
    lRes = 0;
    {
        const std::vector<IMessageFilterUI*> filters = m_msg.preFilters;
        for (IMessageFilterUI* filter : filters) {
            bool handled = false;
            const LRESULT result = filter->MessageHandler(uMsg, wParam, lParam, handled);
            if (handled) {
                lRes = result;
                return true;
            }
        }
    }
    switch (uMsg) {
    case WM_KEYDOWN:
        if (wParam == VK_TAB) {
            if (wantsTab(m_tree.focus)) return false;
            // Shift up (GetKeyState >= 0) moves forward, and Shift held moves backward.
            SetNextTabControl(::GetKeyState(VK_SHIFT) >= 0);
            return true;
        }
        return false;
    case WM_SYSKEYDOWN:
        if (m_tree.focus != nullptr) {
            CControlUI* focus = m_tree.focus;
            DeliverEvent(focus, UIEVENT_SYSKEY, wParam, lParam, m_tree.lastMousePos, focus);
        }
        return false;
    case WM_SYSCHAR: {
        if (m_tree.root == nullptr) return false;
        // Alt+f and Alt+F both look for a control whose shortcut uppercases to 'F'.
        wchar_t wanted = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(wParam)));
        CControlUI* control =
            m_tree.root->FindControl(&matchShortcut, &wanted, UIFIND_ENABLED | UIFIND_VISIBLE | UIFIND_ME_FIRST);
        if (control == nullptr) return false;
        control->SetFocus();
        control->Activate();
        return true;
    }
    default:
        return false;
    }
}

// Most cases return false, so the window's default handling still runs after the controls have
// seen the message.
bool CWindowManagerUI::HandleInputMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
    if (m_tree.root == nullptr) return false;
    switch (uMsg) {
    case WM_MOUSEMOVE: {
        if (!m_msg.mouseTracking) {
            TRACKMOUSEEVENT tme{};
            tme.cbSize = sizeof(tme);
            tme.dwFlags = TME_HOVER | TME_LEAVE;
            tme.hwndTrack = m_hWndPaint;
            // With a tooltip, the hover delay follows its initial delay; without one,
            // m_msg.hoverTime is used.
            tme.dwHoverTime = m_msg.tooltip != nullptr
                                  ? static_cast<DWORD>(::SendMessageW(m_msg.tooltip, TTM_GETDELAYTIME, TTDT_INITIAL, 0))
                                  : m_msg.hoverTime;
            // user32's own call: comctl32's wrapper only forwards to it, and would load
            // comctl32 on the first mouse move over a window that may not be drawn yet.
            ::TrackMouseEvent(&tme);
            // The tracking request is one-shot. WM_MOUSEHOVER and WM_MOUSELEAVE clear this flag,
            // so the next move arms it again.
            m_msg.mouseTracking = true;
        }
        const POINT pt = pointOf(lParam);
        m_tree.lastMousePos = pt;
        CControlUI* underMouse = FindControl(pt);
        // A point over another manager's control is left to that manager.
        if (underMouse != nullptr && underMouse->GetManager() != this) return false;
        if (!m_msg.mouseCapture) {
            ChangeHover(underMouse);
            underMouse = m_tree.hover;
        }
        // A pushed control gets every move, even off itself, until the button is released.
        CControlUI* target = m_tree.pushed != nullptr ? m_tree.pushed : underMouse;
        DeliverEvent(target, UIEVENT_MOUSEMOVE, wParam, lParam, pt, target);
        return false;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: {
        if (!m_win.noActivate) ::SetFocus(m_hWndPaint);
        const POINT pt = pointOf(lParam);
        m_tree.lastMousePos = pt;
        CControlUI* control = FindControl(pt);
        if (control == nullptr || control->GetManager() != this) return false;
        m_tree.pushed = control;
        // A double click does not move focus again.
        if (uMsg != WM_LBUTTONDBLCLK) control->SetFocus();
        // The focus handlers may have destroyed the control (the tree reaps it).
        if (m_tree.pushed != control) return false;
        // Only the left button captures the mouse; the capture lasts until WM_LBUTTONUP.
        if (uMsg != WM_RBUTTONDOWN) SetCapture();
        const int type = uMsg == WM_LBUTTONDOWN    ? UIEVENT_BUTTONDOWN
                         : uMsg == WM_LBUTTONDBLCLK ? UIEVENT_DBLCLICK
                                                    : UIEVENT_RBUTTONDOWN;
        DeliverEvent(control, type, wParam, lParam, pt, control);
        return false;
    }
    case WM_LBUTTONUP: {
        const POINT pt = pointOf(lParam);
        m_tree.lastMousePos = pt;
        CControlUI* pushed = m_tree.pushed;
        if (pushed == nullptr) return false;
        ReleaseCapture();
        // A handler run during the capture release may have replaced the pushed control; in that
        // case no button-up is sent.
        if (m_tree.pushed != pushed) return false;
        DeliverEvent(pushed, UIEVENT_BUTTONUP, wParam, lParam, pt, pushed);
        // The pushed control is cleared only if its button-up handler did not push another
        // control.
        if (m_tree.pushed == pushed) m_tree.pushed = nullptr;
        return false;
    }
    case WM_CONTEXTMENU: {
        // WM_CONTEXTMENU, like the wheel message, carries screen coordinates, which are converted
        // to client coordinates here.
        POINT pt = pointOf(lParam);
        ::ScreenToClient(m_hWndPaint, &pt);
        m_tree.lastMousePos = pt;
        CControlUI* pushed = m_tree.pushed;
        if (pushed == nullptr) return false;
        m_tree.pushed = nullptr;
        DeliverEvent(pushed, UIEVENT_CONTEXTMENU, wParam, lParam, pt, pushed);
        return false;
    }
    case WM_MOUSEWHEEL: {
        POINT pt = pointOf(lParam);
        ::ScreenToClient(m_hWndPaint, &pt);
        m_tree.lastMousePos = pt;
        CControlUI* control = FindControl(pt);
        if (control == nullptr || control->GetManager() != this) return false;
        // The sign of the wheel delta decides wParam: -120 (toward the user) gives 1 and +120
        // gives 0.
        const int delta = static_cast<short>(HIWORD(wParam));
        DeliverEvent(control, UIEVENT_SCROLLWHEEL, delta < 0 ? 1 : 0, lParam, pt, control);
        // The content under the mouse may have moved.
        ::SendMessageW(m_hWndPaint, WM_MOUSEMOVE, 0, MAKELPARAM(m_tree.lastMousePos.x, m_tree.lastMousePos.y));
        return true;
    }
    case WM_MOUSEHOVER: {
        m_msg.mouseTracking = false;
        const POINT pt = pointOf(lParam);
        CControlUI* control = FindControl(pt);
        if (control == nullptr) return false;
        if (CControlUI* hover = m_tree.hover) DeliverEvent(hover, UIEVENT_MOUSEHOVER, wParam, lParam, pt, hover);
        // The hover handler may have taken the control away.
        control = FindControl(pt);
        if (control != nullptr && control->GetManager() == this) ShowTooltip(control);
        return true;
    }
    case WM_MOUSELEAVE: {
        HideTooltip();
        // If tracking is still armed, the leave is treated as a real one. When the cursor is still
        // over the client area of the active, non-minimized window, a move at the cursor refreshes
        // the hover; otherwise a move with lParam -1 sends the point (-1, -1), above and left of
        // the client area.
        if (m_msg.mouseTracking) {
            POINT cursor{};
            ::GetCursorPos(&cursor);
            RECT rcWindow{};
            ::GetWindowRect(m_hWndPaint, &rcWindow);
            if (::PtInRect(&rcWindow, cursor) && !::IsIconic(m_hWndPaint) && ::GetActiveWindow() == m_hWndPaint &&
                ::SendMessageW(m_hWndPaint, WM_NCHITTEST, 0, MAKELPARAM(cursor.x, cursor.y)) == HTCLIENT) {
                ::ScreenToClient(m_hWndPaint, &cursor);
                ::SendMessageW(m_hWndPaint, WM_MOUSEMOVE, 0, MAKELPARAM(cursor.x, cursor.y));
            } else {
                ::SendMessageW(m_hWndPaint, WM_MOUSEMOVE, 0, static_cast<LPARAM>(-1));
            }
        }
        m_msg.mouseTracking = false;
        return false;
    }
    case WM_SETCURSOR: {
        // Only the client area is handled; borders and captions keep their system cursors.
        if (LOWORD(lParam) != HTCLIENT) return false;
        if (m_msg.mouseCapture) {
            lRes = TRUE;
            return true;
        }
        POINT pt{};
        ::GetCursorPos(&pt);
        ::ScreenToClient(m_hWndPaint, &pt);
        CControlUI* control = FindControl(pt);
        // Only controls with UIFLAG_SETCURSOR choose the cursor; for all others the default
        // handling sets it.
        if (control == nullptr || (control->GetControlFlags() & UIFLAG_SETCURSOR) == 0) return false;
        DeliverEvent(control, UIEVENT_SETCURSOR, wParam, lParam, pt, control);
        lRes = TRUE;
        return true;
    }
    case WM_KEYDOWN: {
        CControlUI* focus = m_tree.focus;
        if (focus == nullptr) return false;
        // The control that got key-down is remembered, so key-up goes to it even if focus has
        // moved in between.
        m_tree.keyPressed = focus;
        DeliverEvent(focus, UIEVENT_KEYDOWN, wParam, lParam, m_tree.lastMousePos, focus);
        return false;
    }
    case WM_KEYUP: {
        CControlUI* pressed = m_tree.keyPressed;
        if (pressed == nullptr) return false;
        m_tree.keyPressed = nullptr;
        DeliverEvent(pressed, UIEVENT_KEYUP, wParam, lParam, m_tree.lastMousePos, pressed);
        return false;
    }
    case WM_CHAR: {
        CControlUI* focus = m_tree.focus;
        if (focus == nullptr) return false;
        DeliverEvent(focus, UIEVENT_CHAR, wParam, lParam, m_tree.lastMousePos, focus);
        return false;
    }
    case WM_KILLFOCUS: {
        // wParam names the window gaining focus. When it is a native child hosted by a control,
        // that control becomes the manager's focus.
        CControlUI* owner = GetNativeWindowOwner(reinterpret_cast<HWND>(wParam));
        if (owner != nullptr) SetFocus(owner, false);
        return false;
    }
    default:
        return false;
    }
}

}  // namespace ui
