/*
 * Implements the base control: its geometry, visibility, focus, events, attributes and painting,
 * all tied to the window manager in m_pManager, the parent in m_pParent and an owned cover control
 * in m_pCover. Sizes are stored unscaled and passed through Scaled on read. Changes flow outward
 * in two ways: Invalidate and InvalidateArea mark screen areas, clipped by every ancestor, and
 * tell the manager's backdrop what changed. NeedUpdate and NeedParentUpdate ask for a new layout.
 * The cover follows its owner everywhere: it gets the same manager, the owner's visibility, the
 * owner's position, and it is painted after the owner and searched before it. Events that DoEvent
 * does not handle go up to the parent, and painting stops on reaching stopControl.
 */
#include "ui/Control.h"

#include <cwchar>
#include <typeinfo>

#include "ui/Backdrop.h"
#include "ui/FrameSteps.h"
#include "ui/RenderHelper.h"
#include "ui/WindowManager.h"

namespace ui {

// Calls each non-empty delegate in order, and the first one that returns false ends the loop with
// false. An empty list, or one where every delegate returns true, yields true.
bool CEventSource::operator()(void* param) const {
    for (const auto& delegate : m_delegates) {
        if (delegate && !delegate(param)) return false;
    }
    return true;
}

CControlUI::CControlUI() = default;

// ReapObjects is called before the delete. The destructor calls it as well, so a control destroyed
// by plain delete is still reported to the manager.
void CControlUI::Delete() {
    if (m_pManager != nullptr) m_pManager->ReapObjects(this);
    delete this;
}

// OnDestroy runs first, while the object is still whole. Then the owned cover and the string
// copies made by AddCustomAttribute are freed.
CControlUI::~CControlUI() {
    OnDestroy(this);
    if (m_pCover != nullptr) {
        m_pCover->Delete();
        m_pCover = nullptr;
    }
    for (int i = 0; i < m_mCustomAttrHash.GetSize(); ++i) {
        delete static_cast<CWideString*>(m_mCustomAttrHash.GetDataAt(i));
    }
    if (m_pManager != nullptr) m_pManager->ReapObjects(this);
}

CWideString CControlUI::GetName() const { return m_sName; }
void CControlUI::SetName(const wchar_t* name) { m_sName = name ? name : L""; }
const wchar_t* CControlUI::GetClass() const { return L"Control"; }

void* CControlUI::GetInterface(const wchar_t* name) {
    if (name != nullptr && wcscmp(name, L"Control") == 0) return this;
    return nullptr;
}

UINT CControlUI::GetControlFlags() const { return 0; }
HWND CControlUI::GetNativeWindow() const { return nullptr; }
bool CControlUI::Activate() { return IsVisible() && IsEnabled(); }

CWindowManagerUI* CControlUI::GetManager() const { return m_pManager; }

// The cover gets the same manager, with this control as its parent. Init runs only when init is
// true and a parent exists, so a root control is never initialised from here.
void CControlUI::SetManager(CWindowManagerUI* manager, CControlUI* parent, bool init) {
    if (m_pCover != nullptr) m_pCover->SetManager(manager, this, init);
    m_pManager = manager;
    m_pParent = parent;
    if (init && m_pParent != nullptr) Init();
}

CControlUI* CControlUI::GetParent() const { return m_pParent; }
CControlUI* CControlUI::GetCover() const { return m_pCover; }

// Setting the same pointer again does nothing, so the current cover is never deleted by mistake. A
// replaced cover is deleted. A new cover is attached without Init and takes this control's
// effective visibility.
void CControlUI::SetCover(CControlUI* cover) {
    if (cover == m_pCover) return;
    if (m_pCover != nullptr) m_pCover->Delete();
    m_pCover = cover;
    if (m_pCover != nullptr) {
        m_pCover->SetManager(m_pManager, this, false);
        m_pCover->SetInternVisible(IsVisible());
    }
    NeedUpdate();
}

CWideString CControlUI::GetText() const { return m_sText; }

// A null text counts as empty. A changed text both repaints the control and asks the parent for a
// new layout.
void CControlUI::SetText(const wchar_t* text) {
    if (text == nullptr) text = L"";
    if (m_sText == text) return;
    m_sText = text;
    Invalidate();
    NeedParentUpdate();
}

const RECT& CControlUI::GetPos() const { return m_rcItem; }

// Example: an item at {110,60,150,80} inside a parent at {100,50,...} gives {10,10,50,30}.
RECT CControlUI::GetRelativePos() const {
    RECT rc = m_rcItem;
    if (m_pParent != nullptr) {
        const RECT& parent = m_pParent->GetPos();
        OffsetRect(&rc, -parent.left, -parent.top);
    }
    return rc;
}

RECT CControlUI::GetClientPos() const { return m_rcItem; }

// An inverted rectangle is clamped to zero width or height. When the old rectangle is empty, the
// new one is used as the starting area to invalidate.
void CControlUI::SetPos(RECT rc, bool needInvalidate) {
    if (rc.right < rc.left) rc.right = rc.left;
    if (rc.bottom < rc.top) rc.bottom = rc.top;
    const RECT before = m_rcItem;
    RECT invalidate = m_rcItem;
    if (IsRectEmpty(&invalidate)) invalidate = rc;

    // For a floating child, rc is relative to the parent. The percentage parts are taken off
    // before storing. Example: parent width 200, percent.left 0.5, rc.left 120 gives x = 20. With
    // percent.right 0.5 and rc.right 160, the stored width is 160 - 20 - 100 = 40, both passed
    // through Unscaled.
    if (m_bFloat && m_pParent != nullptr) {
        const RECT& parent = m_pParent->GetPos();
        const int width = parent.right - parent.left;
        const int height = parent.bottom - parent.top;
        m_rcItem = rc;
        OffsetRect(&m_rcItem, parent.left, parent.top);
        // The rectangle is in device pixels; what is kept stays in 96-DPI units.
        const int x = rc.left - static_cast<int>(m_piFloatPercent.left * width);
        const int y = rc.top - static_cast<int>(m_piFloatPercent.top * height);
        m_cXY.cx = Unscaled(x);
        m_cXY.cy = Unscaled(y);
        m_cxyFixed.cx = Unscaled(rc.right - x - static_cast<int>(m_piFloatPercent.right * width));
        m_cxyFixed.cy = Unscaled(rc.bottom - y - static_cast<int>(m_piFloatPercent.bottom * height));
    } else {
        m_rcItem = rc;
    }

    // The m_bSetPos flag stops an OnSize handler that calls SetPos from firing OnSize again,
    // recursively.
    if (!m_bSetPos) {
        m_bSetPos = true;
        OnSize(this);
        m_bSetPos = false;
    }
    m_bUpdateNeeded = false;
    // The backdrop is told only when the rectangle really changed.
    if (m_pManager != nullptr && !::EqualRect(&before, &m_rcItem)) m_pManager->GetBackdrop().ControlMoved(this, m_rcItem);

    // A floating cover is placed by its own fixed XY and size, relative to this control. Any other
    // cover takes this control's whole rectangle. Both are placed without invalidation, because
    // the union below covers this control's area.
    if (m_pCover != nullptr && m_pCover->IsVisible()) {
        if (m_pCover->IsFloat()) {
            const SIZE xy = m_pCover->GetFixedXY();
            m_pCover->SetPos(RECT{xy.cx, xy.cy, xy.cx + m_pCover->GetFixedWidth(), xy.cy + m_pCover->GetFixedHeight()},
                             false);
        } else {
            m_pCover->SetPos(m_rcItem, false);
        }
    }

    // The old and new rectangles are clipped by each ancestor in turn. If any ancestor leaves
    // nothing, no area is invalidated.
    if (needInvalidate && IsVisible() && m_pManager != nullptr) {
        UnionRect(&invalidate, &invalidate, &m_rcItem);
        for (CControlUI* parent = m_pParent; parent != nullptr; parent = parent->GetParent()) {
            RECT rcParent = parent->GetPos();
            if (!IntersectRect(&invalidate, &invalidate, &rcParent)) return;
        }
        m_pManager->Invalidate(invalidate);
    }
}

// Unlike SetPos, this method clamps nothing, does not fire OnSize and does not clip by ancestors.
// The backdrop is told only for a non-zero offset.
void CControlUI::Move(SIZE offset, bool needInvalidate) {
    RECT invalidate = m_rcItem;
    OffsetRect(&m_rcItem, offset.cx, offset.cy);
    if (m_pManager != nullptr && (offset.cx != 0 || offset.cy != 0)) {
        m_pManager->GetBackdrop().ControlMoved(this, m_rcItem);
    }
    if (m_pCover != nullptr) m_pCover->Move(offset, false);
    if (needInvalidate && IsVisible() && m_pManager != nullptr) {
        UnionRect(&invalidate, &invalidate, &m_rcItem);
        m_pManager->Invalidate(invalidate);
    }
}

int CControlUI::GetWidth() const { return m_rcItem.right - m_rcItem.left; }
int CControlUI::GetHeight() const { return m_rcItem.bottom - m_rcItem.top; }
int CControlUI::GetX() const { return m_rcItem.left; }
int CControlUI::GetY() const { return m_rcItem.top; }

// Without a manager, values pass through unchanged.
int CControlUI::Scaled(int value) const { return m_pManager != nullptr ? m_pManager->Scale(value) : value; }
SIZE CControlUI::Scaled(SIZE size) const { return m_pManager != nullptr ? m_pManager->Scale(size) : size; }
RECT CControlUI::Scaled(const RECT& rc) const { return m_pManager != nullptr ? m_pManager->Scale(rc) : rc; }
int CControlUI::Unscaled(int value) const { return m_pManager != nullptr ? m_pManager->Unscale(value) : value; }

RECT CControlUI::GetPadding() const { return Scaled(m_rcPadding); }
void CControlUI::SetPadding(RECT padding) {
    m_rcPadding = padding;
    NeedParentUpdate();
}

SIZE CControlUI::GetFixedXY() const { return Scaled(m_cXY); }
void CControlUI::SetFixedXY(SIZE xy) {
    m_cXY = xy;
    NeedParentUpdate();
}

TPercentInfo CControlUI::GetFloatPercent() const { return m_piFloatPercent; }
void CControlUI::SetFloatPercent(TPercentInfo percent) {
    m_piFloatPercent = percent;
    NeedParentUpdate();
}

int CControlUI::GetFixedWidth() const { return Scaled(m_cxyFixed.cx); }
void CControlUI::SetFixedWidth(int cx) {
    // Negative sizes are ignored. The fixed-size setters, unlike the min and max setters, do not
    // skip an unchanged value, so they always ask for a new layout.
    if (cx < 0) return;
    m_cxyFixed.cx = cx;
    NeedParentUpdate();
}

int CControlUI::GetFixedHeight() const { return Scaled(m_cxyFixed.cy); }
void CControlUI::SetFixedHeight(int cy) {
    if (cy < 0) return;
    m_cxyFixed.cy = cy;
    NeedParentUpdate();
}

int CControlUI::GetMinWidth() const { return Scaled(m_cxyMin.cx); }
void CControlUI::SetMinWidth(int cx) {
    if (m_cxyMin.cx == cx || cx < 0) return;
    m_cxyMin.cx = cx;
    NeedParentUpdate();
}

int CControlUI::GetMaxWidth() const { return Scaled(m_cxyMax.cx); }
void CControlUI::SetMaxWidth(int cx) {
    if (m_cxyMax.cx == cx || cx < 0) return;
    m_cxyMax.cx = cx;
    NeedParentUpdate();
}

int CControlUI::GetMinHeight() const { return Scaled(m_cxyMin.cy); }
void CControlUI::SetMinHeight(int cy) {
    if (m_cxyMin.cy == cy || cy < 0) return;
    m_cxyMin.cy = cy;
    NeedParentUpdate();
}

int CControlUI::GetMaxHeight() const { return Scaled(m_cxyMax.cy); }
void CControlUI::SetMaxHeight(int cy) {
    if (m_cxyMax.cy == cy || cy < 0) return;
    m_cxyMax.cy = cy;
    NeedParentUpdate();
}

CWideString CControlUI::GetToolTip() const { return m_sToolTip; }
void CControlUI::SetToolTip(const wchar_t* text) { m_sToolTip = text ? text : L""; }
void CControlUI::SetToolTipWidth(int width) { m_nTooltipWidth = width; }
int CControlUI::GetToolTipWidth() const { return Scaled(m_nTooltipWidth); }
wchar_t CControlUI::GetShortcut() const { return m_chShortcut; }
void CControlUI::SetShortcut(wchar_t ch) { m_chShortcut = ch; }
bool CControlUI::IsContextMenuUsed() const { return m_bMenuUsed; }
void CControlUI::SetContextMenuUsed(bool used) { m_bMenuUsed = used; }
const CWideString& CControlUI::GetUserData() const { return m_sUserData; }
void CControlUI::SetUserData(const wchar_t* text) { m_sUserData = text ? text : L""; }
UINT_PTR CControlUI::GetTag() const { return m_uTag; }
void CControlUI::SetTag(UINT_PTR tag) { m_uTag = tag; }

// m_bVisible is the control's own flag. m_bInternVisible is set from outside through
// SetInternVisible, for example by the owner of a cover.
bool CControlUI::IsVisible() const { return m_bVisible && m_bInternVisible; }

// A floating child takes no part in its parent's flow, and one placed wholly outside its
// parent (kept off-screen until it is wanted) is never drawn: showing or hiding it moves
// and draws nothing else, so the window is neither laid out nor composed again for it.
// True for such a child, which is placed where its parent's layout would put it when shown.
namespace {
// Returns false for a control that is not floating, has no parent or manager, is its owner's
// cover, or whose owner is waiting for a layout, is not a container or has an empty rectangle.
bool placedOffParent(CControlUI& control) {
    CControlUI* owner = control.GetParent();
    if (!control.IsFloat() || owner == nullptr || control.GetManager() == nullptr || owner->GetCover() == &control ||
        owner->IsUpdateNeeded() || owner->GetInterface(L"Container") == nullptr) {
        return false;
    }
    const RECT& parent = owner->GetPos();
    if (::IsRectEmpty(&parent)) return false;
    // As CContainerUI::SetFloatPos places it.
    const int width = parent.right - parent.left;
    const int height = parent.bottom - parent.top;
    const SIZE xy = control.GetFixedXY();
    const TPercentInfo percent = control.GetFloatPercent();
    // Example: a 200x100 parent at {0,0,200,100}, a fixed XY of (300,0), a fixed size of 50x20 and
    // zero percentages give {300,0,350,20}, which lies wholly to the right of the parent.
    const RECT place{xy.cx + static_cast<int>(percent.left * width), xy.cy + static_cast<int>(percent.top * height),
                     xy.cx + control.GetFixedWidth() + static_cast<int>(percent.right * width),
                     xy.cy + control.GetFixedHeight() + static_cast<int>(percent.bottom * height)};
    RECT drawn = place;
    ::OffsetRect(&drawn, parent.left, parent.top);
    RECT meet{};
    // Both the coming place and the current position must miss the parent. Otherwise, the area the
    // control enters or leaves has to be drawn.
    if (::IntersectRect(&meet, &drawn, &parent) || ::IntersectRect(&meet, &control.GetPos(), &parent)) return false;
    // The control is placed only when it is now visible, that is, being shown, and it is placed
    // without invalidation.
    if (control.IsVisible()) control.SetPos(place, false);
    return true;
}
}  // namespace

// Hiding drops the focus. The backdrop is forgotten and a parent layout requested only when the
// effective visibility changes and the control is not kept off its parent. The cover always
// follows.
void CControlUI::SetVisible(bool visible) {
    if (m_bVisible == visible) return;
    const bool wasVisible = IsVisible();
    m_bVisible = visible;
    if (m_bFocused && !m_bVisible) DropFocus();
    if (IsVisible() != wasVisible && !placedOffParent(*this)) {
        if (m_pManager != nullptr) m_pManager->GetBackdrop().Forget();
        NeedParentUpdate();
    }
    if (m_pCover != nullptr) m_pCover->SetInternVisible(IsVisible());
}

// The same as SetVisible, except that the focus is kept on hide.
void CControlUI::SetVisibleKeepFocus(bool visible) {
    if (m_bVisible == visible) return;
    const bool wasVisible = IsVisible();
    m_bVisible = visible;
    if (IsVisible() != wasVisible && !placedOffParent(*this)) {
        if (m_pManager != nullptr) m_pManager->GetBackdrop().Forget();
        NeedParentUpdate();
    }
    if (m_pCover != nullptr) m_pCover->SetInternVisible(IsVisible());
}

// No layout is requested here. The focus is dropped only when the control goes from effectively
// visible to hidden.
void CControlUI::SetInternVisible(bool visible) {
    const bool wasVisible = IsVisible();
    m_bInternVisible = visible;
    if (IsVisible() != wasVisible && m_pManager != nullptr) m_pManager->GetBackdrop().Forget();
    if (wasVisible && !IsVisible()) DropFocus();
    if (m_pCover != nullptr) m_pCover->SetInternVisible(IsVisible());
}

bool CControlUI::IsEnabled() const { return m_bEnabled; }
// Disabling a control drops its focus.
void CControlUI::SetEnabled(bool enable) {
    if (m_bEnabled == enable) return;
    m_bEnabled = enable;
    if (!enable) DropFocus();
    Invalidate();
}

void CControlUI::DropFocus() {
    // Only the framework's record: the keyboard focus may sit in another window of
    // the thread (an open box) and must stay there.
    if (m_pManager != nullptr && m_pManager->GetFocus() == this) m_pManager->SetFocus(nullptr, false);
}

bool CControlUI::IsMouseEnabled() const { return m_bMouseEnabled; }
void CControlUI::SetMouseEnabled(bool enable) { m_bMouseEnabled = enable; }
bool CControlUI::IsKeyboardEnabled() const { return m_bKeyboardEnabled; }
void CControlUI::SetKeyboardEnabled(bool enable) { m_bKeyboardEnabled = enable; }
bool CControlUI::IsFocused() const { return m_bFocused; }

void CControlUI::SetFocus() {
    if (m_pManager != nullptr) m_pManager->SetFocus(this, false);
}

bool CControlUI::IsFloat() const { return m_bFloat; }
void CControlUI::SetFloat(bool floating) {
    if (m_bFloat == floating) return;
    m_bFloat = floating;
    NeedParentUpdate();
}

// The filters run in order. With UIFIND_HITTEST, data must point to a POINT. With UIFIND_ME_FIRST,
// proc sees this control before the cover, and a miss in both returns null. Without it, the cover
// is searched first and this control last.
CControlUI* CControlUI::FindControl(FINDCONTROLPROC proc, LPVOID data, UINT flags) {
    if ((flags & UIFIND_VISIBLE) != 0 && !IsVisible()) return nullptr;
    if ((flags & UIFIND_ENABLED) != 0 && !IsEnabled()) return nullptr;
    if ((flags & UIFIND_HITTEST) != 0 &&
        (!m_bMouseEnabled || !::PtInRect(&m_rcItem, *static_cast<const POINT*>(data)))) {
        return nullptr;
    }
    if ((flags & UIFIND_UPDATETEST) != 0 && !m_bUpdateNeeded) return nullptr;
    if ((flags & UIFIND_ME_FIRST) != 0) {
        if (CControlUI* found = proc(this, data)) return found;
    }
    if (m_pCover != nullptr) {
        if (CControlUI* found = m_pCover->FindControl(proc, data, flags)) return found;
    }
    if ((flags & UIFIND_ME_FIRST) != 0) return nullptr;
    return proc(this, data);
}

void CControlUI::Init() {
    DoInit();
    OnInit(this);
}

void CControlUI::DoInit() {}

// DoEvent runs only when OnEvent(&event) returns true.
void CControlUI::Event(TControlEvent& event) {
    if (OnEvent(&event)) DoEvent(event);
}

// Types not handled here go to the parent's DoEvent, not its Event, so the parent's OnEvent
// delegates are skipped.
void CControlUI::DoEvent(TControlEvent& event) {
    switch (event.Type) {
    case UIEVENT_SETCURSOR:
        ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
        return;
    case UIEVENT_SETFOCUS:
    case UIEVENT_KILLFOCUS:
        m_bFocused = event.Type == UIEVENT_SETFOCUS;
        // A plain control shows the focus only by a focus border; repainted otherwise, a
        // background in the kept base would have the base composed again.
        if (typeid(*this) != typeid(CControlUI) || FocusShowsInOwnLayer()) Invalidate();
        return;
    case UIEVENT_TIMER:
        if (m_pManager != nullptr) m_pManager->SendNotify(this, L"timer", event.wParam, event.lParam);
        return;
    case UIEVENT_CONTEXTMENU:
        if (IsContextMenuUsed() && m_pManager != nullptr) {
            m_pManager->SendNotify(this, L"menu", event.wParam, event.lParam);
        }
        return;
    default:
        if (m_pParent != nullptr) m_pParent->DoEvent(event);
        return;
    }
}

CWideString CControlUI::GetAttribute(const wchar_t*) { return CWideString(); }
CWideString CControlUI::GetAttributeList(bool) { return CWideString(); }

// The list is read as name="value" pairs separated by single spaces, for example width="20"
// height="10". Parsing stops at the first malformed part, and pairs already applied stay applied.
// A value cannot hold a double quote.
void CControlUI::ApplyAttributeList(const wchar_t* list) {
    if (list == nullptr) return;
    const wchar_t* p = list;
    while (*p != 0) {
        const wchar_t* nameStart = p;
        while (*p != 0 && *p != L'=') ++p;
        if (*p != L'=') return;
        CWideString name(nameStart, static_cast<int>(p - nameStart));
        ++p;
        if (*p != L'"') return;
        ++p;
        const wchar_t* valueStart = p;
        while (*p != 0 && *p != L'"') ++p;
        if (*p != L'"') return;
        CWideString value(valueStart, static_cast<int>(p - valueStart));
        ++p;
        SetAttribute(name, value);
        if (*p != L' ') return;
        ++p;
    }
}

// The available size is ignored. The result is the fixed size, scaled.
SIZE CControlUI::EstimateSize(SIZE) { return Scaled(m_cxyFixed); }

// Returns false only once stopControl has been reached, so that the caller stops painting. A
// control that is outside the paint area, skipped by the backdrop or vetoed by OnPaint returns
// true, so painting goes on. The cover is painted last, on top.
bool CControlUI::DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* stopControl) {
    if (stopControl == this) return false;
    if (!::IntersectRect(&m_rcPaint, &rcPaint, &m_rcItem)) return true;
    if (m_pManager != nullptr && !m_pManager->GetBackdrop().PaintsControl(this)) return true;
    if (!OnPaint(this)) return true;
    {
        FrameSteps::Paint timed(this);
        if (!Paint(hDC, rcPaint, stopControl)) return false;
    }
    if (m_pCover != nullptr) return m_pCover->DoPaint(hDC, rcPaint, stopControl);
    return true;
}

