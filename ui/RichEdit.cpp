/*
 * Hosts the windowless rich edit text services inside a layout control. CTxtWinHost answers the
 * services' queries from the control's fields. It also turns their requests into scroll bar,
 * caret, timer, capture and repaint calls on the control and its window manager. The control
 * creates the services on its first SetPos that has a manager, pushes its stored text into them
 * and activates them in place once a paint window exists; after that it forwards input events as
 * window messages through TxSendMessage and paints through TxDraw. Style and format changes reach
 * the services as property-bit notifications, after which they read m_cf, m_pf and the property
 * bits back from the host. Until the services exist, text lives only in m_sText and every
 * forwarded message yields 0.
 */
#include "ui/RichEdit.h"

#include <richedit.h>
#include <textserv.h>

#include <cwchar>
#include <vector>

#include "platform/Log.h"
#include "ui/Gdi.h"
#include "ui/RenderHelper.h"
#include "ui/ScrollBar.h"
#include "ui/StringTable.h"
#include "ui/SystemLibrary.h"
#include "ui/WindowManager.h"

namespace ui {

namespace {

// {8d33f740-cf58-11ce-a89d-00aa006cadc5}
const IID kIidTextServices = {0x8d33f740, 0xcf58, 0x11ce, {0xa8, 0x9d, 0x00, 0xaa, 0x00, 0x6c, 0xad, 0xc5}};
// {c5bdd8d0-d26e-11ce-a89e-00aa006cadc5}
const IID kIidTextHost = {0xc5bdd8d0, 0xd26e, 0x11ce, {0xa8, 0x9e, 0x00, 0xaa, 0x00, 0x6c, 0xad, 0xc5}};

// Entry point and interface ID of the text services; create stays null when loading failed, and
// iid keeps the built-in value unless the library exports its own.
struct TextServicesLibrary {
    PCreateTextServices create = nullptr;
    IID iid = kIidTextServices;
};

// msftedit.dll is loaded once from the system folder and stays for the process.
const TextServicesLibrary& GetLibrary() {
    // Set before the load is attempted, so a missing library or entry point is logged once and
    // never retried; every later call returns the same record.
    static bool loaded = false;
    static TextServicesLibrary library;
    if (!loaded) {
        loaded = true;
        HMODULE module = LoadSystemLibrary(L"msftedit.dll");
        if (module == nullptr) {
            common::writeLog("ui::CRichEditUI::GetLibrary", __LINE__, L"msftedit.dll not loaded: %u",
                             ::GetLastError());
            return library;
        }
        library.create = reinterpret_cast<PCreateTextServices>(
            reinterpret_cast<void*>(::GetProcAddress(module, "CreateTextServices")));
        // The library names the interface it implements; prefer its own value.
        if (auto* iid = reinterpret_cast<const IID*>(::GetProcAddress(module, "IID_ITextServices"))) {
            library.iid = *iid;
        }
        if (library.create == nullptr) {
            common::writeLog("ui::CRichEditUI::GetLibrary", __LINE__, L"CreateTextServices missing");
        }
    }
    return library;
}

}  // namespace

// The text host: answers the text services' questions about the control (its
// rectangle, font, colours, properties) and carries out what they ask (scroll bar,
// caret, timers, capture, repainting) on the control and its window.
class CTxtWinHost final : public ITextHost {
public:
    // The formats are filled at construction, so the host starts from the owner's font index,
    // colour and style as they stand when the services are created.
    explicit CTxtWinHost(CRichEditUI* owner) : m_owner(owner) { UpdateFormats(); }

