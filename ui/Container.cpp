/*
 * Implements the base container: an ordered list of child controls plus optional vertical and
 * horizontal scroll bars that it owns. Adding goes through the manager's InitControls so the child
 * joins the window. Removing forgets the child's names and, under auto-destroy, deletes it at once
 * or queues it on the manager when delayed destroy is on. SetPos gives children the inset area
 * minus visible bars. ProcessScrollBar, given the space the content needs, shows, hides and places
 * the bars and re-runs SetPos once when they change. Scrolling moves the non-floating children by
 * the change in bar position, and Paint, PlanBackdrop and FindControl walk children and bars with
 * matching rectangle rules.
 */
#include "ui/Container.h"

#include <algorithm>
#include <cwchar>
#include <typeinfo>

#include "ui/Backdrop.h"
#include "ui/HorizontalLayout.h"
#include "ui/RenderHelper.h"
#include "ui/TabLayout.h"
#include "ui/VerticalLayout.h"
#include "ui/ScrollBar.h"
#include "ui/WindowManager.h"

namespace ui {

CContainerUI::CContainerUI() = default;

CContainerUI::~CContainerUI() {
    // Delayed destroy is cleared first so RemoveAll deletes the children now instead of queuing
    // them on the manager from a container that is going away.
    m_bDelayedDestroy = false;
    RemoveAll();
    if (m_pVerticalScrollBar != nullptr) m_pVerticalScrollBar->Delete();
    if (m_pHorizontalScrollBar != nullptr) m_pHorizontalScrollBar->Delete();
    m_pVerticalScrollBar = nullptr;
    m_pHorizontalScrollBar = nullptr;
}

const wchar_t* CContainerUI::GetClass() const { return L"Container"; }

void* CContainerUI::GetInterface(const wchar_t* name) {
    if (name == nullptr) return nullptr;
    // The explicit casts matter: with several bases, the IContainerUI part may sit at a different
    // address than this.
    if (wcscmp(name, L"IContainer") == 0) return static_cast<IContainerUI*>(this);
    if (wcscmp(name, L"Container") == 0) return static_cast<CContainerUI*>(this);
    return CControlUI::GetInterface(name);
}

CControlUI* CContainerUI::GetItemAt(int index) const {
    // Out-of-range indexes, negative ones included, give null.
    if (index < 0 || index >= GetCount()) return nullptr;
    return m_items[static_cast<size_t>(index)];
}

int CContainerUI::GetItemIndex(CControlUI* control) const {
    for (size_t i = 0; i < m_items.size(); ++i) {
        // Linear search; with duplicates the first index is returned, and -1 means absent.
        if (m_items[i] == control) return static_cast<int>(i);
    }
    return -1;
}

bool CContainerUI::SetItemIndex(CControlUI* control, int index) {
    const int current = GetItemIndex(control);
    // Index is the child's final position. Example: for [A,B,C], moving A to 2 erases it to give
    // [B,C], then inserts at 2 to give [B,C,A].
    if (current < 0 || index < 0 || index >= GetCount()) return false;
    if (current == index) return true;
    m_items.erase(m_items.begin() + current);
    m_items.insert(m_items.begin() + index, control);
    NeedUpdate();
    return true;
}

bool CContainerUI::SetMultiItemIndex(CControlUI* startControl, int count, int newStartIndex) {
    const int start = GetItemIndex(startControl);
    // The block must lie inside the list both before and after the move. Example: for [A,B,C,D],
    // moving 2 from B to 0 gives [B,C,A,D].
    if (start < 0 || count <= 0 || start + count > GetCount()) return false;
    if (newStartIndex < 0 || newStartIndex + count > GetCount()) return false;
    if (start == newStartIndex) return true;
    std::vector<CControlUI*> moved(m_items.begin() + start, m_items.begin() + start + count);
    m_items.erase(m_items.begin() + start, m_items.begin() + start + count);
    m_items.insert(m_items.begin() + newStartIndex, moved.begin(), moved.end());
    NeedUpdate();
    return true;
}

int CContainerUI::GetCount() const { return static_cast<int>(m_items.size()); }

// The qualified call always runs this class's AddAt, even when a subclass overrides AddAt.
bool CContainerUI::Add(CControlUI* control) { return CContainerUI::AddAt(control, GetCount()); }

bool CContainerUI::AddAt(CControlUI* control, int index) {
    // An index equal to the count appends.
    if (control == nullptr || index < 0 || index > GetCount()) return false;
    if (m_pManager != nullptr) {
        // With a manager the child is initialised into the window; without one it is only attached
        // to this parent, with no manager and no init.
        m_pManager->InitControls(control, this);
    } else {
        control->SetManager(nullptr, this, false);
    }
    // Under a hidden container the child is marked internally hidden so it stays hidden with us; a
    // visible container only requests a new layout.
    if (IsVisible()) {
        NeedUpdate();
    } else {
        control->SetInternVisible(false);
    }
    m_items.insert(m_items.begin() + index, control);
    return true;
}

void CContainerUI::DestroyChild(CControlUI* control) {
    // With delayed destroy and a manager, the object stays valid until the manager's delayed
    // clean-up deletes it. Without a manager it is deleted at once even when delayed destroy is
    // set.
    if (m_bDelayedDestroy && m_pManager != nullptr) {
        m_pManager->AddDelayedCleanup(control);
    } else {
        control->Delete();
    }
}

// False when the control is not a child. With doNotDestroy, or with auto-destroy off, the control
// stays alive and the caller owns it.
bool CContainerUI::Remove(CControlUI* control, bool doNotDestroy) {
    const int index = GetItemIndex(control);
    if (index < 0) return false;
    NeedUpdate();
    m_items.erase(m_items.begin() + index);
    // Out of the tree means out of reach by name, even while its clean-up is queued.
    if (m_pManager != nullptr) m_pManager->ForgetNames(control);
    if (!doNotDestroy && m_bAutoDestroy) DestroyChild(control);
    return true;
}

bool CContainerUI::RemoveAt(int index, bool doNotDestroy) {
    CControlUI* control = GetItemAt(index);
    if (control == nullptr) return false;
    // Qualified call, so a subclass's Remove override is bypassed.
    return CContainerUI::Remove(control, doNotDestroy);
}

void CContainerUI::RemoveAll() {
    std::vector<CControlUI*> items;
    // The list is emptied before any child is forgotten or deleted, so code reached from a
    // deletion sees an empty container instead of entries being freed.
    items.swap(m_items);
    if (m_pManager != nullptr) {
        for (CControlUI* control : items) m_pManager->ForgetNames(control);
    }
    if (m_bAutoDestroy) {
        for (CControlUI* control : items) DestroyChild(control);
    }
    NeedUpdate();
}

void CContainerUI::DoEvent(TControlEvent& event) {
    // Same forwarding rule as a button: with mouse input off, mouse events go to the parent, or to
    // the base without one.
    if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
        if (m_pParent != nullptr) {
            m_pParent->DoEvent(event);
        } else {
            CControlUI::DoEvent(event);
        }
        return;
    }
    if (event.Type == UIEVENT_SETFOCUS || event.Type == UIEVENT_KILLFOCUS) {
        // Focus changes only set the flag and do not reach the base handler.
        m_bFocused = event.Type == UIEVENT_SETFOCUS;
        // Only a focus border shows it: a page that takes the focus when shown repaints nothing.
        if (FocusShowsInOwnLayer()) Invalidate();
        return;
    }
    auto usable = [](CScrollBarUI* bar) { return bar != nullptr && bar->IsVisible() && bar->IsEnabled(); };
    // The vertical bar wins when both are usable. With only a horizontal bar, the Up and Down keys
    // scroll sideways. Keys not listed fall through to the base.
    if (event.Type == UIEVENT_KEYDOWN && IsKeyboardEnabled() && IsEnabled()) {
        if (usable(m_pVerticalScrollBar)) {
            switch (event.chKey) {
            case VK_PRIOR: PageUp(); return;
            case VK_NEXT: PageDown(); return;
            case VK_END: EndDown(); return;
            case VK_HOME: HomeUp(); return;
            case VK_UP: LineUp(); return;
            case VK_DOWN: LineDown(); return;
            default: break;
            }
        } else if (usable(m_pHorizontalScrollBar)) {
            switch (event.chKey) {
            case VK_PRIOR: PageLeft(); return;
            case VK_NEXT: PageRight(); return;
            case VK_END: EndRight(); return;
            case VK_HOME: HomeLeft(); return;
            case VK_UP: LineLeft(); return;
            case VK_DOWN: LineRight(); return;
            default: break;
            }
        }
    }
    if (event.Type == UIEVENT_SCROLLWHEEL) {
        // A non-zero wParam means scrolling toward the bottom, or toward the right on the
        // horizontal bar.
        const bool towardsBottom = event.wParam != 0;
        const bool overHorizontal = usable(m_pHorizontalScrollBar) &&
                                    ::PtInRect(&m_pHorizontalScrollBar->GetPos(), event.ptMouse);
        // Priority: the wheel scrolls sideways over the horizontal bar, otherwise vertically, and
        // sideways only when no vertical bar is usable. With no usable bar the event goes to the
        // base.
        if (overHorizontal) {
            towardsBottom ? LineRight() : LineLeft();
            return;
        }
        if (usable(m_pVerticalScrollBar)) {
            towardsBottom ? LineDown() : LineUp();
            return;
        }
        if (usable(m_pHorizontalScrollBar)) {
            towardsBottom ? LineRight() : LineLeft();
            return;
        }
    }
    CControlUI::DoEvent(event);
}

