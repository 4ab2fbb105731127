/*
 * Registers the shared fonts once per process and gives each box its own default font.
 */
#include "windows/SharedFonts.h"

namespace fonts {

namespace {

constexpr const wchar_t* kFace = L"微软雅黑";
constexpr int kDefaultSize = 12;
constexpr int kSharedCount = 7;

}  // namespace

void registerShared(ui::CWindowManagerUI& manager) {
    static bool registered = false;  // UI thread only, like the windows
    if (registered) return;
    registered = true;
    manager.SetDefaultFont(kFace, kDefaultSize, false, false, false, true);
    for (int id = 0; id < kSharedCount; ++id) {
        // Size grows by two per id: id 0 is 12 and id 6 is 24.
        manager.AddFont(id, kFace, kDefaultSize + 2 * id, false, false, false, true);
    }
}

void useInBox(ui::CWindowManagerUI& manager) {
    registerShared(manager);
    // Called after registerShared so that this window's default is set last.
    manager.SetDefaultFont(kFace, kDefaultSize, false, false, false);
}

}  // namespace fonts
