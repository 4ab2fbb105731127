/*
 * Implements the button's state machine and painting. DoEvent turns mouse, key, focus and timer
 * events into bits in m_uButtonState (hot, pushed, captured), and Activate sends "click" through
 * the manager. The paint overrides read those bits: PaintStateBkColor picks a fill,
 * PaintStatusImage picks a state image through PaintButtonImages and then adds the fore image and
 * badge, and PaintText picks a colour through ButtonTextColor. A hover fade runs on a manager
 * timer that moves m_uFadeAlpha toward 0 while hot and toward 255 otherwise. The image painting
 * cross-fades the normal and hot images by that alpha.
 */
#include "ui/Button.h"

#include <cwchar>
#include <vector>

#include "ui/RenderHelper.h"
#include "ui/StringTable.h"
#include "ui/WindowManager.h"

namespace ui {

namespace {

// The comparison is strict, so the two sentinel values themselves never count as mouse events.
bool IsMouseEvent(int type) { return type > UIEVENT__MOUSEBEGIN && type < UIEVENT__MOUSEEND; }

// Height in pixels of each row when multi-line text is drawn.
constexpr int kMultiLineHeight = 18;

}  // namespace

// Default text layout is one line, centred both ways, until attributes change it.
CButtonUI::CButtonUI() { m_uTextStyle = DT_SINGLELINE | DT_VCENTER | DT_CENTER; }

const wchar_t* CButtonUI::GetClass() const { return L"Button"; }

void* CButtonUI::GetInterface(const wchar_t* name) {
    if (name != nullptr && wcscmp(name, L"Button") == 0) return this;
    return CLabelUI::GetInterface(name);
}

// The set-cursor flag is raised only for an enabled button with showcursor set. Without it the
// UIEVENT_SETCURSOR case below has nothing to act on.
UINT CButtonUI::GetControlFlags() const {
    UINT flags = 0;
    if (IsKeyboardEnabled()) flags |= UIFLAG_TABSTOP;
    if (IsEnabled() && m_bShowCursor) flags |= UIFLAG_SETCURSOR;
    return flags;
}

bool CButtonUI::Activate() {
    // No click is sent when the label refuses activation. Without a manager the method still
    // returns true but nobody is notified.
    if (!CLabelUI::Activate()) return false;
    if (m_pManager != nullptr) m_pManager->SendNotify(this, L"click");
    return true;
}

void CButtonUI::SetEnabled(bool enable) {
    CLabelUI::SetEnabled(enable);
    // Every state bit is dropped once the control ends up disabled. A button disabled mid-press
    // then neither paints pushed or hot, nor keeps the captured bit that would let a later release
    // click it.
    if (!IsEnabled()) m_uButtonState = 0;
}

void CButtonUI::StartFade() {
    // The fade runs only with a non-zero fadedelta. The timer repeats every kFadeElapse until the
    // UIEVENT_TIMER case kills it.
    if (m_uFadeDelta > 0 && m_pManager != nullptr) m_pManager->SetTimer(this, kFadeTimerId, kFadeElapse);
}

void CButtonUI::DoEvent(TControlEvent& event) {
    // With mouse input off, mouse events go to the parent, so clicks on this button act as clicks
    // on the parent. Without a parent the label handles them.
    if (!IsMouseEnabled() && IsMouseEvent(event.Type)) {
        if (m_pParent != nullptr) {
            m_pParent->DoEvent(event);
        } else {
            CLabelUI::DoEvent(event);
        }
        return;
    }
    // The hit test is done once and used by every mouse case below.
    const bool inside = ::PtInRect(&m_rcItem, event.ptMouse) != FALSE;
    switch (event.Type) {
    case UIEVENT_SETFOCUS:
    case UIEVENT_KILLFOCUS:
        CLabelUI::DoEvent(event);  // keeps the focused flag and repaints
        return;
    case UIEVENT_KEYDOWN:
        // Space or Enter activates only when the button is keyboard-enabled and enabled. Other
        // keys fall through to the label.
        if (IsKeyboardEnabled() && IsEnabled() && (event.chKey == VK_SPACE || event.chKey == VK_RETURN)) {
            Activate();
            return;
        }
        break;
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
        // A double click counts as a press. The captured bit records that the press began on us,
        // so later moves and the release are tracked even outside the rectangle.
        if (inside && IsEnabled()) {
            m_uButtonState |= UISTATE_PUSHED | UISTATE_CAPTURED;
            Invalidate();
        }
        return;
    case UIEVENT_MOUSEMOVE:
        // While captured, the pushed bit follows the pointer. Dragging off draws the button
        // released; dragging back draws it pressed.
        if ((m_uButtonState & UISTATE_CAPTURED) != 0) {
            if (inside) {
                m_uButtonState |= UISTATE_PUSHED;
            } else {
                m_uButtonState &= ~UISTATE_PUSHED;
            }
            Invalidate();
        }
        return;
    case UIEVENT_BUTTONUP:
        if ((m_uButtonState & UISTATE_CAPTURED) != 0) {
            // The state is settled before the click: its handler may hide or disable us.
            m_uButtonState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
            Invalidate();
            // The click fires only if the release lands inside and the button is still enabled.
            // Releasing outside just cancels the press.
            if (inside && IsEnabled()) Activate();
        }
        return;
    case UIEVENT_MOUSEENTER:
        // Entering sets hot and restarts the fade, which then runs m_uFadeAlpha down toward 0.
        if (inside && IsEnabled()) {
            m_uButtonState |= UISTATE_HOT;
            StartFade();
            Invalidate();
        }
        return;
    case UIEVENT_MOUSELEAVE:
        if (inside) {
            // Still over us (over a child or cover): stay hot until the mouse really leaves.
            if (m_pManager != nullptr) m_pManager->AddMouseLeaveNeeded(this);
            return;
        }
        // A real leave clears hot, ends the leave tracking and restarts the fade, which now climbs
        // back toward 255.
        m_uButtonState &= ~UISTATE_HOT;
        if (m_pManager != nullptr) m_pManager->RemoveMouseLeaveNeeded(this);
        StartFade();
        Invalidate();
        return;
    case UIEVENT_SETCURSOR:
        ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
        return;
    case UIEVENT_RBUTTONDOWN:
        // The right-button notification goes out even when the button is disabled, carrying the
        // event's raw wParam and lParam.
        if (m_pManager != nullptr) m_pManager->SendNotify(this, L"rightbuttondown", event.wParam, event.lParam);
        return;
    case UIEVENT_CONTEXTMENU:
        if (IsContextMenuUsed() && IsEnabled() && m_pManager != nullptr) {
            m_pManager->SendNotify(this, L"menu", event.wParam, event.lParam);
        }
        return;
    case UIEVENT_TIMER:
        // Worked example: delta 51 while hot steps the alpha 255, 204, 153, 102, 51. On the next
        // tick 51 > 51 fails, so the alpha is set to 0 and the timer is killed: five ticks in all.
        // Leaving runs the same steps back up to 255.
        if (event.wParam == kFadeTimerId) {
            bool done = false;
            if ((m_uButtonState & UISTATE_HOT) != 0) {
                if (m_uFadeAlpha > m_uFadeDelta) {
                    m_uFadeAlpha = static_cast<BYTE>(m_uFadeAlpha - m_uFadeDelta);
                } else {
                    m_uFadeAlpha = 0;
                    done = true;
                }
            } else {
                if (255 - m_uFadeAlpha > m_uFadeDelta) {
                    m_uFadeAlpha = static_cast<BYTE>(m_uFadeAlpha + m_uFadeDelta);
                } else {
                    m_uFadeAlpha = 255;
                    done = true;
                }
            }
            if (done && m_pManager != nullptr) m_pManager->KillTimer(this, kFadeTimerId);
            Invalidate();
            return;
        }
        // Other timer ids belong to the label.
        break;
    default:
        break;
    }
    CLabelUI::DoEvent(event);
}

void CButtonUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (name == nullptr || value == nullptr) return;
    if (CWindowManagerUI::IsEnlargeAttribute(name)) return;  // enlarged variants are never used
    if (wcscmp(name, L"normalimage") == 0) {
        SetNormalImage(value);
    } else if (wcscmp(name, L"hotimage") == 0) {
        SetHotImage(value);
    } else if (wcscmp(name, L"pushedimage") == 0) {
        SetPushedImage(value);
    } else if (wcscmp(name, L"focusedimage") == 0) {
        SetFocusedImage(value);
    } else if (wcscmp(name, L"disabledimage") == 0) {
        SetDisabledImage(value);
    } else if (wcscmp(name, L"foreimage") == 0) {
        SetForeImage(value);
    } else if (wcscmp(name, L"hotforeimage") == 0) {
        SetHotForeImage(value);
    } else if (wcscmp(name, L"standardimage") == 0) {
        SetStandardImage(value);
    } else if (wcscmp(name, L"redFilePath") == 0) {
        SetDrawInfoString(m_diRed, value);
    } else if (wcscmp(name, L"fadedelta") == 0) {
        const int delta = attr::ParseInt(value);
        // The value is clamped before narrowing to a byte, so 300 becomes 255 and -5 becomes 0. A
        // delta of 0 turns the fade off.
        m_uFadeDelta = static_cast<BYTE>(delta < 0 ? 0 : (delta > 255 ? 255 : delta));
    } else if (wcscmp(name, L"hotbkcolor") == 0) {
        SetHotBkColor(CWindowManagerUI::ParseColor(value));
    } else if (wcscmp(name, L"pushbkcolor") == 0) {
        SetPushedBkColor(CWindowManagerUI::ParseColor(value));
    } else if (wcscmp(name, L"disabledbkcolor") == 0) {
        SetDisabledBkColor(CWindowManagerUI::ParseColor(value));
    } else if (wcscmp(name, L"hottextcolor") == 0) {
        SetHotTextColor(CWindowManagerUI::ParseColor(value));
    } else if (wcscmp(name, L"pushedtextcolor") == 0) {
        SetPushedTextColor(CWindowManagerUI::ParseColor(value));
    } else if (wcscmp(name, L"focusedtextcolor") == 0) {
        SetFocusedTextColor(CWindowManagerUI::ParseColor(value));
    } else if (wcscmp(name, L"showcursor") == 0) {
        SetShowCursor(attr::IsTrue(value));
    } else if (wcscmp(name, L"showred") == 0) {
        m_bShowRed = attr::IsTrue(value);
        // Unlike the other attributes, showred repaints at once, because it toggles the badge
        // drawn by PaintForeAndBadge.
        Invalidate();
    } else if (wcscmp(name, L"drawmulline") == 0) {
        m_bDrawMultiLine = attr::IsTrue(value);
    } else if (wcscmp(name, L"hotbordercolor") == 0) {
        SetHotBorderColor(CWindowManagerUI::ParseColor(value));
    } else {
        CLabelUI::SetAttribute(name, value);
    }
}