// The control is placed as a layer when it is not plain or when it has a background colour, image
// or visible border. The border test matches PaintBorder. The part covered by a visible cover is
// marked live.
void CControlUI::PlanBackdrop(CBackdrop& plan, const RECT& clip) {
    RECT drawn;
    if (!::IntersectRect(&drawn, &clip, &m_rcItem)) return;
    // Only a plain control is nothing but its background; anything derived may draw a
    // state or a text of its own.
    const bool plain = typeid(*this) == typeid(CControlUI);
    const bool hasLayer = !plain || m_dwBackColor != 0 || !m_diBk.sDrawString.IsEmpty() ||
                          (m_rcBorderSize.left > 0 && (m_dwBorderColor != 0 || m_dwFocusBorderColor != 0));
    plan.Place(this, drawn, plain && !FocusShowsInOwnLayer(), hasLayer, false);
    RECT covered;
    if (m_pCover != nullptr && m_pCover->IsVisible() && ::IntersectRect(&covered, &clip, &m_pCover->GetPos())) {
        plan.PlaceLive(covered);
    }
}

// Holding roundClip across the whole sequence makes every layer draw through the rounded clip.
// Both branches draw the layers in the same order.
bool CControlUI::Paint(HDC hDC, const RECT& rcPaint, CControlUI*) {
    if (!::IntersectRect(&m_rcPaint, &rcPaint, &m_rcItem)) return true;
    if (m_cxyBorderRound.cx > 0 || m_cxyBorderRound.cy > 0) {
        const SIZE round = GetBorderRound();
        CRenderClip roundClip;
        CRenderHelper::GenerateRoundClip(hDC, m_rcPaint, m_rcItem, round.cx, round.cy, roundClip);
        PaintBkColor(hDC);
        PaintStateBkColor(hDC);
        PaintBkImage(hDC);
        PaintStatusImage(hDC);
        PaintText(hDC);
        PaintBorder(hDC);
    } else {
        PaintBkColor(hDC);
        PaintStateBkColor(hDC);
        PaintBkImage(hDC);
        PaintStatusImage(hDC);
        PaintText(hDC);
        PaintBorder(hDC);
    }
    return true;
}

