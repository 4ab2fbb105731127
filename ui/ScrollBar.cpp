/*
 * Lays out, draws and drives a scroll bar. SetPos splits the item rectangle along the bar into
 * rectangles for button1, the thumb and button2, using the range and the position. DoEvent turns
 * presses, thumb drags and a repeat timer into line, page or absolute scrolls. Paint draws the
 * background, the buttons, the thumb and a rail centred on the thumb, picking an image for each
 * part's state. With an owner container set, steps and drags go through the owner's scroll methods
 * and leftover events go to the owner's DoEvent; without one, the bar moves its own position.
 * Changes to the range, the position or button visibility re-run SetPos, so the part rectangles
 * follow the state.
 */
#include "ui/ScrollBar.h"

#include <algorithm>
#include <cwchar>

#include "ui/Container.h"
#include "ui/RenderHelper.h"
#include "ui/WindowManager.h"

namespace ui {

namespace {

// Fills the four state images of one part (normal, hot, pushed, disabled) with draw strings that
// cut four side-by-side cells from one file. When a corner text is given, it is appended as a
// corner attribute.
void SetBuiltInImages(CWideString file, const wchar_t* corner, TDrawInfo* images[4]) {
    static const wchar_t* const kSources[4] = {L"0,0,8,8", L"8,0,16,8", L"16,0,24,8", L"24,0,32,8"};
    for (int i = 0; i < 4; ++i) {
        CWideString text;
        text.Format(L"file='%s' source='%s'%s%s mask='#FFFF00FF'", file.GetData(), kSources[i],
                    corner ? L" corner=" : L"", corner ? corner : L"");
        images[i]->sDrawString = text;
    }
}

}  // namespace

// Starts as a vertical bar 4 wide with a height of 0, so the layout supplies the length. Every
// part gets built-in images, so the bar draws even without skin attributes.
CScrollBarUI::CScrollBarUI() {
    m_cxyFixed.cx = 4;
    m_cxyFixed.cy = 0;
    TDrawInfo* button1[4] = {&m_button1.normal, &m_button1.hot, &m_button1.pushed, &m_button1.disabled};
    TDrawInfo* button2[4] = {&m_button2.normal, &m_button2.hot, &m_button2.pushed, &m_button2.disabled};
    TDrawInfo* thumb[4] = {&m_thumb.normal, &m_thumb.hot, &m_thumb.pushed, &m_thumb.disabled};
    TDrawInfo* rail[4] = {&m_rail.normal, &m_rail.hot, &m_rail.pushed, &m_rail.disabled};
    TDrawInfo* bk[4] = {&m_bk.normal, &m_bk.hot, &m_bk.pushed, &m_bk.disabled};
    SetBuiltInImages(L"scroll_button1.png", nullptr, button1);
    SetBuiltInImages(L"scroll_button2.png", nullptr, button2);
    SetBuiltInImages(L"scroll_thumb.png", L"'3,3,3,3'", thumb);
    SetBuiltInImages(L"scroll_tail.png", L"'2,2,2,2'", rail);
    SetBuiltInImages(L"scroll_back.png", L"'2,2,2,2'", bk);
}

const wchar_t* CScrollBarUI::GetClass() const { return L"ScrollBar"; }

void* CScrollBarUI::GetInterface(const wchar_t* name) {
    if (name != nullptr && wcscmp(name, L"ScrollBar") == 0) return this;
    return CControlUI::GetInterface(name);
}

// Only the visibility flag and focus change here; no relayout or invalidation follows.
void CScrollBarUI::SetVisible(bool visible) {
    if (m_bVisible == visible) return;
    m_bVisible = visible;
    if (m_bFocused) m_bFocused = false;
}

// Disabling clears the hot, pushed and captured bits of all three parts, so nothing keeps drawing
// as pressed.
void CScrollBarUI::SetEnabled(bool enable) {
    CControlUI::SetEnabled(enable);
    if (!enable) {
        m_uButton1State = 0;
        m_uButton2State = 0;
        m_uThumbState = 0;
    }
}

// Focus goes to the owner container when there is one, so the bar never holds focus while it is
// owned.
void CScrollBarUI::SetFocus() {
    if (m_pOwner != nullptr) {
        m_pOwner->SetFocus();
    } else {
        CControlUI::SetFocus();
    }
}

// The fixed thickness moves to the other axis only when that axis was left at 0, so an explicit
// size for the new orientation is kept. For example, turning horizontal with a fixed size of (4,0)
// gives (0,4). The owner or parent then lays out again because the bar's footprint changed.
void CScrollBarUI::SetHorizontal(bool horizontal) {
    if (m_bHorizontal == horizontal) return;
    m_bHorizontal = horizontal;
    if (m_bHorizontal) {
        if (m_cxyFixed.cy == 0) {
            m_cxyFixed.cx = 0;
            m_cxyFixed.cy = 4;
        }
    } else if (m_cxyFixed.cx == 0) {
        m_cxyFixed.cx = 4;
        m_cxyFixed.cy = 0;
    }
    if (m_pOwner != nullptr) {
        m_pOwner->NeedUpdate();
    } else {
        NeedParentUpdate();
    }
}

// Recomputes the part rectangles for the current item rectangle without invalidating.
void CScrollBarUI::Relayout() { SetPos(m_rcItem, false); }

// A negative range becomes 0, and the position is pulled back inside the new range before the
// relayout.
void CScrollBarUI::SetScrollRange(int range) {
    if (range < 0) range = 0;
    m_nRange = range;
    if (m_nScrollPos > m_nRange) m_nScrollPos = m_nRange;
    Relayout();
}

// The equality test runs on the raw request, before clamping and snapping. So a request that snaps
// back to the current value still relayouts and notifies.
void CScrollBarUI::SetScrollPos(int pos, bool notify) {
    if (m_nScrollPos == pos) return;
    const int old = m_nScrollPos;
    if (pos < 0) pos = 0;
    // Rounds to the nearest multiple of the unit, with halves rounding up. With a unit of 10, 14
    // becomes 10 (remainder 4 < 5) and 15 becomes 20.
    if (m_nScrollUnit > 1) {
        const int remainder = pos % m_nScrollUnit;
        if (remainder >= m_nScrollUnit / 2) {
            pos += m_nScrollUnit - remainder;
        } else {
            pos -= remainder;
        }
    }
    // The range clamp runs after snapping, so the final position may be the range itself even when
    // the range is not a multiple of the unit.
    if (pos > m_nRange) pos = m_nRange;
    m_nScrollPos = pos;
    Relayout();
    // The "scroll" notification carries the new position in wParam and the previous one in lParam.
    if (notify && m_pManager != nullptr) {
        m_pManager->SendNotify(this, L"scroll", static_cast<WPARAM>(m_nScrollPos), static_cast<LPARAM>(old), true,
                               false);
    }
}

// With a scroll unit above 1, a line step is exactly one unit, so line steps stay on the snapping
// grid.
int CScrollBarUI::GetLineSize() const { return m_nScrollUnit > 1 ? m_nScrollUnit : m_nLineSize; }

// Negative sizes are ignored; 0 is accepted.
void CScrollBarUI::SetLineSize(int size) {
    if (size >= 0) m_nLineSize = size;
}

// Negative units are ignored. A unit of 0 or 1 turns snapping off in SetScrollPos.
void CScrollBarUI::SetScrollUnit(int unit) {
    if (unit >= 0) m_nScrollUnit = unit;
}

void CScrollBarUI::SetShowButton1(bool show) {
    m_bShowButton1 = show;
    Relayout();
}

void CScrollBarUI::SetShowButton2(bool show) {
    m_bShowButton2 = show;
    Relayout();
}

void CScrollBarUI::SetPos(RECT rc, bool needInvalidate) {
    CControlUI::SetPos(rc, needInvalidate);
    rc = m_rcItem;
    const int t = Thickness();
    // Work along the bar: "start"/"end" are top/bottom for a vertical bar and
    // left/right for a horizontal one; "side" is the other axis.
    const int start = m_bHorizontal ? rc.left : rc.top;
    const int end = m_bHorizontal ? rc.right : rc.bottom;
    const int side = m_bHorizontal ? rc.top : rc.left;
    const int length = end - start;
    // The usable length is what remains for the thumb after the visible buttons.
    int usable = length;
    if (m_bShowButton1) usable -= t;
    if (m_bShowButton2) usable -= t;

    int b1Start = start, b1End = start, b2Start = end, b2End = end;
    int thumbStart = 0, thumbEnd = 0;
    bool thumbEmpty = true;
    // A thumb exists only when the usable length exceeds one thickness.
    if (usable > t) {
        if (m_bShowButton1) b1End = start + t;
        if (m_bShowButton2) b2Start = end - t;
        thumbEmpty = false;
        if (m_nRange > 0) {
            // The thumb length shrinks as the range grows, but never below one thickness. For
            // example, a vertical bar 100 high and 4 thick, with no buttons and a range of 300:
            // usable is 100 and the thumb is 100*100/400 = 25. The 64-bit products keep large
            // ranges from overflowing.
            long long thumbLength = static_cast<long long>(length) * usable / (static_cast<long long>(length) + m_nRange);
            if (thumbLength < t) thumbLength = t;
            // The thumb is placed in proportion to position/range across its travel. In the
            // example above, position 150 gives 150*(100-25)/300 = 37 (37.5 truncated), so the
            // thumb spans 37 to 62.
            thumbStart = b1End + static_cast<int>(static_cast<long long>(m_nScrollPos) * (usable - thumbLength) / m_nRange);
            thumbEnd = thumbStart + static_cast<int>(thumbLength);
            // Keeps the thumb from running into button2 by pinning its end to button2's start.
            if (thumbEnd > b2Start) {
                thumbStart = b2Start - static_cast<int>(thumbLength);
                thumbEnd = b2Start;
            }
        } else {
            thumbStart = b1End;
            thumbEnd = b2Start;
        }
    } else {
        // On a bar too short for a thumb, each shown button gets at most half the length. For
        // example, a length of 6 and a thickness of 4 give buttons 3 long.
        const int buttonLength = std::min<int>(t, length / 2);
        if (m_bShowButton1) b1End = start + buttonLength;
        if (m_bShowButton2) b2Start = end - buttonLength;
    }

    // Builds a rectangle from a span along the bar and a thickness across it. Hidden buttons get a
    // span and thickness of 0, so their rectangles are empty and hit tests miss them.
    auto make = [this, side](int from, int to, int thickness) {
        return m_bHorizontal ? RECT{from, side, to, side + thickness} : RECT{side, from, side + thickness, to};
    };
    m_rcButton1 = make(b1Start, b1End, m_bShowButton1 ? t : 0);
    m_rcButton2 = make(b2Start, b2End, m_bShowButton2 ? t : 0);
    m_rcThumb = thumbEmpty ? RECT{} : make(thumbStart, thumbEnd, t);
}

// With an owner, a line step calls the owner's line methods, which scroll the content and update
// the bar. Without one, the bar moves its own position by the line size, which SetScrollPos then
// snaps and clamps.
void CScrollBarUI::StepLine(bool back) {
    if (m_pOwner != nullptr) {
        if (m_bHorizontal) {
            back ? m_pOwner->LineLeft() : m_pOwner->LineRight();
        } else {
            back ? m_pOwner->LineUp() : m_pOwner->LineDown();
        }
    } else {
        SetScrollPos(m_nScrollPos + (back ? -GetLineSize() : GetLineSize()));
    }
}

void CScrollBarUI::StepPage(bool back) {
    if (m_pOwner != nullptr) {
        if (m_bHorizontal) {
            back ? m_pOwner->PageLeft() : m_pOwner->PageRight();
        } else {
            back ? m_pOwner->PageUp() : m_pOwner->PageDown();
        }
    } else {
        // An unowned bar pages by its own visible length.
        const int page = m_bHorizontal ? GetWidth() : GetHeight();
        SetScrollPos(m_nScrollPos + (back ? -page : page));
    }
}

void CScrollBarUI::PassToOwner(TControlEvent& event) {
    if (m_pOwner != nullptr) {
        m_pOwner->DoEvent(event);
    } else {
        CControlUI::DoEvent(event);
    }
}

void CScrollBarUI::DoEvent(TControlEvent& event) {
    // With the mouse disabled, every mouse event goes on to the owner unhandled.
    if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
        PassToOwner(event);
        return;
    }
    const POINT pt = event.ptMouse;
    switch (event.Type) {
    // Focus changes and context-menu requests are swallowed and not forwarded.
    case UIEVENT_SETFOCUS:
    case UIEVENT_KILLFOCUS:
    case UIEVENT_CONTEXTMENU:
        return;
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK: {
        if (!IsEnabled()) return;
        // Each press resets the drag offset and the repeat counter before the repeat timer starts.
        m_nLastScrollOffset = 0;
        m_nScrollRepeatDelay = 0;
        if (m_pManager != nullptr) m_pManager->SetTimer(this, kRepeatTimerId, kRepeatElapse);
        // Hit testing tries button1, then button2, then the thumb; anything else on the track
        // pages toward the pointer.
        if (::PtInRect(&m_rcButton1, pt)) {
            m_uButton1State |= UISTATE_PUSHED;
            StepLine(true);
        } else if (::PtInRect(&m_rcButton2, pt)) {
            m_uButton2State |= UISTATE_PUSHED;
            StepLine(false);
        } else if (::PtInRect(&m_rcThumb, pt)) {
            m_uThumbState |= UISTATE_CAPTURED | UISTATE_PUSHED;
            // A thumb press records the mouse point and the position at which the drag started.
            // Later moves are measured from these.
            m_ptLastMouse = pt;
            m_nLastScrollPos = m_nScrollPos;
        } else {
            const int coord = m_bHorizontal ? pt.x : pt.y;
            const int thumbStart = m_bHorizontal ? m_rcThumb.left : m_rcThumb.top;
            const int thumbEnd = m_bHorizontal ? m_rcThumb.right : m_rcThumb.bottom;
            // A track press exactly on the thumb's edges falls through both tests and does
            // nothing.
            if (coord < thumbStart) {
                StepPage(true);
            } else if (coord > thumbEnd) {
                StepPage(false);
            }
        }
        Invalidate();
        return;
    }
    case UIEVENT_BUTTONUP:
        // Release stops the repeat timer and clears only the first active flag it finds, checking
        // the thumb capture, then button1, then button2.
        m_nScrollRepeatDelay = 0;
        m_nLastScrollOffset = 0;
        if (m_pManager != nullptr) m_pManager->KillTimer(this, kRepeatTimerId);
        if ((m_uThumbState & UISTATE_CAPTURED) != 0) {
            m_uThumbState &= ~(UISTATE_CAPTURED | UISTATE_PUSHED);
        } else if ((m_uButton1State & UISTATE_PUSHED) != 0) {
            m_uButton1State &= ~UISTATE_PUSHED;
        } else if ((m_uButton2State & UISTATE_PUSHED) != 0) {
            m_uButton2State &= ~UISTATE_PUSHED;
        }
        Invalidate();
        return;
    // A drag only computes an offset here; the position is applied on the next timer tick. The
    // divisor is the thumb's travel, meaning the bar's length minus the thumb and the visible
    // buttons. For example, with travel 75 and range 300, moving 10 pixels gives an offset of 40.
    case UIEVENT_MOUSEMOVE:
        if ((m_uThumbState & UISTATE_CAPTURED) != 0) {
            const int t = Thickness();
            int divisor = m_bHorizontal ? (GetWidth() - (m_rcThumb.right - m_rcThumb.left))
                                        : (GetHeight() - (m_rcThumb.bottom - m_rcThumb.top));
            if (m_bShowButton1) divisor -= t;
            if (m_bShowButton2) divisor -= t;
            // A travel of 0 would divide by zero, so the move is ignored.
            if (divisor == 0) return;
            const int moved = m_bHorizontal ? pt.x - m_ptLastMouse.x : pt.y - m_ptLastMouse.y;
            m_nLastScrollOffset = static_cast<int>(static_cast<long long>(moved) * m_nRange / divisor);
        } else {
            const bool onThumb = IsEnabled() && ::PtInRect(&m_rcThumb, pt);
            if (onThumb != ((m_uThumbState & UISTATE_HOT) != 0)) {
                if (onThumb) {
                    m_uThumbState |= UISTATE_HOT;
                } else {
                    m_uThumbState &= ~UISTATE_HOT;
                }
                Invalidate();
            }
        }
        return;
    case UIEVENT_TIMER:
        // Timers with other IDs break out of the switch and are forwarded to the owner.
        if (event.wParam != kRepeatTimerId) break;
        ++m_nScrollRepeatDelay;
        if ((m_uThumbState & UISTATE_CAPTURED) != 0) {
            // A drag sets the absolute position from the drag start plus the offset. Through the
            // owner, the other axis keeps its current value.
            const int target = m_nLastScrollPos + m_nLastScrollOffset;
            if (m_pOwner != nullptr) {
                const SIZE pos = m_pOwner->GetScrollPos();
                m_pOwner->SetScrollPos(m_bHorizontal ? SIZE{target, pos.cy} : SIZE{pos.cx, target});
            } else {
                SetScrollPos(target);
            }
            Invalidate();
        } else if ((m_uButton1State & UISTATE_PUSHED) != 0) {
            // Held buttons and track presses repeat only from the sixth tick after the press. The
            // first five ticks just count.
            if (m_nScrollRepeatDelay <= 5) return;
            StepLine(true);
        } else if ((m_uButton2State & UISTATE_PUSHED) != 0) {
            if (m_nScrollRepeatDelay <= 5) return;
            StepLine(false);
        } else {
            if (m_nScrollRepeatDelay <= 5) return;
            // The track repeat reads the live cursor and converts it to client coordinates of the
            // paint window. This lets paging stop once the thumb reaches the pointer.
            POINT cursor{};
            ::GetCursorPos(&cursor);
            if (m_pManager != nullptr && m_pManager->GetPaintWindow() != nullptr) {
                ::ScreenToClient(m_pManager->GetPaintWindow(), &cursor);
            }
            const int coord = m_bHorizontal ? cursor.x : cursor.y;
            const int thumbStart = m_bHorizontal ? m_rcThumb.left : m_rcThumb.top;
            const int thumbEnd = m_bHorizontal ? m_rcThumb.right : m_rcThumb.bottom;
            if (coord < thumbStart) {
                StepPage(true);
            } else if (coord > thumbEnd) {
                StepPage(false);
            }
        }
        return;
    case UIEVENT_MOUSEENTER:
        // Entering marks both buttons hot, and the thumb too when it is under the pointer; the
        // event is then forwarded.
        if (IsEnabled() && ::PtInRect(&m_rcItem, pt)) {
            m_uButton1State |= UISTATE_HOT;
            m_uButton2State |= UISTATE_HOT;
            if (::PtInRect(&m_rcThumb, pt)) m_uThumbState |= UISTATE_HOT;
            Invalidate();
        }
        break;
    case UIEVENT_MOUSELEAVE:
        // A leave reported while the pointer is still inside the bar is deferred: the bar
        // registers for a later leave and forwards nothing.
        if (::PtInRect(&m_rcItem, pt)) {
            if (m_pManager != nullptr) m_pManager->AddMouseLeaveNeeded(this);
            return;
        }
        if (IsEnabled()) {
            m_uButton1State &= ~UISTATE_HOT;
            m_uButton2State &= ~UISTATE_HOT;
            m_uThumbState &= ~UISTATE_HOT;
            Invalidate();
        }
        // A real leave clears the hot state and unregisters the deferred leave before forwarding.
        if (m_pManager != nullptr) m_pManager->RemoveMouseLeaveNeeded(this);
        break;
    default:
        break;
    }
    PassToOwner(event);
}

