// The install flow of the main window: pages, the checks before installing, the
// install button, the end of the installation with its hand-over, links and closing.
#include <cwchar>
#include <vector>

#include "BuildSettings.h"
#include "core/ProductConfig.h"
#include "core/QMDownloaderModel.h"
#include "net/ZKReporter.h"
#include "platform/Disk.h"
#include "platform/Log.h"
#include "platform/MemoryMark.h"
#include "platform/UFile.h"
#include "platform/USystem.h"
#include "ui/Control.h"
#include "ui/Option.h"
#include "ui/Progress.h"
#include "ui/TabLayout.h"
#include "windows/DownloaderBox.h"
#include "windows/HandOverArguments.h"
#include "windows/MainFrameTexts.h"
#include "windows/MessageBox.h"
#include "windows/QMDownloaderMainFrame.h"

namespace {

// Free space, in MB, required on the folder's drive for a fresh install (8192 MB, i.e. 8 GiB).
constexpr double kSpaceNeededMB = 8192;
// How often showInstallTip is run while variants 3 to 5 install.
constexpr UINT kTipsIntervalMs = 5000;
constexpr const wchar_t* kInstallOverText = L"覆盖安装";

// A missing control, or one that is not an option, reads as unticked.
bool isSelected(ui::CControlUI* option) {
    auto* o = dynamic_cast<ui::COptionUI*>(option);
    return o != nullptr && o->IsSelected();
}

}  // namespace

// Switches the tab, leaves a memory mark named after the page, and reapplies the custom-path state
// so the install button's label stays consistent.
void QMDownloaderMainFrame::selectPage(int page, bool logos) {
    if (auto* tab = dynamic_cast<ui::CTabLayoutUI*>(control(L"maintab"))) tab->SelectItem(page);
    wchar_t mark[16];
    std::swprintf(mark, 16, L"page %d", page);
    utility::memoryMark(mark);
    ui::CControlUI* custom = control(L"userdefinitionBtn");
    // The custom-path panel counts as open exactly when the button that opens it is hidden, so the
    // state carries over across page changes.
    showCustomPath(custom != nullptr && !custom->IsVisible());
    showLogos(logos);
}

void QMDownloaderMainFrame::showCustomPath(bool show) {
    setVisible(L"userdefinitionsui", show);
    setVisible(L"userdefinitionBtn", !show);
    setVisible(L"backBtn", show);
    const QMDownloaderModel* model = QMDownloaderModel::instance();
    // Existing data overrides the label with the install-over text whether or not the panel is
    // open.
    if (model != nullptr && model->hasExistingData()) {
        setText(L"installnowbtn", kInstallOverText);
    } else {
        setText(L"installnowbtn", mainframe::uiText(show ? L"Button_install_now" : L"Button_install_fast"));
    }
}

void QMDownloaderMainFrame::updateInstallPage() {
    // In a start-only run the button starts the emulator, the licence row is hidden and no path
    // checks are made.
    if (startOnly_) {
        setText(L"installnowbtn", mainframe::uiText(L"Button_start_player"));
        setVisible(L"protocoleLayout", false);
        return;
    }
    const QMDownloaderModel* model = QMDownloaderModel::instance();
    if (model == nullptr) return;
    setText(L"installnowbtn", model->hasExistingData() ? kInstallOverText : mainframe::uiText(L"Button_install_fast"));
    const std::wstring folder = model->getInstallDir();
    const bool valid = helper::disk::isValidPath(folder, model->drives());
    if (ui::CControlUI* edit = control(L"pathedit")) {
        // Set only on a difference, so text equal to the model's folder is not set again.
        if (edit->GetText().ToStdString() != folder) edit->SetText(folder.c_str());
    }
    setVisible(L"errorpathnoticeui", !valid);
    if (ui::CControlUI* install = control(L"installnowbtn")) {
        // Enabled only when the path is valid and the licence is ticked; onLicenceOptionChanged
        // reruns this whenever the tick changes.
        install->SetEnabled(valid && isSelected(control(L"acceptprotocolopt")));
    }
    ui::CControlUI* custom = control(L"userdefinitionBtn");
    showCustomPath(custom != nullptr && !custom->IsVisible());
}

void QMDownloaderMainFrame::showNotice(const std::wstring& caption, const std::wstring& text) {
    msg::showNotice(0, msg::defaultButton(nullptr), m_hWnd, caption, text);
}

