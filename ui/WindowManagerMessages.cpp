// The window side of the manager: binding to the native window, the share of every
// window message the window itself leaves, double-buffered and per-pixel layered
// painting, invalidation and the process-wide message loop.
#include <windows.h>
#include <imm.h>
#include <windowsx.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "platform/LapClock.h"
#include "platform/Log.h"
#include "platform/MemoryMark.h"
#include "platform/OwnedHandle.h"
#include "platform/StartupGate.h"
#include "ui/Control.h"
#include "ui/DispatchWatch.h"
#include "ui/FrameSteps.h"
#include "ui/PixelOps.h"
#include "ui/RenderHelper.h"
#include "ui/WindowManager.h"

namespace ui {

namespace {

// OnPaintMessage's flags without a DC: the layered repaint timer asks for the frame.
constexpr UINT kLayeredTick = ~0u;

std::vector<CWindowManagerUI*>& managerList() {
    static std::vector<CWindowManagerUI*> list;
    return list;
}

template <typename T>
bool addOnce(std::vector<T*>& list, T* item) {
    if (item == nullptr || std::find(list.begin(), list.end(), item) != list.end()) return false;
    list.push_back(item);
    return true;
}

template <typename T>
bool removeItem(std::vector<T*>& list, T* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

// The first frame of the process has reached the screen: work held back until then may
// start (utility::waitForStartupGate). A launch benchmark that started this process waits
// on an event of this name to time the start-up from outside, alike for every program it
// starts; without one, this is a single failed lookup per process. The event and the mark
// come before the gate opens: what starts behind it (the reporter's and the configuration
// fetch's threads, about 1 MiB of stack each under Wine) is not the first frame's.
void announceFirstFrame() {
    static bool announced = false;
    if (announced) return;
    announced = true;
    // Whatever the first frame did not draw of the pictures decoded for it is not kept.
    CWindowManagerUI::DropFirstPictures();
    utility::memoryMark(L"first frame");
    wchar_t name[64];
    std::swprintf(name, 64, L"Local\\VelmarokFirstFrame.%lu", ::GetCurrentProcessId());
    utility::OwnedHandle event(::OpenEventW(EVENT_MODIFY_STATE, FALSE, name));
    if (event) ::SetEvent(event.get());
    utility::openStartupGate();
    utility::memoryMark(L"background started");
}

// A large change of a layered window that is already shown (a page switch) is composed
// in bands of rows of about this many pixels, one message each, and presented when the
// last band is composed. In one message, a whole 640x400 frame held the UI thread for
// 20-50 ms when a download shared the processor; each band is clipped as any changed
// part is, so the frame presented is the one a whole repaint makes.
constexpr LONG kBandPixels = 640 * 100;

// Clamps r to the bitmap and answers false when nothing is left.
bool clampToSize(RECT& r, SIZE size) {
    RECT bounds{0, 0, size.cx, size.cy};
    return ::IntersectRect(&r, &r, &bounds) != FALSE;
}

CControlUI* CALLBACK collectUpdate(CControlUI* control, LPVOID data) {
    static_cast<std::vector<CControlUI*>*>(data)->push_back(control);
    return nullptr;
}

BOOL CALLBACK printChild(HWND child, LPARAM data) {
    auto* target = reinterpret_cast<std::pair<HWND, HDC>*>(data);
    if (::GetParent(child) != target->first || !::IsWindowVisible(child)) return TRUE;
    RECT rc{};
    ::GetWindowRect(child, &rc);
    ::MapWindowPoints(nullptr, target->first, reinterpret_cast<POINT*>(&rc), 2);
    POINT old{};
    ::SetWindowOrgEx(target->second, -rc.left, -rc.top, &old);
    ::SendMessageW(child, WM_PRINT, reinterpret_cast<WPARAM>(target->second),
                   PRF_CHECKVISIBLE | PRF_CHILDREN | PRF_CLIENT | PRF_NONCLIENT);
    ::SetWindowOrgEx(target->second, old.x, old.y, nullptr);
    return TRUE;
}

}  // namespace

CWindowManagerUI::MessageState::MessageState(CWindowManagerUI* owner) : manager(owner) {
    managerList().push_back(owner);
}

CWindowManagerUI::MessageState::~MessageState() {
    removeItem(managerList(), manager);
    presenter.Stop();
    offscreen.reset();
    mask.reset();
    if (tooltip != nullptr && ::IsWindow(tooltip)) ::DestroyWindow(tooltip);
    tooltip = nullptr;
    if (manager->m_hDcPaint != nullptr && manager->m_hWndPaint != nullptr && ::IsWindow(manager->m_hWndPaint)) {
        ::ReleaseDC(manager->m_hWndPaint, manager->m_hDcPaint);
    }
    manager->m_hDcPaint = nullptr;
}

const std::vector<CWindowManagerUI*>& CWindowManagerUI::GetManagers() { return managerList(); }

void CWindowManagerUI::Init(HWND hWnd, const wchar_t* name) {
    m_msg.name = name ? name : L"";
    if (m_hWndPaint != hWnd) {
        if (m_hDcPaint != nullptr && m_hWndPaint != nullptr) ::ReleaseDC(m_hWndPaint, m_hDcPaint);
        m_hWndPaint = hWnd;
        m_hDcPaint = hWnd ? ::GetDC(hWnd) : nullptr;
    }
    if (hWnd != nullptr) SetDpi(QueryWindowDpi(hWnd));
    // Attributes read from markup before the window existed take effect now.
    if (hWnd != nullptr && m_win.layered) {
        m_win.layered = false;
        SetLayered(true);
    }
}

bool CWindowManagerUI::AddPreMessageFilter(IMessageFilterUI* filter) { return addOnce(m_msg.preFilters, filter); }
bool CWindowManagerUI::RemovePreMessageFilter(IMessageFilterUI* filter) { return removeItem(m_msg.preFilters, filter); }
bool CWindowManagerUI::AddMessageFilter(IMessageFilterUI* filter) { return addOnce(m_msg.filters, filter); }
bool CWindowManagerUI::RemoveMessageFilter(IMessageFilterUI* filter) { return removeItem(m_msg.filters, filter); }
bool CWindowManagerUI::AddTranslateAccelerator(ITranslateAccelerator* accelerator) {
    return addOnce(m_msg.accelerators, accelerator);
}
bool CWindowManagerUI::RemoveTranslateAccelerator(ITranslateAccelerator* accelerator) {
    return removeItem(m_msg.accelerators, accelerator);
}
bool CWindowManagerUI::AddPostPaint(CControlUI* control) { return addOnce(m_msg.postPaint, control); }
bool CWindowManagerUI::RemovePostPaint(CControlUI* control) { return removeItem(m_msg.postPaint, control); }

bool CWindowManagerUI::AddNativeWindow(CControlUI* control, HWND hChildWnd) {
    if (control == nullptr || hChildWnd == nullptr) return false;
    for (auto& entry : m_msg.nativeWindows) {
        if (entry.first == hChildWnd) return false;
    }
    m_msg.nativeWindows.emplace_back(hChildWnd, control);
    return true;
}

bool CWindowManagerUI::RemoveNativeWindow(HWND hChildWnd) {
    auto& list = m_msg.nativeWindows;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->first == hChildWnd) {
            list.erase(it);
            return true;
        }
    }
    return false;
}

