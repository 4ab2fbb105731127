// Events the window manager hands to controls and notifications controls send to
// the window logic.
#pragma once

#include <windows.h>

#include "ui/UIString.h"

namespace ui {

class CControlUI;

// Event types; the first/last markers delimit the key and mouse ranges and are
// never sent.
enum EventType {
    UIEVENT__FIRST = 1,
    UIEVENT__KEYBEGIN = 2,
    UIEVENT_KEYDOWN = 3,
    UIEVENT_KEYUP = 4,
    UIEVENT_CHAR = 5,
    UIEVENT_SYSKEY = 6,
    UIEVENT__KEYEND = 7,
    UIEVENT__MOUSEBEGIN = 8,
    UIEVENT_MOUSEMOVE = 9,
    UIEVENT_MOUSELEAVE = 10,
    UIEVENT_MOUSEENTER = 11,
    UIEVENT_MOUSEHOVER = 12,
    UIEVENT_BUTTONDOWN = 13,
    UIEVENT_BUTTONUP = 14,
    UIEVENT_RBUTTONDOWN = 15,
    UIEVENT_DBLCLICK = 16,
    UIEVENT_CONTEXTMENU = 17,
    UIEVENT_SCROLLWHEEL = 18,
    UIEVENT__MOUSEEND = 19,
    UIEVENT_KILLFOCUS = 20,
    UIEVENT_SETFOCUS = 21,
    UIEVENT_WINDOWSIZE = 22,
    UIEVENT_SETCURSOR = 23,
    UIEVENT_TIMER = 24,
    UIEVENT_NOTIFY = 25,
    UIEVENT_COMMAND = 26,
    UIEVENT__LAST = 27,
};

// Bits of GetControlFlags.
constexpr UINT UIFLAG_TABSTOP = 0x01;
constexpr UINT UIFLAG_SETCURSOR = 0x02;

// Flags of FindControl.
constexpr UINT UIFIND_ALL = 0x00000000;
constexpr UINT UIFIND_VISIBLE = 0x00000001;
constexpr UINT UIFIND_ENABLED = 0x00000002;
constexpr UINT UIFIND_HITTEST = 0x00000004;
constexpr UINT UIFIND_UPDATETEST = 0x00000008;
constexpr UINT UIFIND_TOP_FIRST = 0x00000010;
constexpr UINT UIFIND_ME_FIRST = 0x80000000;

// State bits of controls with pressable parts.
constexpr UINT UISTATE_FOCUSED = 0x01;
constexpr UINT UISTATE_SELECTED = 0x02;
constexpr UINT UISTATE_DISABLED = 0x04;
constexpr UINT UISTATE_HOT = 0x08;
constexpr UINT UISTATE_PUSHED = 0x10;
constexpr UINT UISTATE_CAPTURED = 0x40;

// Key state bits of an event.
constexpr WORD UIKEYSTATE_LBUTTON = 0x01;
constexpr WORD UIKEYSTATE_RBUTTON = 0x02;
constexpr WORD UIKEYSTATE_SHIFT = 0x04;
constexpr WORD UIKEYSTATE_CONTROL = 0x08;
constexpr WORD UIKEYSTATE_ALT = 0x20;

struct TControlEvent {
    int Type = 0;
    CControlUI* pSender = nullptr;
    DWORD dwTimestamp = 0;
    POINT ptMouse{};
    wchar_t chKey = 0;
    WORD wKeyState = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

struct TNotifyInfo {
    CWideString sType;
    CWideString sVirtualWnd;
    CControlUI* pSender = nullptr;
    DWORD dwTimestamp = 0;
    POINT ptMouse{};
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// The framework's own name of the event record.
using TEventUI = TControlEvent;

// Notification types. Controls and windows compare TNotifyInfo::sType against these.
constexpr const wchar_t* DUI_MSGTYPE_WINDOWINIT = L"windowinit";
constexpr const wchar_t* DUI_MSGTYPE_KILLFOCUS = L"killfocus";
constexpr const wchar_t* DUI_MSGTYPE_SETFOCUS = L"setfocus";
constexpr const wchar_t* DUI_MSGTYPE_TIMER = L"timer";
constexpr const wchar_t* DUI_MSGTYPE_MENU = L"menu";
constexpr const wchar_t* DUI_MSGTYPE_CLICK = L"click";
constexpr const wchar_t* DUI_MSGTYPE_RBUTTONDOWN = L"rightbuttondown";
constexpr const wchar_t* DUI_MSGTYPE_SELECTCHANGED = L"selectchanged";
constexpr const wchar_t* DUI_MSGTYPE_TEXTCHANGED = L"textchanged";
constexpr const wchar_t* DUI_MSGTYPE_RETURN = L"return";
constexpr const wchar_t* DUI_MSGTYPE_LINK = L"link";
constexpr const wchar_t* DUI_MSGTYPE_TABSELECT = L"tabselect";
constexpr const wchar_t* DUI_MSGTYPE_SCROLL = L"scroll";
constexpr const wchar_t* DUI_MSGTYPE_ITEMSELECT = L"itemselect";
constexpr const wchar_t* DUI_MSGTYPE_ITEMCLICK = L"itemclick";
constexpr const wchar_t* DUI_MSGTYPE_ITEMACTIVATE = L"itemactivate";
constexpr const wchar_t* DUI_MSGTYPE_HEADERCLICK = L"headerclick";
constexpr const wchar_t* DUI_MSGTYPE_ITEMEXPAND = L"itemexpand";
constexpr const wchar_t* DUI_MSGTYPE_ITEMCOLLAPSE = L"itemcollapse";
constexpr const wchar_t* DUI_MSGTYPE_DROPDOWN = L"dropdown";
constexpr const wchar_t* DUI_MSGTYPE_SHOWACTIVEX = L"showactivex";

// Queued notifications and delayed cleanup are delivered on this window message.
constexpr UINT UIMSG_ASYNCNOTIFY = WM_APP + 1;
// A layered window's present thread ended a present (LayeredPresenter.h).
constexpr UINT UIMSG_PRESENTED = WM_APP + 2;
// Native timer id that drives the repaint of per-pixel layered windows.
constexpr UINT_PTR UITIMER_LAYEREDPAINT = 0x2000;
// Messages a window reflects to the native child that sent them: the code + 0x2000.
constexpr UINT UIMSG_REFLECT_OFFSET = 0x2000;

class INotifyUI {
public:
    virtual void Notify(TNotifyInfo& msg) = 0;

protected:
    ~INotifyUI() = default;
};

// A window-message filter; sets handled to true when the message must go no further.
class IMessageFilterUI {
public:
    virtual LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) = 0;

protected:
    ~IMessageFilterUI() = default;
};

// Consumes keyboard accelerators before the window sees the message; S_OK consumes.
class ITranslateAccelerator {
public:
    virtual LRESULT TranslateAccelerator(MSG* pMsg) = 0;

protected:
    ~ITranslateAccelerator() = default;
};

// Callback of CControlUI::FindControl: answers the control when it is the one
// searched for, else null.
using FINDCONTROLPROC = CControlUI*(CALLBACK*)(CControlUI*, LPVOID);

}  // namespace ui
