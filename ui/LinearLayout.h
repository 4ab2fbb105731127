// The placement shared by the vertical and the horizontal layout: children are
// lined up along one axis, those without a size along it share what the others
// leave, and each is aligned across it.
#pragma once

#include <windows.h>

namespace ui {

class CContainerUI;

enum class LineAxis { Horizontal, Vertical };

// layout is the container's inner rectangle, available its size widened by the
// scroll ranges; ends with the container's ProcessScrollBar.
void ArrangeInLine(CContainerUI& box, LineAxis axis, const RECT& layout, SIZE available);

}  // namespace ui