    // Rebuilds the character and paragraph formats the services fetch through TxGetCharFormat and
    // TxGetParaFormat; callers must then send a format-change property bit for the services to
    // read them again.
    void UpdateFormats() {
        CWindowManagerUI* manager = m_owner->GetManager();
        // Without a manager the stock GUI font is used.
        HFONT font = manager != nullptr ? manager->GetFont(m_owner->m_iFont)
                                        : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
        LOGFONTW lf{};
        ::GetObjectW(font, sizeof(lf), &lf);
        HDC screen = ::GetDC(nullptr);
        const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
        ::ReleaseDC(nullptr, screen);
        m_cf = CHARFORMAT2W{};
        m_cf.cbSize = sizeof(m_cf);
        m_cf.dwMask = CFM_SIZE | CFM_OFFSET | CFM_FACE | CFM_CHARSET | CFM_COLOR | CFM_BOLD | CFM_ITALIC |
                      CFM_UNDERLINE;
        // LOGFONT height is in pixels (negative for character height) and yHeight is in twips,
        // 1440 per inch: a height of -16 at 96 dpi gives 16 * 1440 / 96 = 240 twips. A zero dpi
        // falls back to 96.
        m_cf.yHeight = ::MulDiv(lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight, 1440, dpi > 0 ? dpi : 96);
        m_cf.bCharSet = lf.lfCharSet;
        m_cf.bPitchAndFamily = lf.lfPitchAndFamily;
        // m_cf was just zeroed, so copying at most LF_FACESIZE - 1 characters leaves the last
        // character as the terminator.
        wcsncpy(m_cf.szFaceName, lf.lfFaceName, LF_FACESIZE - 1);
        if (lf.lfWeight >= FW_BOLD) m_cf.dwEffects |= CFE_BOLD;
        if (lf.lfItalic) m_cf.dwEffects |= CFE_ITALIC;
        if (lf.lfUnderline) m_cf.dwEffects |= CFE_UNDERLINE;
        DWORD color = m_owner->m_dwTextColor;
        // A text colour of 0 counts as unset and takes the window's default font colour.
        if (color == 0 && manager != nullptr) color = manager->GetDefaultFontColor();
        m_cf.crTextColor = ToColorRef(color);

        m_pf = PARAFORMAT2{};
        m_pf.cbSize = sizeof(m_pf);
        m_pf.dwMask = PFM_ALL;
        m_pf.wAlignment = PFA_LEFT;
        // If both ES_CENTER and ES_RIGHT are set, right alignment wins because it is tested last.
        if ((m_owner->m_dwStyle & ES_CENTER) != 0) m_pf.wAlignment = PFA_CENTER;
        if ((m_owner->m_dwStyle & ES_RIGHT) != 0) m_pf.wAlignment = PFA_RIGHT;
        // One tab stop at the default spacing.
        m_pf.cTabCount = 1;
        m_pf.rgxTabs[0] = lDefaultTab;
    }

    // IUnknown: the control owns the host; references are counted for the services only.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, kIidTextHost)) {
            *object = static_cast<ITextHost*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    // The count never drops below zero and never deletes the host; ReleaseServices deletes it
    // after the services are released.
    ULONG STDMETHODCALLTYPE Release() override { return m_refs > 0 ? --m_refs : 0; }

    // Hands out the manager's paint DC instead of acquiring one, which is why TxReleaseDC only
    // reports success.
    HDC TxGetDC() override {
        CWindowManagerUI* manager = m_owner->GetManager();
        return manager != nullptr ? manager->GetPaintDC() : nullptr;
    }
    INT TxReleaseDC(HDC) override { return 1; }

    // Only the vertical bar is handled; horizontal requests are accepted and ignored. Showing or
    // hiding re-places the bar, and GetTextRect narrows or widens with it.
    WINBOOL TxShowScrollBar(INT bar, WINBOOL show) override {
        if ((bar == SB_VERT || bar == SB_BOTH) && m_owner->GetVerticalScrollBar() != nullptr) {
            m_owner->GetVerticalScrollBar()->SetVisible(show != FALSE);
            m_owner->PlaceScrollBar();
        }
        return TRUE;
    }
    WINBOOL TxEnableScrollBar(INT bars, INT arrows) override {
        // Only disabling both arrows hides the vertical bar; other combinations leave it as it is.
        if ((bars == SB_VERT || bars == SB_BOTH) && arrows == ESB_DISABLE_BOTH &&
            m_owner->GetVerticalScrollBar() != nullptr) {
            m_owner->GetVerticalScrollBar()->SetVisible(false);
            m_owner->PlaceScrollBar();
        }
        return TRUE;
    }
    WINBOOL TxSetScrollRange(INT bar, LONG minPos, INT maxPos, WINBOOL) override {
        CScrollBarUI* vertical = m_owner->GetVerticalScrollBar();
        if (bar != SB_VERT || vertical == nullptr) return TRUE;
        const RECT text = m_owner->GetTextRect();
        // The services report the full content height; the bar's range is what lies beyond one
        // text rectangle. Content 600 high in a rectangle 200 high gives 400 and shows the bar;
        // content 150 high gives -50, so the range is reset to 0 and the bar hidden.
        const int range = static_cast<int>(maxPos - minPos) - (text.bottom - text.top);
        if (range > 0) {
            vertical->SetScrollRange(range);
            if (!vertical->IsVisible()) {
                vertical->SetVisible(true);
                m_owner->PlaceScrollBar();
            }
        } else if (vertical->IsVisible()) {
            vertical->SetScrollRange(0);
            vertical->SetVisible(false);
            m_owner->PlaceScrollBar();
        }
        return TRUE;
    }
    WINBOOL TxSetScrollPos(INT bar, INT pos, WINBOOL) override {
        CScrollBarUI* vertical = m_owner->GetVerticalScrollBar();
        if (bar == SB_VERT && vertical != nullptr) vertical->SetScrollPos(pos, true);
        return TRUE;
    }
    // Invalidation, view changes and scroll requests all repaint the whole control; the given
    // rectangles are not used.
    void TxInvalidateRect(LPCRECT, WINBOOL) override { m_owner->Invalidate(); }
    void TxViewChange(WINBOOL) override { m_owner->Invalidate(); }

