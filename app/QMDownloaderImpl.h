// The application object: the single-instance decision, the main window and its
// start-up checks, and the endpoint a second start of the installer talks to.
#pragma once

#include <windows.h>

#include "platform/WindowIPC.h"

class QMDownloaderMainFrame;

class QMDownloaderImpl final : public utility::IWindowIPCHandle {
public:
    QMDownloaderImpl() = default;
    ~QMDownloaderImpl() = default;
    QMDownloaderImpl(const QMDownloaderImpl&) = delete;
    QMDownloaderImpl& operator=(const QMDownloaderImpl&) = delete;

    // False when another installer runs (it has been asked to show itself) or the main
    // window could not be made: the run then ends with exitCode().
    [[nodiscard]] bool entrance();
    // The process's exit code: 0, or kNoWindow when the main window could not be made.
    static constexpr int kNoWindow = 2;
    int exitCode() const { return exitCode_; }
    // Creates the main window on the first call; shows, raises and checks the system.
    void showMainFrame();
    void onHandleWindowIPC(UINT message, WPARAM wParam, LPARAM lParam) override;

    QMDownloaderMainFrame* mainFrame() const { return mainFrame_; }

private:
    void bringToFront();
    void checkSystem();

    // The window deletes itself when it is destroyed; this is only its address.
    QMDownloaderMainFrame* mainFrame_ = nullptr;
    HWND mainWindow_ = nullptr;
    utility::WindowIPC ipc_;
    int exitCode_ = 0;
    wchar_t showSteps_[128] = {};  // the last showing's steps, for the start-up log line
};
