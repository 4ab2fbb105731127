// The notice shown while the installer switches to the emulator build for 32-bit
// systems: an animated icon for two seconds (a version is known) or eight, then it
// closes itself; the final callback does the switch.
#pragma once

#include <functional>

#include "platform/TaskTimer.h"
#include "ui/WindowImplBase.h"

class ZKTo32PlayerFrame : public ui::WindowImplBase {
public:
    static constexpr int kTickMs = 60;
    static constexpr int kFrames = 12;

    ZKTo32PlayerFrame() = default;
    ~ZKTo32PlayerFrame() override;

    // Runs when the window has gone, however it was closed.
    void setFinalCallback(std::function<void()> callback) { m_finalCallback = std::move(callback); }
    // From here on the frame deletes itself when its window is gone.
    void deleteWithWindow() { m_deleteWithWindow = true; }

    // One animation step: the next frame, 60 ms more, and the close when the time is up.
    void tick();
    int frame() const { return m_frame; }
    int elapsedMs() const { return m_elapsedMs; }

    void onSure(ui::TNotifyInfo& msg);

    DUI_DECLARE_MESSAGE_MAP()

protected:
    const wchar_t* GetWindowClassName() const override { return L"ZKTo32PlayerFrame"; }
    UINT GetClassStyle() const override { return CS_HREDRAW | CS_VREDRAW; }
    void OnFinalMessage(HWND hWnd) override;
    void InitWindow() override;
    ui::CWideString GetSkinFolder() override { return L""; }
    ui::CWideString GetSkinFile() override { return L"xml_to32player.xml"; }

private:
    std::function<void()> m_finalCallback;
    utility::TaskTimer m_animation;
    int m_frame = 1;
    int m_elapsedMs = 0;
    bool m_deleteWithWindow = false;
    bool m_closing = false;
};
