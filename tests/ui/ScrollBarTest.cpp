// Scroll bar geometry, positions and events, and the scrolling of the container
// that owns the bar.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/Container.h"
#include "ui/DialogBuilder.h"
#include "ui/ScrollBar.h"
#include "ui/WindowManager.h"

using namespace ui;

namespace {

// Joins a rectangle's left, top, right and bottom with commas, so that a failed EXPECT_EQ prints
// all four edges and one string comparison checks the whole rectangle.
std::string Show(const RECT& rc) {
    return std::to_string(rc.left) + "," + std::to_string(rc.top) + "," + std::to_string(rc.right) + "," +
           std::to_string(rc.bottom);
}

TEST(ScrollBar, SizesAndPlacesTheThumbAfterTheRange) {
    // Each row sets up one bar and gives the rectangles expected after SetPos. In the first rows,
    // a 302-long bar with range 600 gives a 101-long thumb (302*302/902). Position 300 puts it at
    // 100, which is half of the 201 left over. With both 4-long buttons, the thumb at the end runs
    // from 200 to 298.
    const struct {
        const char* title;
        bool horizontal;
        bool button1;
        bool button2;
        int range;
        int pos;
        RECT bar;
        RECT button1Rect;
        RECT button2Rect;
        RECT thumb;
    } cases[] = {
        {"no buttons, start", false, false, false, 600, 0, {0, 0, 4, 302}, {0, 0, 0, 0}, {0, 302, 0, 302},
         {0, 0, 4, 101}},
        {"no buttons, middle", false, false, false, 600, 300, {0, 0, 4, 302}, {0, 0, 0, 0}, {0, 302, 0, 302},
         {0, 100, 4, 201}},
        {"no buttons, end", false, false, false, 600, 600, {0, 0, 4, 302}, {0, 0, 0, 0}, {0, 302, 0, 302},
         {0, 201, 4, 302}},
        {"both buttons, end", false, true, true, 600, 600, {10, 0, 14, 302}, {10, 0, 14, 4}, {10, 298, 14, 302},
         {10, 200, 14, 298}},
        {"range 0 fills between the buttons", false, true, false, 0, 0, {0, 0, 4, 100}, {0, 0, 4, 4},
         {0, 100, 0, 100}, {0, 4, 4, 100}},
        {"a huge range keeps the thumb at its thickness", false, false, false, 10000, 0, {0, 0, 4, 20},
         {0, 0, 0, 0}, {0, 20, 0, 20}, {0, 0, 4, 4}},
        {"too short for a thumb: buttons share the length", false, true, true, 100, 0, {0, 0, 4, 6},
         {0, 0, 4, 3}, {0, 3, 4, 6}, {0, 0, 0, 0}},
        {"horizontal", true, false, false, 600, 300, {0, 0, 302, 4}, {0, 0, 0, 0}, {302, 0, 302, 0},
         {100, 0, 201, 4}},
    };
    // Every case builds a fresh bar, so no position, range or button flag carries over from the
    // previous row.
    for (const auto& c : cases) {
        CScrollBarUI bar;
        bar.SetHorizontal(c.horizontal);
        // A vertical bar has a fixed width of 4 and no fixed height, and a horizontal one has the
        // reverse, before any layout runs.
        EXPECT_EQ(c.horizontal ? 0 : 4, bar.GetFixedWidth()) << c.title;
        EXPECT_EQ(c.horizontal ? 4 : 0, bar.GetFixedHeight()) << c.title;
        bar.SetShowButton1(c.button1);
        bar.SetShowButton2(c.button2);
        bar.SetScrollRange(c.range);
        // The position is set before SetPos, so the thumb rectangle checked below comes from the
        // layout done in SetPos.
        bar.SetScrollPos(c.pos, false);
        // A hidden button gets an empty rectangle at its own end of the bar, for example
        // 0,302,0,302 for a hidden second button on a 302-long vertical bar.
        bar.SetPos(c.bar);
        EXPECT_EQ(Show(c.button1Rect), Show(bar.GetButton1Rect())) << c.title;
        EXPECT_EQ(Show(c.button2Rect), Show(bar.GetButton2Rect())) << c.title;
        EXPECT_EQ(Show(c.thumb), Show(bar.GetThumbRect())) << c.title;
    }
}

// The scroll unit is 20 and the range is 100, so requests snap to the nearest multiple of 20, with
// a halfway value rounding up (30 gives 40, 10 gives 20), and are then clamped to 0..100.
TEST(ScrollBar, RoundsPositionsToTheScrollUnitAndCutsThemToTheRange) {
    CScrollBarUI bar;
    // Both values go through the text attribute path, just as markup would set them.
    bar.SetAttribute(L"scrollunit", L"20");
    bar.SetAttribute(L"range", L"100");
    const struct {
        int requested;
        int expected;
    } cases[] = {{29, 20}, {30, 40}, {95, 100}, {140, 100}, {-5, 0}, {9, 0}, {10, 20}};
    for (const auto& c : cases) {
        bar.SetScrollPos(c.requested, false);
        EXPECT_EQ(c.expected, bar.GetScrollPos()) << c.requested;
    }
    // The line size follows the scroll unit that was set through the attribute.
    EXPECT_EQ(20, bar.GetLineSize());
    bar.SetScrollPos(100, false);
    // Shrinking the range below the current position (100) pulls the position down to the new end
    // (50).
    bar.SetScrollRange(50);
    EXPECT_EQ(50, bar.GetScrollPos());
    // A negative range is stored as 0.
    bar.SetScrollRange(-3);
    EXPECT_EQ(0, bar.GetScrollRange());

    CScrollBarUI plain;
    plain.SetAttribute(L"linesize", L"12");
    // A negative line size is rejected, and the earlier value of 12 is kept.
    plain.SetAttribute(L"linesize", L"-1");
    EXPECT_EQ(12, plain.GetLineSize());
}

// Records each notification as "type:wParam:lParam". In the scroll entries expected below, wParam
// is the new position and lParam the previous one.
class Recorder : public INotifyUI {
public:
    void Notify(TNotifyInfo& msg) override {
        entries.push_back(std::wstring(msg.sType.GetData()) + L":" + std::to_wstring(msg.wParam) + L":" +
                          std::to_wstring(static_cast<long long>(msg.lParam)));
    }
    // Entries are stored in delivery order, so the test can check both the order and the values.
    std::vector<std::wstring> entries;
};

// A 100x100 vertical layout holding three children, each 60 high, so the 180 of content overflows
// by 80 and the vertical bar is needed.
struct ScrollingList {
    CWindowManagerUI manager;
    CDialogBuilder builder;
    CContainerUI* list = nullptr;
    Recorder recorder;

