/*
 * Reads the separator attributes of the vertical layout and hands the rest of the markup to the
 * container. Each time its position is set, it places its children along the vertical axis with
 * ArrangeInLine.
 */
#include "ui/VerticalLayout.h"

#include <cwchar>

#include "ui/LinearLayout.h"

namespace ui {

const wchar_t* CVerticalLayoutUI::GetClass() const { return L"VerticalLayout"; }

void* CVerticalLayoutUI::GetInterface(const wchar_t* name) {
    if (name != nullptr && wcscmp(name, L"VerticalLayout") == 0) return static_cast<CVerticalLayoutUI*>(this);
    return CContainerUI::GetInterface(name);
}

// Asks for cursor handling only while the layout is enabled and has a nonzero separator height.
UINT CVerticalLayoutUI::GetControlFlags() const { return IsEnabled() && m_iSepHeight != 0 ? UIFLAG_SETCURSOR : 0; }

void CVerticalLayoutUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (name != nullptr && wcscmp(name, L"sepheight") == 0) {
        SetSepHeight(attr::ParseInt(value));
    } else if (name != nullptr && wcscmp(name, L"sepimm") == 0) {
        SetSepImmMode(attr::IsTrue(value));
    } else {
        CContainerUI::SetAttribute(name, value);
    }
}

void CVerticalLayoutUI::SetPos(RECT rc, bool needInvalidate) {
    CControlUI::SetPos(rc, needInvalidate);
    const RECT layout = GetLayoutRect();
    // The rectangle is stored first so that the layout area and available size are taken from the
    // new position.
    ArrangeInLine(*this, LineAxis::Vertical, layout, GetAvailableSize(layout));
}

}  // namespace ui
