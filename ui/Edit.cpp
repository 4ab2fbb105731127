/*
 * Gives CEditUI a native edit window while the control has the focus. With no window open, the
 * control paints its own state images, border and text, masked in password mode. On focus or a
 * click it opens a CEditWnd, a superclassed system edit placed over GetTextRect as a child of the
 * manager's paint window. That window writes typed text back to the control, sends "textchanged"
 * and "return", and answers the reflected colour messages. It posts itself WM_CLOSE when it loses
 * the focus. Its WM_NCDESTROY clears the control's m_pWindow and deletes the CEditWnd.
 */
#include "ui/Edit.h"

#include <cwchar>
#include <vector>

#include "platform/Log.h"
#include "ui/Gdi.h"
#include "ui/RenderHelper.h"
#include "ui/WindowManager.h"

namespace ui {

namespace {

constexpr const wchar_t* kEditClassName = L"UIEditWnd";
// Timer id of the blinking caret drawn for layered windows.
constexpr UINT_PTR kCaretTimerId = 20;

}  // namespace

// The native edit window of a focused CEditUI: a superclass of the system "Edit"
// class that lives until it loses the focus and then closes itself. It owns itself
// and is deleted when its window is gone.
class CEditWnd {
public:
    // Returns null when the window cannot be created. The control then keeps drawing its text
    // itself.
    static CEditWnd* Open(CEditUI* owner) {
        auto* wnd = new CEditWnd(owner);
        if (!wnd->Create()) {
            delete wnd;
            return nullptr;
        }
        return wnd;
    }

    HWND GetHWND() const { return m_hWnd; }
    // The control goes away first: the window must not call back into it.
    void Detach() { m_pOwner = nullptr; }
    // Posted rather than sent, so the window is destroyed only after the current message returns.
    void Close() {
        if (m_hWnd != nullptr) ::PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
    }

private:
    explicit CEditWnd(CEditUI* owner) : m_pOwner(owner) {}
    ~CEditWnd() = default;

