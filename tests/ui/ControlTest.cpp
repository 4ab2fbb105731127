// The control base: attribute parsing, defaults, visibility, focus, search flags
// and notifications.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "ui/BasicControls.h"
#include "ui/Container.h"
#include "ui/DialogBuilder.h"
#include "ui/RenderHelper.h"
#include "ui/TabLayout.h"
#include "ui/WindowManager.h"

using namespace ui;

namespace {

// Turns each notification into one string, type:sender-name:wParam:lParam, so a test compares a
// whole event at once; a timer on "n" with wParam 7 becomes "timer:n:7:0".
class Recorder : public INotifyUI {
public:
    void Notify(TNotifyInfo& msg) override {
        entries.push_back(std::wstring(msg.sType.GetData()) + L":" + msg.pSender->GetName().GetData() + L":" +
                          std::to_wstring(msg.wParam) + L":" + std::to_wstring(static_cast<long long>(msg.lParam)));
    }
    std::vector<std::wstring> entries;
};

// Built with no markup and no manager, so these are the constructor's values alone.
TEST(Control, StartsWithTheDocumentedDefaults) {
    CControlUI control;
    EXPECT_TRUE(control.IsVisible());
    EXPECT_TRUE(control.IsEnabled());
    EXPECT_TRUE(control.IsMouseEnabled());
    EXPECT_FALSE(control.IsKeyboardEnabled());
    EXPECT_FALSE(control.IsFloat());
    EXPECT_EQ(300, control.GetToolTipWidth());
    EXPECT_EQ(9999, control.GetMaxWidth());
    EXPECT_EQ(9999, control.GetMaxHeight());
    EXPECT_EQ(0, control.GetMinWidth());
    EXPECT_TRUE(control.IsUpdateNeeded());
    EXPECT_STREQ(L"Control", control.GetClass());
    // GetInterface answers the control itself only for its own class name; a container interface
    // name gives null.
    EXPECT_EQ(&control, control.GetInterface(L"Control"));
    EXPECT_EQ(nullptr, control.GetInterface(L"IContainer"));
}

TEST(Control, AppliesTheBaseAttributes) {
    CControlUI c;
    // Only the first two numbers of pos reach the fixed XY here, and a large negative x is stored
    // unchanged.
    c.SetAttribute(L"pos", L"-11150,112,0,0");
    c.SetAttribute(L"width", L"340");
    c.SetAttribute(L"height", L"64");
    EXPECT_EQ(-11150, c.GetFixedXY().cx);
    EXPECT_EQ(112, c.GetFixedXY().cy);
    EXPECT_EQ(340, c.GetFixedWidth());
    EXPECT_EQ(64, c.GetFixedHeight());
    c.SetAttribute(L"width", L"-5");  // negative sizes are ignored
    EXPECT_EQ(340, c.GetFixedWidth());

    // Leading blanks and an optional '#' are skipped before the eight hex digits, which are read
    // as ARGB; bkcolor2 below shows the form without '#'.
    c.SetAttribute(L"bkcolor", L"  #FF102030");
    EXPECT_EQ(0xFF102030u, c.GetBkColor());
    c.SetAttribute(L"bkcolor2", L"FF405060");
    EXPECT_EQ(0xFF405060u, c.GetBkColor2());
    // One number sets all four sides; four numbers go left, top, right, bottom, so the third (3)
    // lands in right.
    c.SetAttribute(L"bordersize", L"2");
    EXPECT_EQ(2, c.GetBorderSize().bottom);
    c.SetAttribute(L"bordersize", L"1,2,3,4");
    EXPECT_EQ(3, c.GetBorderSize().right);
    c.SetAttribute(L"borderround", L"6,7");
    EXPECT_EQ(7, c.GetBorderRound().cy);
    // A short list fills sides in order and leaves the rest at 0: "1,2,3" gives right 3 and bottom
    // 0.
    c.SetAttribute(L"padding", L"1,2,3");
    EXPECT_EQ(3, c.GetPadding().right);
    EXPECT_EQ(0, c.GetPadding().bottom);

    // Four reals both switch floating on and set the percentages; the word "false" switches it off
    // again.
    c.SetAttribute(L"float", L"0.5,0,0.5,0");
    EXPECT_TRUE(c.IsFloat());
    EXPECT_DOUBLE_EQ(0.5, c.GetFloatPercent().left);
    EXPECT_DOUBLE_EQ(0.5, c.GetFloatPercent().right);
    c.SetAttribute(L"float", L"false");
    EXPECT_FALSE(c.IsFloat());

    c.SetAttribute(L"enabled", L"TRUE");  // only "true" is true
    EXPECT_FALSE(c.IsEnabled());
    c.SetAttribute(L"keyboard", L"true");
    EXPECT_TRUE(c.IsKeyboardEnabled());
    // Only the first character of the value is kept: "Qx" gives 'Q'.
    c.SetAttribute(L"shortcut", L"Qx");
    EXPECT_EQ(L'Q', c.GetShortcut());
    c.SetAttribute(L"tag", L"42");
    EXPECT_EQ(42u, c.GetTag());
    c.SetAttribute(L"text", L"@browser");
    EXPECT_STREQ(L"@browser", c.GetText());
    // This name is not stored among the custom attributes, unlike the unknown names below.
    c.SetAttribute(L"bkEnlargeimage", L"file='big.png'");
    EXPECT_EQ(nullptr, c.GetCustomAttribute(L"bkEnlargeimage"));

    // Unknown names are kept as custom attributes; a second value for the same name does not
    // replace the first, and an empty value is not stored.
    c.SetAttribute(L"readonly", L"true");
    c.SetAttribute(L"readonly", L"false");
    c.SetAttribute(L"empty", L"");
    EXPECT_STREQ(L"true", c.GetCustomAttribute(L"readonly"));
    EXPECT_EQ(nullptr, c.GetCustomAttribute(L"empty"));
}

// The float percentages are read without the C library's wcstod; they must read the
// same numbers and stop at the same character as it does.
TEST(Control, RealsInMarkupReadAsTheCLibraryReadsThem) {
    // Besides plain numbers, the list holds inputs where wcstod stops early: a dangling exponent
    // ("3e", "4e+") ends before the 'e', text with no digits ("", ".", "-", "x1") consumes
    // nothing, and a trailing comma or letter ends the number.
    const wchar_t* const cases[] = {L"0.5",   L"0",     L"1",    L"-.25",   L"+2.",   L" 0.125", L"1e-2",
                                    L"2.5E1", L"3e",    L"4e+",  L".",      L"-",     L"",       L"x1",
                                    L"0.1,2", L"0.3333333333333333", L"123456.789", L"7.5x"};
    for (const wchar_t* text : cases) {
        wchar_t* expectedEnd = nullptr;
        const double expected = wcstod(text, &expectedEnd);
        const wchar_t* end = nullptr;
        EXPECT_DOUBLE_EQ(expected, attr::ParseReal(text, &end)) << text;
        // Matching end offsets matter as much as values: the float list is split by resuming where
        // a number ended, at the comma in "0.1,2".
        EXPECT_EQ(expectedEnd - text, end - text) << text;
    }
    CControlUI c;
    // Exponent, leading-dot and negative forms also pass through the attribute path: "1e-1"
    // becomes 0.1 and ".75" becomes 0.75.
    c.SetAttribute(L"float", L"0.25,-0.5,1e-1,.75");
    const TPercentInfo percent = c.GetFloatPercent();
    EXPECT_DOUBLE_EQ(0.25, percent.left);
    EXPECT_DOUBLE_EQ(-0.5, percent.top);
    EXPECT_DOUBLE_EQ(0.1, percent.right);
    EXPECT_DOUBLE_EQ(0.75, percent.bottom);
}

TEST(Control, AttributeListsStopAtTheFirstMalformedItem) {
    CControlUI c;
    // Items are name="value" pairs separated by exactly one space.
    c.ApplyAttributeList(L"width=\"10\" height=\"20\"  tag=\"3\"");
    EXPECT_EQ(10, c.GetFixedWidth());
    EXPECT_EQ(20, c.GetFixedHeight());
    EXPECT_EQ(0u, c.GetTag());  // two spaces end the list

    CControlUI d;
    // With no space after the first closing quote, the list ends after width.
    d.ApplyAttributeList(L"width=\"10\"height=\"20\"");
    EXPECT_EQ(10, d.GetFixedWidth());
    EXPECT_EQ(0, d.GetFixedHeight());
    // An unquoted value ends the list, but the items before it still apply.
    d.ApplyAttributeList(L"name=\"x\" tag=4");
    EXPECT_STREQ(L"x", d.GetName());
    EXPECT_EQ(0u, d.GetTag());
    // Single quotes inside a double-quoted value are kept as literal text.
    d.ApplyAttributeList(L"bkimage=\"file='a.png' corner='1,1,1,1'\"");
    EXPECT_STREQ(L"file='a.png' corner='1,1,1,1'", d.GetBkImage());
}

// Builds markup into a manager, attaches the root when the parse succeeded and registers a
// recorder, so tests can find controls by name and read the notifications sent afterwards.
struct Tree {
    CWindowManagerUI manager;
    CDialogBuilder builder;
    CControlUI* root = nullptr;
    Recorder recorder;

