// A clickable text control: state images and colours for hot, pushed, focused and
// disabled, an optional hover fade, and the "click" notification.
#pragma once

#include "ui/Label.h"

namespace ui {

// Button control built on the label: the label supplies text and base painting, and this class
// adds state tracking and state-dependent images, colours and border.
class CButtonUI : public CLabelUI {
public:
    // The timer id the button's DoEvent treats as a fade step; other timer ids go to the label.
    static constexpr UINT kFadeTimerId = 11;
    // Interval passed to SetTimer for each fade step. Fading from 255 to 0 takes ceil(255 /
    // fadedelta) steps, which is five at delta 51.
    static constexpr UINT kFadeElapse = 30;

    CButtonUI();

    const wchar_t* GetClass() const override;
    void* GetInterface(const wchar_t* name) override;
    UINT GetControlFlags() const override;
    bool Activate() override;
    void SetEnabled(bool enable = true) override;
    void DoEvent(TControlEvent& event) override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    void PaintStateBkColor(HDC hDC) override;
    void PaintStatusImage(HDC hDC) override;
    void PaintText(HDC hDC) override;
    void PaintBorder(HDC hDC) override;

    // Raw UISTATE_* bit mask as last set by DoEvent or by painting.
    UINT GetButtonState() const { return m_uButtonState; }

    void SetHotTextColor(DWORD color) { m_dwHotTextColor = color; }
    DWORD GetHotTextColor() const { return m_dwHotTextColor; }
    void SetPushedTextColor(DWORD color) { m_dwPushedTextColor = color; }
    DWORD GetPushedTextColor() const { return m_dwPushedTextColor; }
    void SetFocusedTextColor(DWORD color) { m_dwFocusedTextColor = color; }
    DWORD GetFocusedTextColor() const { return m_dwFocusedTextColor; }
    void SetHotBkColor(DWORD color) { m_dwHotBkColor = color; }
    DWORD GetHotBkColor() const { return m_dwHotBkColor; }
    void SetPushedBkColor(DWORD color) { m_dwPushedBkColor = color; }
    void SetDisabledBkColor(DWORD color) { m_dwDisabledBkColor = color; }
    void SetHotBorderColor(DWORD color) { m_dwHotBorderColor = color; }

    void SetNormalImage(const wchar_t* image) { SetDrawInfoString(m_diNormal, image); }
    void SetHotImage(const wchar_t* image) { SetDrawInfoString(m_diHot, image); }
    void SetPushedImage(const wchar_t* image) { SetDrawInfoString(m_diPushed, image); }
    void SetFocusedImage(const wchar_t* image) { SetDrawInfoString(m_diFocused, image); }
    void SetDisabledImage(const wchar_t* image) { SetDrawInfoString(m_diDisabled, image); }
    void SetHotForeImage(const wchar_t* image) { SetDrawInfoString(m_diHotFore, image); }
    void SetStandardImage(const wchar_t* image) { SetDrawInfoString(m_diStandard, image); }
    void SetForeImage(const wchar_t* image) { SetDrawInfoString(m_diFore, image); }
    void SetShowCursor(bool show) { m_bShowCursor = show; }
    // Only the step size changes here; a fade already running keeps its timer.
    void SetFadeDelta(BYTE delta) { m_uFadeDelta = delta; }
    // 255 means fully settled out of the hot look; 0 means fully hot.
    BYTE GetFadeAlpha() const { return m_uFadeAlpha; }

protected:
    // Draws an image at the given fade; the record's own fade is restored after.
    bool DrawImageFaded(HDC hDC, TDrawInfo& info, BYTE fade);
    // The state image of an unselected button; never pushed when noPushed is set.
    // True when a hot fore image was drawn, which ends the image step.
    bool PaintButtonImages(HDC hDC, bool noPushed);
    // Draws the given fore image and then the red badge when showred is set.
    void PaintForeAndBadge(HDC hDC, TDrawInfo& foreImage);
    // Chooses the text colour from the state bits; noPushed ignores the pushed colour.
    DWORD ButtonTextColor(bool noPushed);
    // Draws the text inside the text padding, split into rows when drawmulline applies.
    void PaintButtonText(HDC hDC, DWORD color);
    void StartFade();

    // Bit mask of UISTATE_* values.
    UINT m_uButtonState = 0;
    bool m_bShowCursor = false;
    // Turns on drawing of m_diRed over the button.
    bool m_bShowRed = false;
    bool m_bDrawMultiLine = false;
    // Alpha change per fade tick; 0 disables the fade entirely.
    BYTE m_uFadeDelta = 0;
    // Starts at 255, the fully non-hot end of the fade.
    BYTE m_uFadeAlpha = 255;
    // Each colour below uses 0 to mean unset, so it is skipped when painting.
    DWORD m_dwHotTextColor = 0;
    DWORD m_dwPushedTextColor = 0;
    DWORD m_dwFocusedTextColor = 0;
    DWORD m_dwHotBkColor = 0;
    DWORD m_dwPushedBkColor = 0;
    DWORD m_dwDisabledBkColor = 0;
    DWORD m_dwHotBorderColor = 0;
    TDrawInfo m_diNormal;
    TDrawInfo m_diHot;
    TDrawInfo m_diPushed;
    TDrawInfo m_diFocused;
    TDrawInfo m_diDisabled;
    TDrawInfo m_diHotFore;
    // A single image holding states 0 to 3 (normal, hot, pushed, disabled), used when the
    // dedicated image is absent.
    TDrawInfo m_diStandard;
    // Badge image, drawn only while m_bShowRed is set.
    TDrawInfo m_diRed;
    TDrawInfo m_diFore;  // "foreimage"
};

}  // namespace ui
