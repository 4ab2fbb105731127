// Notifications: message-map dispatch of a window and its bases, virtual-window
// pumps, and the queue of asynchronous notifications.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "WindowTestSupport.h"

using namespace ui;
using namespace uitest;

namespace {

// A window whose message-map handlers each append a tag with the sender's name or the
// notification's values, so the tests can compare which handler ran and in what order.
class MappedWindow : public TestWindow {
public:
    using TestWindow::TestWindow;
    std::vector<std::wstring> handled;

    void OnNamedClick(TNotifyInfo& msg) { handled.push_back(L"named:" + name(msg)); }
    void OnAnyClick(TNotifyInfo& msg) { handled.push_back(L"any:" + name(msg)); }
    void OnLaterAnyClick(TNotifyInfo& msg) { handled.push_back(L"later-any:" + name(msg)); }
    void OnSelect(WPARAM wParam, LPARAM lParam) {
        handled.push_back(L"select:" + std::to_wstring(wParam) + L":" + std::to_wstring(lParam));
    }
    void OnScroll(TNotifyInfo& msg) {
        handled.push_back(L"scroll:" + std::to_wstring(msg.wParam) + L":" + std::to_wstring(msg.lParam));
    }

    DUI_DECLARE_MESSAGE_MAP()

private:
    static std::wstring name(const TNotifyInfo& msg) { return msg.pSender->GetName().GetData(); }
};

// CLICK has two generic entries around a named one; the first test shows that the named entry
// alone serves "named" and that only the later generic entry serves other controls. SELECTCHANGED
// uses the _WL form, which passes wParam and lParam instead of the record.
DUI_BEGIN_MESSAGE_MAP(MappedWindow, WindowImplBase)
DUI_ON_MSGTYPE(DUI_MSGTYPE_CLICK, OnAnyClick)
DUI_ON_CLICK_CTRNAME(L"named", OnNamedClick)
DUI_ON_MSGTYPE(DUI_MSGTYPE_CLICK, OnLaterAnyClick)
DUI_ON_MSGTYPE_WL(DUI_MSGTYPE_SELECTCHANGED, OnSelect)
DUI_ON_MSGTYPE(DUI_MSGTYPE_SCROLL, OnScroll)
DUI_END_MESSAGE_MAP()

// A pump for the controls of one virtual window.
class PanelPump : public CNotifyPump {
public:
    std::vector<std::wstring> handled;
    void OnPanelClick(TNotifyInfo& msg) { handled.push_back(msg.pSender->GetName().GetData()); }
    DUI_DECLARE_MESSAGE_MAP()
};

// The pump reacts only to clicks from the control named inpanel.
DUI_BEGIN_MESSAGE_MAP(PanelPump, CNotifyPump)
DUI_ON_CLICK_CTRNAME(L"inpanel", OnPanelClick)
DUI_END_MESSAGE_MAP()

class Notify : public ::testing::Test {
protected:
    // The manager is given the executable's module handle once, before any test opens a window.
    static void SetUpTestSuite() { CWindowManagerUI::SetInstance(::GetModuleHandleW(nullptr)); }
    void SetUp() override {
        // Two probes name a virtual window, "Panel" and "panel", which differ only in case from
        // each other and from the "PANEL" that the virtual-window test registers.
        window_ = std::make_unique<MappedWindow>(
            L"<Window size=\"200,80\"><HorizontalLayout><Probe name=\"named\"/><Probe name=\"other\"/>"
            L"<Probe name=\"inpanel\" virtualwnd=\"Panel\"/><Probe name=\"strayinpanel\" virtualwnd=\"panel\"/>"
            L"</HorizontalLayout></Window>");
        ASSERT_TRUE(window_->Open());
        // Waiting until the window has recorded a notification lets the tests send only after it
        // has finished starting.
        ASSERT_TRUE(pumpUntil([this] { return !window_->notes.empty(); }));
    }
    void TearDown() override {
        // A test may already have closed the window; the pump afterwards lets the destroy messages
        // run before window_ is freed.
        if (::IsWindow(window_->GetHWND())) ::DestroyWindow(window_->GetHWND());
        pump(10);
    }
    CControlUI* find(const wchar_t* name) { return window_->Find(name); }
    std::unique_ptr<MappedWindow> window_;
};

}  // namespace

