// The exit box: asks whether to abandon the installation. "btnLeft" leaves (the run is
// reported as cancelled and the owner closes), "btnRight" and "btnSure" give the owner
// back, and however the box goes, the owner is enabled and shown again.
#pragma once

#include <windows.h>

#include "windows/BoxWindow.h"

class DownloaderBox : public msg::BoxWindow {
public:
    // downloadState: the model's download state the box is opened in (0 idle, 1
    // downloading, 2 installing, 3 finished).
    explicit DownloaderBox(int downloadState) : m_downloadState(downloadState) {}

    // Gives the owner back: enabled, raised and shown; after "btnLeft" only enabled,
    // since the owner is on its way out and showing it again would flash it.
    void restoreOwner();

    DUI_DECLARE_MESSAGE_MAP()

protected:
    const wchar_t* GetWindowClassName() const override { return L"DownloaderBox"; }
    ui::CWideString GetSkinFile() override { return L"downloaderbox.xml"; }
    void InitWindow() override;

private:
    void onLeave(ui::TNotifyInfo& msg);
    void onStay(ui::TNotifyInfo& msg);

    const int m_downloadState;
    bool m_leaving = false;
};

// Opens the exit box over owner (a box already open is closed first).
void showExitBox(HWND owner, int downloadState);
