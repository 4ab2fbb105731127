// The installer's small boxes (the exit box, the message boxes, the 32-bit notice): a
// skinned window over an owner that, once shown, belongs to its native window. When that
// window has gone the box runs its one final callback and deletes itself, however it was
// closed. A modal box keeps its owner disabled until it lets go of it.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>

#include "ui/WindowImplBase.h"
#include "windows/OwnerHold.h"

namespace msg {

class BoxWindow : public ui::WindowImplBase {
public:
    struct Frame {
        const wchar_t* what;  // for the log: "exit box", "message box" ...
        DWORD style = 0;
        DWORD exStyle = 0;
        bool modal = false;  // the owner is disabled until the box lets go of it
    };

    // Makes the box's window over owner, centres it and shows it with focus. Null when
    // the window cannot be made: the box is gone (a modal one gave its owner back) and
    // the failure is logged.
    template <class Box>
    static Box* open(std::unique_ptr<Box> box, HWND owner, const Frame& frame) {
        Box* shown = box.get();
        return openWindow(std::move(box), owner, frame) ? shown : nullptr;
    }

    // Runs once when the window has gone, before the box is deleted.
    void setFinalCallback(std::function<void()> callback) { m_finalCallback = std::move(callback); }

protected:
    UINT GetClassStyle() const override { return CS_HREDRAW | CS_VREDRAW; }
    ui::CWideString GetSkinFolder() override { return L""; }
    void OnFinalMessage(HWND hWnd) override;

    HWND owner() const { return m_owner.owner(); }
    // The owner is enabled again unless another box still holds it. Repeats do nothing.
    void releaseOwner() { m_owner.release(); }

private:
    [[nodiscard]] static bool openWindow(std::unique_ptr<BoxWindow> box, HWND owner, const Frame& frame);

    std::function<void()> m_finalCallback;
    OwnerHold m_owner;
    bool m_ownedByWindow = false;
};

}  // namespace msg