// These sends are handled before SendNotify returns, so handled can be checked with no pumping.
TEST_F(Notify, MessageMapPrefersTheNamedEntryThenTheLastGenericOne) {
    CWindowManagerUI& pm = window_->Manager();
    pm.SendNotify(find(L"named"), DUI_MSGTYPE_CLICK);
    pm.SendNotify(find(L"other"), DUI_MSGTYPE_CLICK);
    pm.SendNotify(find(L"other"), DUI_MSGTYPE_SELECTCHANGED, 3, 4);
    const std::vector<std::wstring> expected = {L"named:named", L"later-any:other", L"select:3:4"};
    EXPECT_EQ(expected, window_->handled);
}

// The pump is added as PANEL and removed as panel, and it receives the click of the control whose
// virtualwnd is Panel, so the names match regardless of case. The second probe's click, which the
// pump has no entry for, falls back to the window's own map.
TEST_F(Notify, VirtualWindowPumpGoesFirstAndFallsBackToTheWindowMap) {
    PanelPump panel;
    ASSERT_TRUE(window_->AddVirtualWnd(L"PANEL", &panel));
    window_->Manager().UsedVirtualWnd(true);
    window_->Manager().SendNotify(find(L"inpanel"), DUI_MSGTYPE_CLICK);
    window_->Manager().SendNotify(find(L"strayinpanel"), DUI_MSGTYPE_CLICK);
    EXPECT_EQ(std::vector<std::wstring>{L"inpanel"}, panel.handled);
    EXPECT_EQ(std::vector<std::wstring>{L"later-any:strayinpanel"}, window_->handled);
    window_->RemoveVirtualWnd(L"panel");
}

TEST_F(Notify, QueuedNotificationsArriveLaterInOrderEachWithItsOwnValues) {
    CWindowManagerUI& pm = window_->Manager();
    CControlUI* bar = find(L"other");
    // The last two arguments, true and false, queue the notification: nothing runs until the
    // message loop is pumped, and then both arrive in send order with their own wParam and lParam.
    pm.SendNotify(bar, DUI_MSGTYPE_SCROLL, 1, 10, true, false);
    pm.SendNotify(bar, DUI_MSGTYPE_SCROLL, 2, 20, true, false);
    EXPECT_TRUE(window_->handled.empty());
    pump(30);
    const std::vector<std::wstring> expected = {L"scroll:1:10", L"scroll:2:20"};
    EXPECT_EQ(expected, window_->handled);

    // The record form may merge a queued notification of the same sender and type.
    window_->handled.clear();
    TNotifyInfo first;
    first.sType = DUI_MSGTYPE_SCROLL;
    first.pSender = bar;
    first.wParam = 5;
    pm.SendNotify(first, true, false);
    // The copy has the same sender and type as the queued first record, so only it arrives, with
    // wParam 6 and the lParam 0 that the default record holds.
    TNotifyInfo second = first;
    second.wParam = 6;
    pm.SendNotify(second, true, false);
    pump(30);
    EXPECT_EQ(std::vector<std::wstring>{L"scroll:6:0"}, window_->handled);
}

TEST_F(Notify, WindowWithoutOwnClickEntryUsesTheBaseOnClick) {
    // TestWindow's map has no CLICK entry, so a click on closebtn reaches the base OnClick, which
    // ends the window with close code 1.
    TestWindow plain(
        L"<Window size=\"100,60\"><HorizontalLayout><Probe name=\"closebtn\"/></HorizontalLayout></Window>");
    ASSERT_TRUE(plain.Open());
    ASSERT_TRUE(pumpUntil([&] { return !plain.notes.empty(); }));
    plain.Manager().SendNotify(plain.Find(L"closebtn"), DUI_MSGTYPE_CLICK);
    ASSERT_TRUE(pumpUntil([&] { return plain.finished; }));
    EXPECT_EQ(std::vector<WPARAM>{1}, plain.closeCodes);
}
