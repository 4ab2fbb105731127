/*
 * Implements the skinned window base. WM_CREATE strips the caption, builds the control tree from
 * GetSkinFile with CDialogBuilder and attaches it to the manager m_pm. HandleMessage then tries
 * the fixed per-message handlers, HandleCustomMessage, m_pm and CWindowWnd::HandleMessage in that
 * order; each stage runs only when the earlier ones leave the message unhandled. The non-client
 * handlers make the whole window client area, map the sizing border and caption band from the
 * manager's settings, and keep a maximised window on the work area. OnFinalMessage removes the
 * filter and notifier that OnCreate registered.
 */
#include "ui/WindowImplBase.h"

#include <windowsx.h>

#include <cwchar>

#include "ui/Control.h"
#include "ui/Gdi.h"

namespace ui {

namespace {

// Uses the nearest monitor, so a window off every screen still gets a work area. It returns the
// work area and can also report the full monitor rectangle.
RECT workAreaOf(HWND hWnd, RECT* monitor = nullptr) {
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    ::GetMonitorInfoW(::MonitorFromWindow(hWnd, MONITOR_DEFAULTTONEAREST), &mi);
    if (monitor != nullptr) *monitor = mi.rcMonitor;
    return mi.rcWork;
}

// Controls that keep their clicks inside the caption band.
bool isClickable(const wchar_t* className) {
    // Class names are matched without regard to case.
    return className != nullptr && (_wcsicmp(className, L"Button") == 0 || _wcsicmp(className, L"Option") == 0 ||
                                    _wcsicmp(className, L"Text") == 0);
}

}  // namespace

// Routes click notifications that arrive through NotifyPump to OnClick.
DUI_BEGIN_MESSAGE_MAP(WindowImplBase, CNotifyPump)
DUI_ON_MSGTYPE(DUI_MSGTYPE_CLICK, OnClick)
DUI_END_MESSAGE_MAP()

void WindowImplBase::OnClick(TNotifyInfo& msg) {
    if (msg.pSender == nullptr) return;
    const CWideString name = msg.pSender->GetName();
    if (name == L"closebtn") {
        // The close button ends the window with result 1, the same result Escape gives.
        Close(1);
    } else if (name == L"minbtn") {
        SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    } else if (name == L"maxbtn") {
        SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    } else if (name == L"restorebtn") {
        SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    }
}

void WindowImplBase::Notify(TNotifyInfo& msg) { NotifyPump(msg); }

CControlUI* WindowImplBase::CreateControl(const wchar_t*) { return nullptr; }

CControlUI* WindowImplBase::control(const wchar_t* name) const { return m_pm.FindControl(name); }

void WindowImplBase::setText(const wchar_t* name, const std::wstring& text) {
    if (CControlUI* c = control(name)) c->SetText(text.c_str());
}

void WindowImplBase::setVisible(const wchar_t* name, bool visible) {
    if (CControlUI* c = control(name)) c->SetVisible(visible);
}

LRESULT WindowImplBase::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM, bool& bHandled) {
    // Only Enter and Escape key presses are claimed, and only when ResponseDefaultKeyEvent returns
    // nonzero, so Enter goes on to the rest of the message chain.
    if (uMsg == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
        const LRESULT result = ResponseDefaultKeyEvent(wParam);
        bHandled = result != 0;
        return result;
    }
    return 0;
}

LRESULT WindowImplBase::ResponseDefaultKeyEvent(WPARAM key) {
    if (key == VK_ESCAPE) {
        Close(1);
        return TRUE;
    }
    return FALSE;
}

void WindowImplBase::OnFinalMessage(HWND) {
    m_pm.RemovePreMessageFilter(this);
    m_pm.RemoveNotifier(this);
    // The filter and notifier are removed before the tree is reaped, so no message or notification
    // reaches a window whose controls are gone.
    m_pm.ReapObjects(m_pm.GetRoot());
}

LONG WindowImplBase::GetStyle() {
    LONG style = static_cast<LONG>(::GetWindowLongPtrW(m_hWnd, GWL_STYLE));
    // Removing WS_CAPTION drops the system title bar; the skin draws its own.
    style &= ~WS_CAPTION;
    return style | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
}