CControlUI* CWindowManagerUI::GetNativeWindowOwner(HWND hChildWnd) const {
    for (const auto& entry : m_msg.nativeWindows) {
        if (entry.first == hChildWnd) return entry.second;
    }
    return nullptr;
}

void CWindowManagerUI::ForgetPaintReferences(CControlUI* control) {
    m_backdrop.ControlGone(control);  // its address may come back as another control's
    removeItem(m_msg.postPaint, control);
    auto& list = m_msg.nativeWindows;
    list.erase(std::remove_if(list.begin(), list.end(), [control](const auto& entry) { return entry.second == control; }),
               list.end());
}

bool CWindowManagerUI::TranslateAccelerator(MSG* msg) {
    const std::vector<ITranslateAccelerator*> list = m_msg.accelerators;
    for (ITranslateAccelerator* accelerator : list) {
        if (accelerator->TranslateAccelerator(msg) == S_OK) return true;
    }
    return false;
}

// ---- invalidation and layered mode ----

void CWindowManagerUI::Invalidate() {
    if (m_hWndPaint == nullptr) return;
    if (m_win.layered) {
        RECT rc{};
        ::GetClientRect(m_hWndPaint, &rc);
        MarkLayeredDirty(rc);
    } else {
        ::InvalidateRect(m_hWndPaint, nullptr, FALSE);
    }
}

void CWindowManagerUI::Invalidate(RECT rc) {
    if (rc.left < 0) rc.left = 0;
    if (rc.top < 0) rc.top = 0;
    if (rc.right < rc.left) rc.right = rc.left;
    if (rc.bottom < rc.top) rc.bottom = rc.top;
    if (m_hWndPaint == nullptr) return;
    if (m_win.layered) {
        MarkLayeredDirty(rc);
    } else {
        ::InvalidateRect(m_hWndPaint, &rc, FALSE);
    }
}