    // Registers the class once per process and caches the system edit procedure in a static. Every
    // message the superclass does not handle is passed on to that procedure.
    static WNDPROC RegisterSuperclass() {
        static WNDPROC systemProc = nullptr;
        if (systemProc != nullptr) return systemProc;
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        if (!::GetClassInfoExW(nullptr, L"Edit", &wc)) return nullptr;
        WNDPROC original = wc.lpfnWndProc;
        // The class takes all of the system Edit's class data and differs only in its procedure,
        // instance and name.
        wc.lpfnWndProc = &CEditWnd::WindowProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = kEditClassName;
        // A class already registered under this name is accepted.
        if (!::RegisterClassExW(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
            common::writeLog("ui::CEditWnd::RegisterSuperclass", __LINE__, L"RegisterClassExW failed: %u",
                             ::GetLastError());
            return nullptr;
        }
        systemProc = original;
        return systemProc;
    }

    bool Create() {
        // The native window must be a child of the manager's paint window, so with no manager or
        // no window there is nothing to open.
        CWindowManagerUI* manager = m_pOwner->GetManager();
        if (manager == nullptr || manager->GetPaintWindow() == nullptr) return false;
        m_pSystemProc = RegisterSuperclass();
        if (m_pSystemProc == nullptr) return false;
        const RECT rc = m_pOwner->GetTextRect();
        // The alignment comes from the control's DT_ flags. DT_CENTER wins over DT_RIGHT; with
        // neither, the text is left aligned.
        DWORD style = WS_CHILD | ES_AUTOHSCROLL;
        const UINT textStyle = m_pOwner->GetTextStyle();
        if ((textStyle & DT_CENTER) != 0) {
            style |= ES_CENTER;
        } else if ((textStyle & DT_RIGHT) != 0) {
            style |= ES_RIGHT;
        }
        if (m_pOwner->m_bPasswordMode) style |= ES_PASSWORD;
        if (m_pOwner->m_bNumberOnly) style |= ES_NUMBER;
        m_hWnd = ::CreateWindowExW(0, kEditClassName, nullptr, style, rc.left, rc.top, rc.right - rc.left,
                                   rc.bottom - rc.top, manager->GetPaintWindow(), nullptr, ::GetModuleHandleW(nullptr),
                                   this);
        if (m_hWnd == nullptr) {
            common::writeLog("ui::CEditWnd::Create", __LINE__, L"CreateWindowExW failed: %u", ::GetLastError());
            return false;
        }
        // Registers the window with the manager; WM_NCDESTROY and the CEditUI destructor remove
        // it.
        manager->AddNativeWindow(m_pOwner, m_hWnd);
        ::SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(manager->GetFont(m_pOwner->GetFont())), FALSE);
        ::SendMessageW(m_hWnd, EM_LIMITTEXT, m_pOwner->m_uMaxChar, 0);
        if (m_pOwner->m_bPasswordMode) ::SendMessageW(m_hWnd, EM_SETPASSWORDCHAR, m_pOwner->m_cPasswordChar, 0);
        ::SetWindowTextW(m_hWnd, m_pOwner->GetText());
        ::SendMessageW(m_hWnd, EM_SETMODIFY, FALSE, 0);
        ::SendMessageW(m_hWnd, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(0, 0));
        ::EnableWindow(m_hWnd, m_pOwner->IsEnabled());
        ::SendMessageW(m_hWnd, EM_SETREADONLY, m_pOwner->m_bReadOnly, 0);
        ::ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
        ::SetFocus(m_hWnd);
        if (m_pOwner->m_bAutoSelAll) {
            ::SendMessageW(m_hWnd, EM_SETSEL, 0, -1);
        } else {
            const int length = ::GetWindowTextLengthW(m_hWnd);
            ::SendMessageW(m_hWnd, EM_SETSEL, length, length);
        }
        // SetWindowTextW above raised EN_CHANGE while m_bInit was still false, so OnChanged
        // ignored the control's own text.
        m_bInit = true;  // changes from here on are the user's
        // A layered window shows its children only as printed into its buffer, where
        // the system caret does not appear: blink one of our own.
        if (manager->IsLayered()) ::SetTimer(m_hWnd, kCaretTimerId, ::GetCaretBlinkTime(), nullptr);
        return true;
    }

    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        // Messages that come before WM_NCCREATE, or after WM_NCDESTROY has cleared the user data,
        // find no object and go to DefWindowProcW.
        CEditWnd* self = nullptr;
        if (msg == WM_NCCREATE) {
            auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
            self = static_cast<CEditWnd*>(create->lpCreateParams);
            self->m_hWnd = hWnd;
            ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        } else {
            self = reinterpret_cast<CEditWnd*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
        }
        if (self == nullptr) return ::DefWindowProcW(hWnd, msg, wParam, lParam);
        return self->HandleMessage(msg, wParam, lParam);
    }

