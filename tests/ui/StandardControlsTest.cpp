// Buttons, options, progress bars and the edit field: states, images per state,
// notifications and the edit's native window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DrawCanvas.h"
#include "WindowTestSupport.h"
#include "ui/BasicControls.h"
#include "ui/DialogBuilder.h"
#include "ui/RichEdit.h"
#include "ui/ScrollBar.h"
#include "ui/StringTable.h"
#include "ui/TabLayout.h"
#include "ui/WindowManager.h"

using namespace ui;
using uitest::DrawCanvas;

namespace {

// Each notification is stored as "type:sender-name", so tests can compare whole ordered sequences
// of what the manager sent.
class Recorder : public INotifyUI {
public:
    void Notify(TNotifyInfo& msg) override {
        entries.push_back(std::wstring(msg.sType.GetData()) + L":" + msg.pSender->GetName().GetData());
    }
    std::vector<std::wstring> entries;
};

// Only the type, sender, mouse point and wParam are filled in; every other field keeps whatever
// the event's construction leaves in it.
TControlEvent MakeEvent(CControlUI* control, int type, int x, int y, WPARAM wParam = 0) {
    TControlEvent event;
    event.Type = type;
    event.pSender = control;
    event.ptMouse = POINT{x, y};
    event.wParam = wParam;
    return event;
}

// The event goes straight to the control's Event method and skips the manager's hit testing, so
// the coordinates are taken in the control's own space, which the fixtures place at 0,0.
void Send(CControlUI& control, int type, int x, int y, WPARAM wParam = 0) {
    TControlEvent event = MakeEvent(&control, type, x, y, wParam);
    control.Event(event);
}

// Window notes read "type:sender:wParam:lParam".
bool Noted(const uitest::TestWindow& window, const std::wstring& typeAndSender) {
    // rfind with a start of 0 is a starts-with test. The appended ":" ends the sender part, so
    // "textchanged:path" does not also match a sender whose name only begins with "path".
    return std::any_of(window.notes.begin(), window.notes.end(),
                       [&](const std::wstring& note) { return note.rfind(typeAndSender + L":", 0) == 0; });
}

// The canvas starts black and the centre pixel (30,20) is read back, so a black result means
// nothing painted the middle of the 60 x 40 control.
COLORREF PaintedCentre(CControlUI& control) {
    DrawCanvas canvas(60, 40, RGB(0, 0, 0));
    control.DoPaint(canvas.dc(), RECT{0, 0, 60, 40}, nullptr);
    return canvas.At(30, 20);
}

class ButtonTest : public ::testing::Test {
protected:
    // The recorder is registered before the button joins the manager, so every notification the
    // button sends reaches it. The button spans 0,0 to 60,40, which puts (10,10) inside it and
    // (100,10) outside.
    void SetUp() override {
        manager_.AddNotifier(&recorder_);
        button_.SetManager(&manager_, nullptr, false);
        button_.SetName(L"btn");
        button_.SetPos(RECT{0, 0, 60, 40}, false);
    }
    CWindowManagerUI manager_;
    Recorder recorder_;
    CButtonUI button_;
};

}  // namespace

