// The message boxes through their real input path: factories, the registry of open
// texts, Escape and "closebtn", the question that ends the run, and the owner that is
// disabled while a box sits over it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "BoxFixture.h"
#include "WindowDriver.h"
#include "ui/Container.h"
#include "windows/MessageBox.h"

using boxtest::BoxTest;
using windriver::clickControl;
using windriver::findControl;
using windriver::pumpUntil;

namespace {

class MessageBoxes : public BoxTest {
protected:
    // Polled through pumpUntil after a click or key, because the box is only found gone once the
    // queued messages have been handled.
    bool boxGone() { return box() == nullptr; }
    // The buttons between the spacers of "bottombar", left to right, by text.
    static std::vector<std::wstring> buttons(HWND hWnd) {
        std::vector<std::wstring> texts;
        // Only children that answer the Selection interface count as buttons, so the spacers in
        // the bar are skipped.
        auto* bar = static_cast<ui::CContainerUI*>(findControl(hWnd, L"bottombar")->GetInterface(L"Container"));
        int lastRight = -1;
        for (int i = 0; i < bar->GetCount(); ++i) {
            ui::CControlUI* item = bar->GetItemAt(i);
            if (item->GetInterface(L"Selection") == nullptr) continue;
            // lastRight starts at -1, so a first button at left 0 passes. Each later button must
            // start right of where the previous one ended.
            EXPECT_GT(item->GetPos().left, lastRight) << "left to right";
            lastRight = item->GetPos().right;
            texts.push_back(item->GetText().GetData());
        }
        return texts;
    }
    // The texts of the button actions that ran, in order. Each factory case clears it, so one
    // click should leave exactly one entry.
    std::vector<std::wstring> ran_;
    // The action appends this button's own text to ran_. A test can then tell which button ran,
    // and how often.
    msg::MsgButton button(const std::wstring& text, bool isDefault = false) {
        return msg::MsgButton{text, [this, text] { ran_.push_back(text); }, isDefault};
    }
};

}  // namespace

// Kinds 0 to 2 share the notice icon and 3 gives the success icon. Other kinds, 7 and -1 included,
// give an empty path, which means no icon.
TEST(MessageBoxIcons, KindsMapToTheNoticeTheSuccessOrNoIcon) {
    for (int kind : {0, 1, 2}) EXPECT_EQ(L"common/msg_noice48.png", msg::iconPath(kind)) << kind;
    EXPECT_EQ(L"common/msg_ok48.png", msg::iconPath(3));
    EXPECT_EQ(L"", msg::iconPath(7));
    EXPECT_EQ(L"", msg::iconPath(-1));
    const msg::MsgButton ok = msg::defaultButton(nullptr);
    EXPECT_EQ(L"确定", ok.text);
    EXPECT_TRUE(ok.isDefault);
}