    LRESULT CallSystem(UINT msg, WPARAM wParam, LPARAM lParam) {
        return ::CallWindowProcW(m_pSystemProc, m_hWnd, msg, wParam, lParam);
    }

    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
        switch (msg) {
        // A WM_COMMAND that arrives with UIMSG_REFLECT_OFFSET added. Only EN_CHANGE is acted on.
        case UIMSG_REFLECT_OFFSET + WM_COMMAND:
            if (HIWORD(wParam) == EN_CHANGE) {
                OnChanged();
                if (m_pOwner != nullptr) m_pOwner->Invalidate();  // a layered window shows the text only when printed
            }
            return 0;
        case WM_KEYDOWN:
            // Enter is turned into a "return" notification and is not passed to the system edit.
            if (wParam == VK_RETURN && m_pOwner != nullptr && m_pOwner->GetManager() != nullptr) {
                m_pOwner->GetManager()->SendNotify(m_pOwner, L"return");
                return 0;
            }
            break;
        case WM_KILLFOCUS: {
            // wParam is the window gaining the focus. The paint window hears of the loss only when
            // the focus goes somewhere other than the paint window itself.
            const LRESULT result = CallSystem(msg, wParam, lParam);
            HWND main = ::GetParent(m_hWnd);
            if (reinterpret_cast<HWND>(wParam) != main && main != nullptr) {
                ::SendMessageW(main, WM_KILLFOCUS, wParam, lParam);
            }
            // Losing the focus always ends the native window.
            Close();
            return result;
        }
        case WM_CLOSE:
            ::DestroyWindow(m_hWnd);
            return 0;
        case WM_TIMER:
            if (wParam == kCaretTimerId) {
                // Toggled at the system blink rate. Invalidating the owner makes the layered
                // window print the edit again, and WM_PRINT then draws or omits the caret.
                m_bDrawCaret = !m_bDrawCaret;
                if (m_pOwner != nullptr) m_pOwner->Invalidate();
                return 0;
            }
            break;
        case WM_PRINT: {
            const LRESULT result = CallSystem(msg, wParam, lParam);
            // The caret is drawn only in its on phase and only while this window has the focus.
            if (m_bDrawCaret && ::GetFocus() == m_hWnd) DrawCaret(reinterpret_cast<HDC>(wParam));
            return result;
        }
        case UIMSG_REFLECT_OFFSET + WM_CTLCOLOREDIT:
        case UIMSG_REFLECT_OFFSET + WM_CTLCOLORSTATIC:
            return OnColor(reinterpret_cast<HDC>(wParam));
        case WM_NCDESTROY: {
            // The system procedure runs before anything is cleared, while the object is still
            // valid.
            const LRESULT result = CallSystem(msg, wParam, lParam);
            ::SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, 0);
            if (m_pOwner != nullptr) {
                if (CWindowManagerUI* manager = m_pOwner->GetManager()) manager->RemoveNativeWindow(m_hWnd);
                // Clearing m_pWindow lets the control draw its text again and lets a later focus
                // open a new window.
                m_pOwner->m_pWindow = nullptr;
                m_pOwner->Invalidate();
            }
            // Nothing may touch members after this line, which is why result was taken first.
            delete this;
            return result;
        }
        default:
            break;
        }
        return CallSystem(msg, wParam, lParam);
    }

    // Draws the caret by hand at the system caret's position, as tall as the edit font.
    void DrawCaret(HDC dc) {
        if (m_pOwner == nullptr || dc == nullptr) return;
        POINT pt{};
        if (!::GetCaretPos(&pt)) return;
        TEXTMETRICW tm{};
        HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0)));
        ::GetTextMetricsW(dc, &tm);
        ::SelectObject(dc, old);
        // One pixel at 100 %, as wide as the system's caret grows with the scale.
        CWindowManagerUI* manager = m_pOwner->GetManager();
        // For example, at 150 % a 1-pixel line scales to whatever Scale(1) gives, and without a
        // manager it stays 1.
        const int width = manager != nullptr ? manager->Scale(1) : 1;
        CRenderHelper::DrawLine(dc, RECT{pt.x, pt.y, pt.x, pt.y + tm.tmHeight}, width, m_pOwner->GetCaretColor());
    }

    // What the window paints under the edit, with the colour blended over it. The
    // bitmap stays with the brush that draws from it.
    void MakeBackgroundBrush(DWORD color) {
        CWindowManagerUI* manager = m_pOwner->GetManager();
        if (manager == nullptr || manager->GetRoot() == nullptr) return;
        RECT rc{};
        ::GetWindowRect(m_hWnd, &rc);
        ::MapWindowPoints(nullptr, manager->GetPaintWindow(), reinterpret_cast<POINT*>(&rc), 2);
        MemoryCanvas canvas(nullptr, rc.right - rc.left, rc.bottom - rc.top);
        if (!canvas.ok()) return;
        ::SetWindowOrgEx(canvas.dc(), rc.left, rc.top, nullptr);
        manager->GetRoot()->DoPaint(canvas.dc(), rc, m_pOwner);
        CRenderHelper::DrawColor(canvas.dc(), rc, color);
        // The brush refers to the bitmap, so m_bkBitmap holds it for as long as m_bkBrush exists.
        m_bkBitmap.reset(canvas.releaseBitmap());
        m_bkBrush.reset(::CreatePatternBrush(m_bkBitmap.get()));
    }

    void OnChanged() {
        // Edits before the end of Create, and any after the owner has detached, are not reported.
        if (!m_bInit || m_pOwner == nullptr) return;
        const int length = ::GetWindowTextLengthW(m_hWnd);
        // length + 1 leaves room for the terminator that GetWindowTextW writes.
        std::vector<wchar_t> text(static_cast<size_t>(length) + 1, L'\0');
        ::GetWindowTextW(m_hWnd, text.data(), length + 1);
        // Assigned directly rather than through SetText, which would write the text back into this
        // window.
        m_pOwner->m_sText = text.data();
        if (CWindowManagerUI* manager = m_pOwner->GetManager()) manager->SendNotify(m_pOwner, L"textchanged");
    }

    // Returns the brush the system edit paints its background with, and sets the DC colours to
    // match.
    LRESULT OnColor(HDC dc) {
        if (m_pOwner == nullptr) return 0;
        ::SetTextColor(dc, ToColorRef(m_pOwner->GetTextColor() != 0 ? m_pOwner->GetTextColor()
                                                                     : (m_pOwner->GetManager()
                                                                            ? m_pOwner->GetManager()->GetDefaultFontColor()
                                                                            : 0)));
        // 0xFFFFFFFF means unset. A top byte of 255 means opaque, and anything lower is blended
        // over what lies beneath.
        const DWORD bk = m_pOwner->GetNativeEditBkColor();
        if (bk == 0xFFFFFFFF) {
            // Unset: the system's own edit background.
            ::SetBkColor(dc, ::GetSysColor(COLOR_WINDOW));
            return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_WINDOW));
        }
        if ((bk >> 24) == 255) {
            // Made on the first colour message and reused while the window lives. For example,
            // 0xFF336699 gets a solid brush.
            if (!m_bkBrush) m_bkBrush.reset(::CreateSolidBrush(ToColorRef(bk)));
            ::SetBkColor(dc, ToColorRef(bk));
            return reinterpret_cast<LRESULT>(m_bkBrush.get());
        }
        // For example, 0x80FF0000 has alpha 128, so the brush is a snapshot of the window below
        // with that colour blended over it. The snapshot is taken once and reused.
        if (!m_bkBrush) MakeBackgroundBrush(bk);
        ::SetBkMode(dc, TRANSPARENT);
        // When the snapshot fails, the system window brush stands in.
        return reinterpret_cast<LRESULT>(m_bkBrush ? m_bkBrush.get() : ::GetSysColorBrush(COLOR_WINDOW));
    }

    // Set to null by Detach; every handler checks it before calling back.
    CEditUI* m_pOwner;
    HWND m_hWnd = nullptr;
    WNDPROC m_pSystemProc = nullptr;
    OwnedBitmap m_bkBitmap;  // declared first: goes after the brush drawing from it
    OwnedBrush m_bkBrush;
    bool m_bInit = false;
    bool m_bDrawCaret = false;
};