void CButtonUI::PaintStateBkColor(HDC hDC) {
    // A colour of 0 means unset, and then nothing is filled. Disabled outranks pushed, and pushed
    // outranks hot.
    DWORD color = 0;
    if (!IsEnabled()) {
        color = m_dwDisabledBkColor;
    } else if ((m_uButtonState & UISTATE_PUSHED) != 0) {
        color = m_dwPushedBkColor;
    } else if ((m_uButtonState & UISTATE_HOT) != 0) {
        color = m_dwHotBkColor;
    }
    if (color != 0) CRenderHelper::DrawColor(hDC, m_rcItem, color);
}

bool CButtonUI::DrawImageFaded(HDC hDC, TDrawInfo& info, BYTE fade) {
    // The image is drawn only when CRenderHelper::DrawImageInfo, called with no DC, succeeds for
    // the record. The fade is swapped in only for this draw, so the animation never overwrites the
    // fade parsed from the markup.
    if (info.sDrawString.IsEmpty()) return false;
    if (!CRenderHelper::DrawImageInfo(nullptr, m_pManager, m_rcItem, m_rcPaint, info)) return false;
    const BYTE own = info.uFade;
    info.uFade = fade;
    const bool drawn = DrawImage(hDC, info);
    info.uFade = own;
    return drawn;
}

