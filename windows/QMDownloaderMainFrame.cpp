// The main window's life: markup choice, start-up texts and callbacks, the click
// table, window messages, the 32-bit notice and the teardown.
#include "windows/QMDownloaderMainFrame.h"

#include <string>

#include "core/EmulatorVariant.h"
#include "core/ProductConfig.h"
#include "core/QMDownloaderModel.h"
#include "platform/TextCodec.h"
#include "platform/Log.h"
#include "platform/MainThreadDispatcher.h"
#include "platform/USystem.h"
#include "ui/Control.h"
#include "ui/Label.h"
#include "ui/StringTable.h"
#include "windows/GameStep.h"
#include "windows/MainFrameTexts.h"
#include "windows/SharedFonts.h"
#include "windows/ZKTo32PlayerFrame.h"

// The click table maps control names to handlers, and two service buttons share
// onServiceLinkClick.
DUI_BEGIN_MESSAGE_MAP(QMDownloaderMainFrame, ui::WindowImplBase)
DUI_ON_CLICK_CTRNAME(L"installnowbtn", onInstallNowClick)
DUI_ON_CLICK_CTRNAME(L"userdefinitionBtn", onCustomPathClick)
DUI_ON_CLICK_CTRNAME(L"backBtn", onBackClick)
DUI_ON_KILLFOCUS_CTRNAME(L"pathedit", onPathEditKillFocus)
DUI_ON_CLICK_CTRNAME(L"browsebtn", onBrowseClick)
DUI_ON_CLICK_CTRNAME(L"protocollinkbtn", onLicenceLinkClick)
DUI_ON_CLICK_CTRNAME(L"addQQGroupBtn", onServiceLinkClick)
DUI_ON_CLICK_CTRNAME(L"connectUsBtn", onServiceLinkClick)
DUI_ON_CLICK_CTRNAME(L"closebtn", onCloseClick)
DUI_ON_CLICK_CTRNAME(L"homepageBtn", onHomepageClick)
DUI_ON_CLICK_CTRNAME(L"tastenowbtn", onStartClick)
DUI_ON_CLICK_CTRNAME(L"restartPCBtn", onRestartClick)
DUI_ON_CLICK_CTRNAME(L"confirmprotocolbtn", onConfirmLicenceClick)
DUI_ON_CLICK_CTRNAME(L"downloadByBrowserBtn", onBrowserDownloadClick)
DUI_ON_SELECTCHANGED_CTRNAME(L"acceptprotocolopt", onLicenceOptionChanged)
DUI_END_MESSAGE_MAP()

QMDownloaderMainFrame::QMDownloaderMainFrame() = default;

QMDownloaderMainFrame::~QMDownloaderMainFrame() = default;

ui::CWideString QMDownloaderMainFrame::GetSkinFile() {
    // Vista or later gets mainframe.xml, and older systems get the XP markup.
    return utility::usystem::isVistaOrLater() ? L"mainframe.xml" : L"mainframe_xp.xml";
}

void QMDownloaderMainFrame::InitWindow() {
    fonts::registerShared(m_pm);
    QMDownloaderModel* model = QMDownloaderModel::instance();
    // Without a model only the fonts are registered, and no model callback ever reaches this
    // window.
    if (model == nullptr) {
        common::writeLog("QMDownloaderMainFrame::InitWindow", __LINE__, L"no model, the window stays empty");
        return;
    }
    readLanguageBundle(*model);
    ::SetWindowTextW(m_hWnd, (std::wstring(mainframe::kGameTitle) + L"安装程序").c_str());

    if (auto* homepage = dynamic_cast<ui::CLabelUI*>(control(L"homepageBtn"))) {
        homepage->SetTextColor(0xFFFFFFFF);
        homepage->SetText(ProductConfig::homepageUrl(ProductConfig::instance().region()).c_str());
    }
    setText(L"protocollinkbtn", L"<u>" + mainframe::uiText(L"protocol_accept_btn") + L"</u>");
    updateInstallPage();
    setText(L"pathedit", model->getInstallDir());
    setText(L"titlename", mainframe::kGameTitle);
    setText(L"confirmprotocolbtn", mainframe::uiText(L"accept_protocol"));
    registerModelCallbacks(*model);
    showLogos(true);
}

