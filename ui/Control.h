// The base of every element of a window's control tree: identity, geometry and
// sizing rules, visibility and input flags, background and border, and the virtual
// operations through which the manager lays out, paints and feeds events, and
// through which the dialog builder applies markup attributes.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

#include "ui/DrawInfo.h"
#include "ui/UIEvents.h"
#include "ui/UIString.h"

namespace ui {

class CWindowManagerUI;
class CRenderClip;
class CBackdrop;

// A delegate receives the control (init, size, paint, destroy) or the event or
// notification; answering false stops the event or the paint.
using CDelegateBase = std::function<bool(void*)>;

class CEventSource {
public:
    void operator+=(CDelegateBase delegate) { m_delegates.push_back(std::move(delegate)); }
    void Clear() { m_delegates.clear(); }
    bool IsEmpty() const { return m_delegates.empty(); }
    // Runs every delegate; false as soon as one answers false.
    bool operator()(void* param) const;

private:
    std::vector<CDelegateBase> m_delegates;
};

// Fractions of the parent's size added to a floating control's edges.
struct TPercentInfo {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

class CControlUI {
public:
    CControlUI();
    CControlUI(const CControlUI&) = delete;
    CControlUI& operator=(const CControlUI&) = delete;

    virtual void Delete();
    virtual ~CControlUI();

    virtual CWideString GetName() const;
    virtual void SetName(const wchar_t* name);
    virtual const wchar_t* GetClass() const;
    virtual void* GetInterface(const wchar_t* name);
    virtual UINT GetControlFlags() const;
    virtual HWND GetNativeWindow() const;
    virtual bool Activate();

    virtual CWindowManagerUI* GetManager() const;
    virtual void SetManager(CWindowManagerUI* manager, CControlUI* parent, bool init = true);
    virtual CControlUI* GetParent() const;
    virtual CControlUI* GetCover() const;
    virtual void SetCover(CControlUI* cover);

    virtual CWideString GetText() const;
    virtual void SetText(const wchar_t* text);

    virtual const RECT& GetPos() const;
    virtual RECT GetRelativePos() const;  // relative to the parent's top-left
    virtual RECT GetClientPos() const;
    virtual void SetPos(RECT rc, bool needInvalidate = true);
    virtual void Move(SIZE offset, bool needInvalidate = true);
    virtual int GetWidth() const;
    virtual int GetHeight() const;
    virtual int GetX() const;
    virtual int GetY() const;
    virtual RECT GetPadding() const;
    virtual void SetPadding(RECT padding);
    virtual SIZE GetFixedXY() const;
    virtual void SetFixedXY(SIZE xy);
    virtual TPercentInfo GetFloatPercent() const;
    virtual void SetFloatPercent(TPercentInfo percent);
    virtual int GetFixedWidth() const;
    virtual void SetFixedWidth(int cx);
    virtual int GetFixedHeight() const;
    virtual void SetFixedHeight(int cy);
    virtual int GetMinWidth() const;
    virtual void SetMinWidth(int cx);
    virtual int GetMaxWidth() const;
    virtual void SetMaxWidth(int cx);
    virtual int GetMinHeight() const;
    virtual void SetMinHeight(int cy);
    virtual int GetMaxHeight() const;
    virtual void SetMaxHeight(int cy);

    virtual CWideString GetToolTip() const;
    virtual void SetToolTip(const wchar_t* text);
    virtual void SetToolTipWidth(int width);
    virtual int GetToolTipWidth() const;
    virtual wchar_t GetShortcut() const;
    virtual void SetShortcut(wchar_t ch);
    virtual bool IsContextMenuUsed() const;
    virtual void SetContextMenuUsed(bool used);
    virtual const CWideString& GetUserData() const;
    virtual void SetUserData(const wchar_t* text);
    virtual UINT_PTR GetTag() const;
    virtual void SetTag(UINT_PTR tag);