TEST_F(MessageBoxes, FactoriesChooseTheMarkupIconAndButtonsAndRunTheClickedAction) {
    struct Case {
        const char* what;
        std::function<void()> show;
        bool icon;                      // icon shown (else hidden and the text 340 wide)
        bool noIconMarkup;              // the no-icon file (its text area has a fixed height)
        // The expected button texts, left to right, as read by buttons().
        std::vector<std::wstring> order;
        const wchar_t* click;           // the button to click, by its text
    };
    const std::wstring text = L"磁盘空间不足<br/>请换一个文件夹";
    // The two no-icon cases reach the no-icon markup differently: kind 7 for showNotice and an
    // empty icon path for showChoice.
    const Case cases[] = {
        {"notice, notice icon", [&] { msg::showNotice(0, button(L"好的", true), owner(), L"提示", text); },
         true, false, {L"好的"}, L"好的"},
        {"notice, no icon", [&] { msg::showNotice(7, button(L"确定", true), owner(), L"提示", text); },
         false, true, {L"确定"}, L"确定"},
        {"question", [&] {
             msg::showQuestion(2, button(L"立即下载", true), button(L"取消"), owner(), L"提示", text);
         }, true, false, {L"立即下载", L"取消"}, L"取消"},
        {"choice, no icon", [&] {
             msg::showChoice(button(L"是", true), button(L"否"), owner(), L"", L"提示", text);
         }, false, true, {L"是", L"否"}, L"是"},
        {"choice with close action, success icon", [&] {
             msg::showChoiceEx(button(L"是", true), button(L"否"), owner(), msg::iconPath(3), L"提示", text,
                               [this] { ran_.push_back(L"close"); });
         }, true, false, {L"是", L"否"}, L"否"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ran_.clear();
        c.show();
        HWND shown = box();
        ASSERT_NE(nullptr, shown);
        // The fixed sizes and positions read below are only meaningful after this first paint.
        windriver::pump(100);  // the first paint lays the box out
        EXPECT_TRUE(msg::isOpen(text));
        EXPECT_FALSE(::IsWindowEnabled(owner()));
        EXPECT_STREQ(L"提示", findControl(shown, L"titlelabel")->GetText().GetData());
        EXPECT_EQ(text, findControl(shown, L"descriptlabel")->GetText().GetData());
        ui::CControlUI* icon = findControl(shown, L"msgiconimage");
        EXPECT_EQ(c.icon, icon->IsVisible());
        // The description is 382 wide beside an icon and 340 without one.
        EXPECT_EQ(c.icon ? 382 : 340, findControl(shown, L"descriptlabel")->GetFixedWidth());
        // Only the no-icon markup fixes the text height (60); the icon markup leaves it at 0, that
        // is, not fixed.
        EXPECT_EQ(c.noIconMarkup ? 60 : 0, findControl(shown, L"descriptlabel")->GetFixedHeight());
        EXPECT_EQ(c.order, buttons(shown));

        ASSERT_TRUE(clickControl(shown, windriver::findControlByText(shown, c.click)));
        // isOpen turns false only when the registry drops the text, which is stricter than the
        // window being hidden.
        EXPECT_TRUE(pumpUntil([&] { return !msg::isOpen(text); }));  // gone, not only hidden
        EXPECT_TRUE(boxGone());
        EXPECT_EQ(std::vector<std::wstring>{c.click}, ran_);  // that action only, no close action
        EXPECT_TRUE(::IsWindowEnabled(owner()));
        EXPECT_FALSE(windriver::quitSeen());
    }
}

TEST_F(MessageBoxes, TheSameTextTwiceShowsOneBoxThatKeepsItsButtons) {
    msg::showNotice(0, button(L"第一"), owner(), L"提示", L"同一句话");
    msg::showChoice(button(L"甲"), button(L"乙"), owner(), L"", L"另一个标题", L"同一句话");
    msg::showNotice(0, button(L"第三"), owner(), L"提示", L"同一句话");
    windriver::pump(50);
    // The second and third calls reuse the first text, so they open nothing. The first box keeps
    // its single button and its title.
    EXPECT_EQ(1, countWindows(L"MessageBoxWindow"));
    HWND shown = box();
    EXPECT_EQ(std::vector<std::wstring>{L"第一"}, buttons(shown));
    EXPECT_STREQ(L"提示", findControl(shown, L"titlelabel")->GetText().GetData());

    // Another text is another box; once the first has gone its text may come again.
    msg::showNotice(0, button(L"别的"), owner(), L"提示", L"另一句话");
    windriver::pump(50);
    EXPECT_EQ(2, countWindows(L"MessageBoxWindow"));
    // closebtn on a notice runs no button action, so ran_ stays empty.
    ASSERT_TRUE(clickControl(shown, L"closebtn"));
    ASSERT_TRUE(pumpUntil([&] { return !msg::isOpen(L"同一句话"); }));
    EXPECT_TRUE(ran_.empty());
    msg::showNotice(0, button(L"再来"), owner(), L"提示", L"同一句话");
    windriver::pump(50);
    // Two windows again: the new box with the freed text plus the "另一句话" box.
    EXPECT_EQ(2, countWindows(L"MessageBoxWindow"));
}

TEST_F(MessageBoxes, EscapeRunsTheCloseActionWhenThereIsOneAndAlwaysCloses) {
    int closed = 0;
    msg::showChoiceEx(button(L"是"), button(L"否"), owner(), L"", L"提示", L"有关闭动作", [&closed] { ++closed; });
    ASSERT_NE(nullptr, box());
    windriver::pressKey(box(), VK_ESCAPE);
    EXPECT_TRUE(pumpUntil([&] { return boxGone(); }));
    EXPECT_EQ(1, closed);

    msg::showChoice(button(L"是"), button(L"否"), owner(), L"", L"提示", L"没有关闭动作");
    ASSERT_NE(nullptr, box());
    // No button here is marked default, and Return neither closes the box nor runs an action.
    windriver::pressKey(box(), VK_RETURN);  // Return does nothing
    EXPECT_NE(nullptr, box());
    windriver::pressKey(box(), VK_ESCAPE);
    EXPECT_TRUE(pumpUntil([&] { return boxGone(); }));
    EXPECT_TRUE(ran_.empty());
    // Still 1: the second box was made without a close action, so Escape only closes it.
    EXPECT_EQ(1, closed);
    EXPECT_TRUE(::IsWindowEnabled(owner()));
}

TEST_F(MessageBoxes, ClosingAQuestionEndsTheMessageLoopItsButtonsDoNot) {
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "closebtn");
        // Clears the quit flag left by the previous iteration, so each way must post its own quit.
        windriver::resetQuit();
        msg::showQuestion(0, button(L"立即下载", true), button(L"取消"), owner(), L"提示", L"32 位系统");
        ASSERT_NE(nullptr, box());
        windriver::pump(50);
        if (escape) {
            windriver::pressKey(box(), VK_ESCAPE);
        } else {
            ASSERT_TRUE(clickControl(box(), L"closebtn"));
        }
        // Waits for both the window to go and the quit to be seen, since either could come first.
        EXPECT_TRUE(pumpUntil([&] { return boxGone() && windriver::quitSeen(); }));
        EXPECT_TRUE(ran_.empty());
        EXPECT_TRUE(::IsWindowEnabled(owner()));
    }
}