    explicit Tree(const wchar_t* markup) {
        // Create returns null when the markup does not parse; a null root is never attached.
        root = builder.Create(markup, nullptr, nullptr, &manager);
        if (root != nullptr) manager.AttachDialog(root);
        manager.AddNotifier(&recorder);
    }
    CControlUI* find(const wchar_t* name) const { return manager.FindControl(name); }
};

TEST(Control, HidingTheFocusedControlLeavesNoFocus) {
    Tree tree(L"<Window><VerticalLayout><Control name=\"a\"/><Control name=\"b\"/></VerticalLayout></Window>");
    CControlUI* a = tree.find(L"a");
    a->SetFocus();
    EXPECT_EQ(a, tree.manager.GetFocus());
    EXPECT_TRUE(a->IsFocused());
    // Hiding the focused control also takes the manager's focus away and sends killfocus to it.
    a->SetVisible(false);
    EXPECT_EQ(nullptr, tree.manager.GetFocus());
    EXPECT_FALSE(a->IsFocused());
    ASSERT_FALSE(tree.recorder.entries.empty());
    EXPECT_EQ(L"killfocus:a:0:0", tree.recorder.entries.back());

    // Hidden and disabled controls do not take the focus.
    a->SetFocus();
    // SetFocus on the now hidden control leaves the focus empty.
    EXPECT_EQ(nullptr, tree.manager.GetFocus());
    CControlUI* b = tree.find(L"b");
    // A disabled control refuses focus just as a hidden one does.
    b->SetEnabled(false);
    b->SetFocus();
    EXPECT_EQ(nullptr, tree.manager.GetFocus());
}

TEST(Control, HidingAContainerHidesItsChildrenInternally) {
    Tree tree(L"<Window><VerticalLayout><Container name=\"box\"><Control name=\"c\"/></Container>"
              L"</VerticalLayout></Window>");
    CControlUI* box = tree.find(L"box");
    CControlUI* c = tree.find(L"c");
    c->SetFocus();
    // Hiding the container hides its descendants without touching their own setting: c reports
    // invisible and loses its focus, then reports visible again once box is shown.
    box->SetVisible(false);
    EXPECT_FALSE(c->IsVisible());
    EXPECT_EQ(nullptr, tree.manager.GetFocus());
    box->SetVisible(true);
    EXPECT_TRUE(c->IsVisible());

    // A child added to a hidden container starts internally hidden.
    box->SetVisible(false);
    // Add must pass the container's hidden state on to the new child; the test never deletes the
    // child and leaves it to the tree.
    auto* child = new CControlUI;
    static_cast<CContainerUI*>(box)->Add(child);
    EXPECT_FALSE(child->IsVisible());
}

TEST(Control, FindControlHonoursItsFlags) {
    Tree tree(L"<Window><HorizontalLayout><Control name=\"a\" width=\"50\"/>"
              L"<Control name=\"b\" width=\"50\" mouse=\"false\"/><Control name=\"c\" width=\"50\"/>"
              L"<Control name=\"d\" float=\"true\" pos=\"40,0,0,0\" width=\"20\" height=\"20\"/>"
              L"</HorizontalLayout></Window>");
    // Across 150 pixels, a, b and c take 0-50, 50-100 and 100-150, while d floats over 40-60
    // horizontally and 0-20 vertically.
    tree.root->SetPos(RECT{0, 0, 150, 40});
    EXPECT_EQ(tree.find(L"a"), tree.manager.FindControl(POINT{10, 10}));
    // A control that does not take the mouse is transparent to hit-testing.
    EXPECT_EQ(tree.root, tree.manager.FindControl(POINT{60, 10}));
    // The floating child comes after the others, so it is on top.
    EXPECT_EQ(tree.find(L"d"), tree.manager.FindControl(POINT{45, 10}));
    // The layout is redone after hiding c so hit-testing sees the new state; a point in c's old
    // span then falls on the layout.
    tree.find(L"c")->SetVisible(false);
    tree.root->SetPos(RECT{0, 0, 150, 40});
    EXPECT_EQ(tree.root, tree.manager.FindControl(POINT{120, 10}));
    // Searching by name still reaches a hidden control, unlike the point search.
    EXPECT_EQ(tree.find(L"c"), tree.manager.FindSubControlByName(tree.root, L"c"));
}

TEST(Control, SetPosOfAFloatingControlKeepsItsFixedPositionRelative) {
    Tree tree(L"<Window><VerticalLayout><Control name=\"f\" float=\"0.5,0,0.5,0\"/></VerticalLayout></Window>");
    // The parent spans 200 x 100 from (100,100), so half its width is 100.
    tree.root->SetPos(RECT{100, 100, 300, 200});
    CControlUI* f = tree.find(L"f");
    // The rectangle is read relative to the parent: left 110 and top 20 become 210 and 120 in the
    // window, while the relative pos keeps 110.
    f->SetPos(RECT{110, 20, 150, 50});
    EXPECT_EQ(210, f->GetPos().left);
    EXPECT_EQ(120, f->GetPos().top);
    EXPECT_EQ(10, f->GetFixedXY().cx);   // 110 - 0.5 * 200
    EXPECT_EQ(20, f->GetFixedXY().cy);
    EXPECT_EQ(40, f->GetFixedWidth());   // 150 - 10 - 0.5 * 200
    EXPECT_EQ(30, f->GetFixedHeight());
    EXPECT_EQ(110, f->GetRelativePos().left);
}

TEST(Control, ContextMenuAndTimerEventsBecomeNotifications) {
    // Only m has menu="true", so the context-menu event on n must send nothing; exactly two
    // recorded entries prove it.
    Tree tree(L"<Window><VerticalLayout><Control name=\"m\" menu=\"true\"/><Control name=\"n\"/>"
              L"</VerticalLayout></Window>");
    TControlEvent event;
    event.Type = UIEVENT_CONTEXTMENU;
    tree.find(L"m")->Event(event);
    tree.find(L"n")->Event(event);
    event.Type = UIEVENT_TIMER;
    event.wParam = 7;
    tree.find(L"n")->Event(event);
    ASSERT_EQ(2u, tree.recorder.entries.size());
    EXPECT_EQ(L"menu:m:0:0", tree.recorder.entries[0]);
    EXPECT_EQ(L"timer:n:7:0", tree.recorder.entries[1]);
}

TEST(Control, DelegatesCanStopEvents) {
    CControlUI c;
    int seen = 0;
    // A delegate returning false stops the event before the control handles it; returning true
    // lets it through.
    c.OnEvent += [&seen](void* param) {
        ++seen;
        return static_cast<TControlEvent*>(param)->Type != UIEVENT_SETFOCUS;
    };
    TControlEvent event;
    event.Type = UIEVENT_SETFOCUS;
    c.Event(event);
    // SETFOCUS was stopped, so the control never became focused, yet the delegate still saw both
    // events.
    EXPECT_FALSE(c.IsFocused());
    event.Type = UIEVENT_KILLFOCUS;
    c.Event(event);
    EXPECT_EQ(2, seen);
}

TEST(Control, RemovedChildrenAreDestroyedWithTheQueuedWork) {
    Tree tree(L"<Window><VerticalLayout><Control name=\"gone\"/></VerticalLayout></Window>");
    int destroyed = 0;
    CControlUI* gone = tree.find(L"gone");
    gone->OnDestroy += [&destroyed](void*) {
        ++destroyed;
        return true;
    };
    // Remove detaches the child at once, but its OnDestroy delegate runs only when the manager
    // delivers its queued work.
    ASSERT_TRUE(static_cast<CContainerUI*>(tree.root)->Remove(gone));
    EXPECT_EQ(0, static_cast<CContainerUI*>(tree.root)->GetCount());
    EXPECT_EQ(0, destroyed);
    tree.manager.DeliverQueuedWork();
    EXPECT_EQ(1, destroyed);
    EXPECT_EQ(nullptr, tree.find(L"gone"));
}

}  // namespace

