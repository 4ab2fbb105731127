/*
 * A timer drives the notice: each tick shows the next animation frame on the icon and closes the
 * box when the animation ends, and the sure button closes it at once.
 */
#include "windows/ZKTo32PlayerFrame.h"

#include <cwchar>

#include "core/QMDownloaderModel.h"
#include "platform/Runable.h"
#include "ui/Control.h"

DUI_BEGIN_MESSAGE_MAP(ZKTo32PlayerFrame, msg::BoxWindow)
DUI_ON_CLICK_CTRNAME(L"btnSure", onSure)
DUI_END_MESSAGE_MAP()

ZKTo32PlayerFrame::~ZKTo32PlayerFrame() { m_timer.stop(); }

void ZKTo32PlayerFrame::InitWindow() {
    m_timer.start(LoadingAnimation::kTickMs, makeMemberFuncRunable(this, &ZKTo32PlayerFrame::tick));
    // Called once directly so that the first frame shows without waiting for a timer tick.
    tick();
}

void ZKTo32PlayerFrame::tick() {
    const QMDownloaderModel* model = QMDownloaderModel::instance();
    const bool over = m_animation.step(model != nullptr && !model->getVersion().empty());
    if (ui::CControlUI* icon = control(L"msgiconimage")) {
        wchar_t image[256] = {};
        swprintf(image, 256, L"loading\\%d.png", m_animation.frame());
        icon->SetBkImage(image);
    }
    if (over) {
        m_timer.stop();
        Close(1);
    }
}

void ZKTo32PlayerFrame::onSure(ui::TNotifyInfo&) { Close(1); }

void ZKTo32PlayerFrame::OnFinalMessage(HWND hWnd) {
    // Stopped here too so that no tick reaches the window after it is gone.
    m_timer.stop();
    BoxWindow::OnFinalMessage(hWnd);
}
