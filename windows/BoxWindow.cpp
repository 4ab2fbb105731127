#include "windows/BoxWindow.h"

#include "platform/Log.h"

namespace msg {

bool BoxWindow::openWindow(std::unique_ptr<BoxWindow> box, HWND owner, const Frame& frame) {
    // Before the window exists: no click may reach the owner between the two.
    if (frame.modal) box->m_owner.hold(owner);
    if (box->Create(owner, L"", frame.style, frame.exStyle) == nullptr) {
        const DWORD error = ::GetLastError();
        common::writeLog("msg::BoxWindow::openWindow", __LINE__, L"create %s failed, err=%u", frame.what, error);
        return false;  // the unique_ptr takes the box, and the hold with it
    }
    box->m_ownedByWindow = true;
    BoxWindow* shown = box.release();
    shown->CenterWindow();
    shown->ShowWindow(true, true);
    return true;
}

void BoxWindow::OnFinalMessage(HWND hWnd) {
    WindowImplBase::OnFinalMessage(hWnd);
    // Moved out first: the callback may replace it, or close what owns this box.
    const std::function<void()> callback = std::move(m_finalCallback);
    if (callback) callback();
    if (m_ownedByWindow) delete this;
}

}  // namespace msg