void CContainerUI::SetVisible(bool visible) {
    // An unchanged value returns early. Each child then takes this container's resulting
    // IsVisible, so a shown container under a hidden parent still keeps its children hidden.
    if (m_bVisible == visible) return;
    CControlUI::SetVisible(visible);
    for (CControlUI* child : m_items) child->SetInternVisible(IsVisible());
}

void CContainerUI::SetInternVisible(bool visible) {
    CControlUI::SetInternVisible(visible);
    for (CControlUI* child : m_items) child->SetInternVisible(IsVisible());
}

void CContainerUI::SetMouseEnabled(bool enable) {
    // The bars follow the container's mouse setting before the base records it.
    if (m_pVerticalScrollBar != nullptr) m_pVerticalScrollBar->SetMouseEnabled(enable);
    if (m_pHorizontalScrollBar != nullptr) m_pHorizontalScrollBar->SetMouseEnabled(enable);
    CControlUI::SetMouseEnabled(enable);
}

void CContainerUI::SetManager(CWindowManagerUI* manager, CControlUI* parent, bool init) {
    // Children and bars are pointed at the new manager with this container as parent before the
    // container itself.
    for (CControlUI* child : m_items) child->SetManager(manager, this, init);
    if (m_pVerticalScrollBar != nullptr) m_pVerticalScrollBar->SetManager(manager, this, init);
    if (m_pHorizontalScrollBar != nullptr) m_pHorizontalScrollBar->SetManager(manager, this, init);
    CControlUI::SetManager(manager, parent, init);
}

