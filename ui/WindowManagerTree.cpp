// The control-tree side of the window manager: the name table, attaching and
// reaping controls, hit-testing, focus, control timers, notifications and the
// window attributes the markup sets.
#include <algorithm>
#include <cwchar>

#include "ui/Control.h"
#include "ui/WindowManager.h"

namespace ui {

namespace {

// Keeps a window's control tree in order: a name table filled by walking the tree, the focus,
// hover, pushed and key-pressed pointers, control timers mapped onto native timers of the paint
// window, and a queue of notifications and controls awaiting deletion. AttachDialog hands the old
// root to delayed cleanup and registers the new tree's names through InitControls. ReapObjects
// must run on a control before it is deleted, clearing every pointer, timer, queued notification
// and name it holds. Asynchronous notifications and delayed cleanups post kNotifyMessage once per
// batch, guarded by asyncPosted; DeliverQueuedWork clears that flag, drains the queue and then
// deletes the waiting controls. Markup window attributes are routed to setters by name, and
// unknown names are kept as custom strings.
constexpr UINT kNotifyMessage = WM_APP + 1;

// Callback for a whole-tree FindControl walk; it always returns null, so the walk never stops
// early and every control is offered.
CControlUI* CALLBACK RegisterName(CControlUI* control, LPVOID data) {
    auto* names = static_cast<CStringPtrMap*>(data);
    const CWideString name = control->GetName();
    // The first control registered under a name keeps it.
    if (!name.IsEmpty() && names->Find(name) == nullptr) names->Insert(name, control);
    return nullptr;
}

// The walk's flags decide which controls are offered; this callback takes the first one.
CControlUI* CALLBACK AnswerControl(CControlUI* control, LPVOID) { return control; }

struct NameSearch {
    const CWideString* name;
    const CControlUI* leaving;  // the control giving up the name, never its heir
};

// The leaving control is skipped because it may still be reachable from the root while its name is
// released, and it would otherwise be found as its own heir.
CControlUI* CALLBACK MatchHeir(CControlUI* control, LPVOID data) {
    const auto* search = static_cast<const NameSearch*>(data);
    return control != search->leaving && control->GetName() == *search->name ? control : nullptr;
}

// Named controls are collected first and released after the walk, so ReleaseName's own walk from
// the root does not start inside this one.
CControlUI* CALLBACK CollectNamed(CControlUI* control, LPVOID data) {
    if (!control->GetName().IsEmpty()) static_cast<std::vector<CControlUI*>*>(data)->push_back(control);
    return nullptr;
}

CControlUI* CALLBACK MatchName(CControlUI* control, LPVOID data) {
    return control->GetName() == static_cast<const wchar_t*>(data) ? control : nullptr;
}

// Collects tab stops in walk order; SetNextTabControl uses this list as the tab order.
CControlUI* CALLBACK CollectTabStop(CControlUI* control, LPVOID data) {
    if ((control->GetControlFlags() & UIFLAG_TABSTOP) != 0) {
        static_cast<std::vector<CControlUI*>*>(data)->push_back(control);
    }
    return nullptr;
}

}  // namespace

// Tearing down the tree state calls back into the manager, so the manager must still be usable
// here.
CWindowManagerUI::TreeState::~TreeState() { manager->ReleaseTree(); }

// The custom map holds CWideString values allocated by AddWindowCustomAttribute; they are freed
// here.
CWindowManagerUI::WindowAttributes::~WindowAttributes() {
    for (int i = 0; i < custom.GetSize(); ++i) delete static_cast<CWideString*>(custom.GetDataAt(i));
}

// Timers are killed natively only when not already killed and the window still exists; the records
// are then dropped.
void CWindowManagerUI::ReleaseTree() {
    for (const TimerInfo& timer : m_tree.timers) {
        if (!timer.killed && timer.hWnd != nullptr && ::IsWindow(timer.hWnd)) ::KillTimer(timer.hWnd, timer.nativeId);
    }
    m_tree.timers.clear();
    m_tree.focus = m_tree.hover = m_tree.pushed = m_tree.keyPressed = nullptr;
    m_tree.mouseLeaveNeeded.clear();
    m_tree.names.RemoveAll();
    for (TNotifyInfo* info : m_tree.asyncNotify) delete info;
    m_tree.asyncNotify.clear();
    // Swapped out first so that a control queued during one of these deletions lands in a fresh
    // list rather than the one being walked.
    std::vector<CControlUI*> cleanup;
    cleanup.swap(m_tree.delayedCleanup);
    for (CControlUI* control : cleanup) control->Delete();
    if (m_tree.root != nullptr) {
        CControlUI* root = m_tree.root;
        // The root is cleared before Delete, so a ReleaseName reached from the deletion finds no
        // tree and skips the heir search.
        m_tree.root = nullptr;
        root->Delete();
    }
}

bool CWindowManagerUI::AttachDialog(CControlUI* root) {
    // The interaction pointers are cleared even when there is no old tree.
    m_tree.focus = m_tree.hover = m_tree.pushed = m_tree.keyPressed = nullptr;
    if (m_tree.root != nullptr) {
        std::vector<CControlUI*> cleanup;
        cleanup.swap(m_tree.delayedCleanup);
        for (CControlUI* control : cleanup) control->Delete();
        for (TNotifyInfo* info : m_tree.asyncNotify) delete info;
        m_tree.asyncNotify.clear();
        m_tree.names.RemoveAll();
        m_tree.mouseLeaveNeeded.clear();
        // The old tree may be in the middle of an event; it goes with the queued work.
        CControlUI* old = m_tree.root;
        // Cleared before ReapObjects so the old tree's names are dropped without searching the old
        // tree for an heir.
        m_tree.root = nullptr;
        ReapObjects(old);
        AddDelayedCleanup(old);
    }
    m_tree.root = root;
    m_tree.firstLayout = true;
    m_tree.updateNeeded = true;
    m_tree.focusNeeded = true;
    // A null root still clears the old tree and resets the layout flags, but reports false.
    if (root == nullptr) return false;
    return InitControls(root);
}

// Without a parent, the control's current parent is kept; the name walk only adds names not yet in
// the table, so an existing holder keeps its name.
bool CWindowManagerUI::InitControls(CControlUI* control, CControlUI* parent) {
    if (control == nullptr) return false;
    control->SetManager(this, parent != nullptr ? parent : control->GetParent(), true);
    control->FindControl(&RegisterName, &m_tree.names, UIFIND_ALL);
    return true;
}

// Must run before the control is deleted; afterwards no pointer, timer record, queued notification
// or name refers to it.
void CWindowManagerUI::ReapObjects(CControlUI* control) {
    if (control == nullptr) return;
    if (control == m_tree.focus) m_tree.focus = nullptr;
    if (control == m_tree.hover) m_tree.hover = nullptr;
    if (control == m_tree.pushed) m_tree.pushed = nullptr;
    if (control == m_tree.keyPressed) m_tree.keyPressed = nullptr;
    // This overload erases all of the control's timer records rather than marking them killed.
    KillTimer(control);
    RemoveMouseLeaveNeeded(control);
    ForgetPaintReferences(control);
    // No queued notification may reach a destroyed control.
    auto& queue = m_tree.asyncNotify;
    for (auto it = queue.begin(); it != queue.end();) {
        if ((*it)->pSender == control) {
            delete *it;
            it = queue.erase(it);
        } else {
            ++it;
        }
    }
    // Qualified: the control may be half destroyed.
    ReleaseName(control, control->CControlUI::GetName());
}

// Acts only when this control is the current holder. Example: buttons A and B both named "ok", A
// registered first; releasing A hands "ok" to B, while releasing B does nothing.
void CWindowManagerUI::ReleaseName(CControlUI* control, const CWideString& name) {
    if (name.IsEmpty() || m_tree.names.Find(name) != control) return;
    m_tree.names.Remove(name);
    // The next control of the same name still in the tree takes it over.
    if (m_tree.root == nullptr) return;
    NameSearch search{&name, control};
    if (CControlUI* heir = m_tree.root->FindControl(&MatchHeir, &search, UIFIND_ALL)) m_tree.names.Insert(name, heir);
}

// Releases every name held inside a subtree that is about to leave the tree.
void CWindowManagerUI::ForgetNames(CControlUI* subtree) {
    if (subtree == nullptr) return;
    std::vector<CControlUI*> named;
    subtree->FindControl(&CollectNamed, &named, UIFIND_ALL);
    for (CControlUI* control : named) ReleaseName(control, control->GetName());
}
// A lookup in the name table only, so it finds only the control registered under that name.
CControlUI* CWindowManagerUI::FindControl(const wchar_t* name) const {
    if (name == nullptr) return nullptr;
    return static_cast<CControlUI*>(m_tree.names.Find(name));
}

// Returns null when no tree is attached.
CControlUI* CWindowManagerUI::FindControl(POINT pt) const {
    if (m_tree.root == nullptr) return nullptr;
    return m_tree.root->FindControl(&AnswerControl, &pt, UIFIND_VISIBLE | UIFIND_HITTEST | UIFIND_TOP_FIRST);
}

// A null parent searches from the root; unlike FindControl(name), this walks the tree and returns
// the first match in walk order.
CControlUI* CWindowManagerUI::FindSubControlByName(CControlUI* parent, const wchar_t* name) const {
    if (parent == nullptr) parent = m_tree.root;
    if (parent == nullptr || name == nullptr) return nullptr;
    return parent->FindControl(&MatchName, const_cast<wchar_t*>(name), UIFIND_ALL);
}

// The control is detached from the manager and deleted later by DeliverQueuedWork or ReleaseTree.
// If the post fails, asyncPosted stays false and the next call tries again.
void CWindowManagerUI::AddDelayedCleanup(CControlUI* control) {
    if (control == nullptr) return;
    control->SetManager(this, nullptr, false);
    m_tree.delayedCleanup.push_back(control);
    if (!m_tree.asyncPosted && m_hWndPaint != nullptr) {
        m_tree.asyncPosted = ::PostMessageW(m_hWndPaint, kNotifyMessage, 0, 0) != FALSE;
    }
}

// Invalidate and SetLayered live with the paint cycle in WindowManagerMessages.cpp.

void CWindowManagerUI::SetFocus(CControlUI* control, bool focusWnd) {
    // The window may take keyboard focus even when the focused control does not change; a
    // noActivate window never takes it here.
    if (!m_win.noActivate && focusWnd && m_hWndPaint != nullptr && ::GetFocus() != m_hWndPaint) {
        ::SetFocus(m_hWndPaint);
    }
    if (control == m_tree.focus) return;
    if (CControlUI* old = m_tree.focus) {
        // The record goes before anyone hears of it: a "killfocus" handler that moves
        // the focus itself finds nothing focused, and its choice stands.
        m_tree.focus = nullptr;
        TControlEvent event;
        event.Type = UIEVENT_KILLFOCUS;
        event.pSender = old;
        event.dwTimestamp = ::GetTickCount();
        event.ptMouse = m_tree.lastMousePos;
        old->Event(event);
        SendNotify(old, L"killfocus");
        if (m_tree.focus != nullptr) return;
    }
    // A control of another manager, or a hidden or disabled one, is refused, leaving nothing
    // focused.
    if (control == nullptr || control->GetManager() != this || !control->IsVisible() || !control->IsEnabled()) {
        return;
    }
    m_tree.focus = control;
    TControlEvent event;
    event.Type = UIEVENT_SETFOCUS;
    event.pSender = control;
    event.dwTimestamp = ::GetTickCount();
    event.ptMouse = m_tree.lastMousePos;
    control->Event(event);
    SendNotify(control, L"setfocus");
}

// Focuses without activating the window and invalidates, with focusNeeded set.
void CWindowManagerUI::SetFocusNeeded(CControlUI* control) {
    SetFocus(control, false);
    m_tree.focusNeeded = true;
    Invalidate();
}

// Moving forward while an update is pending only marks focusNeeded; moving backward does not wait.
// Wrap example: stops [A,B,C], focus on C forward gives A, and focus on none gives A forward or C
// backward.
bool CWindowManagerUI::SetNextTabControl(bool forward) {
    if (m_tree.updateNeeded && forward) {
        m_tree.focusNeeded = true;
        Invalidate();
        return true;
    }
    if (m_tree.root == nullptr) return false;
    std::vector<CControlUI*> stops;
    m_tree.root->FindControl(&CollectTabStop, &stops, UIFIND_VISIBLE | UIFIND_ENABLED | UIFIND_ME_FIRST);
    m_tree.focusNeeded = false;
    // With no tab stops, the call still reports success.
    if (stops.empty()) return true;
    auto current = std::find(stops.begin(), stops.end(), m_tree.focus);
    CControlUI* next = nullptr;
    if (forward) {
        next = (current != stops.end() && current + 1 != stops.end()) ? *(current + 1) : stops.front();
    } else {
        next = (current != stops.end() && current != stops.begin()) ? *(current - 1) : stops.back();
    }
    SetFocus(next, true);
    return true;
}

// A record with the same control, window and id is reused: a live one refuses with false, while a
// killed one is restarted under its old native id.
bool CWindowManagerUI::SetTimer(CControlUI* control, UINT timerId, UINT elapse) {
    if (control == nullptr || m_hWndPaint == nullptr) return false;
    for (TimerInfo& timer : m_tree.timers) {
        if (timer.sender == control && timer.hWnd == m_hWndPaint && timer.localId == timerId) {
            if (!timer.killed) return false;
            if (::SetTimer(m_hWndPaint, timer.nativeId, elapse, nullptr) == 0) return false;
            timer.killed = false;
            return true;
        }
    }
    // Native ids cycle modulo 255. Example: counter 3 gives id 4. The counter only advances when
    // SetTimer succeeds.
    const UINT nativeId = (m_tree.timerCounter + 1) % 255;
    if (::SetTimer(m_hWndPaint, nativeId, elapse, nullptr) == 0) return false;
    m_tree.timerCounter = nativeId;
    m_tree.timers.push_back(TimerInfo{control, timerId, m_hWndPaint, nativeId, false});
    return true;
}

// Keeps the record, marked killed, so SetTimer can restart it; returns false when no live record
// matches.
bool CWindowManagerUI::KillTimer(CControlUI* control, UINT timerId) {
    for (TimerInfo& timer : m_tree.timers) {
        if (timer.sender == control && timer.hWnd == m_hWndPaint && timer.localId == timerId) {
            if (!timer.killed) {
                if (::IsWindow(m_hWndPaint)) ::KillTimer(timer.hWnd, timer.nativeId);
                timer.killed = true;
                return true;
            }
        }
    }
    return false;
}

// Erases every record of the control on this window, killing the live ones natively while the
// window exists.
void CWindowManagerUI::KillTimer(CControlUI* control) {
    auto& timers = m_tree.timers;
    for (auto it = timers.begin(); it != timers.end();) {
        if (it->sender == control && it->hWnd == m_hWndPaint) {
            if (!it->killed && ::IsWindow(m_hWndPaint)) ::KillTimer(it->hWnd, it->nativeId);
            it = timers.erase(it);
        } else {
            ++it;
        }
    }
}

// Null and duplicate notifiers are ignored, so each one hears a message once.
void CWindowManagerUI::AddNotifier(INotifyUI* notifier) {
    if (notifier == nullptr) return;
    if (std::find(m_tree.notifiers.begin(), m_tree.notifiers.end(), notifier) == m_tree.notifiers.end()) {
        m_tree.notifiers.push_back(notifier);
    }
}

// Removing a notifier that is not in the list does nothing.
void CWindowManagerUI::RemoveNotifier(INotifyUI* notifier) {
    auto& list = m_tree.notifiers;
    list.erase(std::remove(list.begin(), list.end(), notifier), list.end());
}

// Mouse position, timestamp and virtual-window name are stamped before either path, so queued
// copies carry the values from when they were sent.
void CWindowManagerUI::SendNotify(TNotifyInfo& msg, bool async, bool allowRepeat) {
    msg.ptMouse = m_tree.lastMousePos;
    msg.dwTimestamp = ::GetTickCount();
    if (m_tree.usedVirtualWnd && msg.pSender != nullptr) msg.sVirtualWnd = msg.pSender->GetVirtualWnd();
    if (!async) {
        if (msg.pSender != nullptr) msg.pSender->OnNotify(&msg);
        // Delivery walks a copy, so a notifier that adds or removes notifiers while handling the
        // message does not upset the loop.
        const std::vector<INotifyUI*> notifiers = m_tree.notifiers;
        for (INotifyUI* notifier : notifiers) notifier->Notify(msg);
        return;
    }
    // With repeats refused, an entry already queued with the same sender and type is updated in
    // place and keeps its place in the queue.
    if (!allowRepeat) {
        for (TNotifyInfo* queued : m_tree.asyncNotify) {
            if (queued->pSender == msg.pSender && queued->sType == msg.sType) {
                queued->wParam = msg.wParam;
                queued->lParam = msg.lParam;
                queued->ptMouse = msg.ptMouse;
                queued->dwTimestamp = msg.dwTimestamp;
                return;
            }
        }
    }
    // The queue owns the copy; DeliverQueuedWork, ReapObjects or tree teardown deletes it.
    m_tree.asyncNotify.push_back(new TNotifyInfo(msg));
    if (!m_tree.asyncPosted && m_hWndPaint != nullptr) {
        m_tree.asyncPosted = ::PostMessageW(m_hWndPaint, kNotifyMessage, 0, 0) != FALSE;
    }
}

void CWindowManagerUI::SendNotify(CControlUI* control, const wchar_t* type, WPARAM wParam, LPARAM lParam, bool async,
                                  bool) {
    TNotifyInfo msg;
    msg.pSender = control;
    // A null type becomes an empty string.
    msg.sType = type ? type : L"";
    msg.wParam = wParam;
    msg.lParam = lParam;
    // Every queued notification of this form is delivered on its own.
    SendNotify(msg, async, true);
}

void CWindowManagerUI::DeliverQueuedWork() {
    // Cleared first: a notification queued during delivery is still drained by this loop, and a
    // new post is made for it as well.
    m_tree.asyncPosted = false;
    while (!m_tree.asyncNotify.empty()) {
        TNotifyInfo* msg = m_tree.asyncNotify.front();
        // Removed from the queue before delivery, so a handler that reaps its sender cannot delete
        // the message in hand.
        m_tree.asyncNotify.erase(m_tree.asyncNotify.begin());
        if (msg->pSender != nullptr) msg->pSender->OnNotify(msg);
        const std::vector<INotifyUI*> notifiers = m_tree.notifiers;
        for (INotifyUI* notifier : notifiers) notifier->Notify(*msg);
        delete msg;
    }
    // Controls waiting for cleanup are deleted only after every queued notification has been
    // delivered.
    std::vector<CControlUI*> cleanup;
    cleanup.swap(m_tree.delayedCleanup);
    for (CControlUI* control : cleanup) control->Delete();
}

// Null and duplicate entries are ignored.
void CWindowManagerUI::AddMouseLeaveNeeded(CControlUI* control) {
    auto& list = m_tree.mouseLeaveNeeded;
    if (control != nullptr && std::find(list.begin(), list.end(), control) == list.end()) list.push_back(control);
}

void CWindowManagerUI::RemoveMouseLeaveNeeded(CControlUI* control) {
    auto& list = m_tree.mouseLeaveNeeded;
    list.erase(std::remove(list.begin(), list.end(), control), list.end());
}

// ---- window attributes ----

void CWindowManagerUI::SetWindowAttribute(const wchar_t* name, const wchar_t* value) {
    // Most names match case-insensitively, but noactivate, layeredopacity, layeredimage and
    // layeredEnlargeimage must match exactly; any other name becomes a custom attribute.
    if (name == nullptr) return;
    if (value == nullptr) value = L"";
    if (_wcsicmp(name, L"size") == 0) {
        const SIZE sz = attr::ParseSize(value);
        SetInitSize(sz.cx, sz.cy);
    } else if (_wcsicmp(name, L"sizebox") == 0) {
        SetSizeBox(attr::ParseRect(value));
    } else if (_wcsicmp(name, L"caption") == 0) {
        SetCaptionRect(attr::ParseRect(value));
    } else if (_wcsicmp(name, L"roundcorner") == 0) {
        const SIZE sz = attr::ParseSize(value);
        SetRoundCorner(sz.cx, sz.cy);
    } else if (_wcsicmp(name, L"mininfo") == 0) {
        const SIZE sz = attr::ParseSize(value);
        SetMinInfo(sz.cx, sz.cy);
    } else if (_wcsicmp(name, L"maxinfo") == 0) {
        const SIZE sz = attr::ParseSize(value);
        SetMaxInfo(sz.cx, sz.cy);
    } else if (_wcsicmp(name, L"showdirty") == 0) {
        SetShowUpdateRect(_wcsicmp(value, L"true") == 0);
    } else if (wcscmp(name, L"noactivate") == 0) {
        SetNoActivate(_wcsicmp(value, L"true") == 0);
    } else if (_wcsicmp(name, L"opacity") == 0) {
        // The decimal value is narrowed to BYTE.
        SetOpacity(static_cast<BYTE>(wcstol(value, nullptr, 10)));
    } else if (wcscmp(name, L"layeredopacity") == 0) {
        SetLayeredOpacity(static_cast<BYTE>(wcstol(value, nullptr, 10)));
    } else if (wcscmp(name, L"layeredimage") == 0) {
        SetLayeredImage(value);
    } else if (wcscmp(name, L"layeredEnlargeimage") == 0) {
        // The image itself is for enlarge mode, which stays off.
        SetLayered(true);
    } else if (_wcsicmp(name, L"disabledfontcolor") == 0) {
        SetDefaultDisabledColor(ParseColor(value));
    } else if (_wcsicmp(name, L"defaultfontcolor") == 0) {
        SetDefaultFontColor(ParseColor(value));
    } else if (_wcsicmp(name, L"linkfontcolor") == 0) {
        SetDefaultLinkFontColor(ParseColor(value));
    } else if (_wcsicmp(name, L"linkhoverfontcolor") == 0) {
        SetDefaultLinkHoverFontColor(ParseColor(value));
    } else if (_wcsicmp(name, L"selectedcolor") == 0) {
        SetDefaultSelectedBkColor(ParseColor(value));
    } else {
        AddWindowCustomAttribute(name, value);
    }
}

void CWindowManagerUI::AddWindowCustomAttribute(const wchar_t* name, const wchar_t* value) {
    // Empty names or values are ignored, and the first value stored for a name stays.
    if (name == nullptr || value == nullptr || *name == 0 || *value == 0) return;
    if (m_win.custom.Find(name) != nullptr) return;
    auto* copy = new CWideString(value);
    // The map owns the copy; the WindowAttributes destructor frees it.
    if (!m_win.custom.Insert(name, copy)) delete copy;
}

// The returned pointer stays valid while the attribute entry lives.
const wchar_t* CWindowManagerUI::GetWindowCustomAttribute(const wchar_t* name) const {
    if (name == nullptr) return nullptr;
    auto* value = static_cast<CWideString*>(m_win.custom.Find(name));
    return value ? value->GetData() : nullptr;
}

void CWindowManagerUI::SetInitSize(int cx, int cy) {
    m_win.initSize = SIZE{cx, cy};
    // The window is resized only while no tree is attached, using GetInitSize rather than the raw
    // values.
    if (m_tree.root == nullptr && m_hWndPaint != nullptr) {
        const SIZE size = GetInitSize();
        ::SetWindowPos(m_hWndPaint, nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    }
}

void CWindowManagerUI::SetOpacity(BYTE opacity) {
    m_win.opacity = opacity;
    // The opacity is stored even when it cannot be applied, for example with no window yet or an
    // OS major version of 5 or lower.
    if (m_hWndPaint == nullptr || GetOSMajorVersion() <= 5) return;
    using SetLayeredAttributesFn = BOOL(WINAPI*)(HWND, COLORREF, BYTE, DWORD);
    // SetLayeredWindowAttributes is looked up at run time; if it is missing, only the stored value
    // changes.
    HMODULE user32 = ::GetModuleHandleW(L"User32.dll");
    auto setAttributes = user32 ? reinterpret_cast<SetLayeredAttributesFn>(
                                      reinterpret_cast<void*>(::GetProcAddress(user32, "SetLayeredWindowAttributes")))
                                : nullptr;
    if (setAttributes == nullptr) return;
    const LONG_PTR style = ::GetWindowLongPtrW(m_hWndPaint, GWL_EXSTYLE);
    ::SetWindowLongPtrW(m_hWndPaint, GWL_EXSTYLE, style | WS_EX_LAYERED);
    setAttributes(m_hWndPaint, 0, opacity, LWA_ALPHA);
    SetLayered(false);
}

void CWindowManagerUI::SetLayeredImage(const wchar_t* image) {
    m_win.layeredImage.sDrawString = image ? image : L"";
    // The drawn layered image is cleared so it is rebuilt from the new draw string.
    m_win.layeredImage.Clear();
    m_win.layeredChanged = true;
    SetLayered(true);
}

}  // namespace ui
