// Brings a window of this process in front of the others.
#pragma once

#include <windows.h>

namespace utility {
namespace usystem {

void bringWindowToFront(HWND window);

}  // namespace usystem
}  // namespace utility
