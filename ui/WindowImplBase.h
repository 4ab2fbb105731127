// The skinned window every window of the application derives from: it builds its
// control tree from a markup file when created, draws a borderless frame that can
// still be moved, sized and maximised, handles the standard "closebtn", "minbtn",
// "maxbtn" and "restorebtn" buttons and closes on Escape.
#pragma once

#include <windows.h>

#include <string>

#include "ui/DialogBuilder.h"
#include "ui/NotifyPump.h"
#include "ui/UIEvents.h"
#include "ui/UIString.h"
#include "ui/WindowManager.h"
#include "ui/WindowWnd.h"

namespace ui {

class WindowImplBase : public CWindowWnd,
                       public CNotifyPump,
                       public INotifyUI,
                       public IMessageFilterUI,
                       public IDialogBuilderCallback {
public:
    WindowImplBase() = default;
    ~WindowImplBase() override = default;

    using CWindowWnd::Create;
    // The size comes from the markup's "size".
    HWND Create(HWND hwndParent, const wchar_t* name, DWORD style, DWORD exStyle) {
        return CWindowWnd::Create(hwndParent, name, style, exStyle, 0, 0, 0, 0, nullptr);
    }

    virtual void InitWindow() {}
    virtual void OnClick(TNotifyInfo& msg);

    void Notify(TNotifyInfo& msg) override;
    LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
    CControlUI* CreateControl(const wchar_t* className) override;

    CWindowManagerUI& GetManager() { return m_pm; }

    DUI_DECLARE_MESSAGE_MAP()

protected:
    UINT GetClassStyle() const override { return CS_DBLCLKS; }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(HWND hWnd) override;

    virtual CWideString GetSkinFolder() = 0;
    virtual CWideString GetSkinFile() = 0;
    // Return does nothing; Escape closes the window with result 1.
    virtual LRESULT ResponseDefaultKeyEvent(WPARAM key);

    virtual LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    virtual LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    virtual LRESULT OnNcActivate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    virtual LRESULT OnNcCalcSize(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    virtual LRESULT OnNcPaint(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    virtual LRESULT OnNcHitTest(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    virtual LRESULT OnGetMinMaxInfo(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    virtual LRESULT OnMouseWheel(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    virtual LRESULT OnMouseHover(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    virtual LRESULT OnSize(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    virtual LRESULT OnChar(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    virtual LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    virtual LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    virtual LRESULT OnKeyDown(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    virtual LRESULT OnKillFocus(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    virtual LRESULT OnSetFocus(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    virtual LRESULT OnLButtonDown(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    virtual LRESULT OnLButtonUp(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    virtual LRESULT OnMouseMove(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    virtual LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    // The frame style the window runs with: no caption, children and siblings clipped.
    virtual LONG GetStyle();

    // The controls of the built markup by name. A window's code names its controls in
    // one place and its layout in another (and the older layouts lack some): a control
    // the layout does not have is skipped, not an error.
    CControlUI* control(const wchar_t* name) const;
    void setText(const wchar_t* name, const std::wstring& text);
    void setVisible(const wchar_t* name, bool visible);

    CWindowManagerUI m_pm;
};

}  // namespace ui
