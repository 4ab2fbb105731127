/*
 * CProgressUI is a label that also holds a range (minimum, maximum, value) and a fore colour and
 * fore image. Each setter stores its value and invalidates the control, and SetAttribute routes
 * the skin's attribute names to those setters, leaving unknown names to the label. At paint time
 * GetFilledRect turns the range into the filled part of the control. PaintStatusImage fills that
 * part with the fore colour and then draws the fore image into it.
 */
#include "ui/Progress.h"

#include <cwchar>

#include "ui/RenderHelper.h"
#include "ui/WindowManager.h"

namespace ui {

CProgressUI::CProgressUI() {
    m_uTextStyle = DT_SINGLELINE | DT_CENTER;
    m_cxyFixed.cy = 12;
}

const wchar_t* CProgressUI::GetClass() const { return L"Progress"; }

void* CProgressUI::GetInterface(const wchar_t* name) {
    if (name != nullptr && wcscmp(name, L"Progress") == 0) return this;
    return CLabelUI::GetInterface(name);
}

void CProgressUI::SetHorizontal(bool horizontal) {
    if (m_bHorizontal == horizontal) return;
    m_bHorizontal = horizontal;
    Invalidate();
}

void CProgressUI::SetMinValue(int value) {
    m_nMin = value;
    Invalidate();
}

void CProgressUI::SetMaxValue(int value) {
    m_nMax = value;
    Invalidate();
}

// The value is clamped only against the range in force now, and the minimum wins when the maximum
// is below it. A later SetMinValue or SetMaxValue does not clamp it again; GetFilledRect clamps
// once more when it paints.
void CProgressUI::SetValue(int value) {
    if (value > m_nMax) value = m_nMax;
    if (value < m_nMin) value = m_nMin;
    m_nValue = value;
    Invalidate();
}

void CProgressUI::SetForeImage(const wchar_t* image) { SetDrawInfoString(m_diFore, image); }

void CProgressUI::SetForeColor(DWORD color) {
    m_dwForeColor = color;
    Invalidate();
}

void CProgressUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (name == nullptr || value == nullptr) return;
    if (wcscmp(name, L"foreimage") == 0) {
        SetForeImage(value);
    } else if (wcscmp(name, L"forecolor") == 0) {
        SetForeColor(CWindowManagerUI::ParseColor(value));
    } else if (wcscmp(name, L"hor") == 0) {
        SetHorizontal(attr::IsTrue(value));
    } else if (wcscmp(name, L"min") == 0) {
        SetMinValue(attr::ParseInt(value));
    } else if (wcscmp(name, L"max") == 0) {
        SetMaxValue(attr::ParseInt(value));
    } else if (wcscmp(name, L"value") == 0) {
        SetValue(attr::ParseInt(value));
    } else {
        CLabelUI::SetAttribute(name, value);
    }
}

// For example, min 0, max 100, value 25 and a width of 200 give a horizontal fill of
// {0,0,50,height}. Vertically, with a height of 40, the fill grows up from the bottom: top =
// (100-25)*40/100 = 30. The products are taken in 64 bits so that large ranges times pixel sizes
// cannot overflow int.
RECT CProgressUI::GetFilledRect() const {
    int maximum = m_nMax;
    // When min is at or above max, the span becomes 1, so the division never sees zero.
    if (m_nMin >= maximum) maximum = m_nMin + 1;
    int value = m_nValue;
    if (value > maximum) value = maximum;
    if (value < m_nMin) value = m_nMin;
    const int width = m_rcItem.right - m_rcItem.left;
    const int height = m_rcItem.bottom - m_rcItem.top;
    const long long span = static_cast<long long>(maximum) - m_nMin;
    if (m_bHorizontal) {
        return RECT{0, 0, static_cast<int>(width * (static_cast<long long>(value) - m_nMin) / span), height};
    }
    return RECT{0, static_cast<int>((static_cast<long long>(maximum) - value) * height / span), width, height};
}

void CProgressUI::PaintStatusImage(HDC hDC) {
    const RECT filled = GetFilledRect();
    // A fore colour of 0 means that no colour fill is drawn.
    if (m_dwForeColor != 0) {
        RECT rc = filled;
        ::OffsetRect(&rc, m_rcItem.left, m_rcItem.top);
        CRenderHelper::DrawColor(hDC, rc, m_dwForeColor);
    }
    if (m_diFore.sDrawString.IsEmpty()) return;
    // The destination follows the filled part, so the image's corners keep the
    // bar's ends while it grows. An empty bar draws no image.
    if (!CRenderHelper::DrawImageInfo(nullptr, m_pManager, m_rcItem, m_rcPaint, m_diFore)) return;
    if (filled.right <= filled.left || filled.bottom <= filled.top) return;
    // rcDest is written after the load so that the load's scaling does not touch it. A reload
    // parses the string again and resets rcDest, and the next paint writes it once more.
    m_diFore.rcDest = filled;
    DrawImage(hDC, m_diFore);
}

}  // namespace ui