CEditUI::CEditUI() {
    // The native window sits inside this padding; see GetTextRect.
    m_rcTextPadding = RECT{4, 3, 4, 3};
    m_dwBackColor = 0xFFFFFFFF;
}

CEditUI::~CEditUI() {
    // m_pWindow is cleared and the window detached before DestroyWindow. The WM_NCDESTROY that
    // deletes the CEditWnd then no longer reaches this control as it is being destroyed.
    if (m_pWindow != nullptr) {
        CEditWnd* wnd = m_pWindow;
        m_pWindow = nullptr;
        wnd->Detach();
        HWND hWnd = wnd->GetHWND();
        if (m_pManager != nullptr) m_pManager->RemoveNativeWindow(hWnd);
        ::DestroyWindow(hWnd);
    }
}

const wchar_t* CEditUI::GetClass() const { return L"Edit"; }

void* CEditUI::GetInterface(const wchar_t* name) {
    if (name != nullptr && wcscmp(name, L"Edit") == 0) return this;
    return CLabelUI::GetInterface(name);
}

UINT CEditUI::GetControlFlags() const {
    // A disabled edit takes neither the cursor nor a tab stop.
    if (!IsEnabled()) return 0;
    return UIFLAG_SETCURSOR | (IsKeyboardEnabled() ? UIFLAG_TABSTOP : 0);
}

