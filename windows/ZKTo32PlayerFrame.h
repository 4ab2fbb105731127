// The notice shown while the installer switches to the emulator build for 32-bit
// systems: an animated icon for two seconds (a version is known) or eight, then it
// closes itself; the final callback does the switch. It leaves its owner usable.
#pragma once

#include "platform/TaskTimer.h"
#include "windows/BoxWindow.h"
#include "windows/LoadingAnimation.h"

class ZKTo32PlayerFrame : public msg::BoxWindow {
public:
    ZKTo32PlayerFrame() = default;
    ~ZKTo32PlayerFrame() override;

    DUI_DECLARE_MESSAGE_MAP()

protected:
    const wchar_t* GetWindowClassName() const override { return L"ZKTo32PlayerFrame"; }
    void OnFinalMessage(HWND hWnd) override;
    void InitWindow() override;
    ui::CWideString GetSkinFile() override { return L"xml_to32player.xml"; }

private:
    // One animation step: the next frame, and the close when the time is up.
    void tick();
    void onSure(ui::TNotifyInfo& msg);

    utility::TaskTimer m_timer;
    LoadingAnimation m_animation;
};
