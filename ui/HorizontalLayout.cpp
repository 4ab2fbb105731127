#include "ui/HorizontalLayout.h"

#include <algorithm>
#include <cwchar>

#include "ui/ScrollBar.h"

namespace ui {

const wchar_t* CHorizontalLayoutUI::GetClass() const { return L"HorizontalLayout"; }

void* CHorizontalLayoutUI::GetInterface(const wchar_t* name) {
    if (name != nullptr && wcscmp(name, L"HorizontalLayout") == 0) return static_cast<CHorizontalLayoutUI*>(this);
    return CContainerUI::GetInterface(name);
}

UINT CHorizontalLayoutUI::GetControlFlags() const { return IsEnabled() && m_iSepWidth != 0 ? UIFLAG_SETCURSOR : 0; }

void CHorizontalLayoutUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (name != nullptr && wcscmp(name, L"sepwidth") == 0) {
        SetSepWidth(attr::ParseInt(value));
    } else if (name != nullptr && wcscmp(name, L"sepimm") == 0) {
        SetSepImmMode(attr::IsTrue(value));
    } else {
        CContainerUI::SetAttribute(name, value);
    }
}

namespace {

// What a child asks for along both axes, before stretching.
SIZE EstimateChild(CControlUI* child, SIZE available) {
    const RECT padding = child->GetPadding();
    int w = child->GetFixedWidth();
    if (w < 1) w = child->GetMaxWidth();
    int h = child->GetFixedHeight();
    if (h < 1) h = child->GetMaxHeight();
    return child->EstimateSize(SIZE{std::min<int>(w, available.cx),
                                    std::min<int>(h, available.cy - padding.top - padding.bottom)});
}

int Clamp(int value, int low, int high) { return std::max<int>(low, std::min<int>(value, high)); }

}  // namespace

void CHorizontalLayoutUI::SetPos(RECT rc, bool needInvalidate) {
    CControlUI::SetPos(rc, needInvalidate);
    const RECT layout = GetLayoutRect();
    if (m_items.empty()) {
        ProcessScrollBar(layout, 0, 0);
        return;
    }
    const SIZE available = GetAvailableSize(layout);

    // First pass: what the sized children take, and how many stretch.
    int adjustables = 0;
    int cxFixed = 0;
    int counted = 0;
    int cyNeeded = 0;
    for (CControlUI* child : m_items) {
        if (!child->IsVisible() || child->IsFloat()) continue;
        const RECT padding = child->GetPadding();
        SIZE sz = EstimateChild(child, available);
        if (sz.cx == 0) {
            ++adjustables;
        } else {
            sz.cx = Clamp(sz.cx, child->GetMinWidth(), child->GetMaxWidth());
            cxFixed += sz.cx + padding.left + padding.right;
        }
        const int cy = Clamp(sz.cy, child->GetMinHeight(), child->GetMaxHeight());
        cyNeeded = std::max<int>(cyNeeded, cy + padding.top + padding.bottom);
        ++counted;
    }
    if (counted > 0) cxFixed += (counted - 1) * m_iChildPadding;

    int cxExpand = 0;
    if (adjustables > 0) cxExpand = std::max<int>(0, (available.cx - cxFixed) / adjustables);

    // Second pass: place them.
    const bool vScroll = m_pVerticalScrollBar != nullptr && m_pVerticalScrollBar->IsVisible();
    const bool hScroll = m_pHorizontalScrollBar != nullptr && m_pHorizontalScrollBar->IsVisible();
    const int scrollY = vScroll ? m_pVerticalScrollBar->GetScrollPos() : 0;
    int posX = layout.left - (hScroll ? m_pHorizontalScrollBar->GetScrollPos() : 0);
    int adjusted = 0;
    int cxNeeded = 0;
    for (int i = 0; i < GetCount(); ++i) {
        CControlUI* child = m_items[static_cast<size_t>(i)];
        if (!child->IsVisible()) continue;
        if (child->IsFloat()) {
            SetFloatPos(i);
            continue;
        }
        const RECT padding = child->GetPadding();
        SIZE sz = EstimateChild(child, available);
        if (sz.cx == 0) {
            ++adjusted;
            sz.cx = adjusted == adjustables
                        ? std::max<int>(0, available.cx - cxFixed - cxExpand * (adjustables - 1))
                        : cxExpand;
        }
        sz.cx = Clamp(sz.cx, child->GetMinWidth(), child->GetMaxWidth());

        const int room = available.cy - padding.top - padding.bottom;
        int cy = child->GetMaxHeight();
        if (cy == 0) cy = room;
        if (child->GetFixedHeight() > 0 && cy > child->GetFixedHeight()) cy = child->GetFixedHeight();
        if (cy > room) cy = room;
        if (cy < child->GetMinHeight()) cy = child->GetMinHeight();

        int top;
        if (m_iChildVAlign == DT_VCENTER) {
            top = (layout.top + layout.bottom) / 2 - cy / 2 - scrollY;
        } else if (m_iChildVAlign == DT_BOTTOM) {
            top = layout.bottom - padding.bottom - cy - scrollY;
        } else {
            top = layout.top + padding.top - scrollY;
        }
        const int left = posX + padding.left;
        child->SetPos(RECT{left, top, left + sz.cx, top + cy}, false);

        posX += sz.cx + padding.left + padding.right + m_iChildPadding;
        cxNeeded += sz.cx + padding.left + padding.right;
    }
    if (counted > 0) cxNeeded += (counted - 1) * m_iChildPadding;

    ProcessScrollBar(layout, cxNeeded, cyNeeded);
}

}  // namespace ui