RECT CContainerUI::GetClientPos() const { return GetLayoutRect(); }

// Item rectangle minus the inset, minus a visible vertical bar on the right and a visible
// horizontal bar at the bottom. Example: 200 wide with an inset of 10 each side and a 12-wide bar
// gives 10 to 178.
RECT CContainerUI::GetLayoutRect() const {
    RECT rc = m_rcItem;
    const RECT inset = GetInset();
    rc.left += inset.left;
    rc.top += inset.top;
    rc.right -= inset.right;
    rc.bottom -= inset.bottom;
    if (m_pVerticalScrollBar != nullptr && m_pVerticalScrollBar->IsVisible()) {
        rc.right -= m_pVerticalScrollBar->GetFixedWidth();
    }
    if (m_pHorizontalScrollBar != nullptr && m_pHorizontalScrollBar->IsVisible()) {
        rc.bottom -= m_pHorizontalScrollBar->GetFixedHeight();
    }
    return rc;
}

// The visible scroll ranges are added so content is laid out at its full scrolled size. Example: a
// layout 100 high with a range of 60 gives 160.
SIZE CContainerUI::GetAvailableSize(const RECT& layout) const {
    SIZE available{layout.right - layout.left, layout.bottom - layout.top};
    if (m_pHorizontalScrollBar != nullptr && m_pHorizontalScrollBar->IsVisible()) {
        available.cx += m_pHorizontalScrollBar->GetScrollRange();
    }
    if (m_pVerticalScrollBar != nullptr && m_pVerticalScrollBar->IsVisible()) {
        available.cy += m_pVerticalScrollBar->GetScrollRange();
    }
    return available;
}

// A plain container gives every child the whole inner area.
void CContainerUI::SetPos(RECT rc, bool needInvalidate) {
    // Each visible non-floating child gets the layout rectangle shrunk by its own padding, so
    // fixed sizes are not used here. Floating children are placed by SetFloatPos. With no children
    // only our own position changes.
    CControlUI::SetPos(rc, needInvalidate);
    if (m_items.empty()) return;
    const RECT layout = GetLayoutRect();
    for (int i = 0; i < GetCount(); ++i) {
        CControlUI* child = m_items[static_cast<size_t>(i)];
        if (!child->IsVisible()) continue;
        if (child->IsFloat()) {
            SetFloatPos(i);
            continue;
        }
        const RECT padding = child->GetPadding();
        child->SetPos(RECT{layout.left + padding.left, layout.top + padding.top, layout.right - padding.right,
                           layout.bottom - padding.bottom},
                      false);
    }
}

void CContainerUI::Move(SIZE offset, bool needInvalidate) {
    CControlUI::Move(offset, needInvalidate);
    // Only visible bars and visible children move with the container.
    if (m_pVerticalScrollBar != nullptr && m_pVerticalScrollBar->IsVisible()) m_pVerticalScrollBar->Move(offset, false);
    if (m_pHorizontalScrollBar != nullptr && m_pHorizontalScrollBar->IsVisible()) {
        m_pHorizontalScrollBar->Move(offset, false);
    }
    for (CControlUI* child : m_items) {
        if (child->IsVisible()) child->Move(offset, false);
    }
}

