// The installer's main window: eight pages in one tab layout, the click table of the
// install flow, the progress display driven by the model's callbacks and timers, and
// the close rules. Everything here runs on the UI thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/GameApkInfo.h"
#include "platform/TaskTimer.h"
#include "platform/WorkerThread.h"
#include "ui/WindowImplBase.h"
#include "windows/InstallerCheck.h"
#include "windows/PlayerLaunch.h"

namespace ui {
class CControlUI;
}
class ZKTo32PlayerFrame;
class GameStep;
class QMDownloaderModel;

enum MainPage {
    PageInstall = 0,
    PageLicence = 1,
    PageProgress = 2,
    PageGame = 3,
    PageFinished = 4,
    PageReserved = 5,
    PageDownloadFailed = 6,
    PageInstallFailed = 7,
};

// Messages a download helper of older builds posted to the window; still accepted.
constexpr UINT WM_DOWNLOAD_PROGRESS = 91112;
constexpr UINT WM_DOWNLOAD_ERROR = 91113;
constexpr UINT WM_DOWNLOAD_END = 91114;
constexpr LPARAM PICTURE_MARKER = 66;
constexpr UINT_PTR APK_INSTALL_TIMER = 800;

class QMDownloaderMainFrame : public ui::WindowImplBase {
public:
    QMDownloaderMainFrame();
    ~QMDownloaderMainFrame() override;

    // ---- flow (MainFrameFlow.cpp) ----
    void selectPage(int page, bool logos);
    void showCustomPath(bool show);
    void updateInstallPage();
    [[nodiscard]] bool checkBeforeInstall();
    void onInstallBtnClicked();
    void onInstallFinished(bool ok);
    void onCloseClicked();

    // ---- progress (MainFrameProgress.cpp) ----
    void onProgress(int percent, int done, int total);
    void updateDownloadProgress(int percent, std::int64_t done, std::int64_t total);
    void onInstallerReady();
    void prepareGamePage();
    void installTick();
    void onDownloadFailed();
    void onBackgroundReady(const std::wstring& path);
    void showBackground(const std::wstring& path);
    void showInstallTip();
    void apkInstallTick();

    // ---- 32-bit notice ----
    void show32BitNotice();
    void on32BitNoticeClosed();

    // ---- folder choice (MainFramePathChoice.cpp) ----
    // A folder typed (fromEdit) or picked: stored completed, then the disk advice.
    void changePathClac(bool fromEdit, const std::wstring& folder);
    // Stores the folder completed and tidied and shows it on the install page.
    void applyInstallPath(const std::wstring& folder);
    // "browsebtn": the folder dialog, after a warning when that leaves an earlier installation.
    void onBrowseClicked();
    void browseInstallFolder();

    // ---- game step (MainFrameGameStep.cpp; its worker is GameStep) ----
    void startGameStep(const GameApkInfo& first);
    // Main-thread tasks the game worker posts.
    void nextGamePackage(int count);
    void showApkDownloadProgress(std::int64_t received, std::int64_t total);
    void showApkBar(int percent);
    void showApkInstalling();
    void launchGame(const std::wstring& package);

    DUI_DECLARE_MESSAGE_MAP()

protected:
    const wchar_t* GetWindowClassName() const override { return L"updateMainframe"; }
    UINT GetClassStyle() const override { return CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_SAVEBITS; }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(HWND hWnd) override;
    void InitWindow() override;
    ui::CWideString GetSkinFolder() override { return L""; }
    ui::CWideString GetSkinFile() override;
    LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

private:
    // Click-table entries.
    void onInstallNowClick(ui::TNotifyInfo& msg);
    void onCustomPathClick(ui::TNotifyInfo& msg);
    void onBackClick(ui::TNotifyInfo& msg);
    void onPathEditKillFocus(ui::TNotifyInfo& msg);
    void onBrowseClick(ui::TNotifyInfo& msg);
    void onLicenceLinkClick(ui::TNotifyInfo& msg);
    void onServiceLinkClick(ui::TNotifyInfo& msg);
    void onCloseClick(ui::TNotifyInfo& msg);
    void onHomepageClick(ui::TNotifyInfo& msg);
    void onStartClick(ui::TNotifyInfo& msg);
    void onRestartClick(ui::TNotifyInfo& msg);
    void onConfirmLicenceClick(ui::TNotifyInfo& msg);
    void onBrowserDownloadClick(ui::TNotifyInfo& msg);
    void onLicenceOptionChanged(ui::TNotifyInfo& msg);

    void registerModelCallbacks(QMDownloaderModel& model);
    void readLanguageBundle(QMDownloaderModel& model);
    void showLogos(bool logos);
    // Opens a link (web addresses only) and reports the jump either way.
    void openLink(const std::wstring& address);
    // Hands the game to the emulator by argument, hides the window and ends the run.
    void handOver(const std::wstring& arguments);
    void startPlayerAndQuit();
    // Starts the emulator on a thread of its own, hides the window and ends the run once
    // the emulator has been handed over (or the wait for it is over).
    void startPlayerAndLeave(const QMDownloaderModel& model, const std::wstring& arguments);
    void showNotice(const std::wstring& caption, const std::wstring& text);
    void startInstallTimer();
    // A disk advice box: "好的" switches to target and sends takenEvent; "不，谢谢" and
    // closing the box run declined.
    void showAdvice(const std::wstring& text, const std::wstring& target, const wchar_t* takenEvent,
                    const std::function<void()>& declined);
    void handleDownloadEnd(LPARAM lParam);
    // The verdict on the installer that arrived with WM_DOWNLOAD_END (path: its final name).
    void onDownloadedInstallerChecked(const std::wstring& path, const signature::Result& result);

    void setProgress(const wchar_t* name, int value);

    utility::TaskTimer installTimer_;
    utility::TaskTimer tipsTimer_;
    int installTickCount_ = 0;
    ZKTo32PlayerFrame* notice32_ = nullptr;
    bool startOnly_ = false;
    bool installClicked_ = false;
    bool done_ = false;
    bool failed_ = false;
    // The game step's worker and what it shares with the window (GameStep).
    utility::WorkerThread gameWorker_;
    std::shared_ptr<GameStep> gameStep_;
    const void* dispatcherKey_ = this;
    InstallerCheck installerCheck_;
    PlayerLaunch playerLaunch_;
    int currentGameIndex_ = 0;
    int gameCount_ = 0;
    UINT_PTR gameTimerId_ = 0;
    std::wstring currentGameName_;
};