namespace {

// A 32-bit top-down bitmap selected into a memory DC.
class Canvas {
public:
    // The DC's original object is saved so the destructor can select it back before deleting the
    // bitmap, since GDI does not delete a bitmap still selected into a DC.
    Canvas(int width, int height) : width_(width) {
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CRenderHelper::CreateDib32(dc_, width, height, reinterpret_cast<void**>(&bits_));
        old_ = SelectObject(dc_, bitmap_);
    }
    ~Canvas() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    // GdiFlush makes pending GDI drawing reach the bits before they are read; rows are indexed
    // top-down and the alpha byte is dropped.
    DWORD rgb(int x, int y) const {
        GdiFlush();
        return bits_[y * width_ + x] & 0xFFFFFF;
    }

private:
    int width_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    DWORD* bits_ = nullptr;
};

TEST(ControlPaint, PaintsBackgroundsAndBordersInTreeOrderUpToTheStopControl) {
    // The 20 x 40 layout is red; a fills rows 0-9 blue, and b covers rows 10-19 with a 1-pixel
    // green border and no fill.
    Tree tree(L"<Window><VerticalLayout bkcolor=\"#FFFF0000\"><Control name=\"a\" height=\"10\" bkcolor=\"#FF0000FF\"/>"
              L"<Control name=\"b\" height=\"10\" bordersize=\"1\" bordercolor=\"#FF00FF00\"/>"
              L"<Control name=\"hidden\" height=\"10\" bkcolor=\"#FF00FF00\" visible=\"false\"/>"
              L"</VerticalLayout></Window>");
    tree.root->SetPos(RECT{0, 0, 20, 40});
    {
        Canvas canvas(20, 40);
        // DoPaint answers true when it painted the whole tree without meeting the stop control.
        EXPECT_TRUE(tree.root->DoPaint(canvas.dc(), RECT{0, 0, 20, 40}, nullptr));
        EXPECT_EQ(0x0000FFu, canvas.rgb(5, 5));    // a over the layout
        EXPECT_EQ(0x00FF00u, canvas.rgb(0, 15));   // b's border
        EXPECT_EQ(0xFF0000u, canvas.rgb(5, 15));   // the layout through b
        EXPECT_EQ(0xFF0000u, canvas.rgb(5, 35));   // the hidden control is not painted
    }
    {
        Canvas canvas(20, 40);
        // With b as the stop control, DoPaint returns false and draws nothing of b, so its left
        // border column stays red.
        EXPECT_FALSE(tree.root->DoPaint(canvas.dc(), RECT{0, 0, 20, 40}, tree.find(L"b")));
        EXPECT_EQ(0x0000FFu, canvas.rgb(5, 5));
        EXPECT_EQ(0xFF0000u, canvas.rgb(0, 15));  // painting stopped before b
    }
    {
        // Only the paint rectangle is touched.
        Canvas canvas(20, 40);
        // The rectangle covers rows 0-9 only; row 15 keeps the canvas's initial black.
        tree.root->DoPaint(canvas.dc(), RECT{0, 0, 20, 10}, nullptr);
        EXPECT_EQ(0x0000FFu, canvas.rgb(5, 5));
        EXPECT_EQ(0x000000u, canvas.rgb(5, 15));
    }
}

}  // namespace