    // The optional defaults markup goes inside the Window element ahead of the layout, so it
    // applies when the layout's bars are created.
    explicit ScrollingList(const wchar_t* defaults = L"") {
        const std::wstring markup = std::wstring(L"<Window>") + defaults +
                                    L"<VerticalLayout name=\"list\" vscrollbar=\"true\"><Control name=\"a\" height=\"60\"/>"
                                    L"<Control name=\"b\" height=\"60\"/><Control name=\"c\" height=\"60\"/>"
                                    L"</VerticalLayout></Window>";
        // The root of the markup is the layout itself, which is why the builder's result is used
        // as a container.
        list = static_cast<CContainerUI*>(builder.Create(markup.c_str(), nullptr, nullptr, &manager));
        if (list != nullptr) {
            // The dialog is attached before SetPos so that the layout runs with the manager in
            // place.
            manager.AttachDialog(list);
            list->SetPos(RECT{0, 0, 100, 100});
        }
        // The recorder is registered after the first layout, and the scrolling test expects it to
        // be empty until queued work is delivered.
        manager.AddNotifier(&recorder);
    }
    // Returns the current rectangle of the named child, which shows how far scrolling has moved
    // it.
    RECT pos(const wchar_t* name) const { return manager.FindControl(name)->GetPos(); }
    // Builds a bare event of the given type at a point. wParam carries the timer id for ticks and
    // the direction for wheel events.
    TControlEvent event(int type, POINT pt, WPARAM wParam = 0) const {
        TControlEvent e;
        e.Type = type;
        e.ptMouse = pt;
        e.wParam = wParam;
        return e;
    }
};

TEST(ContainerScrolling, ShowsTheBarWhenTheChildrenDoNotFitAndMovesThem) {
    ScrollingList s;
    ASSERT_NE(nullptr, s.list);
    CScrollBarUI* bar = s.list->GetVerticalScrollBar();
    ASSERT_NE(nullptr, bar);
    EXPECT_TRUE(bar->IsVisible());
    // The range is the content height minus the view height: 180 - 100 = 80.
    EXPECT_EQ(80, bar->GetScrollRange());
    // The 4-wide bar takes the right edge, so the children are laid out 96 wide.
    EXPECT_EQ(Show(RECT{96, 0, 100, 100}), Show(bar->GetPos()));
    EXPECT_EQ(Show(RECT{0, 0, 96, 60}), Show(s.pos(L"a")));
    EXPECT_EQ(Show(RECT{0, 120, 96, 180}), Show(s.pos(L"c")));

    // Scrolling by 30 moves every child up by 30, so "a" spans -30..30.
    s.list->SetScrollPos(SIZE{0, 30});
    EXPECT_EQ(Show(RECT{0, -30, 96, 30}), Show(s.pos(L"a")));
    // EndDown goes to the full range of 80, so "c" moves from 120..180 to 40..100.
    s.list->EndDown();
    EXPECT_EQ(80, s.list->GetScrollPos().cy);
    EXPECT_EQ(Show(RECT{0, 40, 96, 100}), Show(s.pos(L"c")));
    // Paging up from 80 goes past 0 and is clamped there.
    s.list->PageUp();
    EXPECT_EQ(0, s.list->GetScrollPos().cy);

    // Both queued notifications arrive, in order, each with its own positions.
    EXPECT_TRUE(s.recorder.entries.empty());
    // Notifications are only queued during scrolling. They arrive here, one for each of the three
    // moves, each with its new and previous position.
    s.manager.DeliverQueuedWork();
    const std::vector<std::wstring> expected = {L"scroll:30:0", L"scroll:80:30", L"scroll:0:80"};
    EXPECT_EQ(expected, s.recorder.entries);

    // Content that fits again hides the bar and resets it.
    s.list->SetScrollPos(SIZE{0, 50});
    // After "b" and "c" are removed, the 60 of content fits in 100. The SetPos below relays out,
    // hides the bar and sets its position back to 0.
    s.list->Remove(s.manager.FindControl(L"b"));
    s.list->Remove(s.manager.FindControl(L"c"));
    s.list->SetPos(RECT{0, 0, 100, 100});
    EXPECT_FALSE(bar->IsVisible());
    EXPECT_EQ(0, bar->GetScrollPos());
    // With the bar hidden, the child gets the full width of 100 again.
    EXPECT_EQ(Show(RECT{0, 0, 100, 60}), Show(s.pos(L"a")));
}

TEST(ContainerScrolling, DraggingTheThumbMovesTheContentAtTheNextTick) {
    ScrollingList s;
    CScrollBarUI* bar = s.list->GetVerticalScrollBar();
    // The thumb length is 100*100/180 = 55 on the 100-long rail with range 80.
    ASSERT_EQ(Show(RECT{96, 0, 100, 55}), Show(bar->GetThumbRect()));

    // A press inside the thumb captures it, and later moves are measured from this point.
    TControlEvent down = s.event(UIEVENT_BUTTONDOWN, POINT{98, 10});
    bar->Event(down);
    EXPECT_NE(0u, bar->GetThumbState() & UISTATE_CAPTURED);
    TControlEvent move = s.event(UIEVENT_MOUSEMOVE, POINT{98, 30});
    // The 20-pixel move is only recorded here. The owner scrolls when the repeat timer ticks.
    bar->Event(move);
    EXPECT_EQ(0, s.list->GetScrollPos().cy);  // applied at the next timer tick
    // The tick has to carry the bar's own repeat timer id to apply the drag.
    TControlEvent tick = s.event(UIEVENT_TIMER, POINT{98, 30}, CScrollBarUI::kRepeatTimerId);
    bar->Event(tick);
    EXPECT_EQ(35, s.list->GetScrollPos().cy);  // 20 * 80 / (100 - 55)
    EXPECT_EQ(Show(RECT{0, -35, 96, 25}), Show(s.pos(L"a")));
    TControlEvent up = s.event(UIEVENT_BUTTONUP, POINT{98, 30});
    bar->Event(up);
    // Releasing the button clears both the captured and the pushed state of the thumb.
    EXPECT_EQ(0u, bar->GetThumbState() & (UISTATE_CAPTURED | UISTATE_PUSHED));

    // A press on the rail below the thumb pages the owner at once.
    s.list->HomeUp();
    // At position 0 the thumb covers 0..55, so y=80 lands on the rail below it. One page down goes
    // past the range and is clamped to 80.
    TControlEvent rail = s.event(UIEVENT_BUTTONDOWN, POINT{98, 80});
    bar->Event(rail);
    EXPECT_EQ(80, s.list->GetScrollPos().cy);
    // The button is released so that the bar is not left captured.
    bar->Event(up);
}

TEST(ContainerScrolling, BarsTakeTheWindowsDefaultListAndTheWheelStepsByTheUnit) {
    // The window's default for VScrollBar sets the width to 10 and the scroll unit to 20 on the
    // bar the layout creates.
    ScrollingList s(L"<Default name=\"VScrollBar\" value=\"width=&quot;10&quot; scrollunit=&quot;20&quot;\"/>");
    CScrollBarUI* bar = s.list->GetVerticalScrollBar();
    ASSERT_NE(nullptr, bar);
    // The default width also narrows the children, to 100 - 10 = 90.
    EXPECT_EQ(10, bar->GetFixedWidth());
    EXPECT_EQ(Show(RECT{0, 0, 90, 60}), Show(s.pos(L"a")));
    // One line step is the scroll unit of 20.
    s.list->LineDown();
    EXPECT_EQ(20, s.list->GetScrollPos().cy);
    // A wheel event with wParam 1 steps forward by one unit (20 to 40), and wParam 0 steps back by
    // one unit (40 to 20).
    TControlEvent wheel = s.event(UIEVENT_SCROLLWHEEL, POINT{50, 50}, 1);
    s.list->Event(wheel);
    EXPECT_EQ(40, s.list->GetScrollPos().cy);
    wheel.wParam = 0;
    s.list->Event(wheel);
    EXPECT_EQ(20, s.list->GetScrollPos().cy);
    // The wheel over the bar reaches the container too.
    wheel.wParam = 1;
    // A point on the 90..100 bar strip shows that an event handled by the bar still scrolls the
    // owner.
    wheel.ptMouse = POINT{95, 50};
    bar->Event(wheel);
    EXPECT_EQ(40, s.list->GetScrollPos().cy);
}

}  // namespace