    WINBOOL TxCreateCaret(HBITMAP bitmap, INT width, INT height) override {
        // Caret calls go to the window the manager paints into and fail when there is none.
        HWND window = Window();
        return window != nullptr && ::CreateCaret(window, bitmap, width, height);
    }
    WINBOOL TxShowCaret(WINBOOL show) override {
        HWND window = Window();
        if (window == nullptr) return FALSE;
        return show ? ::ShowCaret(window) : ::HideCaret(window);
    }
    WINBOOL TxSetCaretPos(INT x, INT y) override { return ::SetCaretPos(x, y); }
    WINBOOL TxSetTimer(UINT id, UINT timeout) override {
        // Timers run through the manager on behalf of the control, so they come back as
        // UIEVENT_TIMER events that DoEvent forwards as WM_TIMER. Any timer already set under this
        // id is killed first.
        CWindowManagerUI* manager = m_owner->GetManager();
        if (manager == nullptr) return FALSE;
        manager->KillTimer(m_owner, id);
        return manager->SetTimer(m_owner, id, timeout);
    }
    void TxKillTimer(UINT id) override {
        if (CWindowManagerUI* manager = m_owner->GetManager()) manager->KillTimer(m_owner, id);
    }
    void TxScrollWindowEx(INT, INT, LPCRECT, LPCRECT, HRGN, LPRECT, UINT) override { m_owner->Invalidate(); }
    void TxSetCapture(WINBOOL capture) override {
        // Mouse capture is taken and released through the manager rather than directly on the
        // window.
        CWindowManagerUI* manager = m_owner->GetManager();
        if (manager == nullptr) return;
        if (capture) {
            manager->SetCapture();
        } else {
            manager->ReleaseCapture();
        }
    }
    void TxSetFocus() override { m_owner->SetFocus(); }
    void TxSetCursor(HCURSOR cursor, WINBOOL) override { ::SetCursor(cursor); }
    WINBOOL TxScreenToClient(LPPOINT pt) override { return Window() != nullptr && ::ScreenToClient(Window(), pt); }
    WINBOOL TxClientToScreen(LPPOINT pt) override { return Window() != nullptr && ::ClientToScreen(Window(), pt); }
    HRESULT TxActivate(LONG* oldState) override {
        if (oldState != nullptr) *oldState = 0;
        return S_OK;
    }
    HRESULT TxDeactivate(LONG) override { return S_OK; }
    // The client rectangle is the text rectangle: the item less its padding and a visible vertical
    // bar.
    HRESULT TxGetClientRect(LPRECT rc) override {
        *rc = m_owner->GetTextRect();
        return S_OK;
    }
    // No inset, since GetTextRect already takes the padding off.
    HRESULT TxGetViewInset(LPRECT rc) override {
        *rc = RECT{};
        return S_OK;
    }
    // m_cf is a CHARFORMAT2W whose cbSize tells the services the larger layout, so it can be
    // handed out as a CHARFORMATW pointer; m_pf is handed out the same way.
    HRESULT TxGetCharFormat(const CHARFORMATW** format) override {
        *format = reinterpret_cast<const CHARFORMATW*>(&m_cf);
        return S_OK;
    }
    HRESULT TxGetParaFormat(const PARAFORMAT** format) override {
        *format = reinterpret_cast<const PARAFORMAT*>(&m_pf);
        return S_OK;
    }
    COLORREF TxGetSysColor(int index) override { return ::GetSysColor(index); }
    HRESULT TxGetBackStyle(TXTBACKSTYLE* style) override {
        *style = m_owner->m_bTransparent ? TXTBACK_TRANSPARENT : TXTBACK_OPAQUE;
        return S_OK;
    }
    HRESULT TxGetMaxLength(DWORD* length) override {
        *length = static_cast<DWORD>(m_owner->m_lTextLimit);
        return S_OK;
    }
    // Only the scroll bits of the style pass through; SetAttribute sets them from the scroll bar
    // attributes.
    HRESULT TxGetScrollBars(DWORD* bars) override {
        *bars = m_owner->m_dwStyle & (WS_VSCROLL | WS_HSCROLL | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_DISABLENOSCROLL);
        return S_OK;
    }
    // The mask character shown when TXTBIT_USEPASSWORD is set.
    HRESULT TxGetPasswordChar(TCHAR* ch) override {
        *ch = '*';
        return S_OK;
    }
    HRESULT TxGetAcceleratorPos(LONG* pos) override {
        *pos = -1;
        return S_OK;
    }
    HRESULT TxGetExtent(LPSIZEL) override { return E_NOTIMPL; }
    HRESULT OnTxCharFormatChange(const CHARFORMATW*) override { return S_OK; }
    HRESULT OnTxParaFormatChange(const PARAFORMAT*) override { return S_OK; }
    // Built from the owner's flags on each query, so a changed flag takes effect after an
    // OnTxPropertyBitsChange naming its bit.
    HRESULT TxGetPropertyBits(DWORD mask, DWORD* bits) override {
        DWORD value = 0;
        if (m_owner->m_bRich) value |= TXTBIT_RICHTEXT;
        if ((m_owner->m_dwStyle & ES_MULTILINE) != 0) value |= TXTBIT_MULTILINE;
        if (m_owner->m_bReadOnly) value |= TXTBIT_READONLY;
        if (m_owner->m_bPassword) value |= TXTBIT_USEPASSWORD;
        // The selection is hidden when the control loses focus unless ES_NOHIDESEL is set.
        if ((m_owner->m_dwStyle & ES_NOHIDESEL) == 0) value |= TXTBIT_HIDESELECTION;
        // Multi-line text without horizontal scrolling wraps at the rectangle's edge.
        if (m_owner->m_bWordWrap || ((m_owner->m_dwStyle & ES_MULTILINE) != 0 &&
                                     (m_owner->m_dwStyle & (ES_AUTOHSCROLL | WS_HSCROLL)) == 0)) {
            value |= TXTBIT_WORDWRAP;
        }
        *bits = value & mask;
        return S_OK;
    }
    HRESULT TxNotify(DWORD, void*) override { return S_OK; }
    HIMC TxImmGetContext() override { return nullptr; }
    void TxImmReleaseContext(HIMC) override {}
    HRESULT TxGetSelectionBarWidth(LONG* width) override {
        *width = 0;
        return S_OK;
    }

private:
    // The window the manager paints into, or null without a manager.
    HWND Window() const {
        CWindowManagerUI* manager = m_owner->GetManager();
        return manager != nullptr ? manager->GetPaintWindow() : nullptr;
    }

