// The buttons of a message box: each carries its action and answers the interface
// name "Selection", by which the box tells them from its own controls. The default
// button stands out; the remote style is kept for boxes of the remote skin.
#pragma once

#include <functional>

#include "ui/Button.h"
#include "windows/MessageBox.h"

namespace msg {

class SelectionButton : public ui::CButtonUI {
public:
    // The three state images (normal, hot, pushed) and the text colour.
    struct Look {
        const wchar_t* images[3];
        DWORD textColor;
    };

    void* GetInterface(const wchar_t* name) override;

    const std::function<void()>& callback() const { return callback_; }

protected:
    SelectionButton(const MsgButton& button, const Look& look);

private:
    std::function<void()> callback_;
};

class CSelectionUI : public SelectionButton {
public:
    explicit CSelectionUI(const MsgButton& button);
};

class CSelectionUIRemote : public SelectionButton {
public:
    explicit CSelectionUIRemote(const MsgButton& button);
};

}  // namespace msg