LRESULT WindowImplBase::OnCreate(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    bHandled = TRUE;
    // The frame is asked for again only when the style changes or the window is not yet
    // where that would put it: a popup made with its final style at the default place (every
    // window here) keeps the frame it was made with, without a round trip to the system.
    const LONG style = GetStyle();
    RECT rcClient{};
    RECT rcWindow{};
    ::GetClientRect(m_hWnd, &rcClient);
    ::GetWindowRect(m_hWnd, &rcWindow);
    if (style != static_cast<LONG>(::GetWindowLongPtrW(m_hWnd, GWL_STYLE)) || !::EqualRect(&rcClient, &rcWindow)) {
        ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, style);
        ::SetWindowPos(m_hWnd, nullptr, rcClient.left, rcClient.top, rcClient.right - rcClient.left,
                       rcClient.bottom - rcClient.top, SWP_FRAMECHANGED);
    }

    // The manager is bound to the window and installed as a filter before the markup is read; the
    // builder is given &m_pm and this window as its callback.
    m_pm.Init(m_hWnd);
    m_pm.AddPreMessageFilter(this);

    CDialogBuilder builder;
    const CWideString skinFile = GetSkinFile();
    CControlUI* root = builder.Create(skinFile.GetData(), nullptr, this, &m_pm);
    // A skin that fails to load ends the process with exit code 1 after showing the builder's
    // error location and message.
    if (root == nullptr) {
        CWideString text = L"load resource errr. location:";
        text += builder.GetLastErrorLocation();
        text += L" msg:";
        text += builder.GetLastErrorMessage();
        ::MessageBoxW(nullptr, text.GetData(), L"Skin error", MB_ICONERROR);
        ::ExitProcess(1);
    }
    m_pm.AttachDialog(root);
    m_pm.AddNotifier(this);
    // InitWindow runs last, after the tree is attached and this window receives notifications, so
    // derived code can look up controls by name.
    InitWindow();
    return 0;
}

LRESULT WindowImplBase::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // Each listed handler starts with handled set; the pass-through handlers clear it so the
    // message falls to the later stages.
    BOOL handled = TRUE;
    switch (uMsg) {
    case WM_CREATE: result = OnCreate(uMsg, wParam, lParam, handled); break;
    case WM_CLOSE: result = OnClose(uMsg, wParam, lParam, handled); break;
    case WM_DESTROY: result = OnDestroy(uMsg, wParam, lParam, handled); break;
    case WM_NCACTIVATE: result = OnNcActivate(uMsg, wParam, lParam, handled); break;
    case WM_NCCALCSIZE: result = OnNcCalcSize(uMsg, wParam, lParam, handled); break;
    case WM_NCPAINT: result = OnNcPaint(uMsg, wParam, lParam, handled); break;
    case WM_NCHITTEST: result = OnNcHitTest(uMsg, wParam, lParam, handled); break;
    case WM_GETMINMAXINFO: result = OnGetMinMaxInfo(uMsg, wParam, lParam, handled); break;
    case WM_MOUSEWHEEL: result = OnMouseWheel(uMsg, wParam, lParam, handled); break;
    case WM_MOUSEHOVER: result = OnMouseHover(uMsg, wParam, lParam, handled); break;
    case WM_SIZE: result = OnSize(uMsg, wParam, lParam, handled); break;
    case WM_CHAR: result = OnChar(uMsg, wParam, lParam, handled); break;
    case WM_SYSCOMMAND: result = OnSysCommand(uMsg, wParam, lParam, handled); break;
    case WM_KEYDOWN: result = OnKeyDown(uMsg, wParam, lParam, handled); break;
    case WM_KILLFOCUS: result = OnKillFocus(uMsg, wParam, lParam, handled); break;
    case WM_SETFOCUS: result = OnSetFocus(uMsg, wParam, lParam, handled); break;
    case WM_LBUTTONDOWN: result = OnLButtonDown(uMsg, wParam, lParam, handled); break;
    case WM_LBUTTONUP: result = OnLButtonUp(uMsg, wParam, lParam, handled); break;
    case WM_MOUSEMOVE: result = OnMouseMove(uMsg, wParam, lParam, handled); break;
    default: handled = FALSE; break;
    }
    if (handled) return result;
    result = HandleCustomMessage(uMsg, wParam, lParam, handled);
    if (handled) return result;
    if (m_pm.MessageHandler(uMsg, wParam, lParam, result)) return result;
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