    CRichEditUI* m_owner;
    // Starts at 1 for the owner's reference.
    ULONG m_refs = 1;
    CHARFORMAT2W m_cf{};
    PARAFORMAT2 m_pf{};
};

CRichEditUI::CRichEditUI() = default;

CRichEditUI::~CRichEditUI() { ReleaseServices(); }

const wchar_t* CRichEditUI::GetClass() const { return L"RichEdit"; }

void* CRichEditUI::GetInterface(const wchar_t* name) {
    if (name != nullptr && wcscmp(name, L"RichEdit") == 0) return this;
    return CContainerUI::GetInterface(name);
}

UINT CRichEditUI::GetControlFlags() const {
    if (!IsEnabled()) return 0;
    return UIFLAG_SETCURSOR | (IsKeyboardEnabled() ? UIFLAG_TABSTOP : 0);
}

// Does nothing once services exist. On success both m_pHost and m_pServices are set; on failure
// both end null, so elsewhere a non-null host implies non-null services.
bool CRichEditUI::CreateServices() {
    if (m_pServices != nullptr) return true;
    const TextServicesLibrary& library = GetLibrary();
    if (library.create == nullptr) return false;
    m_pHost = new CTxtWinHost(this);
    IUnknown* unknown = nullptr;
    // No outer unknown, so the services are not aggregated. The IUnknown from creation is released
    // after the query, and the queried pointer keeps its own reference.
    HRESULT hr = library.create(nullptr, m_pHost, &unknown);
    if (SUCCEEDED(hr) && unknown != nullptr) {
        void* services = nullptr;
        hr = unknown->QueryInterface(library.iid, &services);
        unknown->Release();
        m_pServices = static_cast<ITextServices*>(services);
    }
    if (m_pServices == nullptr) {
        // hr is the creation result, or the query result when creation succeeded.
        common::writeLog("ui::CRichEditUI::CreateServices", __LINE__, L"CreateTextServices failed: 0x%08X",
                         static_cast<unsigned>(hr));
        delete m_pHost;
        m_pHost = nullptr;
        return false;
    }
    return true;
}

void CRichEditUI::ReleaseServices() {
    // In-place activation is ended before the last release. The services were handed m_pHost at
    // creation, so it is deleted only after them.
    if (m_pServices != nullptr) {
        if (m_bActive) m_pServices->OnTxInPlaceDeactivate();
        m_bActive = false;
        m_pServices->Release();
        m_pServices = nullptr;
    }
    delete m_pHost;
    m_pHost = nullptr;
}

void CRichEditUI::DoInit() {
    // Only a vertical bar is requested from the container; the horizontal attribute changes just
    // the style bits.
    if (m_bVScrollBar) EnableScrollBar(true, false);
}

// The text services (msftedit, and riched20, usp10 and oleaut32 with it) load when the
// control is first laid out, not when the markup is read: a rich edit on a page that is
// not shown yet, such as the main window's licence, costs its window's first frame
// nothing. The text set meanwhile waits in m_sText.
void CRichEditUI::StartServices() {
    // One attempt per control: a failed creation is not retried on later layouts.
    if (m_bServicesTried) return;
    m_bServicesTried = true;
    if (!CreateServices()) return;
    // m_sText keeps the text as set; the services get a translated copy.
    CWideString shown = m_sText;
    TranslateText(shown);
    m_pServices->TxSetText(shown);
    // Tells the services to fetch the host's character and paragraph formats again and apply them
    // to the text just set.
    m_pServices->OnTxPropertyBitsChange(TXTBIT_CHARFORMATCHANGE | TXTBIT_PARAFORMATCHANGE,
                                        TXTBIT_CHARFORMATCHANGE | TXTBIT_PARAFORMATCHANGE);
}

// Returns 0 while the services do not exist, so every forwarding method below does nothing before
// the first layout.
LRESULT CRichEditUI::TxSendMessage(UINT msg, WPARAM wParam, LPARAM lParam) const {
    if (m_pServices == nullptr) return 0;
    LRESULT result = 0;
    m_pServices->TxSendMessage(msg, wParam, lParam, &result);
    return result;
}

void CRichEditUI::SetText(const wchar_t* text) {
    // A null text is stored as empty.
    m_sText = text != nullptr ? text : L"";
    if (m_pServices != nullptr) {
        CWideString shown = m_sText;
        TranslateText(shown);
        m_pServices->TxSetText(shown);
    }
    Invalidate();
}

CWideString CRichEditUI::GetText() const {
    // Before the services exist, or if they return no text, the stored text is returned; otherwise
    // the services' text, which is the translated form with any edits.
    if (m_pServices == nullptr) return m_sText;
    BSTR text = nullptr;
    if (FAILED(m_pServices->TxGetText(&text)) || text == nullptr) return m_sText;
    CWideString result(text);
    ::SysFreeString(text);
    return result;
}

void CRichEditUI::SetEnabled(bool enable) {
    CContainerUI::SetEnabled(enable);
    if (m_pServices != nullptr) TxSendMessage(WM_ENABLE, enable ? TRUE : FALSE, 0);
}

void CRichEditUI::SetReadOnly(bool readOnly) {
    m_bReadOnly = readOnly;
    // Stored for the host's property bits and, once the services exist, sent as a property change.
    if (m_pServices != nullptr) m_pServices->OnTxPropertyBitsChange(TXTBIT_READONLY, readOnly ? TXTBIT_READONLY : 0);
}

void CRichEditUI::SetTextColor(DWORD color) {
    m_dwTextColor = color;
    // A non-null host means the services exist too, so both formats are rebuilt and the services
    // told to re-read them.
    if (m_pHost != nullptr) {
        m_pHost->UpdateFormats();
        m_pServices->OnTxPropertyBitsChange(TXTBIT_CHARFORMATCHANGE, TXTBIT_CHARFORMATCHANGE);
    }
    Invalidate();
}

void CRichEditUI::SetFont(int index) {
    m_iFont = index;
    if (m_pHost != nullptr) {
        m_pHost->UpdateFormats();
        m_pServices->OnTxPropertyBitsChange(TXTBIT_CHARFORMATCHANGE, TXTBIT_CHARFORMATCHANGE);
    }
    Invalidate();
}

void CRichEditUI::SetTextPadding(RECT padding) {
    m_rcTextPadding = padding;
    // Padding changes the text rectangle, so only a layout pass is requested here.
    NeedUpdate();
}

RECT CRichEditUI::GetTextRect() const {
    // Example: an item 100 wide with padding 4 left and right and a visible bar 12 wide gives a
    // text rectangle 80 wide. Excess padding collapses the rectangle to zero width or height
    // instead of inverting it.
    RECT rc = m_rcItem;
    rc.left += GetTextPadding().left;
    rc.top += GetTextPadding().top;
    rc.right -= GetTextPadding().right;
    rc.bottom -= GetTextPadding().bottom;
    if (m_pVerticalScrollBar != nullptr && m_pVerticalScrollBar->IsVisible()) {
        rc.right -= m_pVerticalScrollBar->GetFixedWidth();
    }
    if (rc.right < rc.left) rc.right = rc.left;
    if (rc.bottom < rc.top) rc.bottom = rc.top;
    return rc;
}

void CRichEditUI::PlaceScrollBar() {
    if (m_pVerticalScrollBar != nullptr && m_pVerticalScrollBar->IsVisible()) {
        const RECT& rc = m_rcItem;
        // The bar runs down the right edge of the whole item, padding included, at its fixed
        // width.
        m_pVerticalScrollBar->SetPos(
            RECT{rc.right - m_pVerticalScrollBar->GetFixedWidth(), rc.top, rc.right, rc.bottom}, false);
    }
    // Active services are told the client rectangle changed so they ask TxGetClientRect again.
    if (m_pServices != nullptr && m_bActive) {
        m_pServices->OnTxPropertyBitsChange(TXTBIT_CLIENTRECTCHANGE, TXTBIT_CLIENTRECTCHANGE);
    }
    Invalidate();
}

void CRichEditUI::SetPos(RECT rc, bool needInvalidate) {
    // Order matters: the services start on the first layout with a manager, their formats follow
    // the manager's dpi, in-place activation waits until a paint window exists, and only then is
    // the bar placed and the new rectangle announced.
    CControlUI::SetPos(rc, needInvalidate);
    if (m_pManager != nullptr) StartServices();
    // Laid out at another scale: the text's font is the window's at the new one.
    if (m_pHost != nullptr && m_pServices != nullptr && m_pManager != nullptr &&
        m_pManager->GetDpi() != m_iFormatDpi) {
        m_iFormatDpi = m_pManager->GetDpi();
        m_pHost->UpdateFormats();
        m_pServices->OnTxPropertyBitsChange(TXTBIT_CHARFORMATCHANGE, TXTBIT_CHARFORMATCHANGE);
    }
    if (m_pServices != nullptr && !m_bActive && m_pManager != nullptr && m_pManager->GetPaintWindow() != nullptr) {
        const RECT text = GetTextRect();
        m_bActive = SUCCEEDED(m_pServices->OnTxInPlaceActivate(&text));
    }
    PlaceScrollBar();
}

void CRichEditUI::SetScrollPos(SIZE pos, bool) {
    if (m_pVerticalScrollBar != nullptr && m_pVerticalScrollBar->IsVisible() &&
        pos.cy != m_pVerticalScrollBar->GetScrollPos()) {
        // The services scroll to the position carried in the high word of wParam; a hidden bar or
        // an unchanged position sends nothing.
        TxSendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, pos.cy), 0);
    }
    if (m_pHorizontalScrollBar != nullptr && m_pHorizontalScrollBar->IsVisible() &&
        pos.cx != m_pHorizontalScrollBar->GetScrollPos()) {
        TxSendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, pos.cx), 0);
    }
}