namespace {

// Without an owner, each step moves the bar's own position by the line size, which is 8 here.
TEST(ScrollBar, HeldArrowStepsOnceAtOnceAndRepeatsFromTheSixthTick) {
    CScrollBarUI bar;  // no owner: the bar moves itself by its line size
    bar.SetShowButton2(true);
    bar.SetScrollRange(100);
    // With the second button shown, it covers 96..100 of the 100-long bar, so y=98 presses it.
    bar.SetPos(RECT{0, 0, 4, 100});
    TControlEvent down;
    down.Type = UIEVENT_BUTTONDOWN;
    down.ptMouse = POINT{2, 98};
    bar.Event(down);
    // The press steps once at once, and the button stays pushed while held.
    EXPECT_EQ(8, bar.GetScrollPos());
    EXPECT_NE(0u, bar.GetButton2State() & UISTATE_PUSHED);
    TControlEvent tick;
    tick.Type = UIEVENT_TIMER;
    tick.wParam = CScrollBarUI::kRepeatTimerId;
    // The first five repeat ticks are a delay and change nothing. The sixth steps again, from 8 to
    // 16.
    for (int i = 0; i < 5; ++i) bar.Event(tick);
    EXPECT_EQ(8, bar.GetScrollPos());
    bar.Event(tick);
    EXPECT_EQ(16, bar.GetScrollPos());
    TControlEvent up;
    up.Type = UIEVENT_BUTTONUP;
    bar.Event(up);
    EXPECT_EQ(0u, bar.GetButton2State() & UISTATE_PUSHED);
    // After the release, a stray repeat tick no longer moves the bar.
    bar.Event(tick);
    EXPECT_EQ(16, bar.GetScrollPos());

    // A disabled bar ignores presses and forgets its states.
    bar.SetEnabled(false);
    // A disabled bar ignores the press, keeps its position and clears every state of the second
    // button.
    bar.Event(down);
    EXPECT_EQ(16, bar.GetScrollPos());
    EXPECT_EQ(0u, bar.GetButton2State());
}

}  // namespace