// A press followed by a move outside clears the pushed state, and a release outside sends nothing.
// The second press moves out and back in before its release, and only that sequence yields exactly
// one click.
TEST_F(ButtonTest, ClickOnlyWhenReleasedInside) {
    Send(button_, UIEVENT_BUTTONDOWN, 10, 10);
    EXPECT_NE(0u, button_.GetButtonState() & UISTATE_PUSHED);
    Send(button_, UIEVENT_MOUSEMOVE, 100, 10);
    EXPECT_EQ(0u, button_.GetButtonState() & UISTATE_PUSHED);
    Send(button_, UIEVENT_BUTTONUP, 100, 10);
    EXPECT_TRUE(recorder_.entries.empty());

    Send(button_, UIEVENT_BUTTONDOWN, 10, 10);
    Send(button_, UIEVENT_MOUSEMOVE, 100, 10);
    Send(button_, UIEVENT_MOUSEMOVE, 20, 10);
    Send(button_, UIEVENT_BUTTONUP, 20, 10);
    EXPECT_EQ(std::vector<std::wstring>{L"click:btn"}, recorder_.entries);

    // A double click is one more press and one more click, nothing else.
    Send(button_, UIEVENT_DBLCLICK, 10, 10);
    // The double click acts as the press; this release completes it into the second click.
    Send(button_, UIEVENT_BUTTONUP, 10, 10);
    EXPECT_EQ((std::vector<std::wstring>{L"click:btn", L"click:btn"}), recorder_.entries);
    // After the release, neither the pushed flag nor the mouse-capture flag may remain set.
    EXPECT_EQ(0u, button_.GetButtonState() & (UISTATE_PUSHED | UISTATE_CAPTURED));

    // Disabled: no press, no click; disabling clears the state.
    Send(button_, UIEVENT_MOUSEENTER, 10, 10);
    // The button is hot from the preceding enter, and disabling it must clear that state as well,
    // down to zero.
    button_.SetEnabled(false);
    EXPECT_EQ(0u, button_.GetButtonState());
    Send(button_, UIEVENT_BUTTONDOWN, 10, 10);
    Send(button_, UIEVENT_BUTTONUP, 10, 10);
    // Still only the two earlier clicks: a press and release on a disabled button add no entries.
    EXPECT_EQ(2u, recorder_.entries.size());
    EXPECT_FALSE(button_.Activate());

    button_.SetEnabled(true);
    // A right-button press notifies at once and needs no matching release.
    Send(button_, UIEVENT_RBUTTONDOWN, 10, 10);
    EXPECT_EQ(L"rightbuttondown:btn", recorder_.entries.back());
    // The control asks for no flags by default. Setting "showcursor" adds exactly
    // UIFLAG_SETCURSOR.
    EXPECT_EQ(0u, button_.GetControlFlags());
    button_.SetAttribute(L"showcursor", L"true");
    EXPECT_EQ(static_cast<UINT>(UIFLAG_SETCURSOR), button_.GetControlFlags());
}

// Each state's image is a solid colour that fills the whole control, so the centre pixel alone
// shows which state image was painted.
TEST_F(ButtonTest, EachStateDrawsItsImageWithFallbacks) {
    button_.SetAttribute(L"normalimage", L"color='#FFFF0000'");
    button_.SetAttribute(L"hotimage", L"color='#FF00FF00'");
    button_.SetAttribute(L"pushedimage", L"color='#FF0000FF'");
    button_.SetAttribute(L"disabledimage", L"color='#FF808080'");
    EXPECT_EQ(RGB(255, 0, 0), PaintedCentre(button_));
    Send(button_, UIEVENT_MOUSEENTER, 10, 10);
    EXPECT_EQ(RGB(0, 255, 0), PaintedCentre(button_));
    Send(button_, UIEVENT_BUTTONDOWN, 10, 10);
    EXPECT_EQ(RGB(0, 0, 255), PaintedCentre(button_));
    Send(button_, UIEVENT_BUTTONUP, 10, 10);
    // Leaving while the point is still inside keeps the hot state.
    Send(button_, UIEVENT_MOUSELEAVE, 10, 10);
    EXPECT_EQ(RGB(0, 255, 0), PaintedCentre(button_));
    // Leaving at (100,10), outside the 60-pixel width, drops the hot state, so the normal red
    // image returns.
    Send(button_, UIEVENT_MOUSELEAVE, 100, 10);
    EXPECT_EQ(RGB(255, 0, 0), PaintedCentre(button_));
    button_.SetEnabled(false);
    EXPECT_EQ(RGB(128, 128, 128), PaintedCentre(button_));
    button_.SetEnabled(true);

    // Without a pushed image the pushed state falls back to the normal one.
    button_.SetPushedImage(L"");
    // With the pushed image cleared, this press must paint the normal red image instead.
    Send(button_, UIEVENT_BUTTONDOWN, 10, 10);
    EXPECT_EQ(RGB(255, 0, 0), PaintedCentre(button_));
    // The release lands outside the button, so no click is recorded and the button is not hot when
    // the next part of the test starts.
    Send(button_, UIEVENT_BUTTONUP, 100, 10);

    // A button with only a background image and a hot colour ("minbtn") shows the
    // colour under its icon while hot.
    CButtonUI icon;
    // The white background image covers only 0,0 to 10,10, so the centre pixel stays canvas black
    // until the hot colour fills the control beneath the icon.
    icon.SetManager(&manager_, nullptr, false);
    icon.SetPos(RECT{0, 0, 60, 40}, false);
    icon.SetAttribute(L"bkimage", L"color='#FFFFFFFF' dest='0,0,10,10'");
    icon.SetAttribute(L"hotbkcolor", L"#FF3050A0");
    EXPECT_EQ(RGB(0, 0, 0), PaintedCentre(icon));
    Send(icon, UIEVENT_MOUSEENTER, 10, 10);
    EXPECT_EQ(RGB(0x30, 0x50, 0xA0), PaintedCentre(icon));
}