bool CButtonUI::PaintButtonImages(HDC hDC, bool noPushed) {
    auto draw = [&](TDrawInfo& info) { return !info.sDrawString.IsEmpty() && DrawImage(hDC, info); };
    // Draws one state of the standard image; this method uses indexes 0 normal, 1 hot, 2 pushed
    // and 3 disabled.
    auto quarter = [&](int index) {
        return !m_diStandard.sDrawString.IsEmpty() &&
               CRenderHelper::DrawImageInfoState(hDC, m_pManager, m_rcItem, m_rcPaint, m_diStandard, index);
    };
    // If neither a disabled image nor standard state 3 draws, the button falls through to the
    // normal image below.
    if ((m_uButtonState & UISTATE_DISABLED) != 0) {
        if (draw(m_diDisabled) || quarter(3)) return false;
    } else if (!noPushed && (m_uButtonState & UISTATE_PUSHED) != 0) {
        // Fallback chain: pushed image, then standard state 2, then the normal image. The method
        // still returns false, so the fore image and badge are drawn over it.
        if (!draw(m_diPushed) && !quarter(2)) draw(m_diNormal);
        return false;
    } else if ((m_uButtonState & UISTATE_HOT) != 0) {
        // When hot with a fade, the normal image is laid at the alpha and the hot image over it at
        // 255 minus the alpha. At alpha 153 that is normal at 153 and hot at 102; at 0 only hot
        // shows.
        if (m_uFadeDelta > 0) {
            if (m_uFadeAlpha > 0) DrawImageFaded(hDC, m_diNormal, m_uFadeAlpha);
            DrawImageFaded(hDC, m_diHot, static_cast<BYTE>(255 - m_uFadeAlpha));
        } else if (!draw(m_diHot) && !quarter(1)) {
            draw(m_diNormal);
        }
        // This is the only true result: a drawn hot fore image makes PaintStatusImage skip the
        // plain fore image and the badge.
        return draw(m_diHotFore);
    } else if ((m_uButtonState & UISTATE_FOCUSED) != 0) {
        if (draw(m_diFocused)) return false;
    }
    // The settled state mirrors the hot case. The hot image fades out under the normal image as
    // the alpha climbs, and is skipped once the alpha reaches 255.
    if (m_uFadeDelta > 0) {
        if (m_uFadeAlpha < 255) DrawImageFaded(hDC, m_diHot, static_cast<BYTE>(255 - m_uFadeAlpha));
        DrawImageFaded(hDC, m_diNormal, m_uFadeAlpha);
    } else if (!draw(m_diNormal)) {
        quarter(0);
    }
    return false;
}