// An image attribute is a part prefix followed by a state suffix; for example, "thumbhotimage"
// sets m_thumb.hot. The first matching prefix decides. An unknown suffix returns false, so
// "bkimage" (prefix "bk", suffix "image") falls through to the base control's attribute.
bool CScrollBarUI::SetPartImage(const wchar_t* name, const wchar_t* value) {
    static const struct {
        const wchar_t* prefix;
        // A pointer-to-member lets one table map each prefix to any of the five PartImages fields.
        PartImages CScrollBarUI::*part;
    } kParts[] = {{L"button1", &CScrollBarUI::m_button1},
                  {L"button2", &CScrollBarUI::m_button2},
                  {L"thumb", &CScrollBarUI::m_thumb},
                  {L"rail", &CScrollBarUI::m_rail},
                  {L"bk", &CScrollBarUI::m_bk}};
    for (const auto& entry : kParts) {
        const size_t n = wcslen(entry.prefix);
        if (wcsncmp(name, entry.prefix, n) != 0) continue;
        const wchar_t* state = name + n;
        PartImages& images = this->*(entry.part);
        TDrawInfo* info = nullptr;
        if (wcscmp(state, L"normalimage") == 0) {
            info = &images.normal;
        } else if (wcscmp(state, L"hotimage") == 0) {
            info = &images.hot;
        } else if (wcscmp(state, L"pushedimage") == 0) {
            info = &images.pushed;
        } else if (wcscmp(state, L"disabledimage") == 0) {
            info = &images.disabled;
        }
        if (info == nullptr) return false;
        SetDrawInfoString(*info, value);
        return true;
    }
    return false;
}

void CScrollBarUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    // A null name is ignored, and a null value is treated as an empty string.
    if (name == nullptr) return;
    if (value == nullptr) value = L"";
    if (wcscmp(name, L"button1color") == 0) {
        m_dwButton1Color = CWindowManagerUI::ParseColor(value);
        Invalidate();
    } else if (wcscmp(name, L"button2color") == 0) {
        m_dwButton2Color = CWindowManagerUI::ParseColor(value);
        Invalidate();
    } else if (wcscmp(name, L"thumbcolor") == 0) {
        m_dwThumbColor = CWindowManagerUI::ParseColor(value);
        Invalidate();
    } else if (SetPartImage(name, value)) {
        // an image of one of the parts
    } else if (wcscmp(name, L"hor") == 0) {
        SetHorizontal(attr::IsTrue(value));
    } else if (wcscmp(name, L"linesize") == 0) {
        SetLineSize(attr::ParseInt(value));
    } else if (wcscmp(name, L"range") == 0) {
        SetScrollRange(attr::ParseInt(value));
    } else if (wcscmp(name, L"value") == 0) {
        SetScrollPos(attr::ParseInt(value));
    } else if (wcscmp(name, L"scrollunit") == 0) {
        SetScrollUnit(attr::ParseInt(value));
    } else if (wcscmp(name, L"showbutton1") == 0) {
        SetShowButton1(attr::IsTrue(value));
    } else if (wcscmp(name, L"showbutton2") == 0) {
        SetShowButton2(attr::IsTrue(value));
    } else {
        CControlUI::SetAttribute(name, value);
    }
}

