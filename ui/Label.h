// A text control: the text attributes every text-bearing control inherits
// (alignment, font, colours, padding, html) and the size a layout gives a label
// from its text.
#pragma once

#include "ui/Control.h"

namespace ui {

class CLabelUI : public CControlUI {
public:
    CLabelUI();

    const wchar_t* GetClass() const override;
    void* GetInterface(const wchar_t* name) override;

    void SetText(const wchar_t* text) override;
    void SetFixedWidth(int cx) override;
    void SetFixedHeight(int cy) override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    SIZE EstimateSize(SIZE available) override;
    void PaintText(HDC hDC) override;

    UINT GetTextStyle() const { return m_uTextStyle; }
    void SetTextStyle(UINT style);
    int GetFont() const { return m_iFont; }
    void SetFont(int index);
    DWORD GetTextColor() const { return m_dwTextColor; }
    void SetTextColor(DWORD color);
    DWORD GetDisabledTextColor() const { return m_dwDisabledTextColor; }
    void SetDisabledTextColor(DWORD color);
    RECT GetTextPadding() const { return Scaled(m_rcTextPadding); }  // device pixels
    void SetTextPadding(RECT padding);
    bool IsMultiLine() const { return (m_uTextStyle & DT_SINGLELINE) == 0; }
    void SetMultiLine(bool multiLine);
    bool IsShowHtml() const { return m_bShowHtml; }
    void SetShowHtml(bool showHtml = true);
    int GetMinWidthEx() const { return m_nMinWidthEx; }
    int GetMaxWidthEx() const { return m_nMaxWidthEx; }

protected:
    // The text colour for painting: 0 means the window's default, remembered on first use.
    DWORD ResolveTextColor();
    DWORD ResolveDisabledTextColor();
    // Draws text in rc with the label's font and style, plain or html.
    void DrawLabelText(HDC hDC, RECT rc, const wchar_t* text, DWORD color, UINT style);
    void InvalidateEstimate() { m_bNeedEstimateSize = true; }
    // Whether the room the label asks of its layout follows its text. A single-line label
    // of fixed width asks the same whatever it says; a class that measures otherwise says so.
    virtual bool SizeFollowsText() const { return IsMultiLine() || m_cxyFixed.cx <= 0; }

    int m_iFont = -1;
    DWORD m_dwTextColor = 0;
    DWORD m_dwDisabledTextColor = 0;
    RECT m_rcTextPadding{};
    int m_iEstimateDpi = 96;  // the scale m_cxyEstimate was measured at
    UINT m_uTextStyle = DT_VCENTER | DT_SINGLELINE;
    bool m_bShowHtml = false;
    int m_nMinWidthEx = 0;
    int m_nMaxWidthEx = 0;
    SIZE m_cxyEstimate{};
    SIZE m_szAvailableLast{};
    bool m_bNeedEstimateSize = true;
};

}  // namespace ui
