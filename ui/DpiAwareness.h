// The process's DPI awareness, for systems where the manifest cannot declare it.
#pragma once

namespace ui {

// Makes the process per-monitor DPI aware (version 2 where the system has it, else
// per-monitor, else system aware). Call before the first window. Where the manifest
// has already declared awareness the system keeps that and this changes nothing.
// Returns which took effect: "PerMonitorV2", "PerMonitor", "System", "Manifest" (the
// manifest had set it already), or "" when nothing was available.
const char* EnableDpiAwareness();

}  // namespace ui