bool CScrollBarUI::Paint(HDC hDC, const RECT& rcPaint, CControlUI*) {
    // The clip rectangle is stored so that DrawPart can pass it to every image drawn during this
    // paint.
    m_rcPaint = rcPaint;
    PaintBkColor(hDC);
    PaintBkImage(hDC);
    // The order sets the layering: base colour and image first, then the bar background, the
    // buttons, the thumb, the rail over the thumb, and the border last.
    PaintBk(hDC);
    PaintButton1(hDC);
    PaintButton2(hDC);
    PaintThumb(hDC);
    PaintRail(hDC);
    PaintBorder(hDC);
    return true;
}

bool CScrollBarUI::DrawPart(HDC hDC, const RECT& rc, TDrawInfo& info) {
    // An empty draw string draws nothing and returns false, so DrawStateImage falls back to the
    // normal image.
    if (info.sDrawString.IsEmpty()) return false;
    return CRenderHelper::DrawImageInfo(hDC, m_pManager, rc, m_rcPaint, info);
}

// The state's own image when it draws, else the normal one.
bool CScrollBarUI::DrawStateImage(HDC hDC, const RECT& rc, UINT state, PartImages& images) {
    // Disabled wins over pushed, and pushed wins over hot. A pushed part whose pushed image is
    // empty falls back to normal, not to hot.
    if ((state & UISTATE_DISABLED) != 0) {
        if (DrawPart(hDC, rc, images.disabled)) return true;
    } else if ((state & UISTATE_PUSHED) != 0) {
        if (DrawPart(hDC, rc, images.pushed)) return true;
    } else if ((state & UISTATE_HOT) != 0) {
        if (DrawPart(hDC, rc, images.hot)) return true;
    }
    return DrawPart(hDC, rc, images.normal);
}