bool CContainerUI::Paint(HDC hDC, const RECT& rcPaint, CControlUI* stopControl) {
    RECT rcTemp;
    // True means painting goes on; false, returned below, stops the whole paint at stopControl.
    if (!::IntersectRect(&rcTemp, &rcPaint, &m_rcItem)) return true;
    CRenderClip clip;
    CRenderHelper::GenerateClip(hDC, rcTemp, clip);
    // The container's own layer is painted here only without a manager or when the backdrop says
    // this container paints its own layer.
    if (m_pManager == nullptr || m_pManager->GetBackdrop().PaintsOwnLayer(this)) {
        CControlUI::Paint(hDC, rcPaint, stopControl);
    }

    if (!m_items.empty()) {
        const RECT inner = GetLayoutRect();
        // When the dirty area misses the inner layout rectangle, such as a strip of inset or
        // border, only floating children that meet both the dirty area and the container are
        // painted.
        if (!::IntersectRect(&rcTemp, &rcPaint, &inner)) {
            for (CControlUI* child : m_items) {
                if (child == stopControl) return false;
                if (!child->IsVisible() || !child->IsFloat()) continue;
                RECT meet;
                if (!::IntersectRect(&meet, &rcPaint, &child->GetPos())) continue;
                if (!::IntersectRect(&meet, &m_rcItem, &child->GetPos())) continue;
                if (!child->DoPaint(hDC, rcPaint, stopControl)) return false;
            }
        } else {
            // The clip is narrowed to the dirty area within the inner rectangle, and each child
            // must meet both.
            CRenderClip childClip;
            CRenderHelper::GenerateClip(hDC, rcTemp, childClip);
            for (CControlUI* child : m_items) {
                if (child == stopControl) return false;
                if (!child->IsVisible()) continue;
                RECT meet;
                if (!::IntersectRect(&meet, &rcPaint, &child->GetPos())) continue;
                if (!::IntersectRect(&meet, &inner, &child->GetPos())) continue;
                if (!child->DoPaint(hDC, rcPaint, stopControl)) return false;
            }
        }
    }

    // Bars are painted after the children, so they sit on top.
    for (CScrollBarUI* bar : {m_pVerticalScrollBar, m_pHorizontalScrollBar}) {
        if (bar == nullptr || !bar->IsVisible()) continue;
        if (bar == stopControl) return false;
        RECT meet;
        if (::IntersectRect(&meet, &rcPaint, &bar->GetPos())) {
            if (!bar->DoPaint(hDC, rcPaint, stopControl)) return false;
        }
    }
    return true;
}

// The layouts whose painting is this class's: their own layer is a background, and
// their children are painted as the walk below visits them.
static bool IsPlainLayout(const CControlUI& control) {
    // typeid compares exact dynamic types, so subclasses such as CListUI are not plain even though
    // they derive from CVerticalLayoutUI.
    const std::type_info& type = typeid(control);
    return type == typeid(CContainerUI) || type == typeid(CVerticalLayoutUI) || type == typeid(CHorizontalLayoutUI) ||
           type == typeid(CTabLayoutUI);
}

void CContainerUI::PlanBackdrop(CBackdrop& plan, const RECT& clip) {
    RECT drawn;
    if (!::IntersectRect(&drawn, &clip, &m_rcItem)) return;
    if (!IsPlainLayout(*this)) {
        // Any other control is placed whole with the area it draws, and its children are not
        // walked.
        plan.Place(this, drawn, false, true, false);
        return;
    }
    // The container has a layer of its own when it has a back colour, a back image, or a border
    // with a width and a colour.
    const bool hasLayer = m_dwBackColor != 0 || !m_diBk.sDrawString.IsEmpty() ||
                          (m_rcBorderSize.left > 0 && (m_dwBorderColor != 0 || m_dwFocusBorderColor != 0));
    // A page takes the focus when a tab layout shows it; that alone leaves its
    // background as it is, so it stays composed.
    plan.Place(this, drawn, !FocusShowsInOwnLayer(), hasLayer, true);
    // As Paint chooses: inside the layout rectangle every visible child meeting it, else
    // only the floating children meeting the container.
    const RECT inner = GetLayoutRect();
    RECT within;
    // Example: when the dirty area touches only the inset strip, inside is false and only floating
    // children meeting the drawn area are planned.
    const bool inside = ::IntersectRect(&within, &drawn, &inner) != FALSE;
    for (CControlUI* child : m_items) {
        if (!child->IsVisible()) continue;
        RECT meet;
        if (inside) {
            if (::IntersectRect(&meet, &within, &child->GetPos())) child->PlanBackdrop(plan, within);
        } else if (child->IsFloat() && ::IntersectRect(&meet, &drawn, &child->GetPos())) {
            child->PlanBackdrop(plan, drawn);
        }
    }
    for (CScrollBarUI* bar : {m_pVerticalScrollBar, m_pHorizontalScrollBar}) {
        RECT meet;
        // A visible bar meeting the drawn area is placed live by just the overlapping rectangle.
        if (bar != nullptr && bar->IsVisible() && ::IntersectRect(&meet, &drawn, &bar->GetPos())) plan.PlaceLive(meet);
    }
}

void CContainerUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (name == nullptr) return;
    // A null name is ignored; a null value is read as an empty string.
    if (value == nullptr) value = L"";
    if (wcscmp(name, L"inset") == 0) {
        SetInset(attr::ParseRect(value));
    } else if (wcscmp(name, L"mousechild") == 0) {
        SetMouseChildEnabled(attr::IsTrue(value));
    } else if (wcscmp(name, L"vscrollbar") == 0) {
        // EnableScrollBar sets both bars, so the other bar is passed as it is; a false value
        // deletes this bar.
        EnableScrollBar(attr::IsTrue(value), GetHorizontalScrollBar() != nullptr);
    } else if (wcscmp(name, L"vscrollbarstyle") == 0) {
        // The style attribute enables the bar first, then applies its attribute list to it.
        EnableScrollBar(true, GetHorizontalScrollBar() != nullptr);
        if (GetVerticalScrollBar() != nullptr) GetVerticalScrollBar()->ApplyAttributeList(value);
    } else if (wcscmp(name, L"hscrollbar") == 0) {
        EnableScrollBar(GetVerticalScrollBar() != nullptr, attr::IsTrue(value));
    } else if (wcscmp(name, L"hscrollbarstyle") == 0) {
        EnableScrollBar(GetVerticalScrollBar() != nullptr, true);
        if (GetHorizontalScrollBar() != nullptr) GetHorizontalScrollBar()->ApplyAttributeList(value);
    } else if (wcscmp(name, L"childpadding") == 0) {
        SetChildPadding(attr::ParseInt(value));
    } else if (wcscmp(name, L"childalign") == 0) {
        // Unknown values leave the alignment unchanged.
        if (wcscmp(value, L"left") == 0) {
            SetChildAlign(DT_LEFT);
        } else if (wcscmp(value, L"center") == 0) {
            SetChildAlign(DT_CENTER);
        } else if (wcscmp(value, L"right") == 0) {
            SetChildAlign(DT_RIGHT);
        }
    } else if (wcscmp(name, L"childvalign") == 0) {
        if (wcscmp(value, L"top") == 0) {
            SetChildVAlign(DT_TOP);
        } else if (wcscmp(value, L"vcenter") == 0) {
            SetChildVAlign(DT_VCENTER);
        } else if (wcscmp(value, L"bottom") == 0) {
            SetChildVAlign(DT_BOTTOM);
        }
    } else {
        CControlUI::SetAttribute(name, value);
    }
}

CControlUI* CContainerUI::FindControl(FINDCONTROLPROC proc, LPVOID data, UINT flags) {
    // Failing the visibility or enabled filter prunes the whole subtree, children included.
    if ((flags & UIFIND_VISIBLE) != 0 && !IsVisible()) return nullptr;
    if ((flags & UIFIND_ENABLED) != 0 && !IsEnabled()) return nullptr;
    const bool hitTest = (flags & UIFIND_HITTEST) != 0;
    // The data is read as a point only when hit testing.
    const POINT* pt = static_cast<const POINT*>(data);
    if (hitTest && !::PtInRect(&m_rcItem, *pt)) return nullptr;
    // The container's own mouse and update tests decide only whether it may be the
    // answer itself; its children are searched regardless.
    const bool selfEligible =
        (!hitTest || m_bMouseEnabled) && ((flags & UIFIND_UPDATETEST) == 0 || m_bUpdateNeeded);

    if ((flags & UIFIND_ME_FIRST) != 0 && selfEligible) {
        if (CControlUI* found = proc(this, data)) return found;
    }
    // With hit testing and mousechild off, the cover, bars and children are not searched, but the
    // container itself may still answer.
    if (!(hitTest && !m_bMouseChildEnabled)) {
        if (m_pCover != nullptr) {
            if (CControlUI* found = m_pCover->FindControl(proc, data, flags)) return found;
        }
        if (m_pVerticalScrollBar != nullptr) {
            if (CControlUI* found = m_pVerticalScrollBar->FindControl(proc, data, flags)) return found;
        }
        if (m_pHorizontalScrollBar != nullptr) {
            if (CControlUI* found = m_pHorizontalScrollBar->FindControl(proc, data, flags)) return found;
        }
        const RECT inner = GetLayoutRect();
        const int count = GetCount();
        const bool topFirst = (flags & UIFIND_TOP_FIRST) != 0;
        for (int n = 0; n < count; ++n) {
            // Top-first search walks backwards, because later children are painted over earlier
            // ones.
            CControlUI* child = m_items[static_cast<size_t>(topFirst ? count - 1 - n : n)];
            CControlUI* found = child->FindControl(proc, data, flags);
            if (found == nullptr) continue;
            // A non-floating child is a hit only when the point lies inside the layout rectangle,
            // so content scrolled under the inset or a bar is not hit.
            if (hitTest && !child->IsFloat() && !::PtInRect(&inner, *pt)) continue;
            return found;
        }
    }
    // Without ME_FIRST the container is asked only after every child declines.
    if ((flags & UIFIND_ME_FIRST) == 0 && selfEligible) return proc(this, data);
    return nullptr;
}

// Inset and child padding are stored as set and passed through Scaled on read; each setter
// requests a new layout.
RECT CContainerUI::GetInset() const { return Scaled(m_rcInset); }
void CContainerUI::SetInset(RECT inset) {
    m_rcInset = inset;
    NeedUpdate();
}