TEST(OptionTest, GroupsSelectOneAtATimeAndLoneOptionsToggle) {
    CWindowManagerUI manager;
    Recorder recorder;
    manager.AddNotifier(&recorder);
    CDialogBuilder builder;
    // The builder is handed markup text here instead of a file name; "a" starts selected in group
    // "g", "c" has no group, and "d" is alone in group "other".
    CControlUI* root = builder.Create(
        L"<Window><HorizontalLayout>"
        L"<Option name=\"a\" group=\"g\" selected=\"true\"/><Option name=\"b\" group=\"g\"/>"
        L"<CheckBox name=\"c\"/><Option name=\"d\" group=\"other\"/>"
        L"</HorizontalLayout></Window>",
        nullptr, nullptr, &manager);
    ASSERT_NE(nullptr, root);
    // selected="true" notifies while the window is being built.
    EXPECT_EQ(std::vector<std::wstring>{L"selectchanged:a"}, recorder.entries);
    ASSERT_TRUE(manager.AttachDialog(root));
    // The log is cleared after attaching, so the expectations below count only what activations
    // produce.
    recorder.entries.clear();
    auto* a = static_cast<COptionUI*>(manager.FindControl(L"a"));
    auto* b = static_cast<COptionUI*>(manager.FindControl(L"b"));
    auto* c = static_cast<COptionUI*>(manager.FindControl(L"c"));
    auto* d = static_cast<COptionUI*>(manager.FindControl(L"d"));
    ASSERT_TRUE(a && b && c && d);
    // The control's class name is "CheckBox", yet it exposes the Option interface, which is what
    // the casts to COptionUI above depend on.
    EXPECT_STREQ(L"CheckBox", c->GetClass());
    EXPECT_NE(nullptr, c->GetInterface(L"Option"));

    EXPECT_TRUE(a->IsSelected());
    // Selecting "b" deselects "a" in the same group. The log records only b's click and change, so
    // the deselected member sends no notification of its own.
    b->Activate();
    EXPECT_FALSE(a->IsSelected());
    EXPECT_TRUE(b->IsSelected());
    EXPECT_EQ((std::vector<std::wstring>{L"click:b", L"selectchanged:b"}), recorder.entries);
    recorder.entries.clear();
    b->Activate();  // the selected member of a group stays selected
    EXPECT_TRUE(b->IsSelected());
    EXPECT_EQ(std::vector<std::wstring>{L"click:b"}, recorder.entries);
    d->Selected(true);  // another group is not touched
    EXPECT_TRUE(b->IsSelected());

    recorder.entries.clear();
    // "c" belongs to no group, so each activation toggles it. Every activation yields a click
    // followed by a selectchanged.
    c->Activate();
    EXPECT_TRUE(c->IsSelected());
    c->Activate();
    EXPECT_FALSE(c->IsSelected());
    EXPECT_EQ((std::vector<std::wstring>{L"click:c", L"selectchanged:c", L"click:c", L"selectchanged:c"}),
              recorder.entries);

    // A destroyed member leaves its group.
    auto* extra = new COptionUI;
    // The group is set before the option joins the manager, so "g" counts a, b and this extra
    // option: 3 members until Delete removes it.
    extra->SetAttribute(L"group", L"g");
    extra->SetManager(&manager, nullptr, false);
    EXPECT_EQ(3u, COptionUI::GetGroupMembers(&manager, L"g").size());
    extra->Delete();
    EXPECT_EQ(2u, COptionUI::GetGroupMembers(&manager, L"g").size());
}