SIZE CRichEditUI::GetScrollPos() const {
    SIZE pos{};
    // A hidden or missing bar reports 0 for its position and range.
    if (m_pVerticalScrollBar != nullptr && m_pVerticalScrollBar->IsVisible()) {
        pos.cy = m_pVerticalScrollBar->GetScrollPos();
    }
    if (m_pHorizontalScrollBar != nullptr && m_pHorizontalScrollBar->IsVisible()) {
        pos.cx = m_pHorizontalScrollBar->GetScrollPos();
    }
    return pos;
}

SIZE CRichEditUI::GetScrollRange() const {
    SIZE range{};
    if (m_pVerticalScrollBar != nullptr && m_pVerticalScrollBar->IsVisible()) {
        range.cy = m_pVerticalScrollBar->GetScrollRange();
    }
    if (m_pHorizontalScrollBar != nullptr && m_pHorizontalScrollBar->IsVisible()) {
        range.cx = m_pHorizontalScrollBar->GetScrollRange();
    }
    return range;
}

void CRichEditUI::LineUp() { TxSendMessage(WM_VSCROLL, SB_LINEUP, 0); }
void CRichEditUI::LineDown() { TxSendMessage(WM_VSCROLL, SB_LINEDOWN, 0); }
void CRichEditUI::PageUp() { TxSendMessage(WM_VSCROLL, SB_PAGEUP, 0); }
void CRichEditUI::PageDown() { TxSendMessage(WM_VSCROLL, SB_PAGEDOWN, 0); }
void CRichEditUI::HomeUp() { TxSendMessage(WM_VSCROLL, SB_TOP, 0); }
void CRichEditUI::EndDown() { TxSendMessage(WM_VSCROLL, SB_BOTTOM, 0); }
void CRichEditUI::LineLeft() { TxSendMessage(WM_HSCROLL, SB_LINELEFT, 0); }
void CRichEditUI::LineRight() { TxSendMessage(WM_HSCROLL, SB_LINERIGHT, 0); }
void CRichEditUI::PageLeft() { TxSendMessage(WM_HSCROLL, SB_PAGELEFT, 0); }
void CRichEditUI::PageRight() { TxSendMessage(WM_HSCROLL, SB_PAGERIGHT, 0); }
void CRichEditUI::HomeLeft() { TxSendMessage(WM_HSCROLL, SB_LEFT, 0); }
void CRichEditUI::EndRight() { TxSendMessage(WM_HSCROLL, SB_RIGHT, 0); }

