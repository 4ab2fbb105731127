/*
 * Implements options and check boxes whose selection is exclusive within a named group of one
 * window. Groups live in a process-wide table keyed by window manager, then group name. An option
 * joins once it has both a manager and a group name, and leaves on rebinding, renaming or
 * destruction; m_pGroupManager records where it is registered. Selecting a grouped option
 * deselects the other members before sending "selectchanged". Painting tries the selected images,
 * then the selected background colour, then the ordinary button images.
 */
#include "ui/Option.h"

#include <algorithm>
#include <cwchar>
#include <map>
#include <string>

#include "ui/RenderHelper.h"
#include "ui/WindowManager.h"

namespace ui {

namespace {

// Option groups per window. Options enter when bound to a window and leave when
// unbound or destroyed, so the table never holds a dead option.
using GroupTable = std::map<CWindowManagerUI*, std::map<std::wstring, std::vector<COptionUI*>>>;

GroupTable& Groups() {
    static GroupTable table;
    return table;
}

}  // namespace

COptionUI::COptionUI() = default;

// Removing this pointer on destruction keeps the table free of dead options.
COptionUI::~COptionUI() { LeaveGroup(); }

const wchar_t* COptionUI::GetClass() const { return L"Option"; }

void* COptionUI::GetInterface(const wchar_t* name) {
    if (name != nullptr && wcscmp(name, L"Option") == 0) return this;
    return CButtonUI::GetInterface(name);
}

std::vector<COptionUI*> COptionUI::GetGroupMembers(CWindowManagerUI* manager, const wchar_t* group) {
    if (manager == nullptr || group == nullptr) return {};
    auto window = Groups().find(manager);
    if (window == Groups().end()) return {};
    auto members = window->second.find(group);
    if (members == window->second.end()) return {};
    // This returns a copy of the member list, not a reference into the table.
    return members->second;
}

void COptionUI::JoinGroup() {
    // This skips an option already registered with this manager, and keeps one without a window or
    // group name out of the table.
    if (m_pManager == nullptr || m_sGroupName.IsEmpty() || m_pGroupManager == m_pManager) return;
    LeaveGroup();
    auto& members = Groups()[m_pManager][m_sGroupName.ToStdString()];
    if (std::find(members.begin(), members.end(), this) == members.end()) members.push_back(this);
    m_pGroupManager = m_pManager;
}

void COptionUI::LeaveGroup() {
    if (m_pGroupManager == nullptr) return;
    auto window = Groups().find(m_pGroupManager);
    if (window != Groups().end()) {
        // Every group of the window is scanned, so removal does not depend on m_sGroupName.
        // Emptied groups are erased, then an emptied window entry.
        for (auto group = window->second.begin(); group != window->second.end();) {
            auto& members = group->second;
            members.erase(std::remove(members.begin(), members.end(), this), members.end());
            group = members.empty() ? window->second.erase(group) : std::next(group);
        }
        if (window->second.empty()) Groups().erase(window);
    }
    m_pGroupManager = nullptr;
}

void COptionUI::SetManager(CWindowManagerUI* manager, CControlUI* parent, bool init) {
    // The option leaves before the base rebinds and joins the new manager afterwards; with the
    // same manager, JoinGroup returns at once.
    if (manager != m_pGroupManager) LeaveGroup();
    CButtonUI::SetManager(manager, parent, init);
    JoinGroup();
}

void COptionUI::SetGroup(const wchar_t* group) {
    const CWideString name(group != nullptr ? group : L"");
    if (m_sGroupName == name) return;
    LeaveGroup();
    m_sGroupName = name;
    JoinGroup();
    Invalidate();
}

void COptionUI::Selected(bool selected, bool notify) {
    // The early return also stops recursion: other->Selected(false) on an unselected member does
    // nothing.
    if (m_bSelected == selected) return;
    m_bSelected = selected;
    if (m_bSelected) {
        m_uButtonState |= UISTATE_SELECTED;
    } else {
        m_uButtonState &= ~UISTATE_SELECTED;
    }
    if (m_pManager != nullptr) {
        if (!m_sGroupName.IsEmpty()) {
            // Deselecting a grouped option repaints without notifying.
            if (!m_bSelected) {
                Invalidate();
                return;
            }
            // Each other member takes the grouped deselect path, so only this option sends
            // "selectchanged".
            for (COptionUI* other : GetGroupMembers(m_pManager, m_sGroupName)) {
                if (other != this) other->Selected(false, notify);
            }
        }
        if (notify) m_pManager->SendNotify(this, L"selectchanged");
    }
    Invalidate();
}

bool COptionUI::Activate() {
    if (!CButtonUI::Activate()) return false;
    // An ungrouped option toggles. A grouped one always selects, so clicking the selected member
    // changes nothing and sends nothing.
    Selected(m_sGroupName.IsEmpty() ? !m_bSelected : true, true);
    return true;
}

void COptionUI::SetEnabled(bool enable) {
    CButtonUI::SetEnabled(enable);
    // When disabled, every state bit except selection is cleared.
    if (!IsEnabled()) m_uButtonState = m_bSelected ? UISTATE_SELECTED : 0;
}

void COptionUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (name == nullptr || value == nullptr) return;
    if (CWindowManagerUI::IsEnlargeAttribute(name)) return;
    if (wcscmp(name, L"group") == 0) {
        SetGroup(value);
    } else if (wcscmp(name, L"selected") == 0) {
        // Setting "selected" notifies just as a click does.
        Selected(attr::IsTrue(value), true);
    } else if (wcscmp(name, L"selectedimage") == 0) {
        SetSelectedImage(value);
    } else if (wcscmp(name, L"selectedhotimage") == 0) {
        SetSelectedHotImage(value);
    } else if (wcscmp(name, L"selecteddisabledimage") == 0) {
        SetSelectedDisabledImage(value);
    } else if (wcscmp(name, L"selectedbkcolor") == 0) {
        SetSelectedBkColor(CWindowManagerUI::ParseColor(value));
    } else if (wcscmp(name, L"selectedtextcolor") == 0) {
        SetSelectedTextColor(CWindowManagerUI::ParseColor(value));
    } else {
        CButtonUI::SetAttribute(name, value);
    }
}