// Two colours give one gradient. Three colours give two gradients split at the midpoint: with top
// 0 and bottom 101, the halves are 0..50 and 50..101. A single colour with alpha 0xFF fills only
// m_rcPaint, and any other fills the whole item.
void CControlUI::PaintBkColor(HDC hDC) {
    if (m_dwBackColor == 0) return;
    if (m_dwBackColor2 != 0) {
        if (m_dwBackColor3 != 0) {
            RECT upper = m_rcItem;
            upper.bottom = (m_rcItem.top + m_rcItem.bottom) / 2;
            CRenderHelper::DrawGradient(hDC, upper, m_dwBackColor, m_dwBackColor2, true, 8);
            RECT lower = m_rcItem;
            lower.top = upper.bottom;
            CRenderHelper::DrawGradient(hDC, lower, m_dwBackColor2, m_dwBackColor3, true, 8);
        } else {
            CRenderHelper::DrawGradient(hDC, m_rcItem, m_dwBackColor, m_dwBackColor2, true, 16);
        }
    } else if (m_dwBackColor >= 0xFF000000u) {
        CRenderHelper::DrawColor(hDC, m_rcPaint, m_dwBackColor);
    } else {
        CRenderHelper::DrawColor(hDC, m_rcItem, m_dwBackColor);
    }
}