    virtual bool IsVisible() const;  // visible and not hidden by an ancestor
    virtual void SetVisible(bool visible = true);
    virtual void SetVisibleKeepFocus(bool visible = true);
    virtual void SetInternVisible(bool visible = true);
    virtual bool IsEnabled() const;
    virtual void SetEnabled(bool enable = true);
    virtual bool IsMouseEnabled() const;
    virtual void SetMouseEnabled(bool enable = true);
    virtual bool IsKeyboardEnabled() const;
    virtual void SetKeyboardEnabled(bool enable = true);
    virtual bool IsFocused() const;
    virtual void SetFocus();
    virtual bool IsFloat() const;
    virtual void SetFloat(bool floating = true);

    virtual CControlUI* FindControl(FINDCONTROLPROC proc, LPVOID data, UINT flags);

    virtual void Init();
    virtual void DoInit();
    virtual void Event(TControlEvent& event);
    virtual void DoEvent(TControlEvent& event);

    virtual CWideString GetAttribute(const wchar_t* name);
    virtual void SetAttribute(const wchar_t* name, const wchar_t* value);
    virtual CWideString GetAttributeList(bool ignoreDefault = true);
    virtual void ApplyAttributeList(const wchar_t* list);

    virtual SIZE EstimateSize(SIZE available);

    // False when painting must stop (the stop control was reached).
    virtual bool DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* stopControl);
    // Walks what DoPaint would paint within clip, in the same order, for the window's
    // backdrop (Backdrop.h).
    virtual void PlanBackdrop(CBackdrop& plan, const RECT& clip);
    // Whether gaining or losing the focus changes the own layer (background, image,
    // border): only a focus border colour over a border does.
    bool FocusShowsInOwnLayer() const { return m_dwFocusBorderColor != 0 && m_rcBorderSize.left > 0; }
    virtual bool Paint(HDC hDC, const RECT& rcPaint, CControlUI* stopControl);
    virtual void PaintBkColor(HDC hDC);
    virtual void PaintBkImage(HDC hDC);
    virtual void PaintStatusImage(HDC hDC);
    virtual void PaintStateBkColor(HDC hDC);
    virtual void PaintText(HDC hDC);
    virtual void PaintBorder(HDC hDC);
    virtual void DoPostPaint(HDC hDC, const RECT& rcPaint);

    // ---- non-virtual operations ----
    void Invalidate();
    // The control's area is painted again; its own look has not changed (a layout).
    void InvalidateArea();
    bool IsUpdateNeeded() const { return m_bUpdateNeeded; }
    void NeedUpdate();
    void NeedParentUpdate();

    DWORD GetBkColor() const { return m_dwBackColor; }
    void SetBkColor(DWORD color);
    DWORD GetBkColor2() const { return m_dwBackColor2; }
    void SetBkColor2(DWORD color);
    DWORD GetBkColor3() const { return m_dwBackColor3; }
    void SetBkColor3(DWORD color);
    const wchar_t* GetBkImage() const { return m_diBk.sDrawString; }
    void SetBkImage(const wchar_t* image);
    DWORD GetBorderColor() const { return m_dwBorderColor; }
    void SetBorderColor(DWORD color);
    DWORD GetFocusBorderColor() const { return m_dwFocusBorderColor; }
    void SetFocusBorderColor(DWORD color);
    bool IsColorHSL() const { return m_bColorHSL; }
    void SetColorHSL(bool hsl);
    RECT GetBorderSize() const { return Scaled(m_rcBorderSize); }
    void SetBorderSize(int size);
    void SetBorderSize(RECT sizes);
    int GetBorderStyle() const { return m_nBorderStyle; }
    void SetBorderStyle(int style);
    SIZE GetBorderRound() const { return Scaled(m_cxyBorderRound); }
    void SetBorderRound(SIZE round);
    const CWideString& GetVirtualWnd() const { return m_sVirtualWnd; }
    void SetVirtualWnd(const wchar_t* name);