TEST_F(MessageBoxes, OwnerStaysDisabledUntilTheLastBoxOverItHasGone) {
    msg::showNotice(0, button(L"一"), owner(), L"提示", L"第一个");
    HWND first = box();
    msg::showNotice(0, button(L"二"), owner(), L"提示", L"第二个");
    windriver::pump(50);
    EXPECT_FALSE(::IsWindowEnabled(owner()));
    // The owner's button is there and shown: only the disabled owner keeps the click out.
    EXPECT_FALSE(clickControl(owner(), L"ownerbtn"));

    // Closing the first box must not re-enable the owner while another box is still over it.
    ASSERT_TRUE(clickControl(first, L"closebtn"));
    ASSERT_TRUE(pumpUntil([&] { return !msg::isOpen(L"第一个"); }));
    EXPECT_FALSE(::IsWindowEnabled(owner())) << "the second box still sits over it";
    HWND second = box();
    ASSERT_NE(nullptr, second);
    EXPECT_FALSE(clickControl(owner(), L"ownerbtn"));
    windriver::pressKey(second, VK_ESCAPE);
    ASSERT_TRUE(pumpUntil([&] { return boxGone(); }));
    EXPECT_TRUE(::IsWindowEnabled(owner()));
    // Zero proves that the two earlier clicks on the disabled owner never reached its handler.
    EXPECT_EQ(0, owner_->ownerClicks);
    ASSERT_TRUE(clickControl(owner(), L"ownerbtn"));
    EXPECT_EQ(1, owner_->ownerClicks);
}
