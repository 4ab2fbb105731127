// Opens a skinned window whose markup cannot be built; the window base then shows
// its "Skin error" box and ends the process with code 1.
#include <windows.h>

#include "ui/WindowImplBase.h"

namespace {

class BrokenWindow : public ui::WindowImplBase {
protected:
    const wchar_t* GetWindowClassName() const override { return L"UiBrokenSkinWindow"; }
    ui::CWideString GetSkinFolder() override { return L""; }
    ui::CWideString GetSkinFile() override { return L"no_such_markup.xml"; }
};

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    ui::CWindowManagerUI::SetInstance(instance);
    BrokenWindow window;
    window.Create(nullptr, L"broken", WS_POPUP, 0);
    return 0;  // not reached: creation ends the process
}
