#include "windows/DownloaderBox.h"

#include <memory>
#include <string>

#include "core/QMDownloaderModel.h"
#include "net/ZKReporter.h"
#include "platform/Log.h"
#include "windows/MessageBox.h"

namespace {

// The exit box on screen, if any. UI thread only.
DownloaderBox* g_openExitBox = nullptr;

// The "cancel_reason" reported when the user leaves in this download state.
const wchar_t* cancelReason(int downloadState) {
    switch (downloadState) {
    case 1:
        return L"downloading";
    case 3:
        return L"installed";
    default:
        return L"normal";
    }
}

}  // namespace

DUI_BEGIN_MESSAGE_MAP(DownloaderBox, msg::BoxWindow)
DUI_ON_CLICK_CTRNAME(L"btnLeft", onLeave)
DUI_ON_CLICK_CTRNAME(L"btnRight", onStay)
DUI_ON_CLICK_CTRNAME(L"btnSure", onStay)
DUI_END_MESSAGE_MAP()

void DownloaderBox::InitWindow() {
    const QMDownloaderModel* model = QMDownloaderModel::instance();
    const std::wstring yes = model != nullptr ? model->getLanguageString(L"Yes") : L"Yes";
    setText(L"btnLeft", yes);
    setText(L"btnRight", model != nullptr ? model->getLanguageString(L"No") : L"No");
    setText(L"btnSure", yes);
}

void DownloaderBox::restoreOwner() {
    HWND window = owner();
    releaseOwner();
    if (m_leaving || window == nullptr || !::IsWindow(window)) return;
    ::BringWindowToTop(window);
    ::ShowWindow(window, SW_SHOW);
}

void DownloaderBox::onLeave(ui::TNotifyInfo&) {
    // The box may have been opened during the download and clicked once the installer
    // runs: leaving then would end the run under a running installation, which the close
    // button refuses too. The box goes and the owner comes back with the same notice.
    const QMDownloaderModel* current = QMDownloaderModel::instance();
    if (current != nullptr && current->downloadState() == QMDownloaderModel::kInstalling) {
        common::writeLog("DownloaderBox::onLeave", __LINE__, L"leave refused, the emulator is being installed");
        HWND window = owner();
        restoreOwner();
        Close(1);
        if (window != nullptr && ::IsWindow(window)) {
            msg::showNotice(0, msg::MsgButton{L"好的", nullptr, true}, window, L"提示", L"模拟器正在安装，请不要关闭");
        }
        return;
    }
    m_leaving = true;
    HWND window = owner();
    if (window != nullptr) ::ShowWindow(window, SW_HIDE);
    ShowWindow(false);
    ZKReporter::instance().reportWith(L"user_cancel", "cancel_reason", cancelReason(m_downloadState));
    ZKReporter::instance().notify();
    if (QMDownloaderModel* model = QMDownloaderModel::instance()) {
        model->sendAnalyticsEvent(L"userCancel", model->getOpenId() + L"_" + std::to_wstring(m_downloadState));
    }
    Close(1);
    if (window != nullptr) ::PostMessageW(window, WM_CLOSE, 1, 0);
}

void DownloaderBox::onStay(ui::TNotifyInfo&) {
    restoreOwner();
    Close(1);
}

void showExitBox(HWND owner, int downloadState) {
    if (g_openExitBox != nullptr) {
        g_openExitBox->Close(1);
        g_openExitBox = nullptr;
    }
    DownloaderBox* box = msg::BoxWindow::open(std::make_unique<DownloaderBox>(downloadState), owner,
                                              msg::BoxWindow::Frame{L"exit box", 0, 0, true});
    if (box == nullptr) return;
    g_openExitBox = box;
    box->setFinalCallback([box] {
        if (g_openExitBox == box) g_openExitBox = nullptr;
        box->restoreOwner();
    });
}