// The image is drawn only when there is no background colour.
void CControlUI::PaintBkImage(HDC hDC) {
    if (m_dwBackColor != 0 || m_diBk.sDrawString.IsEmpty()) return;
    DrawImage(hDC, m_diBk);
}

void CControlUI::PaintStatusImage(HDC) {}
void CControlUI::PaintStateBkColor(HDC) {}
void CControlUI::PaintText(HDC) {}

// The left width acts as the on switch for every side. The focus colour is used while focused.
// Example for unequal sides: a left width of 3 at left 10 gives a line centred at x = 11. A right
// width of 3 at right 100 gives x = 98, which keeps both lines inside the edge.
void CControlUI::PaintBorder(HDC hDC) {
    if (m_rcBorderSize.left <= 0 || (m_dwBorderColor == 0 && m_dwFocusBorderColor == 0)) return;
    const DWORD color = (m_bFocused && m_dwFocusBorderColor != 0) ? m_dwFocusBorderColor : m_dwBorderColor;
    const RECT b = GetBorderSize();
    if (m_cxyBorderRound.cx > 0 || m_cxyBorderRound.cy > 0) {
        const SIZE round = GetBorderRound();
        CRenderHelper::DrawRoundRect(hDC, m_rcItem, b.left, round.cx, round.cy, color, m_nBorderStyle);
        return;
    }
    if (b.left == b.top && b.left == b.right && b.left == b.bottom) {
        CRenderHelper::DrawRect(hDC, m_rcItem, b.left, color, m_nBorderStyle);
        return;
    }
    // Sides of different widths: each one a line of its own width inside the edge.
    const RECT& r = m_rcItem;
    if (b.left > 0) {
        const int x = r.left + b.left / 2;
        CRenderHelper::DrawLine(hDC, RECT{x, r.top, x, r.bottom}, b.left, color, m_nBorderStyle);
    }
    if (b.top > 0) {
        const int y = r.top + b.top / 2;
        CRenderHelper::DrawLine(hDC, RECT{r.left, y, r.right, y}, b.top, color, m_nBorderStyle);
    }
    if (b.right > 0) {
        const int x = r.right - (b.right + 1) / 2;
        CRenderHelper::DrawLine(hDC, RECT{x, r.top, x, r.bottom}, b.right, color, m_nBorderStyle);
    }
    if (b.bottom > 0) {
        const int y = r.bottom - (b.bottom + 1) / 2;
        CRenderHelper::DrawLine(hDC, RECT{r.left, y, r.right, y}, b.bottom, color, m_nBorderStyle);
    }
}

