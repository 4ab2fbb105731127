/*
 * Registers the horizontal layout under its class name and takes its separator attributes from
 * markup. On every move, it places its children along one row through the shared line arranger.
 */
#include "ui/HorizontalLayout.h"

#include <cwchar>

#include "ui/LinearLayout.h"

namespace ui {

const wchar_t* CHorizontalLayoutUI::GetClass() const { return L"HorizontalLayout"; }

void* CHorizontalLayoutUI::GetInterface(const wchar_t* name) {
    if (name != nullptr && wcscmp(name, L"HorizontalLayout") == 0) return static_cast<CHorizontalLayoutUI*>(this);
    return CContainerUI::GetInterface(name);
}

// Asks for cursor messages only while the layout is enabled and the separator width is nonzero.
UINT CHorizontalLayoutUI::GetControlFlags() const { return IsEnabled() && m_iSepWidth != 0 ? UIFLAG_SETCURSOR : 0; }

void CHorizontalLayoutUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (name != nullptr && wcscmp(name, L"sepwidth") == 0) {
        SetSepWidth(attr::ParseInt(value));
    } else if (name != nullptr && wcscmp(name, L"sepimm") == 0) {
        SetSepImmMode(attr::IsTrue(value));
    } else {
        CContainerUI::SetAttribute(name, value);
    }
}

void CHorizontalLayoutUI::SetPos(RECT rc, bool needInvalidate) {
    // The base call stores the new rectangle first; the layout area and the free space are then
    // read from it.
    CControlUI::SetPos(rc, needInvalidate);
    const RECT layout = GetLayoutRect();
    ArrangeInLine(*this, LineAxis::Horizontal, layout, GetAvailableSize(layout));
}

}  // namespace ui
