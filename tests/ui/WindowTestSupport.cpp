/*
 * Supports the window tests. Probe controls append every event to a shared log, and a pressable
 * probe acts as a push button that sends "click". The test window builds its controls from markup,
 * creates probes by class name, and records notifications, close codes and final teardown. Probes
 * are allocated from a static arena, and deleting one builds a Remains object in its place, so
 * later events are counted instead of reaching freed memory. The free helpers drive the real
 * cursor, read window pixels back from the screen and count the pixels that differ.
 */
#include "WindowTestSupport.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>

#include "ui/Gdi.h"

namespace uitest {

namespace {

// What a destroyed probe leaves behind.
class Remains : public ui::CControlUI {
public:
    // Both event entry points are overridden, so an event that reaches a destroyed probe's address
    // by either path adds to the counter.
    void Event(ui::TControlEvent&) override { ++eventsAfterDestruction(); }
    void DoEvent(ui::TControlEvent&) override { ++eventsAfterDestruction(); }
};

}  // namespace

std::vector<std::wstring>& eventLog() {
    static std::vector<std::wstring> log;
    return log;
}

int& eventsAfterDestruction() {
    static int count = 0;
    return count;
}

void* ProbeControl::operator new(size_t size) {
    // Probes live in a never-freed arena so that what a destroyed one leaves stays readable.
    alignas(std::max_align_t) static unsigned char arena[4 << 20];
    static size_t used = 0;
    // Every block is at least as large as a Remains, so constructing one over any probe in
    // operator delete always fits.
    size = std::max(size, sizeof(Remains));
    // Rounds the size up to the maximum alignment. For example, with 16-byte alignment a 200-byte
    // request becomes 208.
    size = (size + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
    // The 4 MiB arena is never reclaimed, so all the probes allocated during a run must fit in it
    // together.
    if (used + size > sizeof(arena)) throw std::bad_alloc();
    void* storage = arena + used;
    used += size;
    return storage;
}

// No storage is released. The probe's destructor has already run, and the Remains object now
// answers calls made through stale pointers.
void ProbeControl::operator delete(void* storage) {
    // Kept for the rest of the run on purpose.
    new (storage) Remains();
}

UINT ProbeControl::GetControlFlags() const {
    return (IsKeyboardEnabled() ? ui::UIFLAG_TABSTOP : 0) | (wantsCursor ? ui::UIFLAG_SETCURSOR : 0);
}

void ProbeControl::DoEvent(ui::TControlEvent& event) {
    eventLog().push_back(std::wstring(GetName().GetData()) + L":" + std::to_wstring(event.Type) + L":" +
                         std::to_wstring(event.wParam));
    if (onEvent) onEvent(event);
    if (pressable) {
        switch (event.Type) {
        case ui::UIEVENT_BUTTONDOWN:
            // A press counts only if it starts inside the control's rectangle.
            captured = ::PtInRect(&m_rcItem, event.ptMouse) != FALSE;
            return;
        case ui::UIEVENT_BUTTONUP:
            // "click" is sent only when both the press and the release fall inside the rectangle.
            // The release clears the press either way.
            if (captured && ::PtInRect(&m_rcItem, event.ptMouse)) m_pManager->SendNotify(this, L"click");
            captured = false;
            return;
        case ui::UIEVENT_MOUSEMOVE:
        case ui::UIEVENT_MOUSEENTER:
        case ui::UIEVENT_MOUSELEAVE:
            // Mouse movement stops here for pressable probes and never reaches the base class.
            return;
        default:
            break;
        }
    }
    // SETCURSOR never reaches the base class handler, whether or not the probe is pressable.
    if (event.Type == ui::UIEVENT_SETCURSOR) return;
    ui::CControlUI::DoEvent(event);
}

bool TestWindow::Open(bool show) {
    if (Create(nullptr, L"ui test", WS_POPUP | WS_CLIPCHILDREN, 0) == nullptr) return false;
    if (show) {
        ShowWindow(true, true);
        ::SetForegroundWindow(GetHWND());
    }
    return true;
}

POINT TestWindow::ToScreen(POINT client) const {
    ::ClientToScreen(GetHWND(), &client);
    return client;
}

ui::CControlUI* TestWindow::CreateControl(const wchar_t* className) {
    if (_wcsicmp(className, L"Probe") == 0) return new ProbeControl();
    if (_wcsicmp(className, L"PressProbe") == 0) {
        auto* probe = new ProbeControl();
        probe->pressable = true;
        return probe;
    }
    return nullptr;
}

void TestWindow::Notify(ui::TNotifyInfo& msg) {
    notes.push_back(std::wstring(msg.sType.GetData()) + L":" +
                    (msg.pSender ? msg.pSender->GetName().GetData() : L"") + L":" + std::to_wstring(msg.wParam) +
                    L":" + std::to_wstring(static_cast<long long>(msg.lParam)));
    WindowImplBase::Notify(msg);
}

LRESULT TestWindow::OnClose(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
    closeCodes.push_back(wParam);
    // Leaving bHandled false lets the base window go on with its own close handling after the code
    // is recorded.
    bHandled = FALSE;
    return 0;
}

void TestWindow::OnFinalMessage(HWND hWnd) {
    WindowImplBase::OnFinalMessage(hWnd);
    finished = true;
}

LRESULT mouse(TestWindow& window, UINT message, int x, int y, WPARAM keys) {
    const POINT screen = window.ToScreen(POINT{x, y});
    ::SetCursorPos(screen.x, screen.y);
    // lParam carries client coordinates, while the real cursor sits at the matching screen point.
    return ::SendMessageW(window.GetHWND(), message, keys, MAKELPARAM(x, y));
}

std::vector<DWORD> grabWindow(HWND hWnd, int& width, int& height) {
    RECT rc{};
    ::GetWindowRect(hWnd, &rc);
    width = rc.right - rc.left;
    height = rc.bottom - rc.top;
    // The product is computed in size_t. If the canvas fails, the vector stays zero-filled.
    std::vector<DWORD> pixels(static_cast<size_t>(width) * height);
    HDC screen = ::GetDC(nullptr);
    {
        ui::MemoryCanvas canvas(screen, width, height);
        if (canvas.ok()) {
            ::BitBlt(canvas.dc(), 0, 0, width, height, screen, rc.left, rc.top, SRCCOPY);
            ::GdiFlush();
            std::copy_n(reinterpret_cast<const DWORD*>(canvas.bits()), pixels.size(), pixels.begin());
        }
    }
    ::ReleaseDC(nullptr, screen);
    // The top byte is cleared, so comparisons ignore alpha.
    for (DWORD& p : pixels) p &= 0x00FFFFFF;
    return pixels;
}

int differing(const std::vector<DWORD>& a, const std::vector<DWORD>& b) {
    if (a.size() != b.size() || a.empty()) return -1;
    int count = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        for (int shift : {0, 8, 16}) {
            // A channel differing by more than 1 marks the pixel: blue 0x80 against 0x82 counts,
            // 0x80 against 0x81 does not. The break counts each pixel once.
            if (std::abs(static_cast<int>((a[i] >> shift) & 0xFF) - static_cast<int>((b[i] >> shift) & 0xFF)) > 1) {
                ++count;
                break;
            }
        }
    }
    return count;
}

}  // namespace uitest
