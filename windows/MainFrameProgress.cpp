// The progress display: download figures and bars, the slow installation bars that
// creep on timers, the rotating tips, the background picture, and the download
// messages of older helpers.
#include "core/DownloadFailure.h"
#include "core/ProductConfig.h"
#include "core/QMDownloaderModel.h"
#include "platform/Log.h"
#include "platform/UFile.h"
#include "ui/Control.h"
#include "ui/Progress.h"
#include "ui/TabLayout.h"
#include "windows/MainFrameTexts.h"
#include "windows/QMDownloaderMainFrame.h"

namespace {

constexpr UINT kInstallTickMs = 1500;
constexpr int kInstallBarStart = 63;
const RECT kOffScreen = {-1000, 20, -1020, 40};

// The game installation bar's counter; one per process, never reset.
int g_apkTicks = 0;

}  // namespace

void QMDownloaderMainFrame::setProgress(const wchar_t* name, int value) {
    if (auto* bar = dynamic_cast<ui::CProgressUI*>(control(name))) bar->SetValue(value);
}

void QMDownloaderMainFrame::onProgress(int percent, int done, int total) {
    if (percent == -1) {
        setText(L"loadingprogresslabel", mainframe::uiText(L"Label_getversion_info"));
        setText(L"downloadProgressLabel", L"");
        setText(L"downloadSpeedLabel", L"");
        return;
    }
    updateDownloadProgress(percent, done, total);
    if (const QMDownloaderModel* model = QMDownloaderModel::instance()) {
        setText(L"downloadSpeedLabel", model->downloadSpeedText(mainframe::uiLanguage()));
    }
}

void QMDownloaderMainFrame::updateDownloadProgress(int percent, std::int64_t done, std::int64_t total) {
    if (done == 0 || total == 0) return;
    setText(L"downloadProgressLabel", mainframe::downloadFigures(done, total));
    setText(L"loadingprogresslabel", L"正在下载游戏相关文件 (Fenrova模拟器)");
    setProgress(L"installprogressbar", mainframe::downloadBarValue(percent));
}

void QMDownloaderMainFrame::prepareGamePage() {
    // The game page follows the installation: its pictures are decoded meanwhile.
    if (auto* tab = dynamic_cast<ui::CTabLayoutUI*>(control(L"maintab"))) m_pm.PreparePage(tab->GetItemAt(PageGame));
}

void QMDownloaderMainFrame::onInstallerReady() {
    prepareGamePage();
    setText(L"loadingprogresslabel", L"正在安装游戏相关文件 (Fenrova模拟器)");
    setVisible(L"downloadProgressLabel", false);
    setVisible(L"downloadSpeedLabel", false);
    if (QMDownloaderModel* model = QMDownloaderModel::instance()) model->startInstallPlayer();
    startInstallTimer();
}

void QMDownloaderMainFrame::startInstallTimer() {
    installTimer_.start(kInstallTickMs, makeMemberFuncRunable(this, &QMDownloaderMainFrame::installTick));
    installTickCount_ = 0;
}

void QMDownloaderMainFrame::installTick() {
    setProgress(L"installprogressbar", mainframe::installBarStep(installTickCount_));
}

void QMDownloaderMainFrame::onDownloadFailed() {
    selectPage(PageDownloadFailed, false);
    // Under the page's fixed advice: what actually went wrong, so that the user (and
    // customer service) can tell a blocked network from a full disk.
    if (const QMDownloaderModel* model = QMDownloaderModel::instance()) {
        setText(L"failCauseLabel", downloadFailureText(model->lastDownloadFailure(), mainframe::uiLanguage()));
    }
    failed_ = true;
}

void QMDownloaderMainFrame::onBackgroundReady(const std::wstring& path) {
    // The picture (and the window's own, which the background is composed over) is
    // decoded on a worker first: decoded by the frame that shows it, it held the window
    // for tens of milliseconds. The window shows it once it is ready.
    m_pm.PrepareBkImage(control(L"bgImageControl"), path.c_str(), [this, path] { showBackground(path); });
}

