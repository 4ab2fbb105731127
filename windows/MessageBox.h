// The installer's notices and questions: small skinned boxes over a window, each with a
// caption, an optional icon, a text and one or two buttons carrying an action. No box
// runs a message loop of its own: the factories show it and return, the owner stays
// disabled until it goes, and a text already on screen is never shown a second time.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace msg {

struct MsgButton {
    std::wstring text;
    std::function<void()> callback;  // may be empty: the button only closes the box
    bool isDefault = false;
};

// { "确定", callback, default }.
MsgButton defaultButton(std::function<void()> callback);

// Kinds 0, 1 and 2: the notice icon; 3: the success icon; anything else: no icon.
std::wstring iconPath(int kind);

class IMessageBox {
public:
    virtual ~IMessageBox() = default;
    virtual void setIcon(const std::wstring& path) = 0;  // empty: no icon, the text 340 wide
    virtual void setTitle(const std::wstring& text) = 0;
    virtual void setText(const std::wstring& text) = 0;
    virtual void setCloseCallback(std::function<void()> callback) = 0;  // "closebtn" and Escape
    virtual void addButton(const MsgButton& button) = 0;                 // left to right
    virtual void addRemoteButton(const MsgButton& button) = 0;
};

// Shows an empty box from a markup file of the skin over owner (disabled while it is
// open). Null when the window cannot be made.
IMessageBox* createBox(HWND owner, const std::wstring& markupFile);

// One button. Without an icon for the kind the box has none.
void showNotice(int iconKind, const MsgButton& button, HWND owner, const std::wstring& caption,
                const std::wstring& text);
// Two buttons; closing the box any other way ends the message loop (and the run).
void showQuestion(int iconKind, const MsgButton& first, const MsgButton& second, HWND owner,
                  const std::wstring& caption, const std::wstring& text);
// Two buttons, an icon by path (empty: none).
void showChoice(const MsgButton& first, const MsgButton& second, HWND owner, const std::wstring& iconPath,
                const std::wstring& caption, const std::wstring& text);
// As showChoice, with an action for "closebtn" and Escape.
void showChoiceEx(const MsgButton& first, const MsgButton& second, HWND owner, const std::wstring& iconPath,
                  const std::wstring& caption, const std::wstring& text, std::function<void()> onClose);

// A box with this text is open.
bool isOpen(const std::wstring& text);

}  // namespace msg
