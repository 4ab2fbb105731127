/*
 * Draws a control's text, plain or through DrawHtmlText, and measures the size it needs.
 * EstimateSize lays the text out with DT_CALCRECT and caches the result. Setters that change the
 * measure drop that cache, while those that change only the look just repaint. Colours left at
 * zero are filled in from the window's defaults on first paint, and markup attributes reach the
 * setters through SetAttribute.
 */
#include "ui/Label.h"

#include <cwchar>

#include "ui/Gdi.h"
#include "ui/RenderHelper.h"
#include "ui/WindowManager.h"

namespace ui {

namespace {

// The window's device context for measuring, or a screen-compatible one while the
// window has none yet.
class MeasureDC {
public:
    // The owned DC is created only when there is no manager or no paint DC. It is deleted with
    // this object, so the handle from get must not be used after it.
    explicit MeasureDC(CWindowManagerUI* manager) : dc_(manager != nullptr ? manager->GetPaintDC() : nullptr) {
        if (dc_ == nullptr) dc_ = owned_.create(nullptr);
    }
    HDC get() const { return dc_; }

private:
    OwnedMemoryDC owned_;
    HDC dc_ = nullptr;
};

// Cached font metrics win. Otherwise the font, or the stock GUI font when none resolves, is
// selected just long enough to read its height, and the DC's previous object is put back.
int FontHeight(CWindowManagerUI* manager, int font, HDC dc) {
    if (manager != nullptr) {
        TFontInfo* info = manager->GetFontInfo(font);
        if (info != nullptr && info->tm.tmHeight > 0) return info->tm.tmHeight;
    }
    HFONT handle = manager != nullptr ? manager->GetFont(font) : nullptr;
    if (handle == nullptr) handle = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    HGDIOBJ old = ::SelectObject(dc, handle);
    TEXTMETRICW tm{};
    ::GetTextMetricsW(dc, &tm);
    ::SelectObject(dc, old);
    return tm.tmHeight;
}

}  // namespace

CLabelUI::CLabelUI() = default;

const wchar_t* CLabelUI::GetClass() const { return L"Label"; }

void* CLabelUI::GetInterface(const wchar_t* name) {
    if (name != nullptr && wcscmp(name, L"Label") == 0) return this;
    return CControlUI::GetInterface(name);
}

void CLabelUI::SetText(const wchar_t* text) {
    // A download's figures change several times a second: where the text cannot move
    // anything, the label repaints alone instead of laying out its parent's whole area.
    if (!SizeFollowsText()) {
        // Null counts as empty, and an unchanged text returns before any repaint.
        if (text == nullptr) text = L"";
        if (m_sText == text) return;
        m_sText = text;
        Invalidate();
        return;
    }
    // Text that can move the layout goes through the base setter and drops the cached size, so the
    // next EstimateSize measures again.
    CControlUI::SetText(text);
    InvalidateEstimate();
}

void CLabelUI::SetFixedWidth(int cx) {
    // The cache is dropped before the base setter runs, so a measure taken during that call starts
    // afresh.
    InvalidateEstimate();
    CControlUI::SetFixedWidth(cx);
}

void CLabelUI::SetFixedHeight(int cy) {
    InvalidateEstimate();
    CControlUI::SetFixedHeight(cy);
}

void CLabelUI::SetTextStyle(UINT style) {
    m_uTextStyle = style;
    Invalidate();
}

void CLabelUI::SetFont(int index) {
    m_iFont = index;
    InvalidateEstimate();
    Invalidate();
}

void CLabelUI::SetTextColor(DWORD color) {
    m_dwTextColor = color;
    Invalidate();
}

void CLabelUI::SetDisabledTextColor(DWORD color) {
    m_dwDisabledTextColor = color;
    Invalidate();
}

void CLabelUI::SetTextPadding(RECT padding) {
    m_rcTextPadding = padding;
    InvalidateEstimate();
    Invalidate();
}

void CLabelUI::SetMultiLine(bool multiLine) {
    if (multiLine) {
        // Multi-line drops DT_SINGLELINE and adds word breaking; EstimateSize then measures at the
        // width it is offered.
        m_uTextStyle &= ~DT_SINGLELINE;
        m_uTextStyle |= DT_WORDBREAK;
    } else {
        m_uTextStyle |= DT_SINGLELINE;
    }
    InvalidateEstimate();
    Invalidate();
}

void CLabelUI::SetShowHtml(bool showHtml) {
    // The same value returns before any re-measure or repaint.
    if (m_bShowHtml == showHtml) return;
    m_bShowHtml = showHtml;
    InvalidateEstimate();
    Invalidate();
}

void CLabelUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    // An attribute missing a name or a value is ignored without reaching the base.
    if (name == nullptr || value == nullptr) return;
    if (wcscmp(name, L"align") == 0) {
        // Keywords are found as substrings and applied in the order left, center, right, so the
        // last one present wins: "center right" ends as DT_RIGHT alone. left clears both bits,
        // since DT_LEFT is zero.
        if (wcsstr(value, L"left") != nullptr) m_uTextStyle &= ~(DT_CENTER | DT_RIGHT);
        if (wcsstr(value, L"center") != nullptr) {
            m_uTextStyle &= ~DT_RIGHT;
            m_uTextStyle |= DT_CENTER;
        }
        if (wcsstr(value, L"right") != nullptr) {
            m_uTextStyle &= ~DT_CENTER;
            m_uTextStyle |= DT_RIGHT;
        }
        Invalidate();
    } else if (wcscmp(name, L"valign") == 0) {
        // The same rule applies vertically; only "vcenter" centres, and "top" clears both bits
        // since DT_TOP is zero.
        if (wcsstr(value, L"top") != nullptr) m_uTextStyle &= ~(DT_VCENTER | DT_BOTTOM);
        if (wcsstr(value, L"vcenter") != nullptr) {
            m_uTextStyle &= ~DT_BOTTOM;
            m_uTextStyle |= DT_VCENTER;
        }
        if (wcsstr(value, L"bottom") != nullptr) {
            m_uTextStyle &= ~DT_VCENTER;
            m_uTextStyle |= DT_BOTTOM;
        }
        Invalidate();
    } else if (wcscmp(name, L"endellipsis") == 0) {
        if (attr::IsTrue(value)) {
            m_uTextStyle |= DT_END_ELLIPSIS;
        } else {
            m_uTextStyle &= ~DT_END_ELLIPSIS;
        }
        Invalidate();
    } else if (wcscmp(name, L"font") == 0) {
        SetFont(attr::ParseInt(value));
    } else if (wcscmp(name, L"textcolor") == 0) {
        SetTextColor(CWindowManagerUI::ParseColor(value));
    } else if (wcscmp(name, L"disabledtextcolor") == 0) {
        SetDisabledTextColor(CWindowManagerUI::ParseColor(value));
    } else if (wcscmp(name, L"textpadding") == 0) {
        SetTextPadding(attr::ParseRect(value));
    } else if (wcscmp(name, L"multiline") == 0) {
        SetMultiLine(attr::IsTrue(value));
    } else if (wcscmp(name, L"showhtml") == 0) {
        SetShowHtml(attr::IsTrue(value));
    } else if (wcscmp(name, L"minwidthex") == 0) {
        m_nMinWidthEx = attr::ParseInt(value);
        InvalidateEstimate();
    } else if (wcscmp(name, L"maxwidthex") == 0) {
        m_nMaxWidthEx = attr::ParseInt(value);
        InvalidateEstimate();
    } else if (wcscmp(name, L"enabledeffect") == 0 || wcscmp(name, L"enabledluminous") == 0 ||
               wcscmp(name, L"luminousfuzzy") == 0 || wcscmp(name, L"gradientangle") == 0 ||
               wcscmp(name, L"gradientlength") == 0 || wcscmp(name, L"enabledstroke") == 0 ||
               wcscmp(name, L"enabledshadow") == 0 || wcscmp(name, L"shadowoffset") == 0 ||
               wcscmp(name, L"textcolor1") == 0 || wcscmp(name, L"textshadowcolora") == 0 ||
               wcscmp(name, L"textshadowcolorb") == 0 || wcscmp(name, L"strokecolor") == 0) {
        // Text effects: no skin uses them; accepted so they do not land among the
        // custom attributes.
    } else {
        CControlUI::SetAttribute(name, value);
    }
}

