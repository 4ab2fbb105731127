// The fonts a dialog draws with: its default font and the shared fonts its markup uses
// by id (the main window registers the same ones at start).
#pragma once

#include "ui/WindowManager.h"

namespace msg {

// Default font "微软雅黑" 12 for this window; shared fonts 0..lastId as "微软雅黑"
// 12 + 2 × id. A shared font that is already there is kept: other windows (and their
// native edits) may be drawing with it, and deleting it under them breaks their text.
void useDialogFonts(ui::CWindowManagerUI& manager, int lastId);

}  // namespace msg