void CControlUI::DoPostPaint(HDC, const RECT&) {}

// Invalidate also tells the backdrop that the content changed. InvalidateArea only marks the area,
// clipped by ancestors, and does nothing if any ancestor clips it away.
void CControlUI::Invalidate() {
    if (!IsVisible() || m_pManager == nullptr) return;
    m_pManager->GetBackdrop().ControlChanged(this);
    InvalidateArea();
}

void CControlUI::InvalidateArea() {
    if (!IsVisible() || m_pManager == nullptr) return;
    RECT rc = m_rcItem;
    for (CControlUI* parent = m_pParent; parent != nullptr; parent = parent->GetParent()) {
        RECT rcParent = parent->GetPos();
        if (!::IntersectRect(&rc, &rc, &rcParent)) return;
    }
    m_pManager->Invalidate(rc);
}

// A hidden control requests no layout.
void CControlUI::NeedUpdate() {
    if (!IsVisible()) return;
    m_bUpdateNeeded = true;
    InvalidateArea();  // a new layout: what moves is tracked as it moves
    if (m_pManager != nullptr) m_pManager->NeedUpdate();
}

// A root control with no parent asks for its own layout instead.
void CControlUI::NeedParentUpdate() {
    if (m_pParent != nullptr) {
        m_pParent->NeedUpdate();
        m_pParent->InvalidateArea();
    } else {
        NeedUpdate();
    }
    if (m_pManager != nullptr) m_pManager->NeedUpdate();
}

