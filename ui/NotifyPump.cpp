/*
 * Dispatches notifications to member handlers. NotifyPump first offers a message to the pump
 * registered under its virtual window name, then falls back to this pump's own maps. LoopDispatch
 * walks the map chain from the most derived class through each pfnGetBaseMap. In each map,
 * FindEntry prefers an entry naming the sender over a generic one. The first map with any match
 * ends the walk.
 */
#include "ui/NotifyPump.h"

#include "ui/Control.h"

namespace ui {

namespace {

// Names are upper-cased on insert, removal and lookup, so "Main" and "MAIN" reach the same pump; a
// null name becomes empty.
CWideString upperName(const wchar_t* name) {
    CWideString key(name ? name : L"");
    key.MakeUpper();
    return key;
}

}  // namespace

CNotifyPump::~CNotifyPump() = default;

const DUI_MSGMAP* CNotifyPump::GetThisMessageMap() {
    // The null base-map pointer ends the chain, so LoopDispatch stops after these empty entries.
    static const DUI_MSGMAP_ENTRY entries[] = {{nullptr, nullptr, DuiSig_end, nullptr, nullptr}};
    static const DUI_MSGMAP map = {nullptr, entries};
    return &map;
}

const DUI_MSGMAP* CNotifyPump::GetMessageMap() const { return GetThisMessageMap(); }

bool CNotifyPump::AddVirtualWnd(const wchar_t* name, CNotifyPump* pump) {
    if (name == nullptr || *name == 0 || pump == nullptr) return false;
    const CWideString key = upperName(name);
    // A duplicate name is refused rather than replacing the registered pump.
    if (m_virtualWnds.Find(key) != nullptr) return false;
    return m_virtualWnds.Insert(key, pump);
}

bool CNotifyPump::RemoveVirtualWnd(const wchar_t* name) {
    if (name == nullptr) return false;
    return m_virtualWnds.Remove(upperName(name));
}

const DUI_MSGMAP_ENTRY* CNotifyPump::FindEntry(const DUI_MSGMAP_ENTRY* entries, const TNotifyInfo& msg,
                                               const CWideString& senderName) {
    const DUI_MSGMAP_ENTRY* generic = nullptr;
    // A named match returns at once, and a generic entry is only a fallback: with {click, ""} then
    // {click, "ok"}, a click from "ok" gets the second entry and one from "cancel" gets the first.
    for (const DUI_MSGMAP_ENTRY* entry = entries; entry->nSig != DuiSig_end; ++entry) {
        if (msg.sType != entry->sMsgType) continue;
        if (entry->sCtrlName == nullptr || *entry->sCtrlName == 0) {
            generic = entry;  // the last generic entry of the map stands
        } else if (!senderName.IsEmpty() && senderName == entry->sCtrlName) {
            return entry;
        }
    }
    return generic;
}

bool CNotifyPump::LoopDispatch(TNotifyInfo& msg) {
    CWideString senderName;
    if (msg.pSender != nullptr) senderName = msg.pSender->GetName();
    for (const DUI_MSGMAP* map = GetMessageMap(); map != nullptr;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        const DUI_MSGMAP_ENTRY* entry = FindEntry(map->lpEntries, msg, senderName);
        if (entry == nullptr) continue;
        // The walk ends at the first map with a matching entry, even when no handler pointer is
        // set.
        if (entry->nSig == DuiSig_lwl && entry->pfnWL != nullptr) {
            (this->*(entry->pfnWL))(msg.wParam, msg.lParam);
        } else if (entry->pfn != nullptr) {
            (this->*(entry->pfn))(msg);
        }
        return true;
    }
    return false;
}

bool CNotifyPump::NotifyPump(TNotifyInfo& msg) {
    if (!msg.sVirtualWnd.IsEmpty()) {
        auto* pump = static_cast<CNotifyPump*>(m_virtualWnds.Find(upperName(msg.sVirtualWnd)));
        // If the virtual pump has no matching entry, this pump's own maps still get the message.
        if (pump != nullptr && pump->LoopDispatch(msg)) return true;
    }
    return LoopDispatch(msg);
}

}  // namespace ui
