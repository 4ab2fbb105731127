// The scroll bar a container creates and owns: two optional arrow buttons, a thumb
// sized after the scroll range, a rail drawn on the thumb and a background.
#pragma once

#include "ui/Control.h"

namespace ui {

class CContainerUI;

class CScrollBarUI : public CControlUI {
public:
    // The single timer used for press repeat and drag updates. Timer events with any other ID are
    // forwarded to the owner.
    static constexpr UINT kRepeatTimerId = 10;
    // Passed to the manager's SetTimer on every press; the timer is killed on release.
    static constexpr UINT kRepeatElapse = 50;

    CScrollBarUI();

    const wchar_t* GetClass() const override;
    void* GetInterface(const wchar_t* name) override;

    // The owner is not owned by the bar. While set, steps, drags and leftover events are routed
    // through it.
    CContainerUI* GetOwner() const { return m_pOwner; }
    void SetOwner(CContainerUI* owner) { m_pOwner = owner; }

    void SetVisible(bool visible = true) override;
    void SetEnabled(bool enable = true) override;
    void SetFocus() override;

    bool IsHorizontal() const { return m_bHorizontal; }
    void SetHorizontal(bool horizontal = true);
    // The range counts scroll positions beyond the visible length. SetPos sizes the thumb from
    // length + range.
    int GetScrollRange() const { return m_nRange; }
    void SetScrollRange(int range);
    int GetScrollPos() const { return m_nScrollPos; }
    // Clamps to 0..range, snaps to the scroll unit, and notifies when asked and a manager exists.
    void SetScrollPos(int pos, bool notify = true);
    int GetLineSize() const;
    void SetLineSize(int size);
    int GetScrollUnit() const { return m_nScrollUnit; }
    void SetScrollUnit(int unit);
    bool GetShowButton1() const { return m_bShowButton1; }
    void SetShowButton1(bool show);
    bool GetShowButton2() const { return m_bShowButton2; }
    void SetShowButton2(bool show);

    // These rectangles are recomputed by SetPos and are empty for hidden parts.
    const RECT& GetButton1Rect() const { return m_rcButton1; }
    const RECT& GetButton2Rect() const { return m_rcButton2; }
    const RECT& GetThumbRect() const { return m_rcThumb; }
    UINT GetThumbState() const { return m_uThumbState; }
    UINT GetButton1State() const { return m_uButton1State; }
    UINT GetButton2State() const { return m_uButton2State; }

    void SetPos(RECT rc, bool needInvalidate = true) override;
    void DoEvent(TControlEvent& event) override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    bool Paint(HDC hDC, const RECT& rcPaint, CControlUI* stopControl) override;

    // Each painter refreshes its part's disabled bit and then draws from m_rcPaint, which Paint
    // sets.
    void PaintBk(HDC hDC);
    void PaintButton1(HDC hDC);
    void PaintButton2(HDC hDC);
    void PaintThumb(HDC hDC);
    void PaintRail(HDC hDC);

private:
    // The four images of one part, in the order normal, hot, pushed, disabled.
    struct PartImages {
        TDrawInfo normal;
        TDrawInfo hot;
        TDrawInfo pushed;
        TDrawInfo disabled;
    };

    // The fixed size across the bar; it is also the button length and the minimum thumb length.
    int Thickness() const { return m_bHorizontal ? m_cxyFixed.cy : m_cxyFixed.cx; }
    void Relayout();
    void StepLine(bool back);
    void StepPage(bool back);
    void PassToOwner(TControlEvent& event);
    bool DrawPart(HDC hDC, const RECT& rc, TDrawInfo& info);
    bool DrawStateImage(HDC hDC, const RECT& rc, UINT state, PartImages& images);
    bool SetPartImage(const wchar_t* name, const wchar_t* value);

    bool m_bHorizontal = false;
    int m_nRange = 100;
    int m_nScrollPos = 0;
    int m_nLineSize = 8;
    // A value of 1 means no snapping.
    int m_nScrollUnit = 1;
    CContainerUI* m_pOwner = nullptr;
    POINT m_ptLastMouse{};
    // The position when the thumb drag began; timer ticks add m_nLastScrollOffset to it.
    int m_nLastScrollPos = 0;
    int m_nLastScrollOffset = 0;
    // Counts timer ticks since the press; repeats start after five.
    int m_nScrollRepeatDelay = 0;
    // Both buttons start hidden even though they have built-in images.
    bool m_bShowButton1 = false;
    bool m_bShowButton2 = false;

    // A colour of 0 means unset, and images are used instead.
    DWORD m_dwButton1Color = 0;
    DWORD m_dwButton2Color = 0;
    DWORD m_dwThumbColor = 0;
    RECT m_rcButton1{};
    RECT m_rcButton2{};
    RECT m_rcThumb{};
    UINT m_uButton1State = 0;
    UINT m_uButton2State = 0;
    UINT m_uThumbState = 0;

    PartImages m_button1;
    PartImages m_button2;
    PartImages m_thumb;
    PartImages m_rail;
    PartImages m_bk;
};

}  // namespace ui