// The pushed image is set but never used, because options paint their selected image, not a
// pressed one.
TEST(OptionTest, SelectedImagesAndColours) {
    CWindowManagerUI manager;
    COptionUI option;
    option.SetManager(&manager, nullptr, false);
    option.SetPos(RECT{0, 0, 60, 40}, false);
    option.SetAttribute(L"normalimage", L"color='#FFFF0000'");
    option.SetAttribute(L"pushedimage", L"color='#FF0000FF'");
    option.SetAttribute(L"selectedimage", L"color='#FF00FF00'");
    EXPECT_EQ(RGB(255, 0, 0), PaintedCentre(option));
    Send(option, UIEVENT_BUTTONDOWN, 10, 10);
    EXPECT_EQ(RGB(255, 0, 0), PaintedCentre(option));  // options never paint as pushed
    Send(option, UIEVENT_BUTTONUP, 10, 10);
    EXPECT_TRUE(option.IsSelected());
    EXPECT_EQ(RGB(0, 255, 0), PaintedCentre(option));
    // With the selected image cleared, the selected state falls back to the selected background
    // colour.
    option.SetSelectedImage(L"");
    option.SetAttribute(L"selectedbkcolor", L"#FF102030");
    EXPECT_EQ(RGB(0x10, 0x20, 0x30), PaintedCentre(option));
    // Disabling strips every other state flag but keeps the selection, so exactly UISTATE_SELECTED
    // remains.
    option.SetEnabled(false);
    EXPECT_EQ(static_cast<UINT>(UISTATE_SELECTED), option.GetButtonState());
}

TEST(ProgressTest, FillFollowsTheValueAndCornersKeepTheEnds) {
    CWindowManagerUI manager;
    CProgressUI bar;
    bar.SetManager(&manager, nullptr, false);
    // Without any height set, the bar reports a fixed height of 12.
    EXPECT_EQ(12, bar.GetFixedHeight());
    bar.SetPos(RECT{0, 0, 200, 12}, false);
    // The leading space in the colour value is expected to be ignored, since the pixel checks
    // below look for green.
    bar.SetAttribute(L"forecolor", L" #FF00FF00");
    bar.SetAttribute(L"value", L"150");
    // 150 is clamped to the top of the range, 100. At 100 the fill reaches the full width of 200,
    // and at 25 it reaches 25 * 200 / 100 = 50.
    EXPECT_EQ(100, bar.GetValue());
    RECT filled = bar.GetFilledRect();
    EXPECT_EQ(200, filled.right);
    bar.SetValue(25);
    filled = bar.GetFilledRect();
    EXPECT_EQ(50, filled.right);
    DrawCanvas canvas(200, 12, RGB(0, 0, 0));
    bar.DoPaint(canvas.dc(), RECT{0, 0, 200, 12}, nullptr);
    // x = 40 lies inside the 50-pixel fill and x = 60 lies past it, where the black canvas still
    // shows.
    EXPECT_EQ(RGB(0, 255, 0), canvas.At(40, 6));
    EXPECT_EQ(RGB(0, 0, 0), canvas.At(60, 6));

    bar.SetMinValue(10);
    // With min 10 and max treated as 11, the range is 1 wide, and a value of 10 sits at the
    // minimum, so the fill ends at 0.
    bar.SetMaxValue(10);  // treated as 11
    bar.SetValue(10);
    EXPECT_EQ(0, bar.GetFilledRect().right);

    // A vertical bar fills from the bottom: 30 out of a range of 100 in a height of 100 leaves the
    // fill's top at 100 - 30 = 70.
    CProgressUI vertical;
    vertical.SetAttribute(L"hor", L"false");
    vertical.SetPos(RECT{0, 0, 10, 100}, false);
    vertical.SetValue(30);
    EXPECT_EQ(70, vertical.GetFilledRect().top);
}