void CButtonUI::PaintForeAndBadge(HDC hDC, TDrawInfo& foreImage) {
    if (!foreImage.sDrawString.IsEmpty()) DrawImage(hDC, foreImage);
    if (m_bShowRed && !m_diRed.sDrawString.IsEmpty()) DrawImage(hDC, m_diRed);
}

void CButtonUI::PaintStatusImage(HDC hDC) {
    // The state bits pass through RefreshStateBits before images are chosen. PaintButtonImages
    // tests the disabled and focused bits, which DoEvent never sets.
    m_uButtonState = RefreshStateBits(m_uButtonState);
    if (PaintButtonImages(hDC, false)) return;
    PaintForeAndBadge(hDC, m_diFore);
}

DWORD CButtonUI::ButtonTextColor(bool noPushed) {
    const DWORD normal = ResolveTextColor();
    const DWORD disabled = ResolveDisabledTextColor();
    // Priority is pushed, then hot, then focused, then the normal or disabled colour. A special
    // colour left at 0 is skipped.
    if (!noPushed && (m_uButtonState & UISTATE_PUSHED) != 0 && m_dwPushedTextColor != 0) return m_dwPushedTextColor;
    if ((m_uButtonState & UISTATE_HOT) != 0 && m_dwHotTextColor != 0) return m_dwHotTextColor;
    if (IsFocused() && m_dwFocusedTextColor != 0) return m_dwFocusedTextColor;
    return IsEnabled() ? normal : disabled;
}

void CButtonUI::PaintButtonText(HDC hDC, DWORD color) {
    if (m_sText.IsEmpty()) return;
    RECT rc = m_rcItem;
    rc.left += GetTextPadding().left;
    rc.right -= GetTextPadding().right;
    rc.top += GetTextPadding().top;
    rc.bottom -= GetTextPadding().bottom;
    // Anything other than HTML text with drawmulline set is drawn as one label block.
    if (!(m_bShowHtml && m_bDrawMultiLine)) {
        DrawLabelText(hDC, rc, m_sText, color, m_uTextStyle);
        return;
    }
    // Lines separated by "<n>" are stacked 18 pixels apart, the block centred.
    CWideString text = m_sText;
    // The text is translated before it is split, so "<n>" markers in the translated text also
    // count.
    TranslateText(text);
    std::vector<CWideString> lines;
    int start = 0;
    // Example: "A<n>B" finds "<n>" at 1 and pushes "A", then start becomes 4. The next search
    // returns -1 and "B" is pushed after the loop, giving two lines.
    for (int at = text.Find(L"<n>"); at >= 0; at = text.Find(L"<n>", start)) {
        lines.push_back(text.Mid(start, at - start));
        start = at + 3;
    }
    lines.push_back(text.Mid(start));
    const int block = static_cast<int>(lines.size()) * kMultiLineHeight;
    // With two lines the block is 36; in a 50-pixel text area the first line starts 7 below the
    // top. If the lines need more height than there is, the offset goes negative and the block
    // spreads past both edges equally.
    int top = rc.top + ((rc.bottom - rc.top) - block) / 2;
    for (const CWideString& line : lines) {
        DrawLabelText(hDC, RECT{rc.left, top, rc.right, top + kMultiLineHeight}, line, color, m_uTextStyle);
        top += kMultiLineHeight;
    }
}

void CButtonUI::PaintText(HDC hDC) { PaintButtonText(hDC, ButtonTextColor(false)); }

void CButtonUI::PaintBorder(HDC hDC) {
    CLabelUI::PaintBorder(hDC);
    if ((m_uButtonState & UISTATE_HOT) != 0 && m_dwHotBorderColor != 0) {
        // The hot border is drawn over the normal one. It uses the left border width when one is
        // set and 1 otherwise, with the control's border style.
        const int width = m_rcBorderSize.left > 0 ? GetBorderSize().left : 1;
        CRenderHelper::DrawRect(hDC, m_rcItem, width, m_dwHotBorderColor, m_nBorderStyle);
    }
}

}  // namespace ui