SIZE COptionUI::EstimateSize(SIZE available) {
    // Without a fixed height, the height is the font's tmHeight plus Scaled(8); a 16-high font
    // gives 16 + Scaled(8).
    if (m_cxyFixed.cy != 0) return CButtonUI::EstimateSize(available);
    int height = 0;
    if (m_pManager != nullptr) {
        TFontInfo* font = m_pManager->GetFontInfo(m_iFont);
        if (font != nullptr) height = font->tm.tmHeight;
    }
    return SIZE{Scaled(m_cxyFixed.cx), height + Scaled(8)};
}

void COptionUI::PaintStatusImage(HDC hDC) {
    m_uButtonState = RefreshStateBits(m_uButtonState);
    // A draw counts only when the info has a string and DrawImage succeeds.
    auto draw = [&](TDrawInfo& info) { return !info.sDrawString.IsEmpty() && DrawImage(hDC, info); };
    if (m_bSelected) {
        bool drawn = false;
        if ((m_uButtonState & UISTATE_HOT) != 0) drawn = draw(m_diSelectedHot);
        if (!drawn && (m_uButtonState & UISTATE_DISABLED) != 0) drawn = draw(m_diSelectedDisabled);
        if (!drawn) drawn = draw(m_diSelected);
        // A colour of 0 counts as unset, so this step is skipped.
        if (!drawn && m_dwSelectedBkColor != 0) {
            CRenderHelper::DrawColor(hDC, m_rcPaint, m_dwSelectedBkColor);
            drawn = true;
        }
        // Fore and badge are painted only after selected-state drawing, or when PaintButtonImages
        // reports nothing painted.
        if (!drawn && PaintButtonImages(hDC, true)) return;
    } else if (PaintButtonImages(hDC, true)) {
        return;
    }
    PaintForeAndBadge(hDC, m_diFore);
}

void COptionUI::PaintText(HDC hDC) {
    DWORD color = ButtonTextColor(true);
    // A selected text colour of 0 means unset, and the button's colour is kept.
    if (m_bSelected && m_dwSelectedTextColor != 0) color = m_dwSelectedTextColor;
    PaintButtonText(hDC, color);
}

const wchar_t* CCheckBoxUI::GetClass() const { return L"CheckBox"; }

void* CCheckBoxUI::GetInterface(const wchar_t* name) {
    if (name != nullptr && wcscmp(name, L"CheckBox") == 0) return this;
    return COptionUI::GetInterface(name);
}

}  // namespace ui