namespace {

// Syncs the disabled bit with the control's enabled state just before a part is painted.
void RefreshDisabled(UINT& state, bool enabled) {
    if (enabled) {
        state &= ~UISTATE_DISABLED;
    } else {
        state |= UISTATE_DISABLED;
    }
}

}  // namespace

void CScrollBarUI::PaintBk(HDC hDC) {
    // A set background colour suppresses the background images. The background uses the thumb's
    // state flags, so it shows hot or pushed together with the thumb.
    if (m_dwBackColor != 0) return;
    RefreshDisabled(m_uThumbState, IsEnabled());
    DrawStateImage(hDC, m_rcItem, m_uThumbState, m_bk);
}

void CScrollBarUI::PaintButton1(HDC hDC) {
    if (!m_bShowButton1) return;
    RefreshDisabled(m_uButton1State, IsEnabled());
    // The button colour is painted first, and the state image is still drawn over it.
    if (m_dwButton1Color != 0) CRenderHelper::DrawColor(hDC, m_rcButton1, m_dwButton1Color);
    DrawStateImage(hDC, m_rcButton1, m_uButton1State, m_button1);
}

void CScrollBarUI::PaintButton2(HDC hDC) {
    if (!m_bShowButton2) return;
    RefreshDisabled(m_uButton2State, IsEnabled());
    if (m_dwButton2Color != 0) CRenderHelper::DrawColor(hDC, m_rcButton2, m_dwButton2Color);
    DrawStateImage(hDC, m_rcButton2, m_uButton2State, m_button2);
}

