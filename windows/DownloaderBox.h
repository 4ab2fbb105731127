// The exit box: asks whether to abandon the installation. "btnLeft" leaves (the run is
// reported as cancelled and the owner closes), "btnRight" and "btnSure" give the owner
// back, and however the box goes, the owner is enabled and shown again.
#pragma once

#include <windows.h>

#include <functional>

#include "ui/WindowImplBase.h"
#include "windows/OwnerHold.h"

class DownloaderBox : public ui::WindowImplBase {
public:
    DownloaderBox() = default;

    void setFinalCallback(std::function<void()> callback) { m_finalCallback = std::move(callback); }
    // Disables the owner until the box has gone.
    void setOwner(HWND owner);
    HWND owner() const { return m_owner.owner(); }
    // The model's download state the box was opened in (0 idle, 1 downloading, 2
    // installing, 3 finished).
    void setDownloadState(int state) { m_downloadState = state; }
    // From here on the box deletes itself when its window is gone.
    void deleteWithWindow() { m_deleteWithWindow = true; }
    // Gives the owner back: enabled, raised and shown; after "btnLeft" only enabled,
    // since the owner is on its way out and showing it again would flash it.
    void restoreOwner();

    void onLeave(ui::TNotifyInfo& msg);
    void onStay(ui::TNotifyInfo& msg);

    DUI_DECLARE_MESSAGE_MAP()

protected:
    const wchar_t* GetWindowClassName() const override { return L"DownloaderBox"; }
    UINT GetClassStyle() const override { return CS_HREDRAW | CS_VREDRAW; }
    void OnFinalMessage(HWND hWnd) override;
    ui::CWideString GetSkinFolder() override { return L""; }
    ui::CWideString GetSkinFile() override { return L"downloaderbox.xml"; }

private:
    std::function<void()> m_finalCallback;
    msg::OwnerHold m_owner;
    int m_downloadState = 0;
    bool m_leaving = false;
    bool m_deleteWithWindow = false;
};

// Opens the exit box over owner (a box already open is closed first).
void showExitBox(HWND owner, int downloadState);

// The "cancel_reason" reported when the user leaves in this download state.
const char* cancelReason(int downloadState);