void QMDownloaderMainFrame::readLanguageBundle(QMDownloaderModel& model) {
    model.loadLanguageBundle([](const std::wstring& name) -> const std::string* {
        // A static buffer keeps the returned pointer valid after the lambda returns, but each load
        // overwrites the previous bytes.
        static std::string bytes;
        if (!ui::CWindowManagerUI::LoadFileData(name.c_str(), bytes)) return nullptr;
        return &bytes;
    });
}

void QMDownloaderMainFrame::registerModelCallbacks(QMDownloaderModel& model) {
    model.progressCallback = [this](int percent, int done, int total) { onProgress(percent, done, total); };
    model.installerReadyCallback = [this] { onInstallerReady(); };
    model.downloadFailedCallback = [this] { onDownloadFailed(); };
    model.installFinishedCallback = [this](bool ok) { onInstallFinished(ok); };
    model.fifthCallback = [this](bool value) {
        // A false value sets start-only. The install page is redrawn only while install has not
        // been clicked.
        startOnly_ = !value;
        if (!installClicked_) updateInstallPage();
    };
    // Arrives on the configuration worker: the controls change on the UI thread.
    model.setBackgroundReadyCallback([this](const std::wstring& path) {
        utility::postToMainThread(dispatcherKey_,
                                  makeFunctionRunable([this, path] { onBackgroundReady(path); }));
    });
}

void QMDownloaderMainFrame::showLogos(bool logos) {
    // Variant 3 shows logoControl9 and every other variant shows logoControl; logos false hides
    // both.
    const bool variant3 = ProductConfig::instance().variant() == 3;
    setVisible(L"logoControl9", logos && variant3);
    setVisible(L"logoControl", logos && !variant3);
}

LRESULT QMDownloaderMainFrame::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_TIMER:
        // Only the APK install timer is handled here, and every timer goes on to the base handler.
        if (wParam == APK_INSTALL_TIMER) apkInstallTick();
        break;
    case WM_DOWNLOAD_ERROR:
        common::writeLog("QMDownloaderMainFrame::HandleMessage", __LINE__, L"download error");
        if (QMDownloaderModel* model = QMDownloaderModel::instance()) model->realDownloadPlayer();
        break;
    case WM_DOWNLOAD_PROGRESS: {
        // A picture marker is logged and swallowed without reaching the base handler.
        if (lParam == PICTURE_MARKER) {
            common::writeLog("QMDownloaderMainFrame::HandleMessage", __LINE__, L"download pic");
            return 0;
        }
        // A zero total would divide by zero, so either size being zero drops the message.
        if (wParam == 0 || lParam == 0) {
            common::writeLog("QMDownloaderMainFrame::HandleMessage", __LINE__, L"download no size");
            return 0;
        }
        const auto done = static_cast<std::int64_t>(wParam);
        const auto total = static_cast<std::int64_t>(lParam);
        // The result truncates. For example, 512 of 2048 gives 0.25 * 100 = 25, and 2047 of 2048
        // gives 99.
        const int percent = static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * 100.0);
        common::writeLog("QMDownloaderMainFrame::HandleMessage", __LINE__, L"download progress %d", percent);
        updateDownloadProgress(percent, done, total);
        break;
    }
    case WM_DOWNLOAD_END:
        handleDownloadEnd(lParam);
        break;
    default:
        break;
    }
    return ui::WindowImplBase::HandleMessage(uMsg, wParam, lParam);
}

