// The message box window: a modal box built from one of the message-box markup files,
// filled by the IMessageBox calls, closed by one of its buttons, "closebtn" or Escape.
#pragma once

#include <functional>
#include <string>

#include "windows/BoxWindow.h"
#include "windows/MessageBox.h"

namespace msg {

class MessageBoxWindow : public BoxWindow, public IMessageBox {
public:
    explicit MessageBoxWindow(std::wstring markupFile) : m_markupFile(std::move(markupFile)) {}
    ~MessageBoxWindow() override;

    void setIcon(const std::wstring& path) override;
    void setTitle(const std::wstring& text) override;
    void setText(const std::wstring& text) override;
    void setCloseCallback(std::function<void()> callback) override;
    void addButton(const MsgButton& button) override;
    void addRemoteButton(const MsgButton& button) override;

    void Notify(ui::TNotifyInfo& msg) override;

protected:
    const wchar_t* GetWindowClassName() const override { return L"MessageBoxWindow"; }
    void InitWindow() override;
    ui::CWideString GetSkinFile() override { return m_markupFile.c_str(); }
    LRESULT ResponseDefaultKeyEvent(WPARAM key) override;
    LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

private:
    // The window's by-name helper, next to the box's own setText.
    using BoxWindow::setText;
    void insertButton(ui::CControlUI* button);

    std::function<void()> m_closeCallback;
    std::wstring m_text;
    bool m_ownsText = false;  // this box entered the text into the open-box registry
    std::wstring m_markupFile;
};

}  // namespace msg
