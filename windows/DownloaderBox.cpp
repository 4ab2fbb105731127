#include "windows/DownloaderBox.h"

#include <string>

#include "core/QMDownloaderModel.h"
#include "net/ZKReporter.h"
#include "platform/Log.h"
#include "windows/MessageBox.h"
#include "ui/Control.h"

namespace {

// The exit box on screen, if any. UI thread only.
DownloaderBox* g_openExitBox = nullptr;

}  // namespace

DUI_BEGIN_MESSAGE_MAP(DownloaderBox, ui::WindowImplBase)
DUI_ON_CLICK_CTRNAME(L"btnLeft", onLeave)
DUI_ON_CLICK_CTRNAME(L"btnRight", onStay)
DUI_ON_CLICK_CTRNAME(L"btnSure", onStay)
DUI_END_MESSAGE_MAP()

const char* cancelReason(int downloadState) {
    switch (downloadState) {
    case 1:
        return "downloading";
    case 3:
        return "installed";
    default:
        return "normal";
    }
}

void DownloaderBox::setOwner(HWND owner) { m_owner.hold(owner); }

void DownloaderBox::restoreOwner() {
    HWND owner = m_owner.owner();
    m_owner.release();
    if (m_leaving || owner == nullptr || !::IsWindow(owner)) return;
    ::BringWindowToTop(owner);
    ::ShowWindow(owner, SW_SHOW);
}

void DownloaderBox::onLeave(ui::TNotifyInfo&) {
    // The box may have been opened during the download and clicked once the installer
    // runs: leaving then would end the run under a running installation, which the close
    // button refuses too. The box goes and the owner comes back with the same notice.
    const QMDownloaderModel* current = QMDownloaderModel::instance();
    if (current != nullptr && current->downloadState() == QMDownloaderModel::kInstalling) {
        common::writeLog("DownloaderBox::onLeave", __LINE__, L"leave refused, the emulator is being installed");
        HWND owner = m_owner.owner();
        restoreOwner();
        Close(1);
        if (owner != nullptr && ::IsWindow(owner)) {
            msg::showNotice(0, msg::MsgButton{L"好的", nullptr, true}, owner, L"提示", L"模拟器正在安装，请不要关闭");
        }
        return;
    }
    m_leaving = true;
    HWND owner = m_owner.owner();
    if (owner != nullptr) ::ShowWindow(owner, SW_HIDE);
    ShowWindow(false);
    const char* reason = cancelReason(m_downloadState);
    ZKReporter::instance().report(L"user_cancel", [reason](ReportJsonValue& properties,
                                                           rapidjson::CrtAllocator& allocator) {
        properties.AddMember("cancel_reason", rapidjson::StringRef(reason), allocator);
    });
    ZKReporter::instance().notify();
    if (QMDownloaderModel* model = QMDownloaderModel::instance()) {
        model->sendAnalyticsEvent(L"userCancel", model->getOpenId() + L"_" + std::to_wstring(m_downloadState));
    }
    Close(1);
    if (owner != nullptr) ::PostMessageW(owner, WM_CLOSE, 1, 0);
}

void DownloaderBox::onStay(ui::TNotifyInfo&) {
    restoreOwner();
    Close(1);
}

void DownloaderBox::OnFinalMessage(HWND hWnd) {
    WindowImplBase::OnFinalMessage(hWnd);
    const std::function<void()> callback = std::move(m_finalCallback);
    if (callback) callback();
    if (m_deleteWithWindow) delete this;
}

void showExitBox(HWND owner, int downloadState) {
    if (g_openExitBox != nullptr) {
        g_openExitBox->Close(1);
        g_openExitBox = nullptr;
    }
    auto* box = new DownloaderBox();
    g_openExitBox = box;
    box->setFinalCallback([box] {
        if (g_openExitBox == box) g_openExitBox = nullptr;
        box->restoreOwner();
    });
    if (box->Create(owner, L"", 0, 0) == nullptr) {
        common::writeLog("showExitBox", __LINE__, L"create exit box failed, err=%u", ::GetLastError());
        if (g_openExitBox == box) g_openExitBox = nullptr;
        delete box;
        return;
    }
    box->deleteWithWindow();
    box->setDownloadState(downloadState);
    const QMDownloaderModel* model = QMDownloaderModel::instance();
    const std::wstring yes = model != nullptr ? model->getLanguageString(L"Yes") : L"Yes";
    const std::wstring no = model != nullptr ? model->getLanguageString(L"No") : L"No";
    ui::CWindowManagerUI& manager = box->GetManager();
    if (ui::CControlUI* left = manager.FindControl(L"btnLeft")) left->SetText(yes.c_str());
    if (ui::CControlUI* right = manager.FindControl(L"btnRight")) right->SetText(no.c_str());
    if (ui::CControlUI* sure = manager.FindControl(L"btnSure")) sure->SetText(yes.c_str());
    box->setOwner(owner);
    box->CenterWindow();
    box->ShowWindow(true, true);
}