void CRichEditUI::DoEvent(TControlEvent& event) {
    // When the control ignores the mouse, mouse events go to its parent, or to the container
    // handling when there is none.
    const bool mouse = event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND;
    if (!IsMouseEnabled() && mouse) {
        if (m_pParent != nullptr) {
            m_pParent->DoEvent(event);
        } else {
            CContainerUI::DoEvent(event);
        }
        return;
    }
    const LPARAM point = MAKELPARAM(event.ptMouse.x, event.ptMouse.y);
    switch (event.Type) {
    case UIEVENT_SETCURSOR:
        // A disabled control leaves the cursor to the container handling.
        if (IsEnabled()) {
            ::SetCursor(::LoadCursorW(nullptr, IDC_IBEAM));
            return;
        }
        break;
    case UIEVENT_SETFOCUS:
        // Focus changes UI-activate or UI-deactivate the services and pass the matching focus
        // message; m_bFocused is kept even without services.
        m_bFocused = true;
        if (m_pServices != nullptr) {
            m_pServices->OnTxUIActivate();
            TxSendMessage(WM_SETFOCUS, 0, 0);
        }
        Invalidate();
        return;
    case UIEVENT_KILLFOCUS:
        m_bFocused = false;
        if (m_pServices != nullptr) {
            m_pServices->OnTxUIDeactivate();
            TxSendMessage(WM_KILLFOCUS, 0, 0);
        }
        Invalidate();
        return;
    case UIEVENT_TIMER:
        if (m_pServices != nullptr) TxSendMessage(WM_TIMER, event.wParam, event.lParam);
        return;
    case UIEVENT_SCROLLWHEEL:
        // A wParam of 0 scrolls up one line; any other value scrolls down.
        if (event.wParam == 0) {
            LineUp();
        } else {
            LineDown();
        }
        return;
    case UIEVENT_BUTTONDOWN:
        TxSendMessage(WM_LBUTTONDOWN, event.wParam, point);
        return;
    case UIEVENT_DBLCLICK:
        TxSendMessage(WM_LBUTTONDBLCLK, event.wParam, point);
        return;
    case UIEVENT_BUTTONUP:
        TxSendMessage(WM_LBUTTONUP, event.wParam, point);
        return;
    case UIEVENT_MOUSEMOVE:
        TxSendMessage(WM_MOUSEMOVE, event.wParam, point);
        return;
    case UIEVENT_KEYDOWN:
        // Keys and characters are sent with the event's chKey as wParam and its lParam unchanged.
        TxSendMessage(WM_KEYDOWN, event.chKey, event.lParam);
        return;
    case UIEVENT_KEYUP:
        TxSendMessage(WM_KEYUP, event.chKey, event.lParam);
        return;
    case UIEVENT_CHAR:
        TxSendMessage(WM_CHAR, event.chKey, event.lParam);
        return;
    default:
        break;
    }
    CContainerUI::DoEvent(event);
}