void QMDownloaderMainFrame::showBackground(const std::wstring& path) {
    if (ui::CControlUI* background = control(L"bgImageControl")) background->SetBkImage(path.c_str());
    if (ui::CControlUI* logo = control(L"logoControl")) logo->SetPos(kOffScreen, true);
    if (ui::CControlUI* logo = control(L"logoControl9")) logo->SetPos(kOffScreen, true);
}

void QMDownloaderMainFrame::showInstallTip() {
    const std::wstring tip = mainframe::nextInstallTip(ProductConfig::instance().variant());
    if (!tip.empty()) setText(L"tipInstallLabel", tip);
}

void QMDownloaderMainFrame::apkInstallTick() {
    if (mainframe::apkBarStep(g_apkTicks)) {
        if (gameTimerId_ != 0) ::KillTimer(m_hWnd, gameTimerId_);
        gameTimerId_ = 0;
    }
    setProgress(L"apkinstallprogressbar", g_apkTicks);
}

void QMDownloaderMainFrame::handleDownloadEnd(LPARAM lParam) {
    common::writeLog("QMDownloaderMainFrame::handleDownloadEnd", __LINE__, L"download end ");
    QMDownloaderModel* model = QMDownloaderModel::instance();
    if (model == nullptr) return;
    if (lParam == PICTURE_MARKER) {
        common::writeLog("QMDownloaderMainFrame::handleDownloadEnd", __LINE__, L"download end 1");
        if (ui::CControlUI* background = control(L"bgImageControl")) {
            background->SetBkImage((model->getInstallDir() + model->getOpenId() + L"_bg.jpg").c_str());
        }
        if (ui::CControlUI* logo = control(L"logoControl")) logo->SetPos(kOffScreen, true);
        return;
    }
    common::writeLog("QMDownloaderMainFrame::handleDownloadEnd", __LINE__, L"download end 2");
    const std::wstring path = ProductConfig::instance().installerPath(model->getInstallDir(), model->getVersion());
    // Whoever posted the message, the file becomes the installer only with a valid
    // signature; a failing one is deleted and fetched again. Reading the whole file for
    // that is left to a worker, so the window keeps painting meanwhile.
    if (!model->isInstallPackageIsRight()) {
        common::writeLog("QMDownloaderMainFrame::handleDownloadEnd", __LINE__, L"install package not right. and try");
        model->realDownloadPlayer();
        return;
    }
    (void)installerCheck_.start(dispatcherKey_, path + L".curl", [this, path](const signature::Result& result) {
        onDownloadedInstallerChecked(path, result);
    });
}

void QMDownloaderMainFrame::onDownloadedInstallerChecked(const std::wstring& path, const signature::Result& result) {
    QMDownloaderModel* model = QMDownloaderModel::instance();
    if (model == nullptr) return;
    if (!model->acceptDownloadedInstaller(path + L".curl", result)) {
        common::writeLog("QMDownloaderMainFrame::handleDownloadEnd", __LINE__, L"install package not right. and try");
        model->realDownloadPlayer();
        return;
    }
    common::writeLog("QMDownloaderMainFrame::handleDownloadEnd", __LINE__, L"install package is right.");
    if (!utility::ufile::moveFile(path + L".curl", path, utility::ufile::kMoveReplaceAllowCopy)) {
        common::writeLog("QMDownloaderMainFrame::handleDownloadEnd", __LINE__, L"move failed %d",
                         static_cast<int>(GetLastError()));
    }
    setText(L"loadingprogresslabel", mainframe::uiText(L"Label_installing_waiting"));
    setVisible(L"downloadProgressLabel", false);
    setVisible(L"downloadSpeedLabel", false);
    installTimer_.stop();
    model->sendAnalyticsEvent(L"download_sucess_zkcurl", model->getOpenId());
    prepareGamePage();
    model->startInstallPlayer();
    startInstallTimer();
    setProgress(L"installprogressbar", kInstallBarStart);
}
