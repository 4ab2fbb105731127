// Mouse, keys, focus, tooltips and control timers through real window messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "WindowTestSupport.h"
#include "ui/Button.h"
#include "ui/Container.h"

using namespace ui;
using namespace uitest;

namespace {

// Builds a log entry as name, event type number and wParam joined by colons, e.g. ev(L"a",
// UIEVENT_TIMER, 7) ends in ":7".
std::wstring ev(const wchar_t* name, int type, WPARAM wParam = 0) {
    return std::wstring(name) + L":" + std::to_wstring(type) + L":" + std::to_wstring(wParam);
}

// Matches anywhere in the shared event log, ignoring order and repeats.
bool logged(const std::wstring& entry) {
    const auto& log = eventLog();
    return std::find(log.begin(), log.end(), entry) != log.end();
}

// Counts exact matches, so a test can tell one click from two.
size_t countOf(const std::vector<std::wstring>& list, const std::wstring& entry) {
    return static_cast<size_t>(std::count(list.begin(), list.end(), entry));
}

// Records the native ids of the timer messages the window receives.
class TimerSpy : public IMessageFilterUI {
public:
    // The handled flag is never touched, and the result is 0.
    LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM, bool&) override {
        if (uMsg == WM_TIMER) ids.push_back(wParam);
        return 0;
    }
    std::vector<WPARAM> ids;
};

class Input : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CWindowManagerUI::SetInstance(::GetModuleHandleW(nullptr)); }
    // The event log and the destruction counter outlive each test, so every test starts them at
    // zero.
    void SetUp() override {
        eventLog().clear();
        eventsAfterDestruction() = 0;
    }
    // Some tests destroy their window themselves, hence the IsWindow check. The pump lets
    // destruction messages finish before the next test.
    void TearDown() override {
        if (window_ && ::IsWindow(window_->GetHWND())) ::DestroyWindow(window_->GetHWND());
        pump(10);
    }
    // Replacing window_ destroys the previous TestWindow. The wait for the first note lets opening
    // finish, and clearing notes and log afterwards leaves only the test's own events.
    TestWindow& open(const std::wstring& body, const wchar_t* size = L"300,100") {
        window_ = std::make_unique<TestWindow>(std::wstring(L"<Window size=\"") + size + L"\">" + body + L"</Window>");
        EXPECT_TRUE(window_->Open());
        EXPECT_TRUE(pumpUntil([this] { return !window_->notes.empty(); }));
        window_->notes.clear();
        eventLog().clear();
        return *window_;
    }
    // Only valid for controls declared as Probe or a subclass.
    ProbeControl* probe(const wchar_t* name) { return static_cast<ProbeControl*>(window_->Find(name)); }
    std::unique_ptr<TestWindow> window_;
};

}  // namespace

TEST_F(Input, ClickNeedsTheReleaseOnThePressedButton) {
    TestWindow& window = open(
        L"<HorizontalLayout><PressProbe name=\"btn\" width=\"100\"/><Probe name=\"lbl\"/></HorizontalLayout>");
    // Press, slide onto the label, release there: no click, and the hover stays on
    // the button while the mouse is captured.
    mouse(window, WM_MOUSEMOVE, 50, 50);
    // The press captures the mouse. Moves that follow go to the button even when the cursor is
    // over the label.
    mouse(window, WM_LBUTTONDOWN, 50, 50, MK_LBUTTON);
    EXPECT_TRUE(window.Manager().IsCaptured());
    EXPECT_EQ(::GetCapture(), window.GetHWND());
    mouse(window, WM_MOUSEMOVE, 200, 50, MK_LBUTTON);
    EXPECT_EQ(window.Find(L"btn"), window.Manager().GetHover());
    EXPECT_TRUE(logged(ev(L"btn", UIEVENT_MOUSEMOVE)));
    EXPECT_FALSE(logged(ev(L"lbl", UIEVENT_MOUSEENTER)));
    // The release lands outside the button, so it gets its button-up and loses capture, but no
    // click is sent.
    mouse(window, WM_LBUTTONUP, 200, 50);
    EXPECT_TRUE(logged(ev(L"btn", UIEVENT_BUTTONUP)));
    EXPECT_FALSE(window.Manager().IsCaptured());
    // Notifications may arrive through posted messages, so the queue is drained before notes are
    // counted.
    pump(30);
    EXPECT_EQ(0u, countOf(window.notes, L"click:btn:0:0"));

    // Press, slide off and back on, release: one click.
    mouse(window, WM_MOUSEMOVE, 50, 50);
    mouse(window, WM_LBUTTONDOWN, 50, 50, MK_LBUTTON);
    mouse(window, WM_MOUSEMOVE, 200, 50, MK_LBUTTON);
    mouse(window, WM_MOUSEMOVE, 60, 50, MK_LBUTTON);
    // The release is back over the pressed button, so exactly one click results, and the click
    // also leaves the focus on it.
    mouse(window, WM_LBUTTONUP, 60, 50);
    pump(30);
    EXPECT_EQ(1u, countOf(window.notes, L"click:btn:0:0"));
    EXPECT_EQ(window.Find(L"btn"), window.Manager().GetFocus());
}

