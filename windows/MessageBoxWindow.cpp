/*
 * Implements the box behind the IMessageBox calls and keeps the registry of open-box texts that
 * isOpen reads. setText enters a text, and the destructor removes it only in the box that entered
 * it first. A button click, "closebtn" and Escape each release the owner before the box goes, and
 * a button's action runs while the box is already hidden.
 */
#include "windows/MessageBoxWindow.h"

#include <set>

#include "ui/Container.h"
#include "windows/SelectionButtons.h"
#include "windows/SharedFonts.h"

namespace msg {

namespace {

// UI thread only, like the boxes.
std::set<std::wstring>& openTexts() {
    static std::set<std::wstring> texts;
    return texts;
}

// True only when the text was absent, so a second box with the same text gets false and never owns
// the entry.
bool enterOpenText(const std::wstring& text) { return openTexts().insert(text).second; }
void leaveOpenText(const std::wstring& text) { openTexts().erase(text); }

}  // namespace

bool isOpen(const std::wstring& text) { return openTexts().count(text) != 0; }

MessageBoxWindow::~MessageBoxWindow() {
    // A box that does not own its text leaves the entry to the box that does.
    if (m_ownsText) leaveOpenText(m_text);
}

void MessageBoxWindow::InitWindow() { fonts::useInBox(m_pm); }

LRESULT MessageBoxWindow::ResponseDefaultKeyEvent(WPARAM key) {
    // Other keys return FALSE and keep their default handling.
    if (key != VK_ESCAPE) return FALSE;
    if (m_closeCallback) m_closeCallback();
    Close(1);
    return TRUE;
}

LRESULT MessageBoxWindow::OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
    // Before the box goes, so that the system hands the activation back to the owner.
    releaseOwner();
    return BoxWindow::OnClose(uMsg, wParam, lParam, bHandled);
}

void MessageBoxWindow::Notify(ui::TNotifyInfo& msg) {
    if (msg.sType == ui::DUI_MSGTYPE_CLICK && msg.pSender != nullptr) {
        if (msg.pSender->GetName() == L"closebtn") {
            releaseOwner();
            // No return here, so this click still reaches BoxWindow::Notify below.
            if (m_closeCallback) m_closeCallback();
        } else if (auto* button = static_cast<SelectionButton*>(msg.pSender->GetInterface(L"Selection"))) {
            // The owner is released and the box hidden before the action runs, and the return
            // skips BoxWindow::Notify for this click.
            releaseOwner();
            ShowWindow(false);
            // A copy: the action may do anything, the box stays until its WM_CLOSE.
            const std::function<void()> action = button->callback();
            if (action) action();
            Close(1);
            return;
        }
    }
    BoxWindow::Notify(msg);
}

void MessageBoxWindow::setIcon(const std::wstring& path) {
    ui::CControlUI* icon = control(L"msgiconimage");
    if (!path.empty()) {
        if (icon != nullptr) icon->SetBkImage(path.c_str());
        return;
    }
    if (icon != nullptr) icon->SetVisible(false);
    if (ui::CControlUI* text = control(L"descriptlabel")) text->SetAttribute(L"width", L"340");
}

void MessageBoxWindow::setTitle(const std::wstring& text) { setText(L"titlelabel", text); }

void MessageBoxWindow::setText(const std::wstring& text) {
    if (ui::CControlUI* label = control(L"descriptlabel")) {
        label->SetAttribute(L"align", L"center");
        label->SetAttribute(L"valign", L"vcenter");
        label->SetAttribute(L"multiline", L"true");
        label->SetAttribute(L"showhtml", L"true");
        label->SetText(text.c_str());
    }
    // Setting the same text again keeps the entry, while a new text frees the old one first. For
    // example, a box holding A that is set to B erases A, then enters B and owns it only if no
    // other open box shows B.
    if (m_ownsText && text == m_text) return;
    if (m_ownsText) leaveOpenText(m_text);
    m_text = text;
    m_ownsText = enterOpenText(text);
}

void MessageBoxWindow::setCloseCallback(std::function<void()> callback) { m_closeCallback = std::move(callback); }

void MessageBoxWindow::addButton(const MsgButton& button) { insertButton(new CSelectionUI(button)); }

void MessageBoxWindow::addRemoteButton(const MsgButton& button) { insertButton(new CSelectionUIRemote(button)); }

void MessageBoxWindow::insertButton(ui::CControlUI* button) {
    ui::CControlUI* found = control(L"bottombar");
    auto* bar = found != nullptr ? static_cast<ui::CContainerUI*>(found->GetInterface(L"Container")) : nullptr;
    // Before the trailing spacer: the buttons line up left to right between the two.
    if (bar == nullptr || !bar->AddAt(button, bar->GetCount() > 0 ? bar->GetCount() - 1 : 0)) button->Delete();
}

}  // namespace msg
