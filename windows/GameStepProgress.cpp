// Page 3 while the game step runs: the download figures of each package, the creeping
// installation bar, and the start of the emulator that ends the run.
#include "core/QMDownloaderModel.h"
#include "platform/MainThreadDispatcher.h"
#include "windows/ApkProgressTexts.h"
#include "windows/MainFrameTexts.h"
#include "windows/QMDownloaderMainFrame.h"

namespace {
constexpr ULONGLONG kSinkReportMs = 1000;
constexpr UINT kApkInstallTickMs = 500;
constexpr int kCurlBarLeast = 3;
}  // namespace

// Called only through the game step, which holds the window alive meanwhile.
bool QMDownloaderMainFrame::onDownloadProgress(const char*, int, std::int64_t received, std::int64_t total) {
    const ULONGLONG now = GetTickCount64();
    if (now - lastSinkReport_ < kSinkReportMs && received < total) return true;
    lastSinkReport_ = now;
    utility::postToMainThread(dispatcherKey_, makeFunctionRunable([this, received, total] {
                                  showApkDownloadProgress(received, total);
                              }));
    return true;
}

void QMDownloaderMainFrame::nextGamePackage(int count) {
    ++currentGameIndex_;
    gameCount_ = count;
}

void QMDownloaderMainFrame::showApkDownloadProgress(std::int64_t received, std::int64_t total) {
    setText(L"apkinstallprogresslabel",
            mainframe::apkDownloadTitle(mainframe::uiText(L"progress_downloading_label2"), currentGameName_,
                                        currentGameIndex_, gameCount_));
    setText(L"apkfilenamelabel", mainframe::apkDownloadFigures(received, total));
    setProgress(L"apkinstallprogressbar", mainframe::apkDownloadBarValue(received, total));
}

void QMDownloaderMainFrame::showApkBar(int percent) {
    setProgress(L"apkinstallprogressbar", percent < kCurlBarLeast ? kCurlBarLeast : percent);
}

void QMDownloaderMainFrame::showApkInstalling() {
    setText(L"apkinstallprogresslabel", mainframe::uiText(L"Label_installingapp_waiting") + currentGameName_);
    setVisible(L"apkfilenamelabel", false);
    gameTimerId_ = ::SetTimer(m_hWnd, APK_INSTALL_TIMER, kApkInstallTickMs, nullptr);
}

void QMDownloaderMainFrame::launchGame(const std::wstring& package) {
    // As every start of the emulator: as the ordinary user where the system allows.
    runPlayer(L"package=" + package);
    ::ShowWindow(m_hWnd, SW_HIDE);
    ::PostQuitMessage(0);
}