SIZE CLabelUI::EstimateSize(SIZE available) {
    const SIZE fixed = Scaled(m_cxyFixed);
    // When both fixed sides are set, the scaled fixed size is returned without measuring.
    if (fixed.cx > 0 && fixed.cy > 0) return fixed;
    const bool multiLine = (m_uTextStyle & DT_SINGLELINE) == 0;
    // Wrapped text depends on the width offered, so a new available size forces a measure.
    // Single-line text keeps its cache whatever size is offered.
    if (multiLine && (available.cx != m_szAvailableLast.cx || available.cy != m_szAvailableLast.cy)) {
        m_bNeedEstimateSize = true;
    }
    // A measure taken at another scale no longer fits.
    const int dpi = m_pManager != nullptr ? m_pManager->GetDpi() : 96;
    if (dpi != m_iEstimateDpi) m_bNeedEstimateSize = true;
    m_iEstimateDpi = dpi;
    if (!m_bNeedEstimateSize) return m_cxyEstimate;
    m_bNeedEstimateSize = false;
    m_szAvailableLast = available;

    MeasureDC dc(m_pManager);
    const RECT pad = GetTextPadding();
    // Horizontal alignment bits are cleared and DT_CALCRECT is added, so the calls below only
    // resize rc and draw nothing.
    const UINT style = (m_uTextStyle & ~(DT_CENTER | DT_RIGHT)) | DT_CALCRECT;
    SIZE size{};
    if (!multiLine) {
        size.cy = fixed.cy;
        // An unfixed height is the font height plus Scaled(8) plus vertical padding. A 16-pixel
        // font with padding 2 and 2, where Scaled(8) is 8, gives 28.
        if (size.cy == 0) size.cy = FontHeight(m_pManager, m_iFont, dc.get()) + Scaled(8) + pad.top + pad.bottom;
        size.cx = fixed.cx;
        if (size.cx == 0) {
            // The text is measured in a 9999-wide box so that it fits uncut. The width is what
            // DT_CALCRECT leaves in rc, plus the horizontal padding.
            RECT rc{0, 0, 9999, size.cy};
            if (m_bShowHtml) {
                int links = 0;
                CRenderHelper::DrawHtmlText(dc.get(), m_pManager, rc, m_sText, 0, nullptr, nullptr, links, m_iFont,
                                            style);
            } else {
                CRenderHelper::DrawText(dc.get(), m_pManager, rc, m_sText, 0, m_iFont, style);
            }
            size.cx = rc.right - rc.left + pad.left + pad.right;
        }
    } else {
        size.cx = fixed.cx != 0 ? fixed.cx : available.cx;
        // Wrapped text is laid out within the available width less the padding, in a box 9999
        // tall, with vertical alignment cleared. The height is the laid-out height plus the
        // vertical padding.
        RECT rc{pad.left, 0, available.cx - pad.right, 9999};
        const UINT multiStyle = style & ~(DT_VCENTER | DT_BOTTOM);
        if (m_bShowHtml) {
            int links = 0;
            CRenderHelper::DrawHtmlText(dc.get(), m_pManager, rc, m_sText, 0, nullptr, nullptr, links, m_iFont,
                                        multiStyle);
        } else {
            CRenderHelper::DrawText(dc.get(), m_pManager, rc, m_sText, 0, m_iFont, multiStyle);
        }
        size.cy = rc.bottom - rc.top + pad.top + pad.bottom;
    }
    // The minimum width always applies, the maximum only when it is positive; neither is scaled
    // here.
    if (size.cx < m_nMinWidthEx) size.cx = m_nMinWidthEx;
    if (m_nMaxWidthEx > 0 && size.cx > m_nMaxWidthEx) size.cx = m_nMaxWidthEx;
    m_cxyEstimate = size;
    return size;
}