TEST_F(Input, StandardButtonClicksOnlyWhenReleasedOverItself) {
    TestWindow& window = open(
        L"<HorizontalLayout><Button name=\"btn\" width=\"100\"/><Label name=\"lbl\"/></HorizontalLayout>");
    auto* button = static_cast<CButtonUI*>(window.Find(L"btn"));
    mouse(window, WM_MOUSEMOVE, 50, 50);
    mouse(window, WM_LBUTTONDOWN, 50, 50, MK_LBUTTON);
    EXPECT_NE(0u, button->GetButtonState() & UISTATE_PUSHED);
    mouse(window, WM_MOUSEMOVE, 200, 50, MK_LBUTTON);
    // Dragging off clears the pushed state, but hover stays with the captured button.
    EXPECT_EQ(0u, button->GetButtonState() & UISTATE_PUSHED);
    EXPECT_EQ(button, window.Manager().GetHover());
    mouse(window, WM_LBUTTONUP, 200, 50);
    pump(30);
    EXPECT_EQ(0u, countOf(window.notes, L"click:btn:0:0"));

    mouse(window, WM_MOUSEMOVE, 50, 50);
    mouse(window, WM_LBUTTONDOWN, 50, 50, MK_LBUTTON);
    mouse(window, WM_MOUSEMOVE, 200, 50, MK_LBUTTON);
    mouse(window, WM_MOUSEMOVE, 60, 50, MK_LBUTTON);
    mouse(window, WM_LBUTTONUP, 60, 50);
    pump(30);
    EXPECT_EQ(1u, countOf(window.notes, L"click:btn:0:0"));
}

TEST_F(Input, HoverMovesWithEnterAndLeaveAndAWheelTurnRefreshesIt) {
    TestWindow& window = open(
        L"<HorizontalLayout><Probe name=\"a\" width=\"100\"/><Probe name=\"b\"/></HorizontalLayout>");
    mouse(window, WM_MOUSEMOVE, 150, 50);
    // Hover starts on b, so the recorded sequence opens with b's leave. Each move then sends leave
    // to the old control, then enter and move to the new one.
    eventLog().clear();
    mouse(window, WM_MOUSEMOVE, 50, 50);
    mouse(window, WM_MOUSEMOVE, 150, 50);
    const std::vector<std::wstring> expected = {ev(L"b", UIEVENT_MOUSELEAVE), ev(L"a", UIEVENT_MOUSEENTER),
                                                ev(L"a", UIEVENT_MOUSEMOVE),  ev(L"a", UIEVENT_MOUSELEAVE),
                                                ev(L"b", UIEVENT_MOUSEENTER), ev(L"b", UIEVENT_MOUSEMOVE)};
    EXPECT_EQ(expected, eventLog());

    // A wheel turn towards the user: wParam 1 to the control under the mouse, then
    // the hover follows.
    eventLog().clear();
    // WM_MOUSEWHEEL carries screen coordinates, and the cursor is moved there too so the hover can
    // follow it. A negative delta is a turn towards the user.
    const POINT screen = window.ToScreen(POINT{50, 50});
    ::SetCursorPos(screen.x, screen.y);
    ::SendMessageW(window.GetHWND(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)),
                   MAKELPARAM(screen.x, screen.y));
    EXPECT_EQ(ev(L"a", UIEVENT_SCROLLWHEEL, 1), eventLog().front());
    EXPECT_EQ(window.Find(L"a"), window.Manager().GetHover());
}

