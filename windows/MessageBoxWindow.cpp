#include "windows/MessageBoxWindow.h"

#include <set>

#include "ui/Container.h"
#include "windows/DialogFonts.h"
#include "windows/SelectionButtons.h"

namespace msg {

namespace {

// UI thread only, like the boxes.
std::set<std::wstring>& openTexts() {
    static std::set<std::wstring> texts;
    return texts;
}

}  // namespace

bool enterOpenText(const std::wstring& text) { return openTexts().insert(text).second; }
void leaveOpenText(const std::wstring& text) { openTexts().erase(text); }
bool isOpen(const std::wstring& text) { return openTexts().count(text) != 0; }

MessageBoxWindow::MessageBoxWindow(HWND owner, std::wstring markupFile) : m_markupFile(std::move(markupFile)) {
    m_owner.hold(owner);
}

MessageBoxWindow::~MessageBoxWindow() {
    if (m_ownsText) leaveOpenText(m_text);
}

void MessageBoxWindow::InitWindow() { useDialogFonts(m_pm, 3); }

void MessageBoxWindow::OnFinalMessage(HWND hWnd) {
    WindowImplBase::OnFinalMessage(hWnd);
    if (m_deleteWithWindow) delete this;
}

LRESULT MessageBoxWindow::ResponseDefaultKeyEvent(WPARAM key) {
    if (key != VK_ESCAPE) return FALSE;
    if (m_closeCallback) m_closeCallback();
    Close(1);
    return TRUE;
}

LRESULT MessageBoxWindow::OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
    // Before the box goes, so that the system hands the activation back to the owner.
    m_owner.release();
    return WindowImplBase::OnClose(uMsg, wParam, lParam, bHandled);
}

void MessageBoxWindow::Notify(ui::TNotifyInfo& msg) {
    if (msg.sType == ui::DUI_MSGTYPE_CLICK && msg.pSender != nullptr) {
        if (msg.pSender->GetName() == L"closebtn") {
            m_owner.release();
            if (m_closeCallback) m_closeCallback();
        } else if (auto* button = static_cast<SelectionButton*>(msg.pSender->GetInterface(L"Selection"))) {
            m_owner.release();
            ShowWindow(false);
            // A copy: the action may do anything, the box stays until its WM_CLOSE.
            const std::function<void()> action = button->callback();
            if (action) action();
            Close(1);
            return;
        }
    }
    WindowImplBase::Notify(msg);
}

void MessageBoxWindow::setIcon(const std::wstring& path) {
    ui::CControlUI* icon = m_pm.FindControl(L"msgiconimage");
    if (!path.empty()) {
        if (icon != nullptr) icon->SetBkImage(path.c_str());
        return;
    }
    if (icon != nullptr) icon->SetVisible(false);
    if (ui::CControlUI* text = m_pm.FindControl(L"descriptlabel")) text->SetAttribute(L"width", L"340");
}

void MessageBoxWindow::setTitle(const std::wstring& text) {
    if (ui::CControlUI* title = m_pm.FindControl(L"titlelabel")) title->SetText(text.c_str());
}

void MessageBoxWindow::setText(const std::wstring& text) {
    if (ui::CControlUI* label = m_pm.FindControl(L"descriptlabel")) {
        label->SetAttribute(L"align", L"center");
        label->SetAttribute(L"valign", L"vcenter");
        label->SetAttribute(L"multiline", L"true");
        label->SetAttribute(L"showhtml", L"true");
        label->SetText(text.c_str());
    }
    if (m_ownsText && text == m_text) return;
    if (m_ownsText) leaveOpenText(m_text);
    m_text = text;
    m_ownsText = enterOpenText(text);
}

void MessageBoxWindow::setCloseCallback(std::function<void()> callback) { m_closeCallback = std::move(callback); }

void MessageBoxWindow::addButton(const MsgButton& button) { insertButton(new CSelectionUI(button)); }

void MessageBoxWindow::addRemoteButton(const MsgButton& button) { insertButton(new CSelectionUIRemote(button)); }

void MessageBoxWindow::insertButton(ui::CControlUI* button) {
    ui::CControlUI* found = m_pm.FindControl(L"bottombar");
    auto* bar = found != nullptr ? static_cast<ui::CContainerUI*>(found->GetInterface(L"Container")) : nullptr;
    // Before the trailing spacer: the buttons line up left to right between the two.
    if (bar == nullptr || !bar->AddAt(button, bar->GetCount() > 0 ? bar->GetCount() - 1 : 0)) button->Delete();
}

}  // namespace msg