    // Kept when both texts are non-empty and the name is new.
    void AddCustomAttribute(const wchar_t* name, const wchar_t* value);
    const wchar_t* GetCustomAttribute(const wchar_t* name) const;  // null when absent

    // Draws an image attribute over this control where it meets the current paint area.
    bool DrawImage(HDC hDC, TDrawInfo& info);
    // Replaces an image attribute's string; an unchanged string keeps what was resolved.
    void SetDrawInfoString(TDrawInfo& info, const wchar_t* value);

    CEventSource OnInit;
    CEventSource OnDestroy;
    CEventSource OnSize;
    CEventSource OnEvent;
    CEventSource OnNotify;
    CEventSource OnPaint;

protected:
    // Markup lengths are kept in 96-DPI units; these give them in the window's device
    // pixels (the manager owns the factor; without one they stand as they are).
    int Scaled(int value) const;
    SIZE Scaled(SIZE size) const;
    RECT Scaled(const RECT& rc) const;
    int Unscaled(int devicePixels) const;

    // state with its focused and disabled bits set from IsFocused and IsEnabled, as
    // they stand when a state image is chosen.
    UINT RefreshStateBits(UINT state) const;
    // A hidden or disabled control gives up the window's focus.
    void DropFocus();

    CWindowManagerUI* m_pManager = nullptr;
    CControlUI* m_pParent = nullptr;
    CControlUI* m_pCover = nullptr;

    CWideString m_sName;
    CWideString m_sText;
    CWideString m_sToolTip;
    int m_nTooltipWidth = 300;
    CWideString m_sUserData;
    UINT_PTR m_uTag = 0;
    wchar_t m_chShortcut = 0;
    CWideString m_sVirtualWnd;
    CStringPtrMap m_mCustomAttrHash;  // name -> CWideString*

    RECT m_rcItem{};
    RECT m_rcPaint{};  // the part of the item being painted now
    RECT m_rcPadding{};
    SIZE m_cXY{};
    SIZE m_cxyFixed{};
    SIZE m_cxyMin{};
    SIZE m_cxyMax{9999, 9999};
    bool m_bFloat = false;
    TPercentInfo m_piFloatPercent;
    bool m_bUpdateNeeded = true;
    bool m_bSetPos = false;  // size delegates are running

    bool m_bVisible = true;
    bool m_bInternVisible = true;
    bool m_bEnabled = true;
    bool m_bMouseEnabled = true;
    bool m_bKeyboardEnabled = false;
    bool m_bFocused = false;
    bool m_bMenuUsed = false;

    DWORD m_dwBackColor = 0;
    DWORD m_dwBackColor2 = 0;
    DWORD m_dwBackColor3 = 0;
    bool m_bColorHSL = false;
    TDrawInfo m_diBk;

    DWORD m_dwBorderColor = 0;
    DWORD m_dwFocusBorderColor = 0;
    RECT m_rcBorderSize{};
    int m_nBorderStyle = PS_SOLID;
    SIZE m_cxyBorderRound{};
};

// Attribute value helpers shared by the controls.
namespace attr {
// "true" exactly.
bool IsTrue(const wchar_t* value);
// Reads up to count decimal integers, each followed by one separator character;
// missing or unparsable numbers read as 0. Returns how many were present.
int ParseInts(const wchar_t* value, int* out, int count);
RECT ParseRect(const wchar_t* value);
SIZE ParseSize(const wchar_t* value);
int ParseInt(const wchar_t* value);
// A decimal real as markup writes it ("0.5", "-.25", "1e-2"); *end stops at the first
// character that is not part of it, at p when there is no number. Read by hand: the C
// library's wcstod brings its whole locale-aware conversion into the program.
double ParseReal(const wchar_t* p, const wchar_t** end);
}  // namespace attr

}  // namespace ui
