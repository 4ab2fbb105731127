/*
 * Places a container's children in one line, and handles a vertical line as a horizontal one with
 * its coordinates exchanged. A first pass estimates each visible, non-floating child, sums the
 * width the sized children take and counts those that stretch. A second pass estimates again,
 * gives the stretching children equal shares, and places each child along the line with its cross
 * size and alignment. At the end the needed size goes to the container's scroll bars.
 */
#include "ui/LinearLayout.h"

#include <algorithm>

#include "ui/Container.h"
#include "ui/ScrollBar.h"

namespace ui {

namespace {

// A vertical line is placed as a horizontal one with x and y exchanged on the way
// in and back on the way out, so the placement below always runs left to right.
SIZE Flip(SIZE s) { return SIZE{s.cy, s.cx}; }
RECT Flip(RECT r) { return RECT{r.top, r.left, r.bottom, r.right}; }

// A child's sizes and padding as the placement sees them.
struct Item {
    SIZE fixed;
    SIZE min;
    SIZE max;
    RECT padding;
};

Item Measure(CControlUI* child, bool flip) {
    Item item{SIZE{child->GetFixedWidth(), child->GetFixedHeight()},
              SIZE{child->GetMinWidth(), child->GetMinHeight()}, SIZE{child->GetMaxWidth(), child->GetMaxHeight()},
              child->GetPadding()};
    if (flip) item = Item{Flip(item.fixed), Flip(item.min), Flip(item.max), Flip(item.padding)};
    return item;
}

// What a child asks for, before stretching; across the line its own padding is
// not available to it.
SIZE EstimateChild(CControlUI* child, const Item& item, SIZE available, bool flip) {
    // A child without a fixed size is offered its maximum, capped by the room; a child that
    // answers 0 along the line stretches.
    const int w = item.fixed.cx < 1 ? item.max.cx : item.fixed.cx;
    const int h = item.fixed.cy < 1 ? item.max.cy : item.fixed.cy;
    const SIZE ask{std::min<int>(w, available.cx),
                   std::min<int>(h, available.cy - item.padding.top - item.padding.bottom)};
    return flip ? Flip(child->EstimateSize(Flip(ask))) : child->EstimateSize(ask);
}

// When low exceeds high, low wins: Clamp(5, 10, 8) is 10.
int Clamp(int value, int low, int high) { return std::max<int>(low, std::min<int>(value, high)); }

int ScrollPos(CScrollBarUI* bar) { return bar != nullptr && bar->IsVisible() ? bar->GetScrollPos() : 0; }

}  // namespace

void ArrangeInLine(CContainerUI& box, LineAxis axis, const RECT& layoutRect, SIZE availableSize) {
    const bool flip = axis == LineAxis::Vertical;
    const int count = box.GetCount();
    // With no children the scroll ranges are still reset to nothing needed.
    if (count == 0) {
        box.ProcessScrollBar(layoutRect, 0, 0);
        return;
    }
    const RECT layout = flip ? Flip(layoutRect) : layoutRect;
    const SIZE available = flip ? Flip(availableSize) : availableSize;
    const int childPadding = box.GetChildPadding();

    // First pass: what the sized children take, and how many stretch.
    int adjustables = 0;
    int cxFixed = 0;
    int counted = 0;
    int cyNeeded = 0;
    for (int i = 0; i < count; ++i) {
        CControlUI* child = box.GetItemAt(i);
        if (!child->IsVisible() || child->IsFloat()) continue;
        const Item item = Measure(child, flip);
        const SIZE sz = EstimateChild(child, item, available, flip);
        if (sz.cx == 0) {
            ++adjustables;
        } else {
            cxFixed += Clamp(sz.cx, item.min.cx, item.max.cx) + item.padding.left + item.padding.right;
        }
        const int cy = Clamp(sz.cy, item.min.cy, item.max.cy);
        cyNeeded = std::max<int>(cyNeeded, cy + item.padding.top + item.padding.bottom);
        ++counted;
    }
    // childPadding goes only between children: three children with padding 4 add 8.
    if (counted > 0) cxFixed += (counted - 1) * childPadding;

    int cxExpand = 0;
    // Shares round down, and the last stretching child gets the leftover: with 300 available, 101
    // fixed and two stretching children, the shares are 99 and the last gets 100. A share is never
    // negative when the sized children overflow.
    if (adjustables > 0) cxExpand = std::max<int>(0, (available.cx - cxFixed) / adjustables);

    // Second pass: place them.
    CScrollBarUI* alongBar = flip ? box.GetVerticalScrollBar() : box.GetHorizontalScrollBar();
    CScrollBarUI* acrossBar = flip ? box.GetHorizontalScrollBar() : box.GetVerticalScrollBar();
    const int scrollY = ScrollPos(acrossBar);
    // Across a vertical line the children follow the horizontal alignment, and across a horizontal
    // line the vertical one; any setting other than centre or end aligns to the start.
    const UINT align = flip ? box.GetChildAlign() : box.GetChildVAlign();
    const bool centre = align == (flip ? DT_CENTER : DT_VCENTER);
    const bool end = align == (flip ? DT_RIGHT : DT_BOTTOM);
    // Starting shifted back by the scroll position along the line makes scrolling move every
    // child.
    int posX = layout.left - ScrollPos(alongBar);
    int adjusted = 0;
    int cxNeeded = 0;
    for (int i = 0; i < count; ++i) {
        CControlUI* child = box.GetItemAt(i);
        if (!child->IsVisible()) continue;
        // Floating children are placed on their own and take no room in the line.
        if (child->IsFloat()) {
            box.SetFloatPos(i);
            continue;
        }
        const Item item = Measure(child, flip);
        const RECT& padding = item.padding;
        int cx = EstimateChild(child, item, available, flip).cx;
        if (cx == 0) {
            ++adjusted;
            cx = adjusted == adjustables ? std::max<int>(0, available.cx - cxFixed - cxExpand * (adjustables - 1))
                                         : cxExpand;
        }
        // min and max still apply to a stretching child, so the shares may not fill the line
        // exactly.
        cx = Clamp(cx, item.min.cx, item.max.cx);

        const int room = available.cy - padding.top - padding.bottom;
        // Across the line the size is the maximum (0 meaning the whole room), capped by a fixed
        // size and by the room, but never under the minimum.
        int cy = item.max.cy;
        if (cy == 0) cy = room;
        if (item.fixed.cy > 0 && cy > item.fixed.cy) cy = item.fixed.cy;
        if (cy > room) cy = room;
        if (cy < item.min.cy) cy = item.min.cy;

        int top;
        if (centre) {
            // Centring uses the layout's middle and ignores the child's padding.
            top = (layout.top + layout.bottom) / 2 - cy / 2 - scrollY;
        } else if (end) {
            top = layout.bottom - padding.bottom - cy - scrollY;
        } else {
            top = layout.top + padding.top - scrollY;
        }
        const int left = posX + padding.left;
        const RECT placed{left, top, left + cx, top + cy};
        child->SetPos(flip ? Flip(placed) : placed, false);

        posX += cx + padding.left + padding.right + childPadding;
        cxNeeded += cx + padding.left + padding.right;
    }
    // The count from the first pass sets the padding, because both passes skip the same hidden and
    // floating children.
    if (counted > 0) cxNeeded += (counted - 1) * childPadding;

    // needed is flipped back to the container's axes before the scroll bars get it.
    const SIZE needed = flip ? SIZE{cyNeeded, cxNeeded} : SIZE{cxNeeded, cyNeeded};
    box.ProcessScrollBar(layoutRect, needed.cx, needed.cy);
}

}  // namespace ui