// A layered window gets no WM_PAINT: its repaint timer presents what was invalidated.
// The timer runs only while something waits to be presented, so an unchanging window
// costs no wake-ups.
void CWindowManagerUI::MarkLayeredDirty(const RECT& rc) {
    ::UnionRect(&m_msg.layeredDirty, &m_msg.layeredDirty, &rc);
    if (!m_msg.layeredTimer && !::IsRectEmpty(&m_msg.layeredDirty)) {
        m_msg.layeredTimer = ::SetTimer(m_hWndPaint, UITIMER_LAYEREDPAINT, 10, nullptr) != 0;
    }
}

void CWindowManagerUI::StopLayeredTimer() {
    if (m_msg.layeredTimer) ::KillTimer(m_hWndPaint, UITIMER_LAYEREDPAINT);
    m_msg.layeredTimer = false;
}

void CWindowManagerUI::SetLayered(bool layered) {
    if (m_hWndPaint == nullptr) {
        // Remembered until Init binds a window.
        m_win.layered = layered;
        m_win.layeredChanged = true;
        return;
    }
    if (layered == m_win.layered) return;
    if (layered) {
        if (GetOSMajorVersion() <= 5) return;
        if ((::GetWindowLongPtrW(m_hWndPaint, GWL_STYLE) & WS_CHILD) != 0) return;
        if (updateLayeredWindowFn() == nullptr) return;
        const LONG_PTR exStyle = ::GetWindowLongPtrW(m_hWndPaint, GWL_EXSTYLE);
        ::SetWindowLongPtrW(m_hWndPaint, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
    } else {
        const LONG_PTR exStyle = ::GetWindowLongPtrW(m_hWndPaint, GWL_EXSTYLE);
        ::SetWindowLongPtrW(m_hWndPaint, GWL_EXSTYLE, exStyle & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
        StopLayeredTimer();
        m_msg.presenter.Stop();
        m_msg.layeredDirty = RECT{};
    }
    m_win.layered = layered;
    m_win.layeredChanged = true;
    // The back buffer's kind follows the mode.
    m_msg.offscreen.reset();
    if (m_tree.root != nullptr) m_tree.root->NeedUpdate();
    m_tree.updateNeeded = true;
    Invalidate();
}

// ---- message dispatch ----

bool CWindowManagerUI::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
    lRes = 0;
    if (m_hWndPaint == nullptr) return false;

    {
        const std::vector<IMessageFilterUI*> filters = m_msg.filters;
        for (IMessageFilterUI* filter : filters) {
            bool handled = false;
            const LRESULT result = filter->MessageHandler(uMsg, wParam, lParam, handled);
            if (!handled) continue;
            lRes = result;
            switch (uMsg) {
            case WM_MOUSEMOVE:
            case WM_LBUTTONDOWN:
            case WM_LBUTTONDBLCLK:
            case WM_LBUTTONUP:
            case WM_RBUTTONDOWN:
            case WM_RBUTTONUP: {
                m_tree.lastMousePos = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
                break;
            }
            case WM_CONTEXTMENU:
            case WM_MOUSEWHEEL: {
                POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
                ::ScreenToClient(m_hWndPaint, &pt);
                m_tree.lastMousePos = pt;
                break;
            }
            default:
                break;
            }
            return true;
        }
    }

    if (m_win.layered) {
        switch (uMsg) {
        case WM_NCCALCSIZE:
        case WM_NCPAINT:
            lRes = 0;
            return true;
        case WM_NCACTIVATE:
            if (!::IsIconic(m_hWndPaint)) {
                lRes = wParam == 0 ? TRUE : FALSE;
                return true;
            }
            break;
        default:
            break;
        }
    }

    switch (uMsg) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
        HWND child = nullptr;
        if (uMsg == WM_COMMAND) {
            child = reinterpret_cast<HWND>(lParam);
        } else if (uMsg == WM_NOTIFY) {
            auto* header = reinterpret_cast<NMHDR*>(lParam);
            child = header ? header->hwndFrom : nullptr;
        } else {
            child = reinterpret_cast<HWND>(lParam);
        }
        if (child == nullptr || !::IsWindow(child)) return false;
        lRes = ::SendMessageW(child, uMsg + UIMSG_REFLECT_OFFSET, wParam, lParam);
        return true;
    }
    case WM_CLOSE: {
        const POINT pt = m_tree.lastMousePos;
        if (m_tree.hover != nullptr) {
            CControlUI* hover = m_tree.hover;
            DeliverEvent(hover, UIEVENT_MOUSELEAVE, 0, 0, pt, hover);
        }
        if (m_tree.pushed != nullptr) {
            CControlUI* pushed = m_tree.pushed;
            DeliverEvent(pushed, UIEVENT_BUTTONUP, 0, 0, pt, pushed);
        }
        SetFocus(nullptr, false);
        if (::GetActiveWindow() == m_hWndPaint) {
            HWND next = (::GetWindowLongPtrW(m_hWndPaint, GWL_STYLE) & WS_CHILD) != 0 ? ::GetParent(m_hWndPaint)
                                                                                     : ::GetWindow(m_hWndPaint, GW_OWNER);
            if (next != nullptr) ::SetFocus(next);
        }
        if (m_msg.tooltip != nullptr) {
            ::DestroyWindow(m_msg.tooltip);
            m_msg.tooltip = nullptr;
        }
        return false;
    }
    case WM_DESTROY:
        // Nothing paints into a dying window; its DC and timer go with it. A present
        // running on the present thread ends first, and none begins after.
        m_msg.presenter.Stop();
        StopLayeredTimer();
        m_msg.offscreen.reset();
        m_msg.mask.reset();
        m_backdrop.Release();
        if (m_msg.tooltip != nullptr) {
            ::DestroyWindow(m_msg.tooltip);
            m_msg.tooltip = nullptr;
        }
        if (m_hDcPaint != nullptr) {
            ::ReleaseDC(m_hWndPaint, m_hDcPaint);
            m_hDcPaint = nullptr;
        }
        return false;
    case WM_ERASEBKGND:
        lRes = 1;
        return true;
    case WM_WINDOWPOSCHANGING:
        // A layered window about to move, change size or show or hide: the present thread
        // presents in place only, so the frames from here on are presented on this thread
        // with the window's new place, and none of the thread's lands after the change.
        if (m_win.layered && !m_msg.presentingHere && lParam != 0) {
            const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
            const bool shows = (pos->flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)) != 0;
            if (shows || (pos->flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE)) {
                if (shows) m_msg.presented = false;
                QuiescePresenter();
            }
        }
        return false;
    case UIMSG_PRESENTED:
        // The present thread ended a present: the frame that waited for it goes next, and
        // what failed there is presented here (whole, with place and size).
        if (m_win.layered && m_msg.presenter.TakeFailure()) m_msg.presented = false;
        if (m_win.layered && !m_msg.bandsLeft && (m_msg.presenter.IsWaiting() || !m_msg.presented) &&
            !m_tree.updateNeeded &&
            m_msg.offscreen.bits() != nullptr && ::IsWindowVisible(m_hWndPaint) && !::IsIconic(m_hWndPaint)) {
            RECT rcClient{};
            ::GetClientRect(m_hWndPaint, &rcClient);
            if (m_msg.offscreen.hasSize(SIZE{rcClient.right, rcClient.bottom})) PresentLayered();
        }
        return true;
    case WM_PAINT:
        return OnPaintMessage(nullptr, 0);
    case WM_PRINTCLIENT:
        if (m_tree.root == nullptr) return false;
        return OnPaintMessage(reinterpret_cast<HDC>(wParam), static_cast<UINT>(lParam));
    case WM_SIZE: {
        if (m_tree.focus != nullptr) {
            CControlUI* focus = m_tree.focus;
            DeliverEvent(focus, UIEVENT_WINDOWSIZE, wParam, lParam, m_tree.lastMousePos, focus);
        }
        if (m_tree.root != nullptr) m_tree.root->NeedUpdate();
        m_tree.updateNeeded = true;
        if (m_win.layered) Invalidate();
        return true;
    }
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        const SIZE minInfo = GetMinInfo();
        const SIZE maxInfo = GetMaxInfo();
        if (minInfo.cx > 0) info->ptMinTrackSize.x = minInfo.cx;
        if (minInfo.cy > 0) info->ptMinTrackSize.y = minInfo.cy;
        if (maxInfo.cx > 0) info->ptMaxTrackSize.x = maxInfo.cx;
        if (maxInfo.cy > 0) info->ptMaxTrackSize.y = maxInfo.cy;
        return false;
    }
    case WM_DPICHANGED: {
        // Moved to a monitor of another DPI: take the new scale first, so that the
        // first frame at the suggested size is already laid out and drawn at it.
        SetDpi(LOWORD(wParam));
        if (const auto* suggested = reinterpret_cast<const RECT*>(lParam)) {
            ::SetWindowPos(m_hWndPaint, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                           suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        }
        lRes = 0;
        return true;
    }
    case WM_MOUSEACTIVATE:
        if (m_win.noActivate) {
            lRes = MA_NOACTIVATE;
            return true;
        }
        return false;
    case WM_TIMER:
        if (wParam == UITIMER_LAYEREDPAINT) {
            if (m_win.layered && !::IsRectEmpty(&m_msg.layeredDirty) && ::IsWindowVisible(m_hWndPaint) &&
                !::IsIconic(m_hWndPaint)) {
                OnPaintMessage(nullptr, kLayeredTick);
            }
            if (::IsRectEmpty(&m_msg.layeredDirty)) StopLayeredTimer();
            return true;
        }
        DispatchTimer(wParam);
        return true;
    case UIMSG_ASYNCNOTIFY:
        DeliverQueuedWork();
        return true;
    default:
        break;
    }
    return HandleInputMessage(uMsg, wParam, lParam, lRes);
}

