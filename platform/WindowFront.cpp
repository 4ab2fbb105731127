#include "platform/WindowFront.h"

namespace utility {
namespace usystem {

void bringWindowToFront(HWND window) {
    if (window == nullptr || !IsWindow(window)) return;
    if (IsIconic(window)) SendMessageW(window, WM_SYSCOMMAND, SC_RESTORE, 0);
    if ((GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0) {
        ShowWindow(window, SW_SHOW);
        return;
    }
    SetForegroundWindow(window);
    BringWindowToTop(window);
    // A brief trip to the topmost band lifts the window above others even when the
    // foreground lock refused SetForegroundWindow.
    const UINT flags = SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE;
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, flags);
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, flags);
}

}  // namespace usystem
}  // namespace utility
