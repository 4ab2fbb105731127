/*
 * Builds popup message boxes from one of two markup files, chosen by whether an icon is shown.
 * Each show function returns early when isOpen reports a box with the same text. Otherwise it
 * opens a topmost tool window over the owner. It then sets icon, title, text, an optional close
 * callback, and the buttons in the order given. showChoice is showChoiceEx with no close callback.
 */
#include "windows/MessageBox.h"

#include <memory>

#include "ui/WindowManager.h"
#include "windows/MessageBoxWindow.h"

namespace msg {

namespace {

constexpr const wchar_t* kWithIcon = L"common/xml_messagebox.xml";
constexpr const wchar_t* kWithoutIcon = L"common/xml_messagebox_noicon.xml";

}  // namespace

MsgButton defaultButton(std::function<void()> callback) { return MsgButton{L"确定", std::move(callback), true}; }

// Kinds 0 to 2 share the notice icon, with its enlarged copy in enlarge mode. Any other unknown
// kind gives an empty path.
std::wstring iconPath(int kind) {
    switch (kind) {
    case 0:
    case 1:
    case 2:
        return ui::CWindowManagerUI::IsEnlargeMode() ? L"commonEnalarge/msg_noice48.png" : L"common/msg_noice48.png";
    case 3:
        return L"common/msg_ok48.png";
    default:
        return std::wstring();
    }
}

IMessageBox* createBox(HWND owner, const std::wstring& markupFile) {
    return BoxWindow::open(std::make_unique<MessageBoxWindow>(markupFile), owner,
                           BoxWindow::Frame{L"message box", WS_POPUP | WS_BORDER | WS_SYSMENU,
                                            WS_EX_TOPMOST | WS_EX_TOOLWINDOW, true});
}

void showNotice(int iconKind, const MsgButton& button, HWND owner, const std::wstring& caption,
                const std::wstring& text) {
    // A repeated text is dropped: no box opens and no button callback ever runs.
    if (isOpen(text)) return;
    const std::wstring icon = iconPath(iconKind);
    // An empty icon path selects the markup without an icon.
    IMessageBox* box = createBox(owner, icon.empty() ? kWithoutIcon : kWithIcon);
    // If the window cannot be created, nothing is shown and no error is returned.
    if (box == nullptr) return;
    box->setIcon(icon);
    box->setTitle(caption);
    box->setText(text);
    box->addButton(button);
}

void showQuestion(int iconKind, const MsgButton& first, const MsgButton& second, HWND owner,
                  const std::wstring& caption, const std::wstring& text) {
    if (isOpen(text)) return;
    // Always uses the markup with an icon, even when iconPath returns empty.
    IMessageBox* box = createBox(owner, kWithIcon);
    if (box == nullptr) return;
    box->setIcon(iconPath(iconKind));
    box->setTitle(caption);
    box->setText(text);
    // Closing the question box posts a quit message, which ends the thread's message loop.
    box->setCloseCallback([] { ::PostQuitMessage(0); });
    box->addButton(first);
    box->addButton(second);
}

void showChoiceEx(const MsgButton& first, const MsgButton& second, HWND owner, const std::wstring& iconPath,
                  const std::wstring& caption, const std::wstring& text, std::function<void()> onClose) {
    if (isOpen(text)) return;
    IMessageBox* box = createBox(owner, iconPath.empty() ? kWithoutIcon : kWithIcon);
    if (box == nullptr) return;
    box->setIcon(iconPath);
    box->setTitle(caption);
    box->setText(text);
    // An empty function is not installed, so the box keeps its own close behaviour.
    if (onClose) box->setCloseCallback(std::move(onClose));
    box->addButton(first);
    box->addButton(second);
}

void showChoice(const MsgButton& first, const MsgButton& second, HWND owner, const std::wstring& iconPath,
                const std::wstring& caption, const std::wstring& text) {
    showChoiceEx(first, second, owner, iconPath, caption, text, nullptr);
}

}  // namespace msg