int CContainerUI::GetChildPadding() const { return Scaled(m_iChildPadding); }
void CContainerUI::SetChildPadding(int padding) {
    m_iChildPadding = padding;
    NeedUpdate();
}

UINT CContainerUI::GetChildAlign() const { return m_iChildAlign; }
void CContainerUI::SetChildAlign(UINT align) {
    m_iChildAlign = align;
    NeedUpdate();
}

UINT CContainerUI::GetChildVAlign() const { return m_iChildVAlign; }
void CContainerUI::SetChildVAlign(UINT align) {
    m_iChildVAlign = align;
    NeedUpdate();
}

bool CContainerUI::IsAutoDestroy() const { return m_bAutoDestroy; }
void CContainerUI::SetAutoDestroy(bool autoDestroy) { m_bAutoDestroy = autoDestroy; }
bool CContainerUI::IsDelayedDestroy() const { return m_bDelayedDestroy; }
void CContainerUI::SetDelayedDestroy(bool delayed) { m_bDelayedDestroy = delayed; }
bool CContainerUI::IsMouseChildEnabled() const { return m_bMouseChildEnabled; }
void CContainerUI::SetMouseChildEnabled(bool enable) { m_bMouseChildEnabled = enable; }

int CContainerUI::FindSelectable(int index, bool forward) const {
    const int count = GetCount();
    if (count == 0) return -1;
    // The start index is clamped first: with 5 children, 9 becomes 4. Returns -1 for an empty list
    // or when no child is both visible and enabled.
    index = std::max<int>(0, std::min<int>(index, count - 1));
    if (forward) {
        for (int i = index; i < count; ++i) {
            if (m_items[static_cast<size_t>(i)]->IsVisible() && m_items[static_cast<size_t>(i)]->IsEnabled()) return i;
        }
        return -1;
    }
    for (int i = index; i >= 0; --i) {
        if (m_items[static_cast<size_t>(i)]->IsVisible() && m_items[static_cast<size_t>(i)]->IsEnabled()) return i;
    }
    return -1;
}

SIZE CContainerUI::GetScrollPos() const {
    SIZE pos{0, 0};
    // A hidden bar reports 0 for its axis, as does a missing one.
    if (m_pVerticalScrollBar != nullptr && m_pVerticalScrollBar->IsVisible()) {
        pos.cy = m_pVerticalScrollBar->GetScrollPos();
    }
    if (m_pHorizontalScrollBar != nullptr && m_pHorizontalScrollBar->IsVisible()) {
        pos.cx = m_pHorizontalScrollBar->GetScrollPos();
    }
    return pos;
}

SIZE CContainerUI::GetScrollRange() const {
    SIZE range{0, 0};
    if (m_pVerticalScrollBar != nullptr && m_pVerticalScrollBar->IsVisible()) {
        range.cy = m_pVerticalScrollBar->GetScrollRange();
    }
    if (m_pHorizontalScrollBar != nullptr && m_pHorizontalScrollBar->IsVisible()) {
        range.cx = m_pHorizontalScrollBar->GetScrollRange();
    }
    return range;
}

void CContainerUI::SetScrollPos(SIZE pos, bool notify) {
    int dx = 0;
    int dy = 0;
    if (m_pVerticalScrollBar != nullptr && m_pVerticalScrollBar->IsVisible()) {
        const int old = m_pVerticalScrollBar->GetScrollPos();
        m_pVerticalScrollBar->SetScrollPos(pos.cy, notify);
        // The delta is read back from the bar after setting, so any limit the bar applies is
        // respected. Example: 40 to 70 gives a dy of 30, and the children move up by 30.
        dy = m_pVerticalScrollBar->GetScrollPos() - old;
    }
    if (m_pHorizontalScrollBar != nullptr && m_pHorizontalScrollBar->IsVisible()) {
        const int old = m_pHorizontalScrollBar->GetScrollPos();
        m_pHorizontalScrollBar->SetScrollPos(pos.cx, notify);
        dx = m_pHorizontalScrollBar->GetScrollPos() - old;
    }
    if (dx == 0 && dy == 0) return;
    for (CControlUI* child : m_items) {
        // Floating children do not scroll. With no change, nothing moves and nothing is repainted.
        if (!child->IsVisible() || child->IsFloat()) continue;
        child->Move(SIZE{-dx, -dy}, false);
    }
    Invalidate();
}

void CContainerUI::LineUp() {
    // The step is 8 by default, the default font's height plus Scaled(8) when the manager has one,
    // and the bar's scroll unit when that exceeds 1. For example, a height of 16 with Scaled(8)
    // giving 8 steps 24.
    int line = 8;
    if (m_pManager != nullptr) {
        if (TFontInfo* font = m_pManager->GetDefaultFontInfo()) line = font->tm.tmHeight + Scaled(8);
    }
    if (m_pVerticalScrollBar != nullptr && m_pVerticalScrollBar->GetScrollUnit() > 1) {
        line = m_pVerticalScrollBar->GetScrollUnit();
    }
    const SIZE pos = GetScrollPos();
    SetScrollPos(SIZE{pos.cx, pos.cy - line});
}

