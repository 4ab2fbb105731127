// Vertical, horizontal and tab layouts: trees built from markup with the real
// builder, laid out by SetPos on the root, compared with the expected rectangles.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ui/Container.h"
#include "ui/DialogBuilder.h"
#include "ui/TabLayout.h"
#include "ui/WindowManager.h"

using namespace ui;

namespace {

// Builds vertical, horizontal and tab layouts from markup with the real `CDialogBuilder`, lays
// them out by calling `SetPos` on the root, and compares each named control's rectangle with a
// table. `Tree` owns the manager, the builder, the root and a `Recorder`. The recorder turns each
// notification into "type:sender:wParam:lParam" text, so tests compare focus and tab events as
// strings. The tab tests check which page is visible, the focus moves and the `tabselect`
// notifications, and how the selection follows its child through `AddAt`, `Remove` and
// `RemoveAll`.
struct Expected {
    const wchar_t* name;
    RECT rc;
};

struct LayoutCase {
    const char* title;
    const wchar_t* markup;  // the root control, without the Window element
    RECT root;
    std::vector<Expected> expected;
};

// Rectangles are compared as text, so a failure prints both sets of edges.
std::string Show(const RECT& rc) {
    return std::to_string(rc.left) + "," + std::to_string(rc.top) + "," + std::to_string(rc.right) + "," +
           std::to_string(rc.bottom);
}

class Recorder : public INotifyUI {
public:
    void Notify(TNotifyInfo& msg) override {
        entries.push_back(std::wstring(msg.sType.GetData()) + L":" + msg.pSender->GetName().GetData() + L":" +
                          std::to_wstring(msg.wParam) + L":" + std::to_wstring(static_cast<long long>(msg.lParam)));
    }
    std::vector<std::wstring> entries;
};

struct Tree {
    CWindowManagerUI manager;
    CDialogBuilder builder;
    CControlUI* root = nullptr;
    Recorder recorder;

