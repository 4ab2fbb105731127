// The skin's own markup files build into control trees with the real builder.
#include <gtest/gtest.h>

#include "ui/Container.h"
#include "ui/DialogBuilder.h"
#include "ui/ScrollBar.h"
#include "ui/TabLayout.h"
#include "ui/WindowManager.h"

using namespace ui;

namespace {

// The resource path is set once for the whole suite, so every bare markup name below is looked up
// under the skin folder. Tear-down sets it back to empty, so later suites in the same run do not
// inherit it.
class SkinMarkup : public testing::Test {
protected:
    static void SetUpTestSuite() { CWindowManagerUI::SetResourcePath(UI_SKIN_DIR); }
    static void TearDownTestSuite() { CWindowManagerUI::SetResourcePath(L""); }
};

TEST_F(SkinMarkup, EveryWindowFileBuildsAndLaysOut) {
    // The list spells one subfolder path with a forward slash and another with a backslash, so the
    // builder is expected to resolve both separators.
    const wchar_t* const files[] = {L"mainframe.xml",          L"mainframe_xp.xml",
                                    L"downloaderbox.xml",      L"xml_to32player.xml",
                                    L"common/xml_messagebox.xml", L"common\\xml_messagebox_noicon.xml"};
    for (const wchar_t* file : files) {
        // A fresh manager and builder for each file keep one file's controls, registered styles
        // and last error out of the next file's check.
        CWindowManagerUI manager;
        CDialogBuilder builder;
        CControlUI* root = builder.Create(file, nullptr, nullptr, &manager);
        // On failure the message names the file and quotes the builder's last error text and where
        // it occurred, so a broken markup file can be found without a debugger.
        ASSERT_NE(nullptr, root) << testing::PrintToString(file) << " "
                                 << testing::PrintToString(builder.GetLastErrorMessage()) << " at "
                                 << testing::PrintToString(builder.GetLastErrorLocation());
        manager.AttachDialog(root);
        // Attaching and then positioning runs a full layout at 640 x 400; every listed window file
        // is expected to contain a control named "closebtn".
        root->SetPos(RECT{0, 0, 640, 400});
        EXPECT_NE(nullptr, manager.FindControl(L"closebtn")) << testing::PrintToString(file);
    }
}

TEST_F(SkinMarkup, MainWindowHasItsPagesAndTheLicenceScrollBarStyle) {
    CWindowManagerUI manager;
    CDialogBuilder builder;
    CControlUI* root = builder.Create(L"mainframe.xml", nullptr, nullptr, &manager);
    ASSERT_NE(nullptr, root);
    manager.AttachDialog(root);
    root->SetPos(RECT{0, 0, 640, 400});

    // The control's class is checked through GetInterface, which yields null for a control that is
    // not a tab layout, so the assert below fails instead of the test using a wrong cast.
    auto* tab = static_cast<CTabLayoutUI*>(manager.FindControl(L"maintab")->GetInterface(L"TabLayout"));
    ASSERT_NE(nullptr, tab);
    EXPECT_EQ(8, tab->GetCount());
    EXPECT_EQ(0, tab->GetCurSel());
    EXPECT_STREQ(L"Button", manager.FindControl(L"closebtn")->GetClass());
    // The included scrollbar.xml registers the style the licence text's bar takes.
    EXPECT_NE(nullptr, manager.GetDefaultAttributeList(L"VScrollBar"));
    auto* licence = static_cast<CContainerUI*>(manager.FindControl(L"protocoledit")->GetInterface(L"Container"));
    ASSERT_NE(nullptr, licence);
    ASSERT_NE(nullptr, licence->GetVerticalScrollBar());
    // The width of 8 and the hidden first button come from the style that the included file
    // registers, not from attributes on the licence control itself.
    EXPECT_EQ(8, licence->GetVerticalScrollBar()->GetFixedWidth());
    EXPECT_FALSE(licence->GetVerticalScrollBar()->GetShowButton1());
}

}  // namespace