HWND CEditUI::GetNativeWindow() const { return m_pWindow != nullptr ? m_pWindow->GetHWND() : nullptr; }

// For example, an item of {0,0,100,24} with the default padding of {4,3,4,3} gives {4,3,96,21}.
RECT CEditUI::GetTextRect() const {
    RECT rc = m_rcItem;
    rc.left += GetTextPadding().left;
    rc.top += GetTextPadding().top;
    rc.right -= GetTextPadding().right;
    rc.bottom -= GetTextPadding().bottom;
    return rc;
}

void CEditUI::OpenNativeWindow() {
    // At most one native window per control.
    if (m_pWindow != nullptr) return;
    m_pWindow = CEditWnd::Open(this);
    Invalidate();
}

void CEditUI::CloseNativeWindow() {
    // The window goes on the next message turn, so m_pWindow stays set until its WM_NCDESTROY.
    if (m_pWindow != nullptr) m_pWindow->Close();
}

void CEditUI::SetEnabled(bool enable) {
    CLabelUI::SetEnabled(enable);
    if (!IsEnabled()) {
        // Drops the hot state, so a disabled edit is not drawn as hot.
        m_uButtonState = 0;
        CloseNativeWindow();
    }
}

void CEditUI::SetVisible(bool visible) {
    CLabelUI::SetVisible(visible);
    if (!IsVisible()) CloseNativeWindow();
}

void CEditUI::SetInternVisible(bool visible) {
    CLabelUI::SetInternVisible(visible);
    // Visibility here also depends on the parents, so hiding a parent closes an open edit.
    if (!IsVisible()) CloseNativeWindow();
}

void CEditUI::SetText(const wchar_t* text) {
    CLabelUI::SetText(text);
    // m_sText, not text, is what the label kept after its own handling.
    if (m_pWindow != nullptr) ::SetWindowTextW(m_pWindow->GetHWND(), m_sText);
}