LRESULT WindowImplBase::OnNcActivate(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
    // While minimised the default processing runs. Otherwise it is skipped so no standard frame is
    // drawn, and TRUE is returned on deactivation (wParam 0) to let it proceed.
    if (::IsIconic(m_hWnd)) {
        bHandled = FALSE;
        return 0;
    }
    return wParam == 0 ? TRUE : FALSE;
}

LRESULT WindowImplBase::OnNcCalcSize(UINT, WPARAM wParam, LPARAM lParam, BOOL&) {
    // When the window is not maximised, returning 0 without default processing leaves the client
    // area equal to the window rectangle, so there is no frame. A maximised window gets the work
    // area instead, so it does not cover the taskbar.
    if (!::IsZoomed(m_hWnd)) return 0;
    const RECT work = workAreaOf(m_hWnd);
    if (wParam != FALSE) {
        reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] = work;
    } else {
        *reinterpret_cast<RECT*>(lParam) = work;
    }
    return WVR_REDRAW;
}

// Claiming the message with nothing drawn keeps the system from painting a frame.
LRESULT WindowImplBase::OnNcPaint(UINT, WPARAM, LPARAM, BOOL&) { return 0; }

LRESULT WindowImplBase::OnNcHitTest(UINT, WPARAM, LPARAM lParam, BOOL&) {
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ::ScreenToClient(m_hWnd, &pt);
    RECT rcClient{};
    ::GetClientRect(m_hWnd, &rcClient);
    // Sizing edges apply only when the window is not maximised. With a size box of 4 on each side,
    // a point at (2, 2) gives HTTOPLEFT.
    if (!::IsZoomed(m_hWnd)) {
        const RECT box = m_pm.GetSizeBox();
        if (pt.y < rcClient.top + box.top) {
            if (pt.x < rcClient.left + box.left) return HTTOPLEFT;
            if (pt.x > rcClient.right - box.right) return HTTOPRIGHT;
            return HTTOP;
        }
        if (pt.y > rcClient.bottom - box.bottom) {
            if (pt.x < rcClient.left + box.left) return HTBOTTOMLEFT;
            if (pt.x > rcClient.right - box.right) return HTBOTTOMRIGHT;
            return HTBOTTOM;
        }
        if (pt.x < rcClient.left + box.left) return HTLEFT;
        if (pt.x > rcClient.right - box.right) return HTRIGHT;
    }
    // The caption rectangle reads as margins left and right and a band top to bottom.
    const RECT caption = m_pm.GetCaptionRect();
    // Points inside the left or right caption margins stay client, so controls there get ordinary
    // mouse input.
    if (pt.x < rcClient.left + caption.left || pt.x >= rcClient.right - caption.right) return HTCLIENT;
    if (pt.y >= caption.top && pt.y < caption.bottom) {
        CControlUI* control = m_pm.FindControl(pt);
        // Dragging works on any control in the band except buttons, options and text; a point with
        // no control under it stays client.
        if (control != nullptr && !isClickable(control->GetClass())) return HTCAPTION;
    }
    return HTCLIENT;
}

LRESULT WindowImplBase::OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, BOOL& bHandled) {
    RECT monitor{};
    const RECT work = workAreaOf(m_hWnd, &monitor);
    auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
    // ptMaxPosition is relative to the monitor. With monitor (0,0,1920,1080) and work area
    // (0,0,1920,1040), the maximised window sits at (0,0) and measures 1920 by 1040.
    info->ptMaxPosition.x = work.left - monitor.left;
    info->ptMaxPosition.y = work.top - monitor.top;
    info->ptMaxSize.x = work.right - work.left;
    info->ptMaxSize.y = work.bottom - work.top;
    // The manager then applies "mininfo" and "maxinfo".
    bHandled = FALSE;
    return 0;
}

