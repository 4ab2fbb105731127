// A read-mostly rich text box drawn by the windowless rich-edit text services of
// "msftedit.dll" over its text rectangle, scrolled through the container's own
// vertical scroll bar.
#pragma once

#include "ui/Container.h"

struct ITextServices;

namespace ui {

class CTxtWinHost;

class CRichEditUI : public CContainerUI {
public:
    CRichEditUI();
    ~CRichEditUI() override;

    const wchar_t* GetClass() const override;
    void* GetInterface(const wchar_t* name) override;
    UINT GetControlFlags() const override;

    void DoInit() override;
    void SetText(const wchar_t* text) override;
    CWideString GetText() const override;
    void SetEnabled(bool enable = true) override;
    void SetPos(RECT rc, bool needInvalidate = true) override;
    void DoEvent(TControlEvent& event) override;
    bool Paint(HDC hDC, const RECT& rcPaint, CControlUI* stopControl) override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    // Answers "wanttab", "wantreturn", "readonly" as "true" or "false".
    CWideString GetAttribute(const wchar_t* name) override;

    SIZE GetScrollPos() const override;
    SIZE GetScrollRange() const override;
    void SetScrollPos(SIZE pos, bool notify = true) override;
    void LineUp() override;
    void LineDown() override;
    void PageUp() override;
    void PageDown() override;
    void HomeUp() override;
    void EndDown() override;
    void LineLeft() override;
    void LineRight() override;
    void PageLeft() override;
    void PageRight() override;
    void HomeLeft() override;
    void EndRight() override;

    bool IsReadOnly() const { return m_bReadOnly; }
    void SetReadOnly(bool readOnly);
    void SetTextColor(DWORD color);
    DWORD GetTextColor() const { return m_dwTextColor; }
    void SetFont(int index);
    int GetFont() const { return m_iFont; }
    RECT GetTextPadding() const { return Scaled(m_rcTextPadding); }  // device pixels
    void SetTextPadding(RECT padding);
    bool IsWantTab() const { return m_bWantTab; }
    // True once the text services exist (msftedit.dll and CreateTextServices found).
    bool HasTextServices() const { return m_pServices != nullptr; }
    // Sends a message to the text services; 0 without them.
    LRESULT TxSendMessage(UINT msg, WPARAM wParam, LPARAM lParam) const;

    // The item rectangle minus the text padding and the visible vertical bar.
    RECT GetTextRect() const;

private:
    friend class CTxtWinHost;
    bool CreateServices();
    void StartServices();
    void ReleaseServices();
    void PlaceScrollBar();

    CTxtWinHost* m_pHost = nullptr;
    ITextServices* m_pServices = nullptr;
    bool m_bActive = false;  // in-place active over the text rectangle
    bool m_bServicesTried = false;  // created, or failed once and logged: never again
    DWORD m_dwStyle = ES_MULTILINE;
    bool m_bVScrollBar = false;
    bool m_bHScrollBar = false;
    bool m_bAutoVScroll = false;
    bool m_bAutoHScroll = false;
    bool m_bWantTab = true;
    bool m_bWantReturn = true;
    bool m_bWantCtrlReturn = true;
    bool m_bTransparent = true;
    bool m_bRich = true;
    bool m_bReadOnly = false;
    bool m_bPassword = false;
    bool m_bWordWrap = false;
    LONG m_lTextLimit = 0x7FFF;
    int m_iFont = -1;
    DWORD m_dwTextColor = 0;
    RECT m_rcTextPadding{};
    int m_iFormatDpi = 96;  // the window scale the text's formats were made at
};

}  // namespace ui