void CEditUI::SetPos(RECT rc, bool needInvalidate) {
    CLabelUI::SetPos(rc, needInvalidate);
    if (m_pWindow != nullptr) {
        const RECT text = GetTextRect();
        ::SetWindowPos(m_pWindow->GetHWND(), nullptr, text.left, text.top, text.right - text.left,
                       text.bottom - text.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CEditUI::SetReadOnly(bool readOnly) {
    if (m_bReadOnly == readOnly) return;
    m_bReadOnly = readOnly;
    if (m_pWindow != nullptr) ::SendMessageW(m_pWindow->GetHWND(), EM_SETREADONLY, m_bReadOnly, 0);
    Invalidate();
}

void CEditUI::SetMaxChar(UINT maxChar) {
    m_uMaxChar = maxChar;
    if (m_pWindow != nullptr) ::SendMessageW(m_pWindow->GetHWND(), EM_LIMITTEXT, m_uMaxChar, 0);
}

void CEditUI::SetPasswordMode(bool password) {
    if (m_bPasswordMode == password) return;
    // The flag is read only when the window is created, so an open native window keeps its style
    // until it is reopened.
    m_bPasswordMode = password;
    Invalidate();
}

void CEditUI::SetSel(long start, long end) {
    if (m_pWindow != nullptr) ::SendMessageW(m_pWindow->GetHWND(), EM_SETSEL, start, end);
}

void CEditUI::DoEvent(TControlEvent& event) {
    // With the mouse disabled, mouse events go up to the parent, or to the label's handling when
    // there is no parent.
    if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
        if (m_pParent != nullptr) {
            m_pParent->DoEvent(event);
        } else {
            CLabelUI::DoEvent(event);
        }
        return;
    }
    switch (event.Type) {
    case UIEVENT_SETCURSOR:
        if (IsEnabled()) {
            ::SetCursor(::LoadCursorW(nullptr, IDC_IBEAM));
            return;
        }
        break;
    case UIEVENT_WINDOWSIZE:
        // Asks the manager to restore the focus to this control.
        if (m_pWindow != nullptr && m_pManager != nullptr) m_pManager->SetFocusNeeded(this);
        return;
    case UIEVENT_SCROLLWHEEL:
        // While the native window is open, the wheel is swallowed here.
        if (m_pWindow != nullptr) return;
        break;
    case UIEVENT_SETFOCUS:
        CLabelUI::DoEvent(event);
        // Gaining the focus opens the native window if the control is enabled.
        if (IsEnabled()) OpenNativeWindow();
        return;
    case UIEVENT_KILLFOCUS:
        CLabelUI::DoEvent(event);
        return;
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
    case UIEVENT_RBUTTONDOWN:
        if (IsEnabled()) {
            if (m_pManager != nullptr) m_pManager->ReleaseCapture();
            // A click on a focused control with no window reopens the window. Once the window is
            // open, the click is forwarded so that the caret moves to the point.
            if (IsFocused() && m_pWindow == nullptr) {
                OpenNativeWindow();
            } else if (m_pWindow != nullptr && !m_bAutoSelAll) {
                HWND hWnd = m_pWindow->GetHWND();
                ::SendMessageW(hWnd, EM_SETSEL, 0, 0);
                const RECT text = GetTextRect();
                // The point is made relative to the edit window. For example, a mouse at (120,40)
                // over a text rectangle at (104,33) becomes (16,7).
                const POINT pt{event.ptMouse.x - text.left, event.ptMouse.y - text.top};
                ::PostMessageW(hWnd, WM_LBUTTONDOWN, event.wParam, MAKELPARAM(pt.x, pt.y));
            }
        }
        return;
    case UIEVENT_MOUSEMOVE:
    case UIEVENT_BUTTONUP:
    case UIEVENT_CONTEXTMENU:
        // Handled by the native window while it is open, and otherwise ignored.
        return;
    case UIEVENT_MOUSEENTER:
        if (IsEnabled()) {
            m_uButtonState |= UISTATE_HOT;
            Invalidate();
        }
        return;
    case UIEVENT_MOUSELEAVE:
        if (IsEnabled()) {
            m_uButtonState &= ~UISTATE_HOT;
            Invalidate();
        }
        return;
    default:
        break;
    }
    CLabelUI::DoEvent(event);
}

void CEditUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (name == nullptr || value == nullptr) return;
    // Attributes the manager classes as enlarge attributes are dropped here before any is applied.
    if (CWindowManagerUI::IsEnlargeAttribute(name)) return;
    if (wcscmp(name, L"readonly") == 0) {
        SetReadOnly(attr::IsTrue(value));
    } else if (wcscmp(name, L"numberonly") == 0) {
        SetNumberOnly(attr::IsTrue(value));
    } else if (wcscmp(name, L"password") == 0) {
        SetPasswordMode(attr::IsTrue(value));
    } else if (wcscmp(name, L"autoselall") == 0) {
        SetAutoSelAll(attr::IsTrue(value));
    } else if (wcscmp(name, L"maxchar") == 0) {
        // A negative number wraps to a large UINT.
        SetMaxChar(static_cast<UINT>(attr::ParseInt(value)));
    } else if (wcscmp(name, L"normalimage") == 0) {
        SetNormalImage(value);
    } else if (wcscmp(name, L"hotimage") == 0) {
        SetHotImage(value);
    } else if (wcscmp(name, L"focusedimage") == 0) {
        SetFocusedImage(value);
    } else if (wcscmp(name, L"disabledimage") == 0) {
        SetDisabledImage(value);
    } else if (wcscmp(name, L"standardimage") == 0) {
        SetDrawInfoString(m_diStandard, value);
    } else if (wcscmp(name, L"nativebkcolor") == 0) {
        SetNativeEditBkColor(CWindowManagerUI::ParseColor(value));
    } else if (wcscmp(name, L"caretcolor") == 0) {
        m_dwCaretColor = CWindowManagerUI::ParseColor(value);
    } else if (wcscmp(name, L"hotbordercolor") == 0) {
        m_dwHotBorderColor = CWindowManagerUI::ParseColor(value);
    } else {
        CLabelUI::SetAttribute(name, value);
    }
}

SIZE CEditUI::EstimateSize(SIZE available) {
    // A fixed height returns the whole fixed size scaled, and the font is not consulted.
    if (m_cxyFixed.cy != 0) return Scaled(m_cxyFixed);
    (void)available;
    int height = 0;
    if (m_pManager != nullptr) {
        if (TFontInfo* font = m_pManager->GetFontInfo(m_iFont)) height = font->tm.tmHeight;
    }
    // For example, a font with tmHeight 16 gives a height of 16 plus Scaled(8); without font
    // information it is Scaled(8) alone.
    return SIZE{Scaled(m_cxyFixed.cx), height + Scaled(8)};
}

void CEditUI::PaintStatusImage(HDC hDC) {
    m_uButtonState = RefreshStateBits(m_uButtonState);
    auto draw = [&](TDrawInfo& info) { return !info.sDrawString.IsEmpty() && DrawImage(hDC, info); };
    // m_diStandard holds all four states, indexed 0 for normal, 1 for hot, 2 for focused and 3 for
    // disabled.
    auto quarter = [&](int index) {
        return !m_diStandard.sDrawString.IsEmpty() &&
               CRenderHelper::DrawImageInfoState(hDC, m_pManager, m_rcItem, m_rcPaint, m_diStandard, index);
    };
    // Disabled comes before focused, and focused before hot. When a state has no image of its own
    // and no standard image, the normal one is drawn.
    if ((m_uButtonState & UISTATE_DISABLED) != 0) {
        if (draw(m_diDisabled) || quarter(3)) return;
    } else if ((m_uButtonState & UISTATE_FOCUSED) != 0) {
        if (draw(m_diFocused) || quarter(2)) return;
    } else if ((m_uButtonState & UISTATE_HOT) != 0) {
        if (draw(m_diHot) || quarter(1)) return;
    }
    if (!draw(m_diNormal)) quarter(0);
}

void CEditUI::PaintText(HDC hDC) {
    const DWORD textColor = ResolveTextColor();
    const DWORD disabledColor = ResolveDisabledTextColor();
    // Colours are resolved before the early return, so they are resolved even when nothing is
    // drawn.
    if (m_sText.IsEmpty() || m_pWindow != nullptr) return;  // the native window shows the text itself
    CWideString shown = m_sText;
    if (m_bPasswordMode) {
        shown.Empty();
        // One mask character per character of text, so "abc" is drawn as "***".
        for (int i = 0; i < m_sText.GetLength(); ++i) shown.Append(m_cPasswordChar);
    }
    RECT rc = GetTextRect();
    CRenderHelper::DrawText(hDC, m_pManager, rc, shown, IsEnabled() ? textColor : disabledColor, m_iFont,
                            DT_SINGLELINE | m_uTextStyle);
}

void CEditUI::PaintBorder(HDC hDC) {
    CLabelUI::PaintBorder(hDC);
    if ((m_uButtonState & UISTATE_HOT) != 0 && m_dwHotBorderColor != 0) {
        // The hot border is as wide as the left border when one is set, else 1 pixel, and is drawn
        // over the ordinary border.
        const int width = m_rcBorderSize.left > 0 ? GetBorderSize().left : 1;
        CRenderHelper::DrawRect(hDC, m_rcItem, width, m_dwHotBorderColor, m_nBorderStyle);
    }
}

}  // namespace ui
