// A control that holds child controls: inner margins, spacing and alignment,
// optional scroll bars, and painting, searching and visibility for the subtree.
#pragma once

#include <vector>

#include "ui/Control.h"

namespace ui {

// Only pointers to scroll bars are held below, so this declaration is enough for the header.
class CScrollBarUI;

// Index-based access to an ordered list of child controls, so callers can add, move, look up and
// remove children without knowing the concrete container type.
class IContainerUI {
public:
    virtual CControlUI* GetItemAt(int index) const = 0;
    virtual int GetItemIndex(CControlUI* control) const = 0;
    virtual bool SetItemIndex(CControlUI* control, int index) = 0;
    virtual bool SetMultiItemIndex(CControlUI* startControl, int count, int newStartIndex) = 0;
    virtual int GetCount() const = 0;
    virtual bool Add(CControlUI* control) = 0;
    virtual bool AddAt(CControlUI* control, int index) = 0;
    virtual bool Remove(CControlUI* control, bool doNotDestroy = false) = 0;
    virtual bool RemoveAt(int index, bool doNotDestroy = false) = 0;
    virtual void RemoveAll() = 0;

protected:
    // A protected destructor means nothing can be deleted through an IContainerUI pointer.
    // Deletion has to go through the concrete control type.
    ~IContainerUI() = default;
};

// A control that is also a child list. It takes over layout, painting, searching and visibility so
// that each of them reaches the children in m_items as well as the control itself.
class CContainerUI : public CControlUI, public IContainerUI {
public:
    CContainerUI();
    ~CContainerUI() override;

    const wchar_t* GetClass() const override;
    // Control.cpp treats a parent as a container when GetInterface(L"Container") on it returns a
    // non-null pointer.
    void* GetInterface(const wchar_t* name) override;

    CControlUI* GetItemAt(int index) const override;
    int GetItemIndex(CControlUI* control) const override;
    bool SetItemIndex(CControlUI* control, int index) override;
    bool SetMultiItemIndex(CControlUI* startControl, int count, int newStartIndex) override;
    int GetCount() const override;
    bool Add(CControlUI* control) override;
    bool AddAt(CControlUI* control, int index) override;
    bool Remove(CControlUI* control, bool doNotDestroy = false) override;
    bool RemoveAt(int index, bool doNotDestroy = false) override;
    void RemoveAll() override;

    void DoEvent(TControlEvent& event) override;
    void SetVisible(bool visible = true) override;
    void SetInternVisible(bool visible = true) override;
    void SetMouseEnabled(bool enable = true) override;
    void SetManager(CWindowManagerUI* manager, CControlUI* parent, bool init = true) override;
    RECT GetClientPos() const override;
    void SetPos(RECT rc, bool needInvalidate = true) override;
    void Move(SIZE offset, bool needInvalidate = true) override;
    bool Paint(HDC hDC, const RECT& rcPaint, CControlUI* stopControl) override;
    void PlanBackdrop(CBackdrop& plan, const RECT& clip) override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    CControlUI* FindControl(FINDCONTROLPROC proc, LPVOID data, UINT flags) override;

    // Inner margins between the item rectangle and the area the children are laid out in.
    // GetLayoutRect subtracts them.
    virtual RECT GetInset() const;
    virtual void SetInset(RECT inset);
    // The spacing kept between neighbouring children.
    virtual int GetChildPadding() const;
    virtual void SetChildPadding(int padding);
    virtual UINT GetChildAlign() const;  // DT_LEFT, DT_CENTER or DT_RIGHT
    virtual void SetChildAlign(UINT align);
    virtual UINT GetChildVAlign() const;  // DT_TOP, DT_VCENTER or DT_BOTTOM
    virtual void SetChildVAlign(UINT align);
    virtual bool IsAutoDestroy() const;
    virtual void SetAutoDestroy(bool autoDestroy);
    virtual bool IsDelayedDestroy() const;
    virtual void SetDelayedDestroy(bool delayed);
    virtual bool IsMouseChildEnabled() const;
    virtual void SetMouseChildEnabled(bool enable = true);
    virtual int FindSelectable(int index, bool forward = true) const;

    virtual SIZE GetScrollPos() const;
    virtual SIZE GetScrollRange() const;
    virtual void SetScrollPos(SIZE pos, bool notify = true);
    virtual void LineUp();
    virtual void LineDown();
    virtual void PageUp();
    virtual void PageDown();
    virtual void HomeUp();
    virtual void EndDown();
    virtual void LineLeft();
    virtual void LineRight();
    virtual void PageLeft();
    virtual void PageRight();
    virtual void HomeLeft();
    virtual void EndRight();
    virtual void EnableScrollBar(bool enableVertical = true, bool enableHorizontal = false);
    virtual CScrollBarUI* GetVerticalScrollBar() const;
    virtual CScrollBarUI* GetHorizontalScrollBar() const;
    // placedOffParent in Control.cpp computes the same rectangle this method gives a floating
    // child. That rectangle is the child's fixed XY, plus its float percentages of the parent's
    // width and height, offset to the parent's top-left corner.
    virtual void SetFloatPos(int index);
    // rc is the layout rectangle; shows, sizes, places or hides the bars for the
    // extent the children need and lays the children out again when that changed.
    virtual void ProcessScrollBar(RECT rc, int cxRequired, int cyRequired);

protected:
    // The item rectangle minus the inset and the visible scroll bars.
    RECT GetLayoutRect() const;
    // The available size of a layout: the layout rectangle widened by the scroll ranges.
    SIZE GetAvailableSize(const RECT& layout) const;
    void DestroyChild(CControlUI* control);

    // The children in index order. Every IContainerUI method reads or changes this vector.
    std::vector<CControlUI*> m_items;
    RECT m_rcInset{};
    int m_iChildPadding = 0;
    // Both alignments start at the top-left, using the DT_ values listed on the getters.
    UINT m_iChildAlign = DT_LEFT;
    UINT m_iChildVAlign = DT_TOP;
    // These three flags start as true, so a new container begins with automatic and delayed
    // destruction and with mouse input reaching its children.
    bool m_bAutoDestroy = true;
    bool m_bDelayedDestroy = true;
    bool m_bMouseChildEnabled = true;
    bool m_bScrollProcess = false;
    // Either bar may be nullptr. The getters return these pointers as they are.
    CScrollBarUI* m_pVerticalScrollBar = nullptr;
    CScrollBarUI* m_pHorizontalScrollBar = nullptr;
};

}  // namespace ui
