/*
 * Defines the name-reporting methods for the plain control and container classes, plus the tree
 * node's child insertion. Each macro-generated class returns its element name from GetClass. Its
 * GetInterface answers that name with itself and passes every other name to its base, so lookups
 * by any base name keep working. AddChildNode sends tree nodes to the owning tree view when one is
 * set, and keeps every other control as a child of the node.
 */
#include "ui/BasicContainers.h"
#include "ui/BasicControls.h"

#include <cwchar>

// The name compare is an exact, case-sensitive wcscmp. A null name skips the compare and goes
// straight to the base, so each class in the chain gets to answer.
#define UI_DEFINE_PLAIN_CONTROL(ClassName, BaseName, ElementName)                                      \
    const wchar_t* ClassName::GetClass() const { return ElementName; }                                \
    void* ClassName::GetInterface(const wchar_t* name) {                                              \
        if (name != nullptr && wcscmp(name, ElementName) == 0) return static_cast<ClassName*>(this); \
        return BaseName::GetInterface(name);                                                          \
    }

namespace ui {

UI_DEFINE_PLAIN_CONTROL(CTextUI, CLabelUI, L"Text")
UI_DEFINE_PLAIN_CONTROL(CSliderUI, CProgressUI, L"Slider")
UI_DEFINE_PLAIN_CONTROL(CDateTimeUI, CLabelUI, L"DateTime")
UI_DEFINE_PLAIN_CONTROL(CActiveXUI, CControlUI, L"ActiveX")
UI_DEFINE_PLAIN_CONTROL(CWebBrowserUI, CActiveXUI, L"WebBrowser")
UI_DEFINE_PLAIN_CONTROL(CGifAnimUI, CControlUI, L"GifAnim")
UI_DEFINE_PLAIN_CONTROL(CListHeaderItemUI, CControlUI, L"ListHeaderItem")
UI_DEFINE_PLAIN_CONTROL(CListLabelElementUI, CControlUI, L"ListLabelElement")
UI_DEFINE_PLAIN_CONTROL(CListTextElementUI, CListLabelElementUI, L"ListTextElement")

UI_DEFINE_PLAIN_CONTROL(CTileLayoutUI, CContainerUI, L"TileLayout")
UI_DEFINE_PLAIN_CONTROL(CChildLayoutUI, CContainerUI, L"ChildLayout")
UI_DEFINE_PLAIN_CONTROL(CTransBkContainerUI, CContainerUI, L"TransBkContainer")
UI_DEFINE_PLAIN_CONTROL(CListUI, CVerticalLayoutUI, L"List")
UI_DEFINE_PLAIN_CONTROL(CListHeaderUI, CHorizontalLayoutUI, L"ListHeader")
UI_DEFINE_PLAIN_CONTROL(CListContainerElementUI, CContainerUI, L"ListContainerElement")
UI_DEFINE_PLAIN_CONTROL(CListHBoxElementUI, CListContainerElementUI, L"ListHBoxElement")
UI_DEFINE_PLAIN_CONTROL(CComboUI, CContainerUI, L"Combo")
UI_DEFINE_PLAIN_CONTROL(CTreeViewUI, CListUI, L"TreeView")
UI_DEFINE_PLAIN_CONTROL(CTreeNodeUI, CListContainerElementUI, L"TreeNode")

bool CTreeNodeUI::AddChildNode(CControlUI* control) {
    if (control == nullptr) return false;
    // The pointer is non-null only when the control's GetInterface answers "TreeNode", which the
    // CTreeNodeUI definition above does. A null void* cast stays null.
    auto* node = static_cast<CTreeNodeUI*>(control->GetInterface(L"TreeNode"));
    // The node's tree view is set before it is added, so the node's own later children take this
    // same route into the view. The result is the view's Add result.
    if (node != nullptr && m_pTreeView != nullptr) {
        node->SetTreeView(m_pTreeView);
        return m_pTreeView->Add(node);
    }
    // Plain controls become children of this node. So do nodes when this node has no tree view
    // yet.
    return Add(control);
}

}  // namespace ui