// ---- painting ----

void CWindowManagerUI::UpdateLayout() {
    RECT rcClient{};
    ::GetClientRect(m_hWndPaint, &rcClient);
    if (::IsRectEmpty(&rcClient)) return;
    m_tree.updateNeeded = false;
    if (m_tree.root->IsUpdateNeeded()) {
        // The back buffer and the layered mask stay: the frame makes them anew only when
        // the client's size changed (OnPaintMessage, PaintLayered) or the scale (SetDpi).
        // Recreating them on every page switch cost the present a fresh surface. The
        // backdrop is composed again, since the tree's order may have changed.
        m_backdrop.Forget();
        m_tree.root->SetPos(rcClient, true);
    } else {
        std::vector<CControlUI*> dirty;
        m_tree.root->FindControl(&collectUpdate, &dirty, UIFIND_VISIBLE | UIFIND_ME_FIRST | UIFIND_UPDATETEST);
        for (CControlUI* control : dirty) {
            if (control->IsFloat()) {
                control->SetPos(control->GetRelativePos(), true);
            } else {
                control->SetPos(control->GetPos(), true);
            }
        }
    }
}

bool CWindowManagerUI::OnPaintMessage(HDC printDc, UINT printFlags) {
    if (printDc != nullptr) {
        RECT rcClient{};
        ::GetClientRect(m_hWndPaint, &rcClient);
        m_tree.root->DoPaint(printDc, rcClient, nullptr);
        if ((printFlags & PRF_CHILDREN) != 0) {
            std::pair<HWND, HDC> target{m_hWndPaint, printDc};
            ::EnumChildWindows(m_hWndPaint, &printChild, reinterpret_cast<LPARAM>(&target));
        }
        return true;
    }
    if (m_tree.root == nullptr) {
        PAINTSTRUCT ps{};
        ::BeginPaint(m_hWndPaint, &ps);
        ::EndPaint(m_hWndPaint, &ps);
        return true;
    }
    if (m_msg.painting) return true;

    RECT rcClient{};
    ::GetClientRect(m_hWndPaint, &rcClient);
    RECT rcPaint{};
    if (m_win.layered) {
        if (::IsRectEmpty(&m_msg.layeredDirty) && !m_tree.updateNeeded) {
            PAINTSTRUCT ps{};
            ::BeginPaint(m_hWndPaint, &ps);
            ::EndPaint(m_hWndPaint, &ps);
            return true;
        }
    } else if (!::GetUpdateRect(m_hWndPaint, &rcPaint, FALSE)) {
        // Still validated, or an internal paint request would come back forever.
        PAINTSTRUCT ps{};
        ::BeginPaint(m_hWndPaint, &ps);
        ::EndPaint(m_hWndPaint, &ps);
        return true;
    }

    // The parts of one frame, timed; a frame longer than a frame's time is logged with them,
    // so that a stall the message loop reports can be traced to layout, composing or present.
    utility::LapClock clock;
    if (FrameSteps::On()) FrameSteps::Reset();
    // A layered window resolves a pending focus once laid out: asked before, it would
    // wait for the layout with a second frame of the whole window.
    if (m_tree.focusNeeded && !(m_win.layered && m_tree.updateNeeded)) SetNextTabControl();

    if (m_tree.updateNeeded) {
        UpdateLayout();
        if (m_tree.firstLayout) {
            m_tree.firstLayout = false;
            SendNotify(m_tree.root, DUI_MSGTYPE_WINDOWINIT, 0, 0, false);
            if (m_hWndPaint == nullptr || m_tree.root == nullptr) return true;  // the window went away meanwhile
            if (m_win.layered && m_win.layeredChanged) {
                // The window turned layered before its first frame: that frame is the whole
                // client, presented now rather than a repaint-timer tick later.
                if (m_tree.updateNeeded) UpdateLayout();
            }
        }
    }
    if (m_win.layered && m_tree.focusNeeded) SetNextTabControl();
    if (m_win.layered) {
        // Only what changed: the layout has added what it moved to the dirty rectangle.
        // A changed layered state (a new shape) takes the whole frame.
        rcPaint = m_win.layeredChanged ? rcClient : m_msg.layeredDirty;
    }
    if (!::IntersectRect(&rcPaint, &rcPaint, &rcClient)) {
        m_msg.layeredDirty = RECT{};
        PAINTSTRUCT ps{};
        ::BeginPaint(m_hWndPaint, &ps);
        ::EndPaint(m_hWndPaint, &ps);
        return true;
    }
    const SIZE clientSize{rcClient.right - rcClient.left, rcClient.bottom - rcClient.top};
    RECT leftover{};
    if (m_win.layered && !m_win.layeredChanged && m_msg.presented && m_msg.offscreen.hasSize(clientSize)) {
        const LONG width = rcPaint.right - rcPaint.left;
        const LONG rows = std::max<LONG>(kBandPixels / std::max<LONG>(width, 1), 1);
        if (rcPaint.bottom - rcPaint.top > rows + rows / 2) {
            leftover = rcPaint;
            leftover.top = rcPaint.top + rows;
            rcPaint.bottom = leftover.top;
        }
    }
    m_msg.layeredDirty = leftover;
    const bool lastBand = ::IsRectEmpty(&leftover) != FALSE;
    const double layoutMs = clock.lap();

    if (m_msg.offscreen.ok() && !m_msg.offscreen.hasSize(clientSize)) m_msg.offscreen.reset();
    if (m_msg.offscreenPaint && !m_msg.offscreen.ok()) {
        const auto kind = m_win.layered ? MemoryCanvas::Kind::Dib32 : MemoryCanvas::Kind::Compatible;
        if (!m_msg.offscreen.create(m_hDcPaint, clientSize.cx, clientSize.cy, kind)) {
            common::writeLog("CWindowManagerUI::OnPaintMessage", __LINE__, L"back buffer failed, err=%u",
                             ::GetLastError());
        }
    }

    // A layered frame the repaint timer asks for is drawn into the back buffer and has no
    // update region to validate: the system's paint calls, a round trip each to Wine's
    // server on every band, are left out (a WM_PAINT that comes still validates).
    const bool systemPaint = !(printFlags == kLayeredTick && m_win.layered && m_msg.offscreen.ok());
    PAINTSTRUCT ps{};
    if (systemPaint) {
        FrameSteps::Step timed(FrameSteps::PaintCalls);
        ::BeginPaint(m_hWndPaint, &ps);
    }
    m_msg.painting = true;
    const bool buffered = m_msg.offscreen.ok();
    HDC target = buffered ? m_msg.offscreen.dc() : ps.hdc;
    const int saved = ::SaveDC(target);

    // A layered frame starts from the backdrop: the layers that do not change, composed
    // when they last did. Only the live controls are drawn over it.
    if (m_win.layeredChanged) m_backdrop.Forget();
    const unsigned composedBefore = m_backdrop.Composed();
    const bool backdrop = buffered && m_win.layered && m_msg.offscreen.bits() != nullptr &&
                          m_backdrop.Ready(m_hDcPaint, m_tree.root, rcClient);
    if (backdrop) {
        RECT r = rcPaint;
        if (clampToSize(r, m_msg.offscreen.size())) {
            ::GdiFlush();
            m_backdrop.CopyTo(m_msg.offscreen.bits(), r);
        }
    } else if (buffered && m_win.layered && m_win.layeredImage.sDrawString.IsEmpty() &&
               m_msg.offscreen.bits() != nullptr) {
        RECT r = rcPaint;
        if (clampToSize(r, m_msg.offscreen.size())) {
            for (LONG y = r.top; y < r.bottom; ++y) {
                BYTE* row = m_msg.offscreen.bits() + (static_cast<size_t>(y) * m_msg.offscreen.width() + r.left) * 4;
                std::memset(row, 0, static_cast<size_t>(r.right - r.left) * 4);
            }
        }
    }
    CBackdrop::PassScope pass(m_backdrop, backdrop ? CBackdrop::Pass::OverBackdrop : CBackdrop::Pass::All);
    const double backdropMs = clock.lap();

    m_tree.root->DoPaint(target, rcPaint, nullptr);
    if (buffered) {
        for (const auto& entry : m_msg.nativeWindows) {
            HWND child = entry.first;
            if (!::IsWindow(child) || !::IsWindowVisible(child)) continue;
            RECT rcChild{};
            ::GetWindowRect(child, &rcChild);
            ::MapWindowPoints(nullptr, m_hWndPaint, reinterpret_cast<POINT*>(&rcChild), 2);
            POINT old{};
            ::SetWindowOrgEx(target, -rcChild.left, -rcChild.top, &old);
            ::SendMessageW(child, WM_PRINT, reinterpret_cast<WPARAM>(target),
                           PRF_CHECKVISIBLE | PRF_CHILDREN | PRF_CLIENT | PRF_OWNED);
            ::SetWindowOrgEx(target, old.x, old.y, nullptr);
        }
    }
    {
        const std::vector<CControlUI*> postPaint = m_msg.postPaint;
        for (CControlUI* control : postPaint) {
            if (std::find(m_msg.postPaint.begin(), m_msg.postPaint.end(), control) == m_msg.postPaint.end()) continue;
            control->DoPostPaint(target, rcPaint);
        }
    }
    ::RestoreDC(target, saved);
    const double controlsMs = clock.lap();

    double maskMs = 0;
    if (buffered && m_win.layered) {
        maskMs = PaintLayered(rcPaint, rcClient, lastBand);
    } else if (buffered) {
        ::BitBlt(ps.hdc, rcPaint.left, rcPaint.top, rcPaint.right - rcPaint.left, rcPaint.bottom - rcPaint.top,
                 m_msg.offscreen.dc(), rcPaint.left, rcPaint.top, SRCCOPY);
    }
    if (m_win.showDirty && !m_win.layered) {
        HGDIOBJ oldPen = ::SelectObject(ps.hdc, GetUpdateRectPen());
        HGDIOBJ oldBrush = ::SelectObject(ps.hdc, ::GetStockObject(HOLLOW_BRUSH));
        ::Rectangle(ps.hdc, rcPaint.left, rcPaint.top, rcPaint.right, rcPaint.bottom);
        ::SelectObject(ps.hdc, oldPen);
        ::SelectObject(ps.hdc, oldBrush);
    }
    if (systemPaint) {
        FrameSteps::Step timed(FrameSteps::PaintCalls);
        ::EndPaint(m_hWndPaint, &ps);
    }
    const double presentMs = clock.lap();
    if (clock.total() > (FrameSteps::On() ? FrameSteps::Threshold() : DispatchWatch::kFrameMs)) {
        wchar_t steps[640] = {};
        if (FrameSteps::On()) FrameSteps::Describe(steps, 640);
        common::writeLog("CWindowManagerUI::OnPaintMessage", __LINE__,
                         L"frame %.1f ms (%ldx%ld at %ld,%ld): layout %.1f, back buffer and backdrop %.1f (%s), "
                         L"controls %.1f, mask %.1f, present %.1f (%s)%s%s",
                         clock.total(), rcPaint.right - rcPaint.left, rcPaint.bottom - rcPaint.top, rcPaint.left,
                         rcPaint.top, layoutMs, backdropMs,
                         m_backdrop.Composed() != composedBefore ? L"composed" : L"copied", controlsMs, maskMs,
                         presentMs - maskMs,
                         !lastBand ? L"a band, presented with the last" : m_msg.handedHere ? L"here" : L"handed",
                         steps[0] ? L"; " : L"", steps);
    }
    m_msg.painting = false;
    m_win.layeredChanged = false;
    ::UnionRect(&m_msg.bands, &m_msg.bands, &rcPaint);
    m_msg.bandsLeft = !lastBand;
    ReleaseOneOffImages();
    if (!lastBand) {
        // The next band follows the messages waiting now rather than a timer tick later.
        ::PostMessageW(m_hWndPaint, WM_TIMER, UITIMER_LAYEREDPAINT, 0);
        return true;
    }
    ++m_msg.frames;
    m_msg.lastFrame = m_msg.bands;
    m_msg.bands = RECT{};
    if (buffered || !m_win.layered) announceFirstFrame();
    if (m_tree.updateNeeded) Invalidate();
    return true;
}