bool CRichEditUI::Paint(HDC hDC, const RECT& rcPaint, CControlUI* stopControl) {
    // m_rcPaint becomes the part of the item being painted; an item outside the paint rectangle
    // paints nothing and reports success.
    if (!::IntersectRect(&m_rcPaint, &rcPaint, &m_rcItem)) return true;
    CControlUI::Paint(hDC, rcPaint, stopControl);
    if (m_pServices != nullptr) {
        const RECT text = GetTextRect();
        RECT clipped;
        if (::IntersectRect(&clipped, &text, &rcPaint)) {
            // The clip lasts to the end of this block, so the text is clipped to its rectangle but
            // the scroll bar painted below is not.
            CRenderClip clip;
            CRenderHelper::GenerateClip(hDC, clipped, clip);
            RECTL bounds{text.left, text.top, text.right, text.bottom};
            // Bounds are the whole text rectangle so the layout is unchanged; only the clipped
            // part is updated.
            m_pServices->TxDraw(DVASPECT_CONTENT, 0, nullptr, nullptr, hDC, nullptr, &bounds, nullptr, &clipped,
                                nullptr, 0, m_bActive ? TXTVIEW_ACTIVE : TXTVIEW_INACTIVE);
        }
    }
    if (m_pVerticalScrollBar != nullptr && m_pVerticalScrollBar->IsVisible()) {
        RECT barMeet;
        const RECT& bar = m_pVerticalScrollBar->GetPos();
        if (::IntersectRect(&barMeet, &bar, &rcPaint)) {
            // A false from the bar's painting is passed up unchanged.
            if (!m_pVerticalScrollBar->DoPaint(hDC, rcPaint, stopControl)) return false;
        }
    }
    return true;
}