    explicit Tree(const std::wstring& markup) {
        // The markup is wrapped in a `Window` element, as the builder expects. The root is
        // attached only if building succeeded, and `find` relies on that attachment.
        root = builder.Create((L"<Window>" + markup + L"</Window>").c_str(), nullptr, nullptr, &manager);
        if (root != nullptr) manager.AttachDialog(root);
        manager.AddNotifier(&recorder);
    }
    CControlUI* find(const wchar_t* name) const { return manager.FindControl(name); }
};

TEST(Layout, PlacesChildrenAsTheMarkupAsks) {
    // Worked numbers for the cases. In the first case, 400 - 34 - 60 = 306 is split between c and
    // d, 153 each. In the rounding case, 100 / 3 gives 33 and 33, and c takes the last 34.
    // Centring gives (200 - 48) / 2 = 76, and right alignment gives 200 - 5 - 48 = 147. With inset
    // and padding, a is 5+3 = 8 and 5+4 = 9, and b starts at 29 + 6 + 10 = 45. The float
    // percentage case puts f at 0.5 × 200 + 10 = 110. For bottom alignment, b spans 30 + 4 + 2 =
    // 36 and 40 - 3 = 37. For the tab, inset 2 plus padding 1 gives 3. An unselected page keeps an
    // all-zero rectangle.
    const LayoutCase cases[] = {
        {"vertical: sized children first, the rest shared",
         L"<VerticalLayout><Control name=\"a\" height=\"34\"/><Control name=\"b\" height=\"60\"/>"
         L"<Control name=\"c\"/><Control name=\"d\"/></VerticalLayout>",
         {0, 0, 200, 400},
         {{L"a", {0, 0, 200, 34}}, {L"b", {0, 34, 200, 94}}, {L"c", {0, 94, 200, 247}}, {L"d", {0, 247, 200, 400}}}},
        {"vertical: the last stretched child absorbs the rounding",
         L"<VerticalLayout><Control name=\"a\"/><Control name=\"b\"/><Control name=\"c\"/></VerticalLayout>",
         {0, 0, 10, 100},
         {{L"a", {0, 0, 10, 33}}, {L"b", {0, 33, 10, 66}}, {L"c", {0, 66, 10, 100}}}},
        {"vertical: childalign center",
         L"<VerticalLayout childalign=\"center\"><Control name=\"a\" width=\"48\" height=\"20\"/></VerticalLayout>",
         {0, 0, 200, 100},
         {{L"a", {76, 0, 124, 20}}}},
        {"vertical: childalign right keeps the right padding",
         L"<VerticalLayout childalign=\"right\"><Control name=\"a\" width=\"48\" height=\"20\" padding=\"0,0,5,0\"/>"
         L"</VerticalLayout>",
         {0, 0, 200, 100},
         {{L"a", {147, 0, 195, 20}}}},
        {"vertical: inset, padding and child padding",
         L"<VerticalLayout inset=\"5,5,5,5\" childpadding=\"10\"><Control name=\"a\" height=\"20\" padding=\"3,4,3,6\"/>"
         L"<Control name=\"b\"/></VerticalLayout>",
         {0, 0, 100, 200},
         {{L"a", {8, 9, 92, 29}}, {L"b", {5, 45, 95, 195}}}},
        {"vertical: hidden children take no space",
         L"<VerticalLayout><Control name=\"a\" height=\"50\" visible=\"false\"/><Control name=\"b\" height=\"30\"/>"
         L"<Control name=\"c\"/></VerticalLayout>",
         {0, 0, 100, 100},
         {{L"b", {0, 0, 100, 30}}, {L"c", {0, 30, 100, 100}}}},
        {"vertical: a fixed width wider than the layout is cut",
         L"<VerticalLayout><Control name=\"a\" width=\"500\" height=\"10\"/></VerticalLayout>",
         {0, 0, 100, 100},
         {{L"a", {0, 0, 100, 10}}}},
        {"floating child: own position relative to the container, not its inset",
         L"<VerticalLayout inset=\"10,10,10,10\"><Control name=\"a\" height=\"50\"/>"
         L"<Control name=\"f\" float=\"true\" pos=\"240,194,0,0\" width=\"160\" height=\"44\"/></VerticalLayout>",
         {100, 50, 600, 400},
         {{L"a", {110, 60, 590, 110}}, {L"f", {340, 244, 500, 288}}}},
        {"floating child: float percentages move the edges by fractions of the parent",
         L"<VerticalLayout><Control name=\"f\" float=\"0.5,0,0.5,0\" pos=\"10,20,0,0\" width=\"40\" height=\"30\"/>"
         L"<Control name=\"a\"/></VerticalLayout>",
         {0, 0, 200, 100},
         {{L"f", {110, 20, 150, 50}}, {L"a", {0, 0, 200, 100}}}},
        {"horizontal: sized children first, the rest shared",
         L"<HorizontalLayout><Control name=\"a\" width=\"30\"/><Control name=\"b\"/><Control name=\"c\" width=\"50\"/>"
         L"</HorizontalLayout>",
         {0, 0, 200, 40},
         {{L"a", {0, 0, 30, 40}}, {L"b", {30, 0, 150, 40}}, {L"c", {150, 0, 200, 40}}}},
        {"horizontal: childvalign vcenter",
         L"<HorizontalLayout childvalign=\"vcenter\"><Control name=\"a\" width=\"30\" height=\"10\"/></HorizontalLayout>",
         {0, 0, 200, 40},
         {{L"a", {0, 15, 30, 25}}}},
        {"horizontal: childvalign bottom with padding",
         L"<HorizontalLayout childvalign=\"bottom\" childpadding=\"4\"><Control name=\"a\" width=\"30\" height=\"10\"/>"
         L"<Control name=\"b\" width=\"30\" height=\"10\" padding=\"2,0,0,3\"/></HorizontalLayout>",
         {0, 0, 200, 40},
         {{L"a", {0, 30, 30, 40}}, {L"b", {36, 27, 66, 37}}}},
        {"nested layouts",
         L"<HBox><ZIzo name=\"v\" width=\"60\"><Control name=\"x\" height=\"10\"/><Control name=\"y\"/></ZIzo>"
         L"<Control name=\"z\"/></HBox>",
         {0, 0, 200, 100},
         {{L"v", {0, 0, 60, 100}}, {L"x", {0, 0, 60, 10}}, {L"y", {0, 10, 60, 100}}, {L"z", {60, 0, 200, 100}}}},
        {"tab: only the selected page is laid out, inside inset and padding",
         L"<TabLayout inset=\"2,2,2,2\"><Control name=\"p0\" padding=\"1,1,1,1\"/><Control name=\"p1\"/></TabLayout>",
         {0, 0, 100, 50},
         {{L"p0", {3, 3, 97, 47}}, {L"p1", {0, 0, 0, 0}}}},
        {"tab: a sized page keeps its size at the top-left",
         L"<TabLayout><Control name=\"p0\" width=\"40\" height=\"20\" padding=\"5,5,0,0\"/></TabLayout>",
         {0, 0, 100, 50},
         {{L"p0", {5, 5, 45, 25}}}},
    };
    // A fresh tree per case keeps the cases from affecting each other.
    for (const auto& c : cases) {
        Tree tree(c.markup);
        ASSERT_NE(nullptr, tree.root) << c.title;
        tree.root->SetPos(c.root);
        for (const auto& e : c.expected) {
            CControlUI* control = tree.find(e.name);
            ASSERT_NE(nullptr, control) << c.title;
            EXPECT_EQ(Show(e.rc), Show(control->GetPos())) << c.title << " / " << testing::PrintToString(e.name);
        }
    }
}

TEST(TabLayout, ShowsOnlyTheSelectedPageAndNotifiesTheSwitch) {
    Tree tree(L"<TabLayout name=\"tab\"><VerticalLayout name=\"p0\"><Control name=\"edit\"/></VerticalLayout>"
              L"<Control name=\"p1\"/><Control name=\"p2\"/></TabLayout>");
    auto* tab = static_cast<CTabLayoutUI*>(tree.root);
    ASSERT_NE(nullptr, tab);
    EXPECT_EQ(0, tab->GetCurSel());
    EXPECT_TRUE(tree.find(L"p0")->IsVisible());
    EXPECT_FALSE(tree.find(L"p1")->IsVisible());
    EXPECT_FALSE(tree.find(L"p2")->IsVisible());

    // The focus starts inside p0, so the switch must move it off the page being hidden.
    tree.find(L"edit")->SetFocus();
    tree.recorder.entries.clear();
    ASSERT_TRUE(tab->SelectItem(2));
    EXPECT_EQ(2, tab->GetCurSel());
    EXPECT_FALSE(tree.find(L"p0")->IsVisible());
    EXPECT_FALSE(tree.find(L"edit")->IsVisible());
    EXPECT_TRUE(tree.find(L"p2")->IsVisible());
    EXPECT_EQ(tree.find(L"p2"), tree.manager.GetFocus());
    // The order is part of the contract: the focus leaves, then it lands on the selected page, and
    // only then is the switch notified.
    const std::vector<std::wstring> expected = {L"killfocus:edit:0:0", L"setfocus:p2:0:0", L"tabselect:tab:2:0"};
    EXPECT_EQ(expected, tree.recorder.entries);

    tree.recorder.entries.clear();
    // Indices outside 0..count-1 are refused.
    EXPECT_FALSE(tab->SelectItem(3));
    EXPECT_FALSE(tab->SelectItem(-1));
    // Reselecting the current page succeeds but sends nothing.
    EXPECT_TRUE(tab->SelectItem(2));
    EXPECT_EQ(2, tab->GetCurSel());
    EXPECT_TRUE(tree.recorder.entries.empty());

    // The selected page fills a tab with no inset.
    tab->SetPos(RECT{0, 0, 80, 60});
    EXPECT_EQ(Show(RECT{0, 0, 80, 60}), Show(tree.find(L"p2")->GetPos()));
}

TEST(TabLayout, KeepsTheSelectionOnTheSameChildWhenChildrenComeAndGo) {
    Tree tree(L"<TabLayout name=\"tab\" selectedid=\"1\"><Control name=\"p0\"/><Control name=\"p1\"/>"
              L"<Control name=\"p2\"/></TabLayout>");
    auto* tab = static_cast<CTabLayoutUI*>(tree.root);
    ASSERT_EQ(1, tab->GetCurSel());
    EXPECT_TRUE(tree.find(L"p1")->IsVisible());

    auto* inserted = new CControlUI;
    // Inserting before the selected page shifts the selection from 1 to 2, so it stays on p1. The
    // new child stays hidden.
    ASSERT_TRUE(tab->AddAt(inserted, 0));
    EXPECT_EQ(2, tab->GetCurSel());
    EXPECT_FALSE(inserted->IsVisible());
    CControlUI outside;
    // 9 is past the end of the four children, so the insertion fails.
    EXPECT_FALSE(tab->AddAt(&outside, 9));

    ASSERT_TRUE(tab->Remove(inserted));
    // Removing the inserted child shifts the selection back to 1.
    EXPECT_EQ(1, tab->GetCurSel());
    ASSERT_TRUE(tab->Remove(tree.find(L"p1")));
    // Removing the selected page moves the selection to 0, and that page is made visible.
    EXPECT_EQ(0, tab->GetCurSel());
    EXPECT_TRUE(tab->GetItemAt(0)->IsVisible());
    tab->RemoveAll();
    // An empty tab has no selection, shown as -1.
    EXPECT_EQ(-1, tab->GetCurSel());
    EXPECT_EQ(0, tab->GetCount());
}

}  // namespace