TEST_F(Input, TabMovesThroughEnabledVisibleTabStopsAndWraps) {
    TestWindow& window = open(
        L"<VerticalLayout><Probe name=\"t1\" keyboard=\"true\"/><Probe name=\"plain\"/>"
        L"<Probe name=\"off\" keyboard=\"true\" enabled=\"false\"/><Probe name=\"gone\" keyboard=\"true\" "
        L"visible=\"false\"/><Probe name=\"t2\" keyboard=\"true\"/></VerticalLayout>");
    // Shift is set in the thread's keyboard state, which is where the key handler reads it. The
    // key is posted and pumped so it goes through the window's message loop. Shift is cleared
    // afterwards so later keys are unaffected.
    auto tab = [&window](bool shift) {
        BYTE keys[256] = {};
        ::GetKeyboardState(keys);
        keys[VK_SHIFT] = shift ? 0x80 : 0;
        ::SetKeyboardState(keys);
        ::PostMessageW(window.GetHWND(), WM_KEYDOWN, VK_TAB, 0);
        pump(20);
        keys[VK_SHIFT] = 0;
        ::SetKeyboardState(keys);
        CControlUI* focus = window.Manager().GetFocus();
        return focus ? std::wstring(focus->GetName().GetData()) : std::wstring();
    };
    // The focus asked for while the first layout was pending goes to the first tab
    // stop at the next paint.
    window.Manager().Invalidate();
    ASSERT_TRUE(pumpUntil([&] { return window.Manager().GetFocus() != nullptr; }));
    EXPECT_EQ(window.Find(L"t1"), window.Manager().GetFocus());
    // Only t1 and t2 qualify: plain is no tab stop, off is disabled and gone is hidden. Tab wraps
    // in both directions.
    EXPECT_EQ(L"t2", tab(false));
    EXPECT_EQ(L"t1", tab(false));
    EXPECT_EQ(L"t2", tab(true));
    EXPECT_EQ(L"t1", tab(true));
    // t2 loses the focus on the second and fourth press, so there are two killfocus notes.
    EXPECT_EQ(2u, countOf(window.notes, L"killfocus:t2:0:0"));

    // A disabled or hidden control does not take the focus; the old one still loses it.
    window.Manager().SetFocus(window.Find(L"off"));
    EXPECT_EQ(nullptr, window.Manager().GetFocus());
    EXPECT_TRUE(logged(ev(L"t1", UIEVENT_KILLFOCUS)));
}

TEST_F(Input, FocusMovedByAKillFocusHandlerStands) {
    TestWindow& window = open(
        L"<HorizontalLayout><Probe name=\"a\" width=\"100\"/><Probe name=\"b\" width=\"100\"/>"
        L"<Probe name=\"c\"/></HorizontalLayout>");
    ProbeControl* a = probe(L"a");
    ProbeControl* c = probe(L"c");
    int moves = 0;
    // While a loses the focus to b, a's handler moves it on to c.
    a->OnNotify += [&](void* param) {
        auto* msg = static_cast<TNotifyInfo*>(param);
        // Once only: a handler that re-entered itself would never end.
        if (msg->sType == L"killfocus" && moves++ == 0) window.Manager().SetFocus(c, false);
        return true;
    };
    // Clicking a first gives it the focus that the second click takes away.
    mouse(window, WM_LBUTTONDOWN, 50, 50, MK_LBUTTON);
    mouse(window, WM_LBUTTONUP, 50, 50);
    ASSERT_EQ(a, window.Manager().GetFocus());
    eventLog().clear();
    window.notes.clear();

    mouse(window, WM_LBUTTONDOWN, 150, 50, MK_LBUTTON);
    mouse(window, WM_LBUTTONUP, 150, 50);
    // The handler's choice stands: c keeps the focus, a loses it once, and b never receives it.
    EXPECT_EQ(c, window.Manager().GetFocus());
    EXPECT_EQ(1, std::count(eventLog().begin(), eventLog().end(), ev(L"a", UIEVENT_KILLFOCUS)));
    EXPECT_EQ(1u, countOf(window.notes, L"killfocus:a:0:0"));
    EXPECT_TRUE(c->IsFocused());
    EXPECT_FALSE(a->IsFocused());
    EXPECT_FALSE(logged(ev(L"b", UIEVENT_SETFOCUS)));
}

