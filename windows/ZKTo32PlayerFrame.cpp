#include "windows/ZKTo32PlayerFrame.h"

#include <cwchar>

#include "core/QMDownloaderModel.h"
#include "platform/Runable.h"
#include "ui/Control.h"

DUI_BEGIN_MESSAGE_MAP(ZKTo32PlayerFrame, ui::WindowImplBase)
DUI_ON_CLICK_CTRNAME(L"btnSure", onSure)
DUI_END_MESSAGE_MAP()

ZKTo32PlayerFrame::~ZKTo32PlayerFrame() { m_animation.stop(); }

void ZKTo32PlayerFrame::InitWindow() {
    m_animation.start(kTickMs, makeMemberFuncRunable(this, &ZKTo32PlayerFrame::tick));
    m_frame = 0;
    tick();
}

void ZKTo32PlayerFrame::tick() {
    if (++m_frame > kFrames) m_frame = 1;
    if (ui::CControlUI* icon = m_pm.FindControl(L"msgiconimage")) {
        wchar_t image[256] = {};
        swprintf(image, 256, L"loading\\%d.png", m_frame);
        icon->SetBkImage(image);
    }
    m_elapsedMs += kTickMs;
    const QMDownloaderModel* model = QMDownloaderModel::instance();
    const bool versionKnown = model != nullptr && !model->getVersion().empty();
    if (!m_closing && ((m_elapsedMs > 2000 && versionKnown) || m_elapsedMs >= 8001)) {
        // Once: the timer may tick again before the close arrives.
        m_closing = true;
        m_animation.stop();
        Close(1);
    }
}

void ZKTo32PlayerFrame::onSure(ui::TNotifyInfo&) { Close(1); }

void ZKTo32PlayerFrame::OnFinalMessage(HWND hWnd) {
    m_animation.stop();
    WindowImplBase::OnFinalMessage(hWnd);
    const std::function<void()> callback = std::move(m_finalCallback);
    if (callback) callback();
    if (m_deleteWithWindow) delete this;
}
