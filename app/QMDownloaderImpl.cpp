/*
 * Starts the installer's run and keeps its main window up. entrance gives up when there is no
 * model or another instance is found, then calls showMainFrame and opens the IPC window.
 * showMainFrame builds the frame only on its first call, hands setting the icon to the start-up
 * gate, then centres, shows and raises the window and runs checkSystem's notices. A later start's
 * kShowMessage reaches onHandleWindowIPC, which calls showMainFrame again. The window deletes
 * itself, so each deferred callback captures the handle and tests IsWindow before it touches the
 * frame.
 */
#include "app/QMDownloaderImpl.h"

#include <cwchar>

#include "core/ProductConfig.h"
#include "core/QMDownloaderModel.h"
#include "core/SingleInstance.h"
#include "platform/LapClock.h"
#include "platform/Log.h"
#include "platform/StartupGate.h"
#include "platform/UFile.h"
#include "platform/USystem.h"
#include "platform/WindowFront.h"
#include "windows/MessageBox.h"
#include "windows/QMDownloaderMainFrame.h"

namespace {

constexpr UINT kMainIcon = 108;
constexpr DWORD kIconWaitCapMs = 2000;  // a first frame that never comes holds the icons no longer
constexpr DWORD kStyle = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
constexpr DWORD kStyleBeforeVista = kStyle | WS_SYSMENU | WS_THICKFRAME;

}  // namespace

// Returns false with exitCode_ left at 0 when another instance exists; kNoWindow is set only when
// there is no model or no window.
bool QMDownloaderImpl::entrance() {
    QMDownloaderModel* model = QMDownloaderModel::instance();
    if (model == nullptr) {
        common::writeLog("QMDownloaderImpl::entrance", __LINE__, L"no model, the run ends");
        exitCode_ = kNoWindow;
        return false;
    }
    if (model->popupExistPwnd()) {
        common::writeLog("QMDownloaderImpl::entrance", __LINE__, L"It's exist");
        return false;
    }
    common::writeLog("QMDownloaderImpl::entrance", __LINE__, L"player path is %s",
                     utility::ufile::getExeDir().c_str());
    // showMs covers all of showMainFrame, including checkSystem's notices; ipcMs covers only
    // creating the IPC window.
    utility::LapClock clock;
    showMainFrame();
    const double showMs = clock.lap();
    if (mainWindow_ == nullptr) {
        // No window, no way for the user to go on or to close: the run ends here, and
        // the shutdown releases the single-instance lock for the next start.
        common::writeLog("QMDownloaderImpl::entrance", __LINE__, L"main window not created, the run ends");
        exitCode_ = kNoWindow;
        return false;
    }
    // A failed IPC window is only logged, and entrance still returns true.
    if (!ipc_.create(single_instance::kName, this)) {
        common::writeLog("QMDownloaderImpl::entrance", __LINE__, L"ipc window not created %d",
                         static_cast<int>(GetLastError()));
    }
    const double ipcMs = clock.lap();
    // Looked up again: the window's checks may have ended the run (and the model) already.
    if (QMDownloaderModel* live = QMDownloaderModel::instance()) live->sendAnalyticsEvent(L"download_run", live->getOpenId());
    common::writeLog("QMDownloaderImpl::entrance", __LINE__, L"main window %.1f ms (%s), ipc window %.1f", showMs,
                     showSteps_, ipcMs);
    return true;
}

void QMDownloaderImpl::showMainFrame() {
    common::writeLog("QMDownloaderImpl::showMainFrame", __LINE__, L"player, create main window...");
    utility::LapClock clock;
    double createMs = 0;
    double centreMs = 0;
    // Only the first call builds the frame. Later calls from IPC skip to showing, so their
    // createMs and centreMs stay 0 in showSteps_.
    if (mainFrame_ == nullptr) {
        mainFrame_ = new QMDownloaderMainFrame();
        mainWindow_ = mainFrame_->Create(nullptr, L"",
                                         utility::usystem::isVistaOrLater() ? kStyle : kStyleBeforeVista, 0);
        if (mainWindow_ == nullptr) {
            common::writeLog("QMDownloaderImpl::showMainFrame", __LINE__, L"main window not created %d",
                             static_cast<int>(GetLastError()));
            // mainFrame_ stays set while mainWindow_ is null; entrance then ends the run with
            // kNoWindow.
            return;
        }
        createMs = clock.lap();
        // The icons are no part of the first frame: they are set once it is shown.
        QMDownloaderMainFrame* frame = mainFrame_;
        HWND window = mainWindow_;
        utility::afterStartupGate(kIconWaitCapMs, [frame, window] {
            if (IsWindow(window)) frame->SetIcon(kMainIcon);
        });
        mainFrame_->CenterWindow();
        centreMs = clock.lap();
    }
    // The window deletes itself when destroyed; a request arriving after that (the run
    // is ending) finds no window and has nothing to show.
    if (mainWindow_ == nullptr || !IsWindow(mainWindow_)) return;
    mainFrame_->ShowWindow(true, true);
    const double shownMs = clock.lap();
    BringWindowToTop(mainWindow_);
    utility::usystem::bringWindowToFront(mainWindow_);
    const double frontMs = clock.lap();
    // Runs on every showing, so an IPC request repeats these notices.
    checkSystem();
    // swprintf truncates the step text to the 128 wide characters of showSteps_.
    std::swprintf(showSteps_, sizeof(showSteps_) / sizeof(showSteps_[0]),
                  L"created %.1f, centred %.1f, shown %.1f, front %.1f, checks %.1f", createMs, centreMs, shownMs,
                  frontMs, clock.lap());
}

void QMDownloaderImpl::checkSystem() {
    HWND window = mainWindow_;
    auto closeMain = [window] {
        if (IsWindow(window)) PostMessageW(window, WM_CLOSE, 1, 0);
    };
    // After this notice, the check goes on to the bitness test in any case.
    if (!utility::usystem::isVistaOrLater()) {
        msg::showNotice(0, msg::MsgButton{L"确定", closeMain, true}, window, L"提示",
                        L"此软件版本与正在运行的windows版本不兼容\r\n请更新为windows 7以上版本后重新安装");
    }
    // On a 64-bit system nothing more is checked or reported.
    if (utility::usystem::is64BitSystem()) return;
    if (QMDownloaderModel* model = QMDownloaderModel::instance()) {
        model->sendAnalyticsEvent(L"download_32system", model->getOpenId());
    }
    common::writeLog("QMDownloaderImpl::showMainFrame", __LINE__, L"32 system!!!");
    const int variant = ProductConfig::instance().variant();
    // Only variants 5 and 3 are asked the question; any other variant stops after the analytics
    // event and the log line.
    if (variant != 5 && variant != 3) return;
    QMDownloaderMainFrame* frame = mainFrame_;
    // frame is a raw address, valid only while its window lives, so IsWindow guards the call.
    auto openNotice = [window, frame] {
        if (IsWindow(window)) frame->show32BitNotice();
    };
    msg::showQuestion(0, msg::MsgButton{L"退出", closeMain, false}, msg::MsgButton{L"立即下载", openNotice, true},
                      window, L"提示", L"当前模拟器不兼容 32 位操作系统，请下载兼容版本");
}

void QMDownloaderImpl::onHandleWindowIPC(UINT message, WPARAM, LPARAM) {
    common::writeLog("QMDownloaderImpl::onHandleWindowIPC", __LINE__, L"onHandleWindowIPC, msg = %d",
                     static_cast<int>(message));
    // Any other message is only logged.
    if (message == single_instance::kShowMessage) showMainFrame();
}