void CContainerUI::LineDown() {
    int line = 8;
    if (m_pManager != nullptr) {
        if (TFontInfo* font = m_pManager->GetDefaultFontInfo()) line = font->tm.tmHeight + Scaled(8);
    }
    if (m_pVerticalScrollBar != nullptr && m_pVerticalScrollBar->GetScrollUnit() > 1) {
        line = m_pVerticalScrollBar->GetScrollUnit();
    }
    const SIZE pos = GetScrollPos();
    SetScrollPos(SIZE{pos.cx, pos.cy + line});
}

void CContainerUI::PageUp() {
    // A page is the inner height less a visible horizontal bar. Example: 300 high with insets of
    // 10 and a 12-high bar gives 268.
    int page = GetHeight() - GetInset().top - GetInset().bottom;
    if (m_pHorizontalScrollBar != nullptr && m_pHorizontalScrollBar->IsVisible()) {
        page -= m_pHorizontalScrollBar->GetFixedHeight();
    }
    const SIZE pos = GetScrollPos();
    SetScrollPos(SIZE{pos.cx, pos.cy - page});
}

void CContainerUI::PageDown() {
    int page = GetHeight() - GetInset().top - GetInset().bottom;
    if (m_pHorizontalScrollBar != nullptr && m_pHorizontalScrollBar->IsVisible()) {
        page -= m_pHorizontalScrollBar->GetFixedHeight();
    }
    const SIZE pos = GetScrollPos();
    SetScrollPos(SIZE{pos.cx, pos.cy + page});
}

void CContainerUI::HomeUp() {
    const SIZE pos = GetScrollPos();
    SetScrollPos(SIZE{pos.cx, 0});
}

void CContainerUI::EndDown() {
    const SIZE pos = GetScrollPos();
    // Scrolls to the full range, the last position.
    SetScrollPos(SIZE{pos.cx, GetScrollRange().cy});
}

void CContainerUI::LineLeft() {
    int line = 8;
    // Horizontal steps ignore the font: 8 unless the bar's unit exceeds 1.
    if (m_pHorizontalScrollBar != nullptr && m_pHorizontalScrollBar->GetScrollUnit() > 1) {
        line = m_pHorizontalScrollBar->GetScrollUnit();
    }
    const SIZE pos = GetScrollPos();
    SetScrollPos(SIZE{pos.cx - line, pos.cy});
}

void CContainerUI::LineRight() {
    int line = 8;
    if (m_pHorizontalScrollBar != nullptr && m_pHorizontalScrollBar->GetScrollUnit() > 1) {
        line = m_pHorizontalScrollBar->GetScrollUnit();
    }
    const SIZE pos = GetScrollPos();
    SetScrollPos(SIZE{pos.cx + line, pos.cy});
}

void CContainerUI::PageLeft() {
    int page = GetWidth() - GetInset().left - GetInset().right;
    if (m_pVerticalScrollBar != nullptr && m_pVerticalScrollBar->IsVisible()) {
        page -= m_pVerticalScrollBar->GetFixedWidth();
    }
    const SIZE pos = GetScrollPos();
    SetScrollPos(SIZE{pos.cx - page, pos.cy});
}

void CContainerUI::PageRight() {
    int page = GetWidth() - GetInset().left - GetInset().right;
    if (m_pVerticalScrollBar != nullptr && m_pVerticalScrollBar->IsVisible()) {
        page -= m_pVerticalScrollBar->GetFixedWidth();
    }
    const SIZE pos = GetScrollPos();
    SetScrollPos(SIZE{pos.cx + page, pos.cy});
}

void CContainerUI::HomeLeft() {
    const SIZE pos = GetScrollPos();
    SetScrollPos(SIZE{0, pos.cy});
}

void CContainerUI::EndRight() {
    const SIZE pos = GetScrollPos();
    SetScrollPos(SIZE{GetScrollRange().cx, pos.cy});
}

