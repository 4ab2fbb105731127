// The fonts the installer's windows draw with: the process default "微软雅黑" 12 and the
// shared fonts 0..6, "微软雅黑" 12 + 2 × id. The boxes' markup declares no fonts and uses
// these by id.
#pragma once

#include "ui/WindowManager.h"

namespace fonts {

// Registers them once per process. Shared fonts live until exit, and registering one
// again deletes the font under every window (and native edit) drawing with it.
void registerShared(ui::CWindowManagerUI& manager);

// A box: the shared fonts, and "微软雅黑" 12 as this window's own default.
void useInBox(ui::CWindowManagerUI& manager);

}  // namespace fonts