// Checks run in order (licence, model, path, free space); the first failure shows its notice and
// returns false.
bool QMDownloaderMainFrame::checkBeforeInstall() {
    const std::wstring caption = mainframe::uiText(L"MsgBox_error");
    if (!isSelected(control(L"acceptprotocolopt"))) {
        showNotice(caption, mainframe::uiText(L"MsgBox_accept_protocol"));
        return false;
    }
    const QMDownloaderModel* model = QMDownloaderModel::instance();
    if (model == nullptr) return false;
    const std::wstring folder = model->getInstallDir();
    if (!helper::disk::isValidPath(folder, model->drives())) {
        showNotice(caption, mainframe::uiText(L"MsgBox_error_path"));
        return false;
    }
    // Installing over an existing emulator needs no room of its own.
    if (utility::ufile::isExist(folder + L"qmplayer.exe")) return true;
    // For example, 8000 MB free on a folder without qmplayer.exe is refused.
    if (helper::disk::getFreeSpaceMB(folder, model->drives()) < kSpaceNeededMB) {
        showNotice(caption, mainframe::uiText(L"MsgBox_disk_notEnough"));
        return false;
    }
    return true;
}

void QMDownloaderMainFrame::onInstallBtnClicked() {
    QMDownloaderModel* model = QMDownloaderModel::instance();
    if (model == nullptr || !checkBeforeInstall()) return;
    installClicked_ = true;
    selectPage(PageProgress, true);
    const bool keep = isSelected(control(L"cacheDataOpt"));
    common::writeLog("QMDownloaderMainFrame::onInstallBtnClicked", __LINE__, L"downoad player cache %d", keep ? 1 : 0);
    model->startDownloadPlayerEx();
    model->sendAnalyticsEvent(L"download_installBtnClick", model->getOpenId());
    const int variant = ProductConfig::instance().variant();
    // Tips run only for variants 3, 4 and 5; the first one is shown at once because the timer
    // first fires after 5 seconds.
    if (variant == 3 || variant == 4 || variant == 5) {
        tipsTimer_.start(kTipsIntervalMs, makeMemberFuncRunable(this, &QMDownloaderMainFrame::showInstallTip));
        showInstallTip();
    }
}

// A game list takes precedence over the single package and over the finish pages, and it is handed
// over even when ok is false.
void QMDownloaderMainFrame::onInstallFinished(bool ok) {
    installTimer_.stop();
    tipsTimer_.stop();
    if (ok) setProgress(L"installprogressbar", 100);
    const QMDownloaderModel* model = QMDownloaderModel::instance();
    if (model == nullptr) return;
    const std::vector<GameApkInfo> games = model->gamePackages();
    // Only the first entry of the list decides what happens.
    if (!games.empty()) {
        const GameApkInfo& first = games.front();
        if (first.fromAppStore) {
            handOver(handover::arguments(handover::Rule::AppStore, first));
        } else if (!first.gameId.empty()) {
            handOver(handover::arguments(handover::Rule::GameId, first));
        } else if (first.package.empty() || !first.downloadUrl.empty()) {
            startGameStep(first);
        } else {
            handOver(handover::arguments(handover::Rule::Package, first));
        }
        return;
    }
    // A single package without a list starts the emulator with the model's arguments and ends the
    // run.
    if (!model->gamePackage().empty()) {
        startPlayerAndQuit();
        return;
    }
    // With no game at all the run ends on a page; done_ lets a later close leave without the exit
    // box.
    if (ok) {
        selectPage(PageFinished, true);
    } else {
        selectPage(PageInstallFailed, false);
        failed_ = true;
    }
    done_ = true;
}

void QMDownloaderMainFrame::handOver(const std::wstring& arguments) {
    QMDownloaderModel* model = QMDownloaderModel::instance();
    if (model == nullptr) return;
    startPlayerAndLeave(*model, arguments);
    model->sendAnalyticsEvent(L"runMainClicked", model->getOpenId());
}

void QMDownloaderMainFrame::startPlayerAndQuit() {
    QMDownloaderModel* model = QMDownloaderModel::instance();
    if (model == nullptr) return;
    startPlayerAndLeave(*model, model->startPlayerArguments());
    model->sendAnalyticsEvent(L"runMainClicked", model->getOpenId());
}

// The window goes at once; the run ends once the emulator has been handed over, so that
// the start neither holds up the last frames nor is cut off by the process ending.
void QMDownloaderMainFrame::startPlayerAndLeave(const QMDownloaderModel& model, const std::wstring& arguments) {
    // The quit is posted only when the launch helper calls back; the window is hidden meanwhile.
    playerLaunch_.start(dispatcherKey_, model.playerProgram(), arguments, [] { ::PostQuitMessage(0); });
    ::ShowWindow(m_hWnd, SW_HIDE);
}