void CScrollBarUI::PaintThumb(HDC hDC) {
    if (::IsRectEmpty(&m_rcThumb)) return;
    RefreshDisabled(m_uThumbState, IsEnabled());
    // A thumb colour replaces the thumb images entirely.
    if (m_dwThumbColor != 0) {
        CRenderHelper::DrawColor(hDC, m_rcThumb, m_dwThumbColor);
        return;
    }
    DrawStateImage(hDC, m_rcThumb, m_uThumbState, m_thumb);
}

void CScrollBarUI::PaintRail(HDC hDC) {
    if (::IsRectEmpty(&m_rcThumb)) return;
    RefreshDisabled(m_uThumbState, IsEnabled());
    // The rail is a square one thickness wide, centred along the thumb. For a vertical thumb
    // spanning 37 to 62 with thickness 4, the middle is 49 and the rail spans 47 to 51.
    const int t = Thickness();
    RECT rc;
    if (m_bHorizontal) {
        const int middle = (m_rcThumb.left + m_rcThumb.right) / 2;
        rc = RECT{middle - t / 2, m_rcThumb.top, middle - t / 2 + t, m_rcThumb.top + t};
    } else {
        const int middle = (m_rcThumb.top + m_rcThumb.bottom) / 2;
        rc = RECT{m_rcThumb.left, middle - t / 2, m_rcThumb.left + t, middle - t / 2 + t};
    }
    DrawStateImage(hDC, rc, m_uThumbState, m_rail);
}

}  // namespace ui
