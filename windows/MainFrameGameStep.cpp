// Page 3 while the game step runs: the start of the step's worker, the download figures
// of each package, the creeping installation bar, and the start of the emulator that ends
// the run.
#include <memory>

#include "core/QMDownloaderModel.h"
#include "platform/Log.h"
#include "platform/Runable.h"
#include "windows/ApkProgressTexts.h"
#include "windows/GameStep.h"
#include "windows/MainFrameTexts.h"
#include "windows/QMDownloaderMainFrame.h"

namespace {
constexpr UINT kApkInstallTickMs = 500;
constexpr int kCurlBarLeast = 3;
}  // namespace

void QMDownloaderMainFrame::startGameStep(const GameApkInfo& first) {
    selectPage(PageGame, true);
    setText(L"apkinstallprogresslabel", mainframe::uiText(L"progress_downloading_label") + L" " + first.name);
    currentGameName_ = first.name;
    if (gameStep_ != nullptr) {
        common::writeLog("QMDownloaderMainFrame::startGameStep", __LINE__, L"game step already started");
        return;
    }
    currentGameIndex_ = 0;
    gameCount_ = 0;
    const QMDownloaderModel* model = QMDownloaderModel::instance();
    if (model == nullptr) return;
    gameStep_ = std::make_shared<GameStep>(this, dispatcherKey_, model->getInstallDir(), model->gamePackages());
    // The task holds the step too: a window that closes meanwhile leaves it to the worker.
    std::shared_ptr<GameStep> step = gameStep_;
    Runable* task = makeFunctionRunable([step] { step->_threadDownloadApk(); });
    if (!gameWorker_.start(task)) {
        task->release();
        common::writeLog("QMDownloaderMainFrame::startGameStep", __LINE__, L"game worker not started");
        // Nothing would ever leave page 3: the run shows its failure instead.
        gameStep_->detach();
        gameStep_ = nullptr;
        selectPage(PageInstallFailed, false);
        failed_ = true;
        done_ = true;
    }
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
    if (const QMDownloaderModel* model = QMDownloaderModel::instance()) {
        startPlayerAndLeave(*model, L"package=" + package);
        return;
    }
    ::ShowWindow(m_hWnd, SW_HIDE);
    ::PostQuitMessage(0);
}