double CWindowManagerUI::PaintLayered(const RECT& rcPaint, const RECT& rcClient, bool present) {
    utility::LapClock clock;
    const SIZE size = m_msg.offscreen.size();
    if (!m_win.layeredImage.sDrawString.IsEmpty()) {
        if (m_win.layeredChanged || !m_msg.mask.hasSize(size)) {
            OneOffDraw oneOff(*this);  // the mask keeps only the alpha
            (void)m_msg.mask.Draw(m_hDcPaint, size, [&](HDC dc) {
                CRenderHelper::DrawImageInfo(dc, this, rcClient, rcClient, m_win.layeredImage);
            });
        }
        RECT r = rcPaint;
        if (clampToSize(r, size)) m_msg.mask.ApplyTo(m_msg.offscreen.bits(), r);
    }
    const double maskMs = clock.lap();
    m_msg.presenter.Composed(rcPaint);
    if (present) {
        PresentLayered();
    } else {
        m_msg.presenter.CopyAhead(m_msg.offscreen);
    }
    return maskMs;
}

void CWindowManagerUI::QuiescePresenter() {
    const RECT unshown = m_msg.presenter.Quiesce();
    // What the thread was to show is composed and presented again by the next frame.
    if (!::IsRectEmpty(&unshown)) MarkLayeredDirty(unshown);
}

