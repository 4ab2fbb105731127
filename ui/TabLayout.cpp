/*
 * A container that shows one child page at a time. m_iCurSel holds the selected index or -1, and
 * Add, AddAt, Remove and RemoveAll keep it on the same page as children shift, hiding the pages
 * that are not selected. SelectItem switches the visible page, gives it the focus and can send a
 * "tabselect" notification with the new and old indices. SetPos lays out only the selected page,
 * inside the inset and the page's padding and clamped to its min and max size, while visible
 * floating children are placed on their own.
 */
#include "ui/TabLayout.h"

#include <algorithm>
#include <cwchar>

#include "ui/WindowManager.h"

namespace ui {

const wchar_t* CTabLayoutUI::GetClass() const { return L"TabLayout"; }

void* CTabLayoutUI::GetInterface(const wchar_t* name) {
    if (name != nullptr && wcscmp(name, L"TabLayout") == 0) return static_cast<CTabLayoutUI*>(this);
    return CContainerUI::GetInterface(name);
}

bool CTabLayoutUI::Add(CControlUI* control) {
    if (!CContainerUI::Add(control)) return false;
    // The first visible child added while nothing is selected becomes the selection; every other
    // added child is hidden.
    if (m_iCurSel == -1 && control->IsVisible()) {
        m_iCurSel = GetItemIndex(control);
    } else {
        control->SetVisible(false);
    }
    return true;
}

bool CTabLayoutUI::AddAt(CControlUI* control, int index) {
    if (!CContainerUI::AddAt(control, index)) return false;
    if (m_iCurSel == -1 && control->IsVisible()) {
        m_iCurSel = index;
    } else {
        // Inserting at or before the selected index moves the selected page one place right, so
        // the index follows it.
        if (m_iCurSel >= index) ++m_iCurSel;
        control->SetVisible(false);
    }
    return true;
}

bool CTabLayoutUI::Remove(CControlUI* control, bool doNotDestroy) {
    const int index = GetItemIndex(control);
    // The index is taken before removal, because the removed control can no longer be found
    // afterwards.
    if (index < 0) return false;
    if (!CContainerUI::Remove(control, doNotDestroy)) return false;
    if (m_iCurSel == index) {
        if (GetCount() > 0) {
            // Removing the selected page selects and shows the first remaining page.
            m_iCurSel = 0;
            GetItemAt(0)->SetVisible(true);
        } else {
            m_iCurSel = -1;
        }
        NeedParentUpdate();
    } else if (m_iCurSel > index) {
        // Pages after the removed one move down by one, and so does the selection.
        --m_iCurSel;
    }
    return true;
}

bool CTabLayoutUI::RemoveAt(int index, bool doNotDestroy) {
    CControlUI* control = GetItemAt(index);
    if (control == nullptr) return false;
    return Remove(control, doNotDestroy);
}

void CTabLayoutUI::RemoveAll() {
    // Reset first, so the selection is -1 once the container has no children.
    m_iCurSel = -1;
    CContainerUI::RemoveAll();
    NeedParentUpdate();
}

bool CTabLayoutUI::SelectItem(int index, bool notify) {
    // Out-of-range indices are refused; reselecting the current page succeeds without showing,
    // hiding or notifying.
    if (index < 0 || index >= GetCount()) return false;
    if (index == m_iCurSel) return true;
    const int old = m_iCurSel;
    m_iCurSel = index;
    // The new page is shown and focused before the old one hides, so a focused
    // control of the old page loses the focus to the page rather than to nothing.
    CControlUI* page = GetItemAt(index);
    page->SetVisible(true);
    page->SetFocus();
    // Every other page is hidden, not only the previously selected one.
    for (int i = 0; i < GetCount(); ++i) {
        if (i != index) GetItemAt(i)->SetVisible(false);
    }
    NeedParentUpdate();
    if (m_pManager != nullptr) {
        m_pManager->SetNextTabControl();
        // old is -1 when nothing was selected before.
        if (notify) m_pManager->SendNotify(this, L"tabselect", static_cast<WPARAM>(index), static_cast<LPARAM>(old));
    }
    return true;
}

bool CTabLayoutUI::SelectItem(CControlUI* control, bool notify) {
    const int index = GetItemIndex(control);
    if (index < 0) return false;
    return SelectItem(index, notify);
}

void CTabLayoutUI::SetPos(RECT rc, bool needInvalidate) {
    CControlUI::SetPos(rc, needInvalidate);
    // The layout area is the control's rect less its inset on each side.
    RECT layout = m_rcItem;
    layout.left += GetInset().left;
    layout.top += GetInset().top;
    layout.right -= GetInset().right;
    layout.bottom -= GetInset().bottom;
    for (int i = 0; i < GetCount(); ++i) {
        CControlUI* child = GetItemAt(i);
        if (!child->IsVisible()) continue;
        if (child->IsFloat()) {
            SetFloatPos(i);
            continue;
        }
        // Of the visible, non-floating children, only the selected page is sized and placed.
        if (i != m_iCurSel) continue;
        const RECT padding = child->GetPadding();
        const RECT area{layout.left + padding.left, layout.top + padding.top, layout.right - padding.right,
                        layout.bottom - padding.bottom};
        const SIZE available{area.right - area.left, area.bottom - area.top};
        SIZE sz = child->EstimateSize(available);
        // An estimate of 0 fills the available space; negative space gives 0 instead.
        if (sz.cx == 0) sz.cx = std::max<LONG>(0, available.cx);
        if (sz.cy == 0) sz.cy = std::max<LONG>(0, available.cy);
        // Clamped to the child's limits: an estimated width of 500 with a maximum of 300 and a
        // minimum of 100 becomes 300, and when the minimum exceeds the maximum the minimum wins.
        sz.cx = std::max(child->GetMinWidth(), std::min(static_cast<int>(sz.cx), child->GetMaxWidth()));
        sz.cy = std::max(child->GetMinHeight(), std::min(static_cast<int>(sz.cy), child->GetMaxHeight()));
        // The page is anchored at the top-left of its padded area and is not invalidated here.
        child->SetPos(RECT{area.left, area.top, area.left + sz.cx, area.top + sz.cy}, false);
    }
}

void CTabLayoutUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    // The selection is applied first, and the attribute is still passed on to the base container.
    if (name != nullptr && wcscmp(name, L"selectedid") == 0) SelectItem(attr::ParseInt(value));
    CContainerUI::SetAttribute(name, value);
}

}  // namespace ui