CWideString CRichEditUI::GetAttribute(const wchar_t* name) {
    if (name == nullptr) return CWideString();
    // Booleans read back as "true" or "false"; other names go to the container.
    auto text = [](bool on) { return CWideString(on ? L"true" : L"false"); };
    if (wcscmp(name, L"wanttab") == 0) return text(m_bWantTab);
    if (wcscmp(name, L"wantreturn") == 0) return text(m_bWantReturn);
    if (wcscmp(name, L"readonly") == 0) return text(m_bReadOnly);
    return CContainerUI::GetAttribute(name);
}

void CRichEditUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (name == nullptr || value == nullptr) return;
    // Every boolean attribute below uses this one parse of value, and flag copies it into style
    // bits.
    const bool on = attr::IsTrue(value);
    auto flag = [&](DWORD bit) {
        if (on) {
            m_dwStyle |= bit;
        } else {
            m_dwStyle &= ~bit;
        }
    };
    if (wcscmp(name, L"vscrollbar") == 0) {
        m_bVScrollBar = on;
        // Style bits set here reach the services through TxGetScrollBars; the m_b fields keep the
        // attribute's own value.
        flag(WS_VSCROLL | ES_DISABLENOSCROLL);
    } else if (wcscmp(name, L"autovscroll") == 0) {
        m_bAutoVScroll = on;
        flag(ES_AUTOVSCROLL);
    } else if (wcscmp(name, L"hscrollbar") == 0) {
        m_bHScrollBar = on;
        flag(WS_HSCROLL);
    } else if (wcscmp(name, L"autohscroll") == 0) {
        m_bAutoHScroll = on;
        flag(ES_AUTOHSCROLL);
    } else if (wcscmp(name, L"wanttab") == 0) {
        m_bWantTab = on;
    } else if (wcscmp(name, L"wantreturn") == 0) {
        m_bWantReturn = on;
    } else if (wcscmp(name, L"wantctrlreturn") == 0) {
        m_bWantCtrlReturn = on;
    } else if (wcscmp(name, L"transparent") == 0) {
        m_bTransparent = on;
    } else if (wcscmp(name, L"rich") == 0) {
        m_bRich = on;
    } else if (wcscmp(name, L"readonly") == 0) {
        SetReadOnly(on);
    } else if (wcscmp(name, L"password") == 0) {
        m_bPassword = on;
    } else if (wcscmp(name, L"multiline") == 0) {
        // Only the exact value "false" clears multi-line; any other value sets it.
        if (wcscmp(value, L"false") == 0) {
            m_dwStyle &= ~ES_MULTILINE;
        } else {
            m_dwStyle |= ES_MULTILINE;
        }
    } else if (wcscmp(name, L"align") == 0) {
        // Matched as substrings: a value containing both center and right ends up right-aligned.
        if (wcsstr(value, L"center") != nullptr) m_dwStyle = (m_dwStyle & ~ES_RIGHT) | ES_CENTER;
        if (wcsstr(value, L"right") != nullptr) m_dwStyle = (m_dwStyle & ~ES_CENTER) | ES_RIGHT;
    } else if (wcscmp(name, L"font") == 0) {
        // Font, colour, padding and text go through their setters so services that already exist
        // are updated too.
        SetFont(attr::ParseInt(value));
    } else if (wcscmp(name, L"textcolor") == 0) {
        SetTextColor(CWindowManagerUI::ParseColor(value));
    } else if (wcscmp(name, L"textpadding") == 0) {
        SetTextPadding(attr::ParseRect(value));
    } else if (wcscmp(name, L"text") == 0) {
        SetText(value);
    } else {
        CContainerUI::SetAttribute(name, value);
    }
}

}  // namespace ui