void CWindowManagerUI::PresentLayered() {
    RECT rcWindow{};
    ::GetWindowRect(m_hWndPaint, &rcWindow);
    // A window that stays where and as large as it was last presented is handed no place
    // or size: given them, the system moves the window to where it already is on every
    // frame, which under Wine costs a frame of its own. Such a frame goes to the present
    // thread, whose present no longer holds this one.
    const bool inPlace =
        !m_win.layeredChanged && m_msg.presented && ::EqualRect(&rcWindow, &m_msg.presentedRect) != FALSE;
    m_msg.handedHere = false;
    FrameSteps::Step timed(FrameSteps::HandOver);
    if (inPlace && m_msg.presenter.HandFrame(m_hWndPaint, m_msg.offscreen, m_win.layeredOpacity) !=
                       LayeredPresenter::Hand::Refused) {
        return;
    }
    m_msg.handedHere = true;
    // Presented here: what the screen lacks, after any present of the thread's.
    RECT rcDirty = m_msg.presenter.Quiesce();
    if (!clampToSize(rcDirty, m_msg.offscreen.size())) {
        if (inPlace) return;
        rcDirty = RECT{0, 0, m_msg.offscreen.width(), m_msg.offscreen.height()};
    }
    auto update = updateLayeredWindowFn();
    if (update == nullptr) return;
    POINT ptDst{rcWindow.left, rcWindow.top};
    SIZE sizeWnd{rcWindow.right - rcWindow.left, rcWindow.bottom - rcWindow.top};
    POINT* place = inPlace ? nullptr : &ptDst;
    SIZE* extent = inPlace ? nullptr : &sizeWnd;
    POINT ptSrc{0, 0};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, m_win.layeredOpacity, AC_SRC_ALPHA};
    m_msg.presentingHere = true;
    bool ok = false;
    // A progress step changes a few controls: handing the system only that part keeps
    // the present of a 640x400 frame from costing as much as a full one.
    if (auto indirect = updateLayeredWindowIndirectFn()) {
        UPDATELAYEREDWINDOWINFO info{};
        info.cbSize = sizeof(info);
        info.hdcDst = m_hDcPaint;
        info.pptDst = place;
        info.psize = extent;
        info.hdcSrc = m_msg.offscreen.dc();
        info.pptSrc = &ptSrc;
        info.pblend = &blend;
        info.dwFlags = ULW_ALPHA;
        info.prcDirty = &rcDirty;
        ok = indirect(m_hWndPaint, &info) != FALSE;
    }
    if (!ok) {
        ok = update(m_hWndPaint, m_hDcPaint, place, extent, m_msg.offscreen.dc(), &ptSrc, 0, &blend, ULW_ALPHA) !=
             FALSE;
        if (!ok) {
            common::writeLog("CWindowManagerUI::PaintLayered", __LINE__, L"UpdateLayeredWindow failed, err=%u",
                             ::GetLastError());
        }
    }
    m_msg.presentingHere = false;
    m_msg.presented = ok;
    if (!ok) return;
    m_msg.presenter.Shown();
    m_msg.presentedRect = rcWindow;
}