TEST_F(Input, AContainerShowsItsFocusBorderAsSoonAsItGainsOrLosesTheFocus) {
    // Gained by a click on it, lost by Tab to the next tab stop; nothing else repaints
    // the box meanwhile, so what the screen shows is the box's own repaint.
    TestWindow& window = open(
        L"<HorizontalLayout><HorizontalLayout name=\"box\" width=\"100\" bkcolor=\"#FF202020\" bordersize=\"3\" "
        L"bordercolor=\"#FF0000C0\" focusbordercolor=\"#FFC00000\"/><Probe name=\"next\" keyboard=\"true\"/>"
        L"</HorizontalLayout>");
    const RECT box = window.Find(L"box")->GetPos();
    // Samples one pixel inside the box's left border at its vertical middle. The grab packs red
    // high, so #FF0000C0 reads as 0x0000C0. An empty grab gives 0, which matches neither colour,
    // so the wait goes on.
    auto border = [&] {
        int w = 0;
        int h = 0;
        const std::vector<DWORD> pixels = grabWindow(window.GetHWND(), w, h);
        return pixels.empty() ? 0u : pixels[static_cast<size_t>((box.top + box.bottom) / 2) * w + box.left + 1];
    };
    // The first tab stop takes the focus once the window is laid out.
    window.Manager().Invalidate();
    // The box is no tab stop, so next takes the focus and the box shows its plain border.
    ASSERT_TRUE(pumpUntil([&] { return window.Manager().GetFocus() == window.Find(L"next"); }));
    ASSERT_TRUE(pumpUntil([&] { return border() == 0x0000C0u; }));

    mouse(window, WM_LBUTTONDOWN, (box.left + box.right) / 2, 50, MK_LBUTTON);
    mouse(window, WM_LBUTTONUP, (box.left + box.right) / 2, 50);
    ASSERT_EQ(window.Find(L"box"), window.Manager().GetFocus());
    EXPECT_TRUE(pumpUntil([&] { return border() == 0xC00000u; }, 1000));

    ::PostMessageW(window.GetHWND(), WM_KEYDOWN, VK_TAB, 0);
    ASSERT_TRUE(pumpUntil([&] { return window.Manager().GetFocus() == window.Find(L"next"); }));
    EXPECT_TRUE(pumpUntil([&] { return border() == 0x0000C0u; }, 1000));
}