void CContainerUI::EnableScrollBar(bool enableVertical, bool enableHorizontal) {
    // A new bar starts hidden until ProcessScrollBar finds overflow. It is owned by this container
    // and takes the manager's default "VScrollBar" attribute list when there is one.
    if (enableVertical && m_pVerticalScrollBar == nullptr) {
        m_pVerticalScrollBar = new CScrollBarUI;
        m_pVerticalScrollBar->SetVisible(false);
        m_pVerticalScrollBar->SetOwner(this);
        m_pVerticalScrollBar->SetManager(m_pManager, this, false);
        if (m_pManager != nullptr) {
            if (const wchar_t* list = m_pManager->GetDefaultAttributeList(L"VScrollBar")) {
                m_pVerticalScrollBar->ApplyAttributeList(list);
            }
        }
    } else if (!enableVertical && m_pVerticalScrollBar != nullptr) {
        m_pVerticalScrollBar->Delete();
        m_pVerticalScrollBar = nullptr;
    }
    if (enableHorizontal && m_pHorizontalScrollBar == nullptr) {
        // The horizontal bar is made the same way, flagged horizontal and styled from
        // "HScrollBar".
        m_pHorizontalScrollBar = new CScrollBarUI;
        m_pHorizontalScrollBar->SetVisible(false);
        m_pHorizontalScrollBar->SetHorizontal(true);
        m_pHorizontalScrollBar->SetOwner(this);
        m_pHorizontalScrollBar->SetManager(m_pManager, this, false);
        if (m_pManager != nullptr) {
            if (const wchar_t* list = m_pManager->GetDefaultAttributeList(L"HScrollBar")) {
                m_pHorizontalScrollBar->ApplyAttributeList(list);
            }
        }
    } else if (!enableHorizontal && m_pHorizontalScrollBar != nullptr) {
        m_pHorizontalScrollBar->Delete();
        m_pHorizontalScrollBar = nullptr;
    }
    NeedUpdate();
}

CScrollBarUI* CContainerUI::GetVerticalScrollBar() const { return m_pVerticalScrollBar; }
CScrollBarUI* CContainerUI::GetHorizontalScrollBar() const { return m_pHorizontalScrollBar; }

void CContainerUI::SetFloatPos(int index) {
    CControlUI* child = GetItemAt(index);
    if (child == nullptr || !child->IsVisible() || !child->IsFloat()) return;
    const int width = GetWidth();
    const int height = GetHeight();
    const SIZE xy = child->GetFixedXY();
    const TPercentInfo percent = child->GetFloatPercent();
    // The rectangle is built from the fixed offset plus percentages of our size. Example: x 10,
    // width 50 and zero percentages in a 400-wide container give left 10 and right 60; a right
    // percentage of 0.5 would add 200.
    const RECT rc{xy.cx + static_cast<int>(percent.left * width), xy.cy + static_cast<int>(percent.top * height),
                  xy.cx + child->GetFixedWidth() + static_cast<int>(percent.right * width),
                  xy.cy + child->GetFixedHeight() + static_cast<int>(percent.bottom * height)};
    child->SetPos(rc, false);
}

void CContainerUI::ProcessScrollBar(RECT rc, int cxRequired, int cyRequired) {
    bool relayout = false;
    auto update = [&relayout](CScrollBarUI* bar, int range) {
        if (bar == nullptr) return;
        if (range > 0) {
            const int oldPos = bar->GetScrollPos();
            const int oldRange = bar->GetScrollRange();
            if (!bar->IsVisible()) {
                bar->SetVisible(true);
                relayout = true;
            }
            bar->SetScrollRange(range);
            // A layout is requested when the range changes or when setting it moved the position.
            if (oldRange != range || oldPos != bar->GetScrollPos()) relayout = true;
        } else if (bar->IsVisible()) {
            bar->SetVisible(false);
            bar->SetScrollPos(0, false);
            bar->SetScrollRange(0);
            relayout = true;
        }
    };
    // Range is the needed size minus what rc offers. Example: a height of 200 with 350 needed
    // shows the bar with range 150. A range of zero or less hides the bar and resets its position
    // and range to 0.
    update(m_pHorizontalScrollBar, cxRequired - (rc.right - rc.left));
    update(m_pVerticalScrollBar, cyRequired - (rc.bottom - rc.top));

    // Bars sit inside the inset. When both show, the vertical bar stops above the horizontal one
    // and the horizontal bar stops left of the vertical one, leaving the corner square empty.
    const RECT inner{m_rcItem.left + GetInset().left, m_rcItem.top + GetInset().top, m_rcItem.right - GetInset().right,
                     m_rcItem.bottom - GetInset().bottom};
    const bool vVisible = m_pVerticalScrollBar != nullptr && m_pVerticalScrollBar->IsVisible();
    const bool hVisible = m_pHorizontalScrollBar != nullptr && m_pHorizontalScrollBar->IsVisible();
    if (vVisible) {
        const int bottom = inner.bottom - (hVisible ? m_pHorizontalScrollBar->GetFixedHeight() : 0);
        m_pVerticalScrollBar->SetPos(
            RECT{inner.right - m_pVerticalScrollBar->GetFixedWidth(), inner.top, inner.right, bottom}, false);
    }
    if (hVisible) {
        const int right = inner.right - (vVisible ? m_pVerticalScrollBar->GetFixedWidth() : 0);
        m_pHorizontalScrollBar->SetPos(
            RECT{inner.left, inner.bottom - m_pHorizontalScrollBar->GetFixedHeight(), right, inner.bottom}, false);
    }

    // If the re-run SetPos reaches ProcessScrollBar again, the flag stops a second nested
    // re-layout.
    if (relayout && !m_bScrollProcess) {
        m_bScrollProcess = true;
        SetPos(m_rcItem, false);
        m_bScrollProcess = false;
    }
}

}  // namespace ui