DWORD CLabelUI::ResolveTextColor() {
    // Zero means unset: the window's default is taken on first use and kept in the field, so a
    // later change of the default does not reach this label.
    if (m_dwTextColor == 0 && m_pManager != nullptr) m_dwTextColor = m_pManager->GetDefaultFontColor();
    return m_dwTextColor;
}

DWORD CLabelUI::ResolveDisabledTextColor() {
    if (m_dwDisabledTextColor == 0 && m_pManager != nullptr) {
        m_dwDisabledTextColor = m_pManager->GetDefaultDisabledColor();
    }
    return m_dwDisabledTextColor;
}

void CLabelUI::DrawLabelText(HDC hDC, RECT rc, const wchar_t* text, DWORD color, UINT style) {
    if (m_bShowHtml) {
        int links = 0;
        CRenderHelper::DrawHtmlText(hDC, m_pManager, rc, text, color, nullptr, nullptr, links, m_iFont, style);
    } else {
        CRenderHelper::DrawText(hDC, m_pManager, rc, text, color, m_iFont, style);
    }
}

void CLabelUI::PaintText(HDC hDC) {
    // Both colours are resolved before the empty-text return, so they are cached even while
    // nothing is drawn.
    const DWORD textColor = ResolveTextColor();
    const DWORD disabledColor = ResolveDisabledTextColor();
    if (m_sText.IsEmpty()) return;
    RECT rc = m_rcItem;
    rc.left += GetTextPadding().left;
    rc.right -= GetTextPadding().right;
    rc.top += GetTextPadding().top;
    rc.bottom -= GetTextPadding().bottom;
    // A disabled label draws in the disabled colour, using the label's own style, alignment
    // included.
    DrawLabelText(hDC, rc, m_sText, IsEnabled() ? textColor : disabledColor, m_uTextStyle);
}

}  // namespace ui