TEST(EditTest, NativeWindowOpensOnFocusAndHandsTheTextBack) {
    uitest::TestWindow window(
        L"<Window size=\"320,120\"><VerticalLayout>"
        L"<Edit name=\"path\" height=\"30\" text=\"C:\\Games\" maxchar=\"8\"/>"
        L"<Button name=\"other\" height=\"30\" keyboard=\"true\"/>"
        L"</VerticalLayout></Window>");
    ASSERT_TRUE(window.Open());
    // Pumping lets the window lay out and paint before focus is given to the edit.
    uitest::pump(200);
    auto* edit = static_cast<CEditUI*>(window.Find(L"path"));
    ASSERT_NE(nullptr, edit);
    // No native edit window exists until the control gets focus.
    EXPECT_EQ(nullptr, edit->GetNativeWindow());

    window.Manager().SetFocus(edit);
    HWND native = edit->GetNativeWindow();
    ASSERT_NE(nullptr, native);
    EXPECT_TRUE(IsWindowVisible(native));
    EXPECT_EQ(native, GetFocus());
    wchar_t shown[64]{};
    GetWindowTextW(native, shown, 64);
    EXPECT_STREQ(L"C:\\Games", shown);
    const RECT text = edit->GetTextRect();
    RECT placed{};
    GetWindowRect(native, &placed);
    // The native window's rectangle comes back in screen coordinates. Mapping its two corner
    // points into the host's client space lets it be compared with the control's text rectangle.
    MapWindowPoints(nullptr, window.GetHWND(), reinterpret_cast<POINT*>(&placed), 2);
    EXPECT_TRUE(EqualRect(&text, &placed));

    // Typing: the maximum length holds and every change comes back as "textchanged".
    window.notes.clear();
    // "C:\Games" is already 8 characters, equal to maxchar, so both typed characters are rejected
    // and the text stays as it was.
    SendMessageW(native, WM_CHAR, L'X', 0);
    SendMessageW(native, WM_CHAR, L'Y', 0);
    EXPECT_STREQ(L"C:\\Games", edit->GetText().GetData());
    // Selecting all first lets the next character replace the whole text, which gives "D".
    SendMessageW(native, EM_SETSEL, 0, -1);
    SendMessageW(native, WM_CHAR, L'D', 0);
    EXPECT_STREQ(L"D", edit->GetText().GetData());
    EXPECT_TRUE(Noted(window, L"textchanged:path"));
    // Return must produce a "return" note from the edit, and it must be the last note recorded.
    SendMessageW(native, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(0u, window.notes.back().rfind(L"return:path", 0));

    // Focus elsewhere: the native window closes and the text stays.
    window.Manager().SetFocus(window.Find(L"other"));
    // Giving the host window the system focus takes it away from the native edit. Closing happens
    // through window messages, so the test pumps until the control's pointer is cleared.
    SetFocus(window.GetHWND());
    EXPECT_TRUE(uitest::pumpUntil([&] { return edit->GetNativeWindow() == nullptr; }));
    EXPECT_FALSE(IsWindow(native));
    EXPECT_STREQ(L"D", edit->GetText().GetData());
    EXPECT_TRUE(Noted(window, L"killfocus:path"));

    // Closing the window while the native edit is open takes both down cleanly.
    window.Manager().SetFocus(edit);
    // Refocusing opens a new native edit, so the window is closed while that edit is still up.
    ASSERT_NE(nullptr, edit->GetNativeWindow());
    window.Close(0);
    EXPECT_TRUE(uitest::pumpUntil([&] { return window.finished; }));
}

TEST(RichEditTest, ReadOnlyLicenceTextScrollsWithItsOwnBar) {
    std::wstring licence;
    // Sixty numbered lines are far more than a 200-pixel-high window shows, so the vertical bar
    // must get a non-zero range.
    for (int i = 1; i <= 60; ++i) licence += L"第" + std::to_wstring(i) + L"条 License line number " + std::to_wstring(i) + L"\r\n";
    uitest::TestWindow window(
        L"<Window size=\"320,200\"><Font id=\"0\" name=\"微软雅黑\" size=\"13\"/><VerticalLayout>"
        L"<RichEdit name=\"protocoledit\" font=\"0\" vscrollbar=\"true\" autovscroll=\"true\" readonly=\"true\" "
        L"textcolor=\"#FF333333\" textpadding=\"4,4,4,4\"/>"
        L"</VerticalLayout></Window>");
    ASSERT_TRUE(window.Open());
    auto* rich = static_cast<CRichEditUI*>(window.Find(L"protocoledit"));
    ASSERT_NE(nullptr, rich);
    // Made at the control's first layout, which the window's first paint brings.
    ASSERT_TRUE(uitest::pumpUntil([&] { return rich->HasTextServices(); }))
        << "windowless text services of msftedit.dll are missing";
    // The text is set only after text services exist, so it goes through them.
    rich->SetText(licence.c_str());
    uitest::pump(300);
    EXPECT_TRUE(rich->IsReadOnly());
    // "wanttab" reads "true" although the markup never sets it, so the test relies on it being the
    // default.
    EXPECT_STREQ(L"true", rich->GetAttribute(L"wanttab").GetData());
    EXPECT_EQ(0, std::wstring(rich->GetText().GetData()).find(L"第1条 License line number 1"));

    CScrollBarUI* bar = rich->GetVerticalScrollBar();
    ASSERT_NE(nullptr, bar);
    // The bar's visibility and range appear only after layout, so the test waits for both.
    EXPECT_TRUE(uitest::pumpUntil([&] { return bar->IsVisible() && bar->GetScrollRange() > 0; }));
    EXPECT_EQ(0, bar->GetScrollPos());
    rich->LineDown();
    rich->LineDown();
    EXPECT_GT(bar->GetScrollPos(), 0);
    rich->EndDown();
    // EndDown scrolls to the end, so the position must equal the range.
    EXPECT_EQ(bar->GetScrollRange(), bar->GetScrollPos());
    rich->HomeUp();
    EXPECT_EQ(0, bar->GetScrollPos());
    // A thumb drag arrives as a position set on the container.
    rich->SetScrollPos(SIZE{0, bar->GetScrollRange() / 2});
    EXPECT_NEAR(bar->GetScrollRange() / 2, bar->GetScrollPos(), 20);

    // Typing does not change read-only text.
    rich->TxSendMessage(WM_CHAR, L'Z', 0);
    // The character goes directly to the text services. Read-only text must not gain it.
    EXPECT_EQ(std::wstring::npos, std::wstring(rich->GetText().GetData()).find(L'Z'));

    // The text is drawn inside the text rectangle.
    const RECT text = rich->GetTextRect();
    DrawCanvas canvas(320, 200);
    rich->DoPaint(canvas.dc(), RECT{0, 0, 320, 200}, nullptr);
    // Over 300 non-white pixels inside the text rectangle show that glyphs were drawn there.
    EXPECT_GT(canvas.CountNot(text, RGB(255, 255, 255)), 300);
    // When UIDRAW_DUMP_RICH is set, the canvas is saved to that path for inspection by eye; the
    // narrow-to-wide copy widens each byte on its own.
    if (const char* dump = std::getenv("UIDRAW_DUMP_RICH")) {
        std::wstring path(dump, dump + strlen(dump));
        canvas.SaveBmp(path);
    }
    window.Close(0);
    uitest::pumpUntil([&] { return window.finished; });
}

// A rich edit on a page not shown yet (the main window's licence) loads no text
// services for its window's first frame; its text, set meanwhile, is there when the
// page is first laid out.
TEST(RichEditTest, HiddenPageLoadsItsTextServicesWhenFirstShown) {
    // The rich edit is page 1 of the tab layout, so it stays hidden while page 0 is shown.
    uitest::TestWindow window(
        L"<Window size=\"320,200\"><Font id=\"0\" name=\"微软雅黑\" size=\"13\"/>"
        L"<TabLayout name=\"tabs\"><Label name=\"first\" text=\"page one\"/>"
        L"<RichEdit name=\"licence\" font=\"0\" readonly=\"true\" multiline=\"true\"/></TabLayout></Window>");
    ASSERT_TRUE(window.Open());
    auto* rich = static_cast<CRichEditUI*>(window.Find(L"licence"));
    auto* tabs = static_cast<CTabLayoutUI*>(window.Find(L"tabs"));
    ASSERT_NE(nullptr, rich);
    ASSERT_NE(nullptr, tabs);
    // Waiting for at least one painted frame makes the check below mean "still no text services
    // after the first frame".
    EXPECT_TRUE(uitest::pumpUntil([&] { return window.Manager().GetFrameCount() > 0; }));
    EXPECT_FALSE(rich->HasTextServices());
    rich->SetText(L"第1条 licence text set while the page is hidden");

    // Showing page 1 brings the rich edit's first layout, and text services are expected to be
    // created at that point.
    tabs->SelectItem(1);
    EXPECT_TRUE(uitest::pumpUntil([&] { return rich->HasTextServices(); }));
    EXPECT_EQ(0, std::wstring(rich->GetText().GetData()).find(L"第1条 licence text"));
    window.Close(0);
    uitest::pumpUntil([&] { return window.finished; });
}

TEST_F(ButtonTest, HoverFadeStepsTowardsTheHotImage) {
    // Each fade timer tick moves the alpha by 100: starting at 255 it goes to 155, then 55, and
    // then to 0, where it stays instead of wrapping below zero.
    button_.SetAttribute(L"fadedelta", L"100");
    button_.SetAttribute(L"normalimage", L"color='#FFFF0000'");
    button_.SetAttribute(L"hotimage", L"color='#FF0000FF'");
    EXPECT_EQ(255, button_.GetFadeAlpha());
    EXPECT_EQ(RGB(255, 0, 0), PaintedCentre(button_));
    Send(button_, UIEVENT_MOUSEENTER, 10, 10);
    const BYTE steps[] = {155, 55, 0, 0};
    for (BYTE expected : steps) {
        Send(button_, UIEVENT_TIMER, 10, 10, CButtonUI::kFadeTimerId);
        EXPECT_EQ(expected, button_.GetFadeAlpha());
    }
    EXPECT_EQ(RGB(0, 0, 255), PaintedCentre(button_));
    // After leaving, a single tick moves the alpha back up by 100, from 0 to 100.
    Send(button_, UIEVENT_MOUSELEAVE, 100, 10);
    Send(button_, UIEVENT_TIMER, 10, 10, CButtonUI::kFadeTimerId);
    EXPECT_EQ(100, button_.GetFadeAlpha());
    // Half-way: both images blend.
    const COLORREF mix = PaintedCentre(button_);
    // At alpha 100 out of 255, the centre mixes the red and blue images, so both channels are
    // expected above 40.
    EXPECT_GT(GetRValue(mix), 40);
    EXPECT_GT(GetBValue(mix), 40);
}

// Shows a skin window for a look by eye: set UIDRAW_SKIN to the staged skin folder
// (Windows path) and UIDRAW_SKIN_FILE to a markup file; the window stays up for
// UIDRAW_SKIN_MS milliseconds (default 4000).
TEST(SkinLook, ShowsAStagedSkinWindowWhenAsked) {
    // Without both variables the test skips, so ordinary runs never open this window.
    const char* skin = std::getenv("UIDRAW_SKIN");
    const char* file = std::getenv("UIDRAW_SKIN_FILE");
    if (skin == nullptr || file == nullptr) GTEST_SKIP() << "UIDRAW_SKIN and UIDRAW_SKIN_FILE not set";
    const std::wstring folder(skin, skin + strlen(skin));
    const std::wstring markup(file, file + strlen(file));
    CWindowManagerUI::SetInstance(::GetModuleHandleW(nullptr));  // reads the OS version layered windows need
    CWindowManagerUI::SetResourcePath(folder.c_str());
    // The folder gets a trailing backslash before the table file name is joined to it.
    LoadStringTableFrom((folder + L"\\").c_str(), L"multi_language.tsv");
    {
        uitest::TestWindow window(markup);
        ASSERT_TRUE(window.Open());
        // Each optional tweak applies only if the markup has a control with that name; the others
        // are silently left alone.
        if (CControlUI* licence = window.Find(L"protocoledit")) {
            licence->SetText(L"用户许可协议\r\n\r\n欢迎使用 ZKPlayer 模拟器。请您仔细阅读以下条款，"
                             L"您点击“同意”即表示您已阅读并接受本协议的全部内容。 This licence text is long "
                             L"enough to wrap and to need the scroll bar of the licence box.\r\n"
                             L"1. 软件许可\r\n2. 用户义务\r\n3. 隐私保护\r\n4. 免责声明\r\n5. 其他\r\n"
                             L"6. more\r\n7. more\r\n8. more\r\n9. more\r\n10. end\r\n11. more\r\n12. more\r\n"
                             L"13. more\r\n14. more\r\n15. end");
        }
        if (const char* tab = std::getenv("UIDRAW_SKIN_TAB")) {
            // atoi returns 0 for text that is not a number, which selects the first page.
            if (auto* pages = static_cast<CTabLayoutUI*>(window.Find(L"maintab"))) pages->SelectItem(atoi(tab));
        }
        if (const char* show = std::getenv("UIDRAW_SKIN_SHOW")) {
            const std::wstring name(show, show + strlen(show));
            if (CControlUI* shown = window.Find(name.c_str())) shown->SetVisible(true);
        }
        uitest::pump(300);
        if (CControlUI* edit = window.Find(L"pathedit")) {
            edit->SetText(L"C:\\Program Files\\ZKPlayer");
            if (edit->IsVisible()) {
                ::SetForegroundWindow(window.GetHWND());
                window.Manager().SetFocus(edit);
            }
        }
        const char* ms = std::getenv("UIDRAW_SKIN_MS");
        // Without UIDRAW_SKIN_MS, the window stays up for 4000 ms.
        uitest::pump(ms != nullptr ? static_cast<DWORD>(atoi(ms)) : 4000);
        window.Close(0);
        uitest::pumpUntil([&] { return window.finished; });
    }
    // The resource path is reset so later tests do not look in the staged skin folder.
    CWindowManagerUI::SetResourcePath(L"");
}

TEST(EditTest, TranslucentNativeBackgroundShowsTheWindowBehindIt) {
    // At the origin and further in: the background is painted into the edit's own
    // bitmap with a moved origin, where clips must still meet the picture.
    struct Case {
        const wchar_t* inset;
        int width, height;
    };
    // The first case places the edit at the window origin. The second moves it 40 right and 20
    // down inside the blue layout, which exercises the shifted origin.
    for (const Case& c : {Case{L"0,0,0,0", 200, 60}, Case{L"40,20,10,10", 240, 80}}) {
        SCOPED_TRACE(c.inset);
        uitest::TestWindow window(
            L"<Window size=\"" + std::to_wstring(c.width) + L"," + std::to_wstring(c.height) +
            L"\"><VerticalLayout bkcolor=\"#FF00FF00\"><VerticalLayout bkcolor=\"#FF0000FF\" inset=\"" + c.inset +
            L"\"><Edit name=\"e\" height=\"30\" bkcolor=\"#00000000\" nativebkcolor=\"#80FF0000\" text=\"ab\"/>"
            L"</VerticalLayout></VerticalLayout></Window>");
        ASSERT_TRUE(window.Open());
        uitest::pump(200);
        auto* edit = static_cast<CEditUI*>(window.Find(L"e"));
        ASSERT_NE(nullptr, edit);
        window.Manager().SetFocus(edit);
        HWND native = edit->GetNativeWindow();
        ASSERT_NE(nullptr, native);
        RECT client{};
        GetClientRect(native, &client);
        // The canvas starts green and WM_PRINT draws the native client area onto it. Any green
        // left behind would mean the background was not painted.
        DrawCanvas canvas(client.right, client.bottom, RGB(0, 255, 0));
        SendMessageW(native, WM_PRINT, reinterpret_cast<WPARAM>(canvas.dc()), PRF_CLIENT | PRF_ERASEBKGND);
        // Half red over the blue layout, far right of the short text.
        const COLORREF right = canvas.At(client.right - 3, client.bottom / 2);
        // A red of alpha 0x80 (128) over blue 255 gives red 255 * 128 / 255 = 128 and blue 255 *
        // 127 / 255 = 127. The tolerance of 8 allows for rounding in the blend.
        EXPECT_NEAR(128, GetRValue(right), 8);
        EXPECT_NEAR(0, GetGValue(right), 8);
        EXPECT_NEAR(127, GetBValue(right), 8);
        window.Close(0);
        uitest::pumpUntil([&] { return window.finished; });
    }
}
