// Routes notifications to member handlers through static message maps, the
// mechanism behind a window's click table. A class declares its map with
// DUI_DECLARE_MESSAGE_MAP and fills it between DUI_BEGIN_MESSAGE_MAP and
// DUI_END_MESSAGE_MAP; maps chain to the base class's map.
#pragma once

#include <windows.h>

#include "ui/UIEvents.h"
#include "ui/UIString.h"

namespace ui {

class CNotifyPump;

// How an entry's handler takes the notification.
enum DuiSig {
    DuiSig_end = 0,
    DuiSig_lwl,  // void (WPARAM, LPARAM)
    DuiSig_vn,   // void (TNotifyInfo&)
};

using DUI_PMSG = void (CNotifyPump::*)(TNotifyInfo&);
using DUI_PMSG_WL = void (CNotifyPump::*)(WPARAM, LPARAM);

struct DUI_MSGMAP_ENTRY {
    const wchar_t* sMsgType;
    const wchar_t* sCtrlName;  // empty: any control
    UINT nSig;
    DUI_PMSG pfn;
    DUI_PMSG_WL pfnWL;
};

struct DUI_MSGMAP {
    const DUI_MSGMAP* (*pfnGetBaseMap)();
    const DUI_MSGMAP_ENTRY* lpEntries;
};

class CNotifyPump {
public:
    CNotifyPump() = default;
    virtual ~CNotifyPump();
    CNotifyPump(const CNotifyPump&) = delete;
    CNotifyPump& operator=(const CNotifyPump&) = delete;

    // A pump that takes the notifications of controls whose virtual window has
    // this name (compared case-insensitively). Not owned.
    bool AddVirtualWnd(const wchar_t* name, CNotifyPump* pump);
    bool RemoveVirtualWnd(const wchar_t* name);
    // Virtual-window pump first, then the message maps; true when a handler ran.
    bool NotifyPump(TNotifyInfo& msg);
    // The message maps alone, most derived first.
    bool LoopDispatch(TNotifyInfo& msg);

    static const DUI_MSGMAP* GetThisMessageMap();
    virtual const DUI_MSGMAP* GetMessageMap() const;

private:
    static const DUI_MSGMAP_ENTRY* FindEntry(const DUI_MSGMAP_ENTRY* entries, const TNotifyInfo& msg,
                                             const CWideString& senderName);

    CStringPtrMap m_virtualWnds;  // upper-cased name -> CNotifyPump*
};

}  // namespace ui

// Leaves the class's access at public.
#define DUI_DECLARE_MESSAGE_MAP()                           \
public:                                                     \
    static const ::ui::DUI_MSGMAP* GetThisMessageMap();     \
    const ::ui::DUI_MSGMAP* GetMessageMap() const override;

#define DUI_BEGIN_MESSAGE_MAP(theClass, baseClass)                                              \
    const ::ui::DUI_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }     \
    const ::ui::DUI_MSGMAP* theClass::GetThisMessageMap() {                                     \
        using ThisClass = theClass;                                                             \
        using BaseClassMap = baseClass;                                                         \
        static const ::ui::DUI_MSGMAP_ENTRY entries[] = {

#define DUI_END_MESSAGE_MAP()                                                       \
    {nullptr, nullptr, ::ui::DuiSig_end, nullptr, nullptr}                          \
    }                                                                               \
    ;                                                                               \
    static const ::ui::DUI_MSGMAP map = {&BaseClassMap::GetThisMessageMap, entries}; \
    return &map;                                                                    \
    }

// Entries. The handler is a member of the class whose map is being defined.
#define DUI_ON_MSGTYPE(type, fn) \
    {type, L"", ::ui::DuiSig_vn, static_cast<::ui::DUI_PMSG>(&ThisClass::fn), nullptr},
#define DUI_ON_MSGTYPE_CTRNAME(type, name, fn) \
    {type, name, ::ui::DuiSig_vn, static_cast<::ui::DUI_PMSG>(&ThisClass::fn), nullptr},
#define DUI_ON_CLICK_CTRNAME(name, fn) DUI_ON_MSGTYPE_CTRNAME(::ui::DUI_MSGTYPE_CLICK, name, fn)
#define DUI_ON_SELECTCHANGED_CTRNAME(name, fn) DUI_ON_MSGTYPE_CTRNAME(::ui::DUI_MSGTYPE_SELECTCHANGED, name, fn)
#define DUI_ON_KILLFOCUS_CTRNAME(name, fn) DUI_ON_MSGTYPE_CTRNAME(::ui::DUI_MSGTYPE_KILLFOCUS, name, fn)
#define DUI_ON_TIMER() DUI_ON_MSGTYPE(::ui::DUI_MSGTYPE_TIMER, OnTimer)
#define DUI_ON_MSGTYPE_WL(type, fn) \
    {type, L"", ::ui::DuiSig_lwl, nullptr, static_cast<::ui::DUI_PMSG_WL>(&ThisClass::fn)},
#define DUI_ON_MSGTYPE_CTRNAME_WL(type, name, fn) \
    {type, name, ::ui::DuiSig_lwl, nullptr, static_cast<::ui::DUI_PMSG_WL>(&ThisClass::fn)},