void QMDownloaderMainFrame::onCloseClicked() {
    const QMDownloaderModel* model = QMDownloaderModel::instance();
    // Without a model the state counts as idle.
    const QMDownloaderModel::DownloadState state = model != nullptr ? model->downloadState() : QMDownloaderModel::kIdle;
    // Closing during installation is refused with a notice, and the window stays.
    if (state == QMDownloaderModel::kInstalling) {
        msg::showNotice(0, msg::MsgButton{L"好的", nullptr, true}, m_hWnd, L"提示", L"模拟器正在安装，请不要关闭");
        return;
    }
    // Before the run is done or has failed, the exit box decides; the state is passed as its int
    // value.
    if (!done_ && !failed_) {
        showExitBox(m_hWnd, static_cast<int>(state));
        return;
    }
    ::ShowWindow(m_hWnd, SW_HIDE);
    // Even a finished run's close is reported as a user cancel, with "installed" as the reason.
    ZKReporter::instance().reportWith(L"user_cancel", "cancel_reason", L"installed");
    Close(1);
}

void QMDownloaderMainFrame::openLink(const std::wstring& address) {
    // Refused (and logged) unless it is a web address: the spare URL comes from a server.
    (void)utility::usystem::openUrl(address);
    ZKReporter::instance().reportWith(L"downloader_jump", "link_address", address);
}

// ---- click table ----

// A click that ended typing in "pathedit" may have opened that folder's advice, which
// disables the window: the advice comes first and the click is dropped.
void QMDownloaderMainFrame::onInstallNowClick(ui::TNotifyInfo&) {
    if (::IsWindowEnabled(m_hWnd)) onInstallBtnClicked();
}
void QMDownloaderMainFrame::onCustomPathClick(ui::TNotifyInfo&) { showCustomPath(true); }
void QMDownloaderMainFrame::onBackClick(ui::TNotifyInfo&) { showCustomPath(false); }
// Leaving the path edit recomputes the install path from its text; a notification without a sender
// is ignored.
void QMDownloaderMainFrame::onPathEditKillFocus(ui::TNotifyInfo& msg) {
    if (msg.pSender != nullptr) changePathClac(true, msg.pSender->GetText().ToStdString());
}
void QMDownloaderMainFrame::onBrowseClick(ui::TNotifyInfo&) { onBrowseClicked(); }
void QMDownloaderMainFrame::onLicenceLinkClick(ui::TNotifyInfo&) {
    openLink(std::wstring(settings::kMakerSite) + L"/dov/xukeXieyi.html");
}
void QMDownloaderMainFrame::onServiceLinkClick(ui::TNotifyInfo&) { openLink(settings::kCustomerService); }
void QMDownloaderMainFrame::onCloseClick(ui::TNotifyInfo&) {
    // A click while a box holds the window disabled is dropped.
    if (::IsWindowEnabled(m_hWnd)) onCloseClicked();
}
void QMDownloaderMainFrame::onHomepageClick(ui::TNotifyInfo&) {
    openLink(ProductConfig::homepageUrl(ProductConfig::instance().region()));
}
void QMDownloaderMainFrame::onStartClick(ui::TNotifyInfo&) { startPlayerAndQuit(); }
void QMDownloaderMainFrame::onRestartClick(ui::TNotifyInfo&) {
    // A refused restart is only logged, with the last error code.
    if (!utility::usystem::restartSystem()) {
        common::writeLog("QMDownloaderMainFrame::onRestartClick", __LINE__, L"restart refused %d",
                         static_cast<int>(GetLastError()));
    }
}
void QMDownloaderMainFrame::onConfirmLicenceClick(ui::TNotifyInfo&) { selectPage(PageInstall, true); }
void QMDownloaderMainFrame::onBrowserDownloadClick(ui::TNotifyInfo&) {
    QMDownloaderModel* model = QMDownloaderModel::instance();
    if (model == nullptr) return;
    model->sendAnalyticsEvent(L"downloadbybrowser", model->getOpenId());
    // The analytics event goes out before the server-supplied spare address is opened.
    openLink(model->getSpareUrl());
}
void QMDownloaderMainFrame::onLicenceOptionChanged(ui::TNotifyInfo&) { updateInstallPage(); }
