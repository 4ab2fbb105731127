// Real skinned windows for the window, input and notification tests: a window built
// from markup text, a probe control that logs what reaches it, and message pumping.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/Control.h"
#include "ui/WindowImplBase.h"

#include "WindowDriver.h"

namespace uitest {

// Every event that reaches a probe, as "name:type:wParam", in arrival order.
std::vector<std::wstring>& eventLog();
// Events that reached the remains of a destroyed probe.
int& eventsAfterDestruction();

// Logs its events; with pressable set it behaves like a push button (pressed on
// button down, "click" on button up inside its rectangle while pressed).
class ProbeControl : public ui::CControlUI {
public:
    // The storage outlives the probe: a destroyed probe is replaced by a marker that
    // counts any event still sent to it instead of touching freed memory.
    static void* operator new(size_t size);
    static void operator delete(void* storage);

    const wchar_t* GetClass() const override { return L"Probe"; }
    UINT GetControlFlags() const override;
    void DoEvent(ui::TControlEvent& event) override;
    void DoPostPaint(HDC, const RECT& rcPaint) override { postPaints.push_back(rcPaint); }

    std::vector<RECT> postPaints;  // the paint rectangle of every paint that ran after the tree

    bool pressable = false;
    bool wantsCursor = false;
    bool captured = false;
    std::function<void(ui::TControlEvent&)> onEvent;
};

class TestWindow : public ui::WindowImplBase {
public:
    explicit TestWindow(std::wstring markup) : m_markup(std::move(markup)) {}

    // Creates the window at the markup's size and shows it.
    bool Open(bool show = true);
    ui::CControlUI* Find(const wchar_t* name) { return m_pm.FindControl(name); }
    ui::CWindowManagerUI& Manager() { return m_pm; }
    POINT ToScreen(POINT client) const;

    std::vector<std::wstring> notes;  // "type:sender" of every notification
    std::vector<WPARAM> closeCodes;   // wParam of every WM_CLOSE
    bool finished = false;            // OnFinalMessage ran

    ui::CControlUI* CreateControl(const wchar_t* className) override;
    void Notify(ui::TNotifyInfo& msg) override;

protected:
    const wchar_t* GetWindowClassName() const override { return L"UiWindowTestWindow"; }
    ui::CWideString GetSkinFolder() override { return L""; }
    ui::CWideString GetSkinFile() override { return m_markup.c_str(); }
    LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
    void OnFinalMessage(HWND hWnd) override;

private:
    std::wstring m_markup;
};

// The framework's message loop body, for a while or until a condition holds.
using windriver::pump;
using windriver::pumpUntil;
// Sends a mouse message at a client point, with the real cursor moved there first
// so that mouse tracking sees the mouse inside the window.
LRESULT mouse(TestWindow& window, UINT message, int x, int y, WPARAM keys = 0);
// The window's pixels as 0xAARRGGBB, read from the screen.
std::vector<DWORD> grabWindow(HWND hWnd, int& width, int& height);
// How many pixels of two pictures of one size differ by more than a rounding in any
// colour; -1 when the sizes differ or nothing was read.
int differing(const std::vector<DWORD>& a, const std::vector<DWORD>& b);

}  // namespace uitest