// ---- the message loop ----

void CWindowManagerUI::MessageLoop() {
    DispatchWatch watch;
    MSG msg{};
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        watch.Begin(msg);
        if (!CWindowManagerUI::TranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        watch.End();
    }
    watch.Summarize();
}

bool CWindowManagerUI::TranslateMessage(const MSG* msg) {
    if (msg == nullptr || msg->hwnd == nullptr) return false;
    const bool child = (::GetWindowLongPtrW(msg->hwnd, GWL_STYLE) & WS_CHILD) != 0;
    if (child) {
        const std::vector<CWindowManagerUI*> managers = managerList();
        for (auto it = managers.rbegin(); it != managers.rend(); ++it) {
            CWindowManagerUI* manager = *it;
            if (std::find(managerList().begin(), managerList().end(), manager) == managerList().end()) continue;
            HWND owner = manager->GetPaintWindow();
            if (owner == nullptr) continue;
            if (owner != msg->hwnd && !::IsChild(owner, msg->hwnd)) continue;
            MSG copy = *msg;
            if (manager->TranslateAccelerator(&copy)) return true;
            LRESULT ignored = 0;
            manager->PreMessageHandler(copy.message, copy.wParam, copy.lParam, ignored);
        }
        return false;
    }
    for (CWindowManagerUI* manager : managerList()) {
        if (manager->GetPaintWindow() != msg->hwnd) continue;
        MSG copy = *msg;
        if (manager->TranslateAccelerator(&copy)) return true;
        WPARAM wParam = copy.wParam;
        if ((copy.message == WM_KEYDOWN || copy.message == WM_KEYUP) && wParam == VK_PROCESSKEY) {
            wParam = ::ImmGetVirtualKey(copy.hwnd);
        }
        LRESULT result = 0;
        return manager->PreMessageHandler(copy.message, wParam, copy.lParam, result);
    }
    return false;
}

}  // namespace ui