void CControlUI::SetBkColor(DWORD color) {
    if (m_dwBackColor == color) return;
    m_dwBackColor = color;
    Invalidate();
}

void CControlUI::SetBkColor2(DWORD color) {
    if (m_dwBackColor2 == color) return;
    m_dwBackColor2 = color;
    Invalidate();
}

void CControlUI::SetBkColor3(DWORD color) {
    if (m_dwBackColor3 == color) return;
    m_dwBackColor3 = color;
    Invalidate();
}

void CControlUI::SetBkImage(const wchar_t* image) { SetDrawInfoString(m_diBk, image); }

// An unchanged string is skipped only when its image is already loaded. Otherwise, the draw info
// is cleared so the image is loaded again.
void CControlUI::SetDrawInfoString(TDrawInfo& info, const wchar_t* value) {
    if (value == nullptr) value = L"";
    if (info.sDrawString == value && info.pImageInfo != nullptr) return;
    info.sDrawString = value;
    info.Clear();
    Invalidate();
}

void CControlUI::SetBorderColor(DWORD color) {
    if (m_dwBorderColor == color) return;
    m_dwBorderColor = color;
    Invalidate();
}

void CControlUI::SetFocusBorderColor(DWORD color) {
    if (m_dwFocusBorderColor == color) return;
    m_dwFocusBorderColor = color;
    Invalidate();
}