TEST_F(Input, HiddenOrDisabledFocusLeavesTheKeyboardInAnOpenBox) {
    struct Case {
        const wchar_t* what;
        void (*change)(TestWindow&);
    };
    const Case cases[] = {
        {L"hide the control", [](TestWindow& w) { w.Find(L"a")->SetVisible(false); }},
        {L"hide its parent", [](TestWindow& w) { w.Find(L"row")->SetVisible(false); }},
        {L"disable the control", [](TestWindow& w) { w.Find(L"a")->SetEnabled(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestWindow& window = open(
            L"<VerticalLayout><HorizontalLayout name=\"row\" height=\"50\"><Probe name=\"a\"/></HorizontalLayout>"
            L"<Probe name=\"b\"/></VerticalLayout>");
        // The click at y 20 falls inside the 50-pixel row and focuses a.
        mouse(window, WM_LBUTTONDOWN, 50, 20, MK_LBUTTON);
        mouse(window, WM_LBUTTONUP, 50, 20);
        ASSERT_EQ(window.Find(L"a"), window.Manager().GetFocus());

        // A second window takes the system focus, and changing a must not pull the focus back.
        TestWindow box(L"<Window size=\"120,60\"><VerticalLayout/></Window>");
        ASSERT_TRUE(box.Open());
        pump(20);
        ASSERT_EQ(box.GetHWND(), ::GetFocus());

        // The control loses its UI focus whether it is hidden directly, hidden through its parent
        // or disabled. The box window stays active and focused throughout.
        c.change(window);
        EXPECT_EQ(nullptr, window.Manager().GetFocus());
        EXPECT_EQ(box.GetHWND(), ::GetFocus());
        EXPECT_EQ(box.GetHWND(), ::GetActiveWindow());
        ::DestroyWindow(box.GetHWND());
        ::DestroyWindow(window.GetHWND());
        pump(10);
    }
}

TEST_F(Input, TooltipAppearsAfterHoverAndHidesOnLeave) {
    TestWindow& window = open(
        L"<HorizontalLayout><Probe name=\"tip\" width=\"100\" tooltip=\"Helpful words\"/><Probe name=\"none\"/>"
        L"</HorizontalLayout>");
    mouse(window, WM_MOUSEMOVE, 40, 40);
    // The tooltip appears only after the hover delay, so the waits are longer than elsewhere.
    ASSERT_TRUE(pumpUntil([&] { return window.Manager().GetTooltipWindow() != nullptr; }, 3000));
    HWND tooltip = window.Manager().GetTooltipWindow();
    EXPECT_TRUE(pumpUntil([&] { return ::IsWindowVisible(tooltip) != FALSE; }, 2000));
    EXPECT_TRUE(logged(ev(L"tip", UIEVENT_MOUSEHOVER)));
    wchar_t text[64] = {};
    TOOLINFOW info{};
    // The tool is looked up by the window handle as both owner and id, and the text is copied into
    // the 64-character buffer.
    info.cbSize = TTTOOLINFOW_V2_SIZE;
    info.hwnd = window.GetHWND();
    info.uId = reinterpret_cast<UINT_PTR>(window.GetHWND());
    info.lpszText = text;
    ::SendMessageW(tooltip, TTM_GETTEXTW, 64, reinterpret_cast<LPARAM>(&info));
    EXPECT_STREQ(L"Helpful words", text);

    // Moving onto a control without a tooltip hides the tooltip window.
    mouse(window, WM_MOUSEMOVE, 200, 40);
    pump(20);
    EXPECT_FALSE(::IsWindowVisible(tooltip));
}

TEST_F(Input, ControlTimerFailsWhileAliveAndRearmsAfterKill) {
    TestWindow& window = open(L"<VerticalLayout><Probe name=\"p\"/></VerticalLayout>");
    CControlUI* p = window.Find(L"p");
    CWindowManagerUI& pm = window.Manager();
    ASSERT_TRUE(pm.SetTimer(p, 7, 10));
    // A second SetTimer with the same control and id fails while the first is alive.
    EXPECT_FALSE(pm.SetTimer(p, 7, 10));
    ASSERT_TRUE(pumpUntil([] { return logged(ev(L"p", UIEVENT_TIMER, 7)); }));
    EXPECT_TRUE(pumpUntil([&] { return countOf(window.notes, L"timer:p:7:0") > 0; }));
    EXPECT_TRUE(pm.KillTimer(p, 7));
    // Ticks already queued are drained before the log is cleared. A quiet 60 ms after that shows
    // the timer is gone.
    pump(40);
    eventLog().clear();
    pump(60);
    EXPECT_FALSE(logged(ev(L"p", UIEVENT_TIMER, 7)));
    // After the kill, the same id can be armed again.
    ASSERT_TRUE(pm.SetTimer(p, 7, 10));
    EXPECT_TRUE(pumpUntil([] { return logged(ev(L"p", UIEVENT_TIMER, 7)); }));
    pm.KillTimer(p);
}

TEST_F(Input, NativeTimerIdsRunFrom17To254ThenWrapToZero) {
    TestWindow& window = open(L"<VerticalLayout><Probe name=\"p\"/></VerticalLayout>");
    CControlUI* p = window.Find(L"p");
    CWindowManagerUI& pm = window.Manager();
    TimerSpy spy;
    pm.AddMessageFilter(&spy);
    ASSERT_TRUE(pm.SetTimer(p, 1, 10));
    ASSERT_TRUE(pumpUntil([&] { return !spy.ids.empty(); }));
    // The first control timer gets native id 17.
    EXPECT_EQ(17u, spy.ids.front());
    pm.KillTimer(p, 1);
    // Local ids 2..238 take native ids 18..254 and never fire in this test.
    for (UINT id = 2; id <= 238; ++id) ASSERT_TRUE(pm.SetTimer(p, id, 600000)) << id;
    pump(20);
    spy.ids.clear();
    eventLog().clear();
    // Every id from 18 to 254 is taken, so the next one wraps to 0, and the one after gets 1.
    ASSERT_TRUE(pm.SetTimer(p, 239, 10));  // native id 0
    ASSERT_TRUE(pumpUntil([] { return logged(ev(L"p", UIEVENT_TIMER, 239)); }));
    EXPECT_EQ(0u, spy.ids.front());
    pm.KillTimer(p, 239);
    ASSERT_TRUE(pm.SetTimer(p, 240, 10));  // native id 1
    ASSERT_TRUE(pumpUntil([] { return logged(ev(L"p", UIEVENT_TIMER, 240)); }));
    EXPECT_TRUE(std::find(spy.ids.begin(), spy.ids.end(), WPARAM{1}) != spy.ids.end());
    // No native id above 254 is seen, apart from 0x2000.
    EXPECT_TRUE(std::none_of(spy.ids.begin(), spy.ids.end(), [](WPARAM id) { return id > 254 && id != 0x2000; }));
    pm.KillTimer(p);
    pm.RemoveMessageFilter(&spy);
}

TEST_F(Input, ControlDestroyedOnTheMouseLeaveListGetsNoFurtherEvents) {
    TestWindow& window = open(
        L"<HorizontalLayout name=\"row\"><Probe name=\"a\" width=\"100\"/><Probe name=\"b\" width=\"100\"/>"
        L"<Probe name=\"c\"/></HorizontalLayout>");
    auto* row = static_cast<CContainerUI*>(window.Find(L"row"));
    ProbeControl* first = probe(L"a");
    ProbeControl* doomed = probe(L"b");
    window.Manager().AddMouseLeaveNeeded(first);
    window.Manager().AddMouseLeaveNeeded(doomed);
    // Adding a control that is already listed does not add it again.
    window.Manager().AddMouseLeaveNeeded(first);  // listed once
    // The first listener's mouse-leave handler destroys the second listener, which is
    // still on the copy of the list being walked.
    first->onEvent = [row, doomed](TControlEvent& event) {
        // The index check stops a second mouse-leave from removing and deleting doomed again.
        if (event.Type == UIEVENT_MOUSELEAVE && row->GetItemIndex(doomed) >= 0) {
            row->Remove(doomed, true);
            doomed->Delete();
        }
    };
    // The moves go c, a, c, b. Leaving a runs the handler that deletes b while the list is being
    // walked.
    mouse(window, WM_MOUSEMOVE, 250, 50);
    mouse(window, WM_MOUSEMOVE, 50, 50);
    mouse(window, WM_MOUSEMOVE, 250, 50);
    mouse(window, WM_MOUSEMOVE, 150, 50);
    pump(20);
    EXPECT_EQ(-1, row->GetItemIndex(doomed));
    EXPECT_TRUE(logged(ev(L"a", UIEVENT_MOUSELEAVE)));
    // The deleted probe must not receive any event after its destruction.
    EXPECT_EQ(0, eventsAfterDestruction());
}
