#include "ui/VerticalLayout.h"

#include <algorithm>
#include <cwchar>

#include "ui/ScrollBar.h"

namespace ui {

const wchar_t* CVerticalLayoutUI::GetClass() const { return L"VerticalLayout"; }

void* CVerticalLayoutUI::GetInterface(const wchar_t* name) {
    if (name != nullptr && wcscmp(name, L"VerticalLayout") == 0) return static_cast<CVerticalLayoutUI*>(this);
    return CContainerUI::GetInterface(name);
}

UINT CVerticalLayoutUI::GetControlFlags() const { return IsEnabled() && m_iSepHeight != 0 ? UIFLAG_SETCURSOR : 0; }

void CVerticalLayoutUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (name != nullptr && wcscmp(name, L"sepheight") == 0) {
        SetSepHeight(attr::ParseInt(value));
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
    return child->EstimateSize(SIZE{std::min<int>(w, available.cx - padding.left - padding.right),
                                    std::min<int>(h, available.cy)});
}

int Clamp(int value, int low, int high) { return std::max<int>(low, std::min<int>(value, high)); }

}  // namespace

void CVerticalLayoutUI::SetPos(RECT rc, bool needInvalidate) {
    CControlUI::SetPos(rc, needInvalidate);
    const RECT layout = GetLayoutRect();
    if (m_items.empty()) {
        ProcessScrollBar(layout, 0, 0);
        return;
    }
    const SIZE available = GetAvailableSize(layout);

    // First pass: what the sized children take, and how many stretch.
    int adjustables = 0;
    int cyFixed = 0;
    int counted = 0;
    int cxNeeded = 0;
    for (CControlUI* child : m_items) {
        if (!child->IsVisible() || child->IsFloat()) continue;
        const RECT padding = child->GetPadding();
        SIZE sz = EstimateChild(child, available);
        if (sz.cy == 0) {
            ++adjustables;
        } else {
            sz.cy = Clamp(sz.cy, child->GetMinHeight(), child->GetMaxHeight());
            cyFixed += sz.cy + padding.top + padding.bottom;
        }
        const int cx = Clamp(sz.cx, child->GetMinWidth(), child->GetMaxWidth());
        cxNeeded = std::max<int>(cxNeeded, cx + padding.left + padding.right);
        ++counted;
    }
    if (counted > 0) cyFixed += (counted - 1) * m_iChildPadding;

    int cyExpand = 0;
    if (adjustables > 0) cyExpand = std::max<int>(0, (available.cy - cyFixed) / adjustables);

    // Second pass: place them.
    const bool vScroll = m_pVerticalScrollBar != nullptr && m_pVerticalScrollBar->IsVisible();
    const bool hScroll = m_pHorizontalScrollBar != nullptr && m_pHorizontalScrollBar->IsVisible();
    const int scrollX = hScroll ? m_pHorizontalScrollBar->GetScrollPos() : 0;
    int posY = layout.top - (vScroll ? m_pVerticalScrollBar->GetScrollPos() : 0);
    int adjusted = 0;
    int cyNeeded = 0;
    for (int i = 0; i < GetCount(); ++i) {
        CControlUI* child = m_items[static_cast<size_t>(i)];
        if (!child->IsVisible()) continue;
        if (child->IsFloat()) {
            SetFloatPos(i);
            continue;
        }
        const RECT padding = child->GetPadding();
        SIZE sz = EstimateChild(child, available);
        if (sz.cy == 0) {
            ++adjusted;
            sz.cy = adjusted == adjustables
                        ? std::max<int>(0, available.cy - cyFixed - cyExpand * (adjustables - 1))
                        : cyExpand;
        }
        sz.cy = Clamp(sz.cy, child->GetMinHeight(), child->GetMaxHeight());

        const int room = available.cx - padding.left - padding.right;
        int cx = child->GetMaxWidth();
        if (cx == 0) cx = room;
        if (child->GetFixedWidth() > 0 && cx > child->GetFixedWidth()) cx = child->GetFixedWidth();
        if (cx > room) cx = room;
        if (cx < child->GetMinWidth()) cx = child->GetMinWidth();

        int left;
        if (m_iChildAlign == DT_CENTER) {
            left = (layout.left + layout.right) / 2 - cx / 2 - scrollX;
        } else if (m_iChildAlign == DT_RIGHT) {
            left = layout.right - padding.right - cx - scrollX;
        } else {
            left = layout.left + padding.left - scrollX;
        }
        const int top = posY + padding.top;
        child->SetPos(RECT{left, top, left + cx, top + sz.cy}, false);

        posY += sz.cy + padding.top + padding.bottom + m_iChildPadding;
        cyNeeded += sz.cy + padding.top + padding.bottom;
    }
    if (counted > 0) cyNeeded += (counted - 1) * m_iChildPadding;

    ProcessScrollBar(layout, cxNeeded, cyNeeded);
}

}  // namespace ui