void CControlUI::SetColorHSL(bool hsl) {
    if (m_bColorHSL == hsl) return;
    m_bColorHSL = hsl;
    Invalidate();
}

void CControlUI::SetBorderSize(int size) { SetBorderSize(RECT{size, size, size, size}); }

void CControlUI::SetBorderSize(RECT sizes) {
    m_rcBorderSize = sizes;
    Invalidate();
}

void CControlUI::SetBorderStyle(int style) {
    m_nBorderStyle = style;
    Invalidate();
}

void CControlUI::SetBorderRound(SIZE round) {
    m_cxyBorderRound = round;
    Invalidate();
}

void CControlUI::SetVirtualWnd(const wchar_t* name) {
    m_sVirtualWnd = name ? name : L"";
    if (m_pManager != nullptr) m_pManager->UsedVirtualWnd(true);
}

// Empty names or values are rejected. The first value stored for a name is kept, and later adds
// for that name are ignored. The copy belongs to this control and is freed in the destructor. It
// is freed at once if Insert fails.
void CControlUI::AddCustomAttribute(const wchar_t* name, const wchar_t* value) {
    if (name == nullptr || value == nullptr || *name == 0 || *value == 0) return;
    if (m_mCustomAttrHash.Find(name) != nullptr) return;
    auto* copy = new CWideString(value);
    if (!m_mCustomAttrHash.Insert(name, copy)) delete copy;
}

const wchar_t* CControlUI::GetCustomAttribute(const wchar_t* name) const {
    if (name == nullptr) return nullptr;
    auto* value = static_cast<CWideString*>(m_mCustomAttrHash.Find(name));
    return value ? value->GetData() : nullptr;
}

bool CControlUI::DrawImage(HDC hDC, TDrawInfo& info) {
    return CRenderHelper::DrawImageInfo(hDC, m_pManager, m_rcItem, m_rcPaint, info);
}

// Example: with the control focused and disabled, a state of 0 becomes UISTATE_FOCUSED |
// UISTATE_DISABLED. Both bits are always set or cleared to match the current flags.
UINT CControlUI::RefreshStateBits(UINT state) const {
    state = IsFocused() ? state | UISTATE_FOCUSED : state & ~UISTATE_FOCUSED;
    return IsEnabled() ? state & ~UISTATE_DISABLED : state | UISTATE_DISABLED;
}

}  // namespace ui
