// Container classes the markup may name whose own behaviour the skin never uses;
// they lay out and paint as their base container and report their element name.
#pragma once

#include "ui/BasicControls.h"
#include "ui/Container.h"
#include "ui/HorizontalLayout.h"
#include "ui/RichEdit.h"
#include "ui/VerticalLayout.h"

namespace ui {

UI_DECLARE_PLAIN_CONTROL(CTileLayoutUI, CContainerUI);
UI_DECLARE_PLAIN_CONTROL(CChildLayoutUI, CContainerUI);
UI_DECLARE_PLAIN_CONTROL(CTransBkContainerUI, CContainerUI);
UI_DECLARE_PLAIN_CONTROL(CListUI, CVerticalLayoutUI);
UI_DECLARE_PLAIN_CONTROL(CListHeaderUI, CHorizontalLayoutUI);
UI_DECLARE_PLAIN_CONTROL(CListContainerElementUI, CContainerUI);
UI_DECLARE_PLAIN_CONTROL(CListHBoxElementUI, CListContainerElementUI);
UI_DECLARE_PLAIN_CONTROL(CComboUI, CContainerUI);
UI_DECLARE_PLAIN_CONTROL(CTreeViewUI, CListUI);

class CTreeNodeUI : public CListContainerElementUI {
public:
    const wchar_t* GetClass() const override;
    void* GetInterface(const wchar_t* name) override;

    // A child node or control; nodes also join the tree view that owns this node.
    bool AddChildNode(CControlUI* control);
    CTreeViewUI* GetTreeView() const { return m_pTreeView; }
    void SetTreeView(CTreeViewUI* treeView) { m_pTreeView = treeView; }

private:
    CTreeViewUI* m_pTreeView = nullptr;
};

}  // namespace ui
