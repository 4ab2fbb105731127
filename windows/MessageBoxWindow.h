// The message box window: built from one of the message-box markup files, filled by
// the IMessageBox calls, closed by one of its buttons, "closebtn" or Escape. It deletes
// itself when its window is gone.
#pragma once

#include <functional>
#include <string>

#include "ui/WindowImplBase.h"
#include "windows/MessageBox.h"
#include "windows/OwnerHold.h"

namespace msg {

class MessageBoxWindow : public ui::WindowImplBase, public IMessageBox {
public:
    // Disables the owner at once.
    MessageBoxWindow(HWND owner, std::wstring markupFile);
    ~MessageBoxWindow() override;

    void setIcon(const std::wstring& path) override;
    void setTitle(const std::wstring& text) override;
    void setText(const std::wstring& text) override;
    void setCloseCallback(std::function<void()> callback) override;
    void addButton(const MsgButton& button) override;
    void addRemoteButton(const MsgButton& button) override;

    void Notify(ui::TNotifyInfo& msg) override;
    // From here on the box deletes itself when its window is gone (set once the window
    // exists; until then whoever made it deletes it).
    void deleteWithWindow() { m_deleteWithWindow = true; }

protected:
    const wchar_t* GetWindowClassName() const override { return L"MessageBoxWindow"; }
    UINT GetClassStyle() const override { return CS_HREDRAW | CS_VREDRAW; }
    void OnFinalMessage(HWND hWnd) override;
    void InitWindow() override;
    ui::CWideString GetSkinFolder() override { return L""; }
    ui::CWideString GetSkinFile() override { return m_markupFile.c_str(); }
    LRESULT ResponseDefaultKeyEvent(WPARAM key) override;
    LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

private:
    void insertButton(ui::CControlUI* button);

    OwnerHold m_owner;
    std::function<void()> m_closeCallback;
    std::wstring m_text;
    bool m_ownsText = false;  // this box entered the text into the open-box registry
    std::wstring m_markupFile;
    bool m_deleteWithWindow = false;
};

// The open-box registry. Enter answers false when the text is already open.
bool enterOpenText(const std::wstring& text);
void leaveOpenText(const std::wstring& text);

}  // namespace msg
