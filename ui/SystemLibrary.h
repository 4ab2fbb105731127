// Loads a DLL from the system folder only, so a file of the same name next to the
// executable or in the current folder is never picked up.
#pragma once

#include <windows.h>

namespace ui {

// The module when it is already loaded, else loaded from the system folder; null on
// failure. The module stays loaded for the life of the process.
HMODULE LoadSystemLibrary(const wchar_t* name);

}  // namespace ui
