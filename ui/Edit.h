// A single-line text field. It draws itself while unfocused; with the focus a
// native edit window opens over its text rectangle and hands the text back as the
// user types ("textchanged", "return").
#pragma once

#include "ui/Label.h"

namespace ui {

// Opened and owned by the control's focus handling; a CEditUI only points at it.
class CEditWnd;

class CEditUI : public CLabelUI {
public:
    CEditUI();
    ~CEditUI() override;

    const wchar_t* GetClass() const override;
    void* GetInterface(const wchar_t* name) override;
    UINT GetControlFlags() const override;
    HWND GetNativeWindow() const override;

    void SetEnabled(bool enable = true) override;
    void SetVisible(bool visible = true) override;
    void SetInternVisible(bool visible = true) override;
    void SetText(const wchar_t* text) override;
    // Returns true.
    bool SizeFollowsText() const override { return true; }
    void SetPos(RECT rc, bool needInvalidate = true) override;
    void DoEvent(TControlEvent& event) override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    SIZE EstimateSize(SIZE available) override;
    void PaintStatusImage(HDC hDC) override;
    void PaintText(HDC hDC) override;
    void PaintBorder(HDC hDC) override;

    void SetReadOnly(bool readOnly);
    bool IsReadOnly() const { return m_bReadOnly; }
    void SetNumberOnly(bool numberOnly) { m_bNumberOnly = numberOnly; }
    void SetMaxChar(UINT maxChar);
    UINT GetMaxChar() const { return m_uMaxChar; }
    void SetPasswordMode(bool password);
    bool IsPasswordMode() const { return m_bPasswordMode; }
    void SetPasswordChar(wchar_t ch) { m_cPasswordChar = ch; }
    void SetAutoSelAll(bool autoSelAll) { m_bAutoSelAll = autoSelAll; }
    void SetSel(long start, long end);
    void SetNativeEditBkColor(DWORD color) { m_dwEditBkColor = color; }
    DWORD GetNativeEditBkColor() const { return m_dwEditBkColor; }
    DWORD GetCaretColor() const { return m_dwCaretColor; }
    void SetNormalImage(const wchar_t* image) { SetDrawInfoString(m_diNormal, image); }
    void SetHotImage(const wchar_t* image) { SetDrawInfoString(m_diHot, image); }
    void SetFocusedImage(const wchar_t* image) { SetDrawInfoString(m_diFocused, image); }
    void SetDisabledImage(const wchar_t* image) { SetDrawInfoString(m_diDisabled, image); }

    // The item rectangle minus the text padding, where the native window sits.
    RECT GetTextRect() const;

private:
    // CEditWnd reads the flags below when it creates the window, writes m_sText as the user types,
    // and clears m_pWindow when its window is destroyed.
    friend class CEditWnd;
    void OpenNativeWindow();
    void CloseNativeWindow();

    // Non-null from a successful open until the window's WM_NCDESTROY.
    CEditWnd* m_pWindow = nullptr;
    // Passed to the native window as EM_LIMITTEXT.
    UINT m_uMaxChar = 255;
    bool m_bReadOnly = false;
    // Like the password mode, this takes effect only when the native window is next created.
    bool m_bNumberOnly = false;
    bool m_bPasswordMode = false;
    wchar_t m_cPasswordChar = L'*';
    bool m_bAutoSelAll = false;
    // 0xFFFFFFFF is unset and gives the system edit background. An alpha of 255 is a solid colour;
    // anything lower is blended over the window below.
    DWORD m_dwEditBkColor = 0xFFFFFFFF;
    DWORD m_dwCaretColor = 0xFF000000;
    // Zero draws no hot border.
    DWORD m_dwHotBorderColor = 0;
    UINT m_uButtonState = 0;
    TDrawInfo m_diNormal;
    TDrawInfo m_diHot;
    TDrawInfo m_diFocused;
    TDrawInfo m_diDisabled;
    // Holds all four states in one image; see PaintStatusImage.
    TDrawInfo m_diStandard;
};

}  // namespace ui