LRESULT WindowImplBase::OnSize(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    const SIZE corner = m_pm.GetRoundCorner();
    // Applies only to a window that is not minimised and has a nonzero round corner.
    if (!::IsIconic(m_hWnd) && (corner.cx != 0 || corner.cy != 0)) {
        RECT rcWindow{};
        ::GetWindowRect(m_hWnd, &rcWindow);
        // The +1 makes the region include the last column and row, because a region's right and
        // bottom edges are exclusive.
        OwnedRegion region(::CreateRoundRectRgn(0, 0, rcWindow.right - rcWindow.left + 1,
                                                rcWindow.bottom - rcWindow.top + 1, corner.cx, corner.cy));
        // The window owns the region once it is set; only a refused one stays ours.
        if (region && ::SetWindowRgn(m_hWnd, region.get(), TRUE) != 0) (void)region.release();
    }
    bHandled = FALSE;
    return 0;
}

LRESULT WindowImplBase::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&) {
    // The low four bits of wParam are masked off before testing. A system close is turned into
    // WM_CLOSE so it passes through OnClose.
    if ((wParam & 0xFFF0) == SC_CLOSE) {
        SendMessage(WM_CLOSE, 0, 0);
        return 0;
    }
    const bool wasZoomed = ::IsZoomed(m_hWnd) != FALSE;
    const LRESULT result = CWindowWnd::HandleMessage(uMsg, wParam, lParam);
    // Swaps the two buttons only when the command changed the maximised state, and only when both
    // are found; the "xx" names are tried as fallbacks.
    if (m_hWnd != nullptr && (::IsZoomed(m_hWnd) != FALSE) != wasZoomed) {
        CControlUI* maxButton = m_pm.FindControl(L"maxbtn");
        if (maxButton == nullptr) maxButton = m_pm.FindControl(L"maxbtnxx");
        CControlUI* restoreButton = m_pm.FindControl(L"restorebtn");
        if (restoreButton == nullptr) restoreButton = m_pm.FindControl(L"restorebtnxx");
        if (maxButton != nullptr && restoreButton != nullptr) {
            maxButton->SetVisible(wasZoomed);
            restoreButton->SetVisible(!wasZoomed);
        }
    }
    return result;
}

LRESULT WindowImplBase::OnClose(UINT, WPARAM, LPARAM, BOOL& bHandled) { return bHandled = FALSE, 0; }
LRESULT WindowImplBase::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled) { return bHandled = FALSE, 0; }
LRESULT WindowImplBase::OnMouseWheel(UINT, WPARAM, LPARAM, BOOL& bHandled) { return bHandled = FALSE, 0; }
LRESULT WindowImplBase::OnMouseHover(UINT, WPARAM, LPARAM, BOOL& bHandled) { return bHandled = FALSE, 0; }
LRESULT WindowImplBase::OnChar(UINT, WPARAM, LPARAM, BOOL& bHandled) { return bHandled = FALSE, 0; }
LRESULT WindowImplBase::OnKeyDown(UINT, WPARAM, LPARAM, BOOL& bHandled) { return bHandled = FALSE, 0; }
LRESULT WindowImplBase::OnKillFocus(UINT, WPARAM, LPARAM, BOOL& bHandled) { return bHandled = FALSE, 0; }
LRESULT WindowImplBase::OnSetFocus(UINT, WPARAM, LPARAM, BOOL& bHandled) { return bHandled = FALSE, 0; }
LRESULT WindowImplBase::OnLButtonDown(UINT, WPARAM, LPARAM, BOOL& bHandled) { return bHandled = FALSE, 0; }
LRESULT WindowImplBase::OnLButtonUp(UINT, WPARAM, LPARAM, BOOL& bHandled) { return bHandled = FALSE, 0; }
LRESULT WindowImplBase::OnMouseMove(UINT, WPARAM, LPARAM, BOOL& bHandled) { return bHandled = FALSE, 0; }
LRESULT WindowImplBase::HandleCustomMessage(UINT, WPARAM, LPARAM, BOOL& bHandled) { return bHandled = FALSE, 0; }

}  // namespace ui