LRESULT QMDownloaderMainFrame::OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
    // Gone from the screen at once; the workers' ends below take up to a second.
    ::ShowWindow(m_hWnd, SW_HIDE);
    // First of all: the game worker posts nothing more, so the cancel below drops all.
    if (gameStep_ != nullptr) gameStep_->detach();
    // After these detaches the installer check and the player launch never call back into this
    // window.
    installerCheck_.detach();
    playerLaunch_.detach();
    if (gameTimerId_ != 0) {
        ::KillTimer(m_hWnd, gameTimerId_);
        gameTimerId_ = 0;
    }
    installTimer_.stop();
    tipsTimer_.stop();
    // The notice dies with this window; its closing must not switch a model that is gone.
    if (notice32_ != nullptr) notice32_->setFinalCallback(nullptr);
    // A closed window ends the run: the model stops here, and the shutdown after the
    // message loop finds none.
    if (QMDownloaderModel* model = QMDownloaderModel::instance()) {
        // The callbacks are cleared before uninit, so nothing the model still sends can reach this
        // frame.
        model->progressCallback = nullptr;
        model->installerReadyCallback = nullptr;
        model->downloadFailedCallback = nullptr;
        model->installFinishedCallback = nullptr;
        model->fifthCallback = nullptr;
        model->setBackgroundReadyCallback(nullptr);
        QMDownloaderModel::uninit();
    }
    // Drops every task still queued under this window's key, including background-ready and
    // player-finish posts.
    utility::cancelMainThreadTasks(dispatcherKey_);
    return ui::WindowImplBase::OnDestroy(uMsg, wParam, lParam, bHandled);
}

void QMDownloaderMainFrame::OnFinalMessage(HWND hWnd) {
    // Stopped again here: the window is deleted below and its timer task captures this.
    tipsTimer_.stop();
    ui::WindowImplBase::OnFinalMessage(hWnd);
    // After delete no member may be touched, and the quit message ends the message loop.
    delete this;
    ::PostQuitMessage(0);
}

// ---- 32-bit notice ----

void QMDownloaderMainFrame::show32BitNotice() {
    // A repeated request re-shows the existing notice instead of opening a second one.
    if (notice32_ != nullptr) {
        notice32_->ShowWindow(true, true);
        return;
    }
    notice32_ = msg::BoxWindow::open(std::make_unique<ZKTo32PlayerFrame>(), m_hWnd,
                                     msg::BoxWindow::Frame{L"32-bit notice"});
    // OnDestroy clears this callback, so a notice outliving the window never calls
    // on32BitNoticeClosed.
    if (notice32_ != nullptr) notice32_->setFinalCallback([this] { on32BitNoticeClosed(); });
}

void QMDownloaderMainFrame::on32BitNoticeClosed() {
    QMDownloaderModel* model = QMDownloaderModel::instance();
    // With no model there is nothing to switch, so only the pointer is forgotten.
    if (model == nullptr) {
        notice32_ = nullptr;
        return;
    }
    if (model->downloadState() != QMDownloaderModel::kIdle) {
        // Too late to switch: the download works with the variant it started with.
        common::writeLog("QMDownloaderMainFrame::on32BitNoticeClosed", __LINE__, L"variant kept, the download has started");
        notice32_ = nullptr;
        return;
    }
    // The variant changes first, then the model re-derives, then the path, logos and title are
    // refreshed from it.
    ProductConfig::instance().setVariant(EmulatorVariant::kCompatible32Bit);
    model->rederiveForCompatibleVariant();
    setText(L"pathedit", model->getInstallDir());
    showLogos(true);
    std::wstring title = mainframe::uiText(L"titlename");
    // For example, with version "1.2" the title becomes "<titlename> 1.2", and "(64)" is added
    // when the variant reads 2.
    if (!model->getVersionShow().empty()) title += L" " + model->getVersionShow();
    if (ProductConfig::instance().variant() == 2) title += L"(64)";
    setText(L"titlename", title);
    // Cleared last, so the next show32BitNotice opens a new notice.
    notice32_ = nullptr;
}
