// Each markup file built by the dialog builder with the toolkit's real classes:
// the controls the windows address by name exist, of the right kind, on the page
// the windows expect them, with the sizes and texts the windows rely on.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SkinArchiveFixture.h"
#include "platform/XmlDocument.h"
#include "support/FileBytes.h"
#include "ui/Container.h"
#include "ui/Control.h"
#include "ui/DialogBuilder.h"
#include "ui/TabLayout.h"
#include "ui/WindowManager.h"

using testing_support::narrow;

namespace {

// A built markup file; the tree is destroyed before its manager.
class Built {
public:
    // Loads the skin before building, so the file name resolves from the archive. The builder
    // attaches the tree to this object's own manager. The error text is captured whether or not
    // Create succeeded, so assertions can print it when root() is null.
    explicit Built(const wchar_t* file) {
        skin_test::loadShippedSkin();
        root_ = builder_.Create(file, nullptr, nullptr, &manager_, nullptr);
        error_ = narrow(std::wstring(builder_.GetLastErrorMessage()) + L" at " + builder_.GetLastErrorLocation());
    }
    // The destructor body runs before any member is destroyed, so the tree is deleted while
    // manager_, which it was attached to, still exists.
    ~Built() {
        if (root_) root_->Delete();
    }
    ui::CControlUI* root() const { return root_; }
    ui::CWindowManagerUI& manager() { return manager_; }
    const std::string& error() const { return error_; }

private:
    // Declared first, so it is constructed before the builder and destroyed after the builder and
    // the tree.
    ui::CWindowManagerUI manager_;
    ui::CDialogBuilder builder_;
    // Stays null when Create fails; every test checks root() before using it.
    ui::CControlUI* root_ = nullptr;
    std::string error_;
};

// Asks the control for its container interface by name. Null and non-container controls both give
// null, which ends the recursion in the searches below.
ui::IContainerUI* asContainer(ui::CControlUI* c) {
    return c ? static_cast<ui::IContainerUI*>(c->GetInterface(L"IContainer")) : nullptr;
}

// Depth-first, first match, like the window's name table.
ui::CControlUI* find(ui::CControlUI* from, const std::wstring& name) {
    if (!from) return nullptr;
    if (std::wstring(from->GetName().GetData()) == name) return from;
    // Children are searched in index order, so the first control with a name wins. Rows that need
    // connectUsBtn on page 6 or 7 therefore search from that page, not from the root.
    if (ui::IContainerUI* c = asContainer(from))
        for (int i = 0; i < c->GetCount(); ++i)
            if (ui::CControlUI* hit = find(c->GetItemAt(i), name)) return hit;
    return nullptr;
}

// Counts every control with the name, unlike find's first match, so duplicates can be checked,
// such as the two connectUsBtn of the full layout.
int countNamed(ui::CControlUI* from, const std::wstring& name) {
    if (!from) return 0;
    int n = std::wstring(from->GetName().GetData()) == name ? 1 : 0;
    if (ui::IContainerUI* c = asContainer(from))
        for (int i = 0; i < c->GetCount(); ++i) n += countNamed(c->GetItemAt(i), name);
    return n;
}

// "maintab" must not be searched when a control belongs outside the pages.
ui::CControlUI* findOutside(ui::CControlUI* from, const std::wstring& name, ui::CControlUI* skip) {
    // Returning at skip prunes the tab's whole subtree, so a page's control with the same name
    // never answers for one that must sit outside the pages.
    if (!from || from == skip) return nullptr;
    if (std::wstring(from->GetName().GetData()) == name) return from;
    if (ui::IContainerUI* c = asContainer(from))
        for (int i = 0; i < c->GetCount(); ++i)
            if (ui::CControlUI* hit = findOutside(c->GetItemAt(i), name, skip)) return hit;
    return nullptr;
}

// One expected control. The fields after kind have defaults, so a table row may give only page,
// name and kind.
struct Expect {
    int page;           // -1: outside "maintab"
    const wchar_t* name;
    const wchar_t* kind;  // class name; "Layout" accepts any container
    // A null text skips the text check, while an empty string requires the control's text to be
    // empty.
    const wchar_t* text = nullptr;  // markup text when the windows rely on it
    // Zero skips the check, so a fixed size of zero cannot be asserted this way.
    int width = 0, height = 0;      // fixed size when given
};

bool kindMatches(ui::CControlUI* c, const std::wstring& kind) {
    // Any container counts as a Layout. Every other kind must equal GetClass exactly, compared as
    // strings.
    if (kind == L"Layout") return asContainer(c) != nullptr;
    return kind == c->GetClass();
}

void checkControl(ui::CControlUI* c, const Expect& e) {
    // An ASSERT in a void helper returns only from this helper. A missing control stops its own
    // checks, but the caller's loop goes on to the next row.
    ASSERT_NE(c, nullptr) << narrow(e.name) << " missing (page " << e.page << ")";
    // Texts beginning with @ are compared exactly as written against GetText, so the control must
    // report that key unchanged.
    EXPECT_TRUE(kindMatches(c, e.kind)) << narrow(e.name) << " is a " << narrow(c->GetClass());
    if (e.text) {
        EXPECT_EQ(std::wstring(c->GetText().GetData()), e.text) << narrow(e.name);
    }
    if (e.width) {
        EXPECT_EQ(c->GetFixedWidth(), e.width) << narrow(e.name);
    }
    if (e.height) {
        EXPECT_EQ(c->GetFixedHeight(), e.height) << narrow(e.name);
    }
}

// Checks every expectation against the pages of "maintab".
void checkMainWindow(Built& built, const std::vector<Expect>& expects, int pageCount) {
    // built.error() carries the builder's message and location when no tree was built.
    ASSERT_NE(built.root(), nullptr) << built.error();
    ui::CControlUI* tab = find(built.root(), L"maintab");
    ASSERT_NE(tab, nullptr);
    EXPECT_STREQ(tab->GetClass(), L"TabLayout");
    ui::IContainerUI* pages = asContainer(tab);
    ASSERT_NE(pages, nullptr);
    // Asserted before the rows are checked, so a layout with a different number of pages fails
    // once here. Otherwise the failure would show only as scattered missing controls.
    ASSERT_EQ(pages->GetCount(), pageCount);
    for (const Expect& e : expects) {
        // Rows with page -1 are searched from the root with the tab pruned. All other rows are
        // searched only within their own page.
        if (e.page < 0) {
            checkControl(findOutside(built.root(), e.name, tab), e);
        } else {
            checkControl(find(pages->GetItemAt(e.page), e.name), e);
        }
    }
}

// Controls that both main layouts share. Each test appends its own rows with plus, and a row may
// repeat a name to add checks such as a fixed size.
const std::vector<Expect> kCommonMainControls = {
    {-1, L"logoControl", L"Layout"},
    {-1, L"titlebar", L"HorizontalLayout"},
    {-1, L"titlename", L"Label", L""},
    {-1, L"addQQGroupBtn", L"Button"},
    {-1, L"minbtn", L"Button"},
    {-1, L"closebtn", L"Button"},
    {0, L"userdefinitionsui", L"VerticalLayout"},
    {0, L"installpathui", L"HorizontalLayout"},
    {0, L"pathedit", L"Edit"},
    {0, L"browsebtn", L"Button", L"@browser"},
    {0, L"errorpathnoticeui", L"HorizontalLayout"},
    {0, L"pathErrorLabel", L"Label", L"@Label_path_error"},
    {0, L"protocoleLayout", L"Layout"},
    {0, L"acceptprotocolopt", L"Option", L"@protocol_accept"},
    {0, L"protocollinkbtn", L"Button", L"@protocol_accept_btn"},
    {0, L"userdefinitionBtn", L"Button", L"@Button_install_define"},
    {0, L"backBtn", L"Button", L"@Button_install_back"},
    {0, L"installnowbtn", L"Button", L"@install_onekey_install", 160, 44},
    {1, L"protocoledit", L"RichEdit", L""},
    {1, L"confirmprotocolbtn", L"Button", L"@sure"},
    {2, L"loadingprogresslabel", L"Label", L"@progress_downloading_label"},
    {2, L"installprogressbar", L"Progress"},
    {2, L"progress_install_label", L"Label", L"@progress_install_label"},
    {2, L"progress_finish_label", L"Label", L"@progress_finish_label"},
    {2, L"downloadProgressLabel", L"Label", L""},
    {2, L"homepageBtn", L"Button", L""},
    {3, L"apkinstallprogresslabel", L"Label", L""},
    {3, L"apkfilenamelabel", L"Label", L""},
    {3, L"apkinstallprogressbar", L"Progress"},
    {4, L"tastenowbtn", L"Button", L"@Button_start_player", 160, 44},
};

// Takes the first list by value, so the shared table is copied and never changed.
std::vector<Expect> plus(std::vector<Expect> a, const std::vector<Expect>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST(SkinMarkup, MainWindowFullLayout) {
    Built built(L"mainframe.xml");
    // logoControl appears twice, once in the common rows and once with 276 by 64. Both rows are
    // checked against the same first match outside the pages.
    checkMainWindow(built, plus(kCommonMainControls, {
        {-1, L"rootContainer", L"VerticalLayout"},
        {-1, L"bgImageControl", L"Control", nullptr, 640, 400},
        {-1, L"logoControl9", L"Layout", nullptr, 340, 64},
        {-1, L"logoControl", L"Layout", nullptr, 276, 64},
        {0, L"cacheDataLayout", L"Layout"},
        {0, L"cacheDataOpt", L"Option", L"保留旧版本的游戏与设置"},
        {2, L"tipInstallLabel", L"Label"},
        {2, L"downloadSpeedLabel", L"Label", L""},
        {6, L"failCauseLabel", L"Label", L""},
        {6, L"connectUsBtn", L"Button", L"联系客服>>"},
        {6, L"downloadByBrowserBtn", L"Button", L"下载完整包"},
        {7, L"connectUsBtn", L"Button", L"联系客服"},
        {7, L"restartPCBtn", L"Button", L"重启电脑"},
    }), 8);
    // checkMainWindow's assertions return only from that helper, so the root is checked again
    // before this test uses it.
    ui::CControlUI* root = built.root();
    ASSERT_NE(root, nullptr);
    // One connectUsBtn on each of pages 6 and 7, which the rows above found through their own
    // pages.
    EXPECT_EQ(countNamed(root, L"connectUsBtn"), 2);
    // Placed off the visible area, as the windows expect.
    EXPECT_LT(find(root, L"logoControl")->GetFixedXY().cx, -10000);
    EXPECT_LT(find(root, L"logoControl9")->GetFixedXY().cx, -10000);
    for (const wchar_t* name : {L"bgImageControl", L"logoControl", L"logoControl9", L"installnowbtn", L"tastenowbtn",
                                L"protocoleLayout", L"cacheDataLayout"})
        EXPECT_TRUE(find(root, name)->IsFloat()) << narrow(name);
    // The same file the window names as its layered mask in WindowAttributes.
    EXPECT_STREQ(find(root, L"rootContainer")->GetBkImage(), L"root_back.png");
    EXPECT_STREQ(find(root, L"bgImageControl")->GetBkImage(), L"bg.png");
    // Shown or hidden from the start on the first page and around it.
    EXPECT_FALSE(find(root, L"logoControl9")->IsVisible());
    EXPECT_TRUE(find(root, L"logoControl")->IsVisible());
    EXPECT_FALSE(find(root, L"addQQGroupBtn")->IsVisible());
    EXPECT_FALSE(find(root, L"cacheDataLayout")->IsVisible());
    EXPECT_TRUE(find(root, L"installnowbtn")->IsVisible());
    // On the progress page the decorations, the tips and the homepage row start hidden.
    auto* tab = static_cast<ui::CTabLayoutUI*>(find(root, L"maintab"));
    // Page 2 is made current before the visibility checks below, and the call must report success.
    ASSERT_TRUE(tab->SelectItem(2, false));
    for (const wchar_t* name : {L"progress_install_label", L"progress_finish_label", L"tipInstallLabel", L"homepageBtn"})
        EXPECT_FALSE(find(root, name)->IsVisible()) << narrow(name);
    EXPECT_TRUE(find(root, L"installprogressbar")->IsVisible());
    // The included scroll-bar looks are registered for the licence text's bar.
    EXPECT_NE(built.manager().GetDefaultAttributeList(L"VScrollBar"), nullptr);
    EXPECT_NE(built.manager().GetDefaultAttributeList(L"HScrollBar"), nullptr);
}

TEST(SkinMarkup, MainWindowReducedLayout) {
    Built built(L"mainframe_xp.xml");
    // Five pages instead of eight, so every row here uses pages 0 to 4 or lies outside the tab.
    checkMainWindow(built, plus(kCommonMainControls, {
        {-1, L"logoControl", L"Layout", nullptr, 80, 76},
        {-1, L"joinfacebookBtn", L"Button"},
        {0, L"LicenseAgreementText", L"Label"},
        {0, L"userdefinitionLayout", L"Layout"},
        {0, L"backLayout", L"Layout"},
        {0, L"direction_right", L"Control"},
        {0, L"direction_left", L"Control"},
        {2, L"progress_download_label", L"Label", L"@progress_download_label"},
        {4, L"downloadEndIcon", L"Control"},
        {4, L"installFinishLabel", L"Label"},
        {4, L"installFinishLabel2", L"Label"},
    }), 5);
    ui::CControlUI* root = built.root();
    ASSERT_NE(root, nullptr);
    // Controls of the full layout only. They must be absent from every page and from outside the
    // pages.
    for (const wchar_t* absent : {L"rootContainer", L"bgImageControl", L"logoControl9", L"cacheDataLayout",
                                  L"cacheDataOpt", L"tipInstallLabel"})
        EXPECT_EQ(find(root, absent), nullptr) << narrow(absent);
    ui::CControlUI* logo = find(root, L"logoControl");
    // Here logoControl sits at a fixed on-screen position, unlike the far-left position of the
    // full layout.
    EXPECT_EQ(logo->GetFixedXY().cx, 290);
    EXPECT_EQ(logo->GetFixedXY().cy, 110);
    EXPECT_STREQ(logo->GetBkImage(), L"download_logo.png");
    // Here the homepage row shows on the progress page.
    auto* tab = static_cast<ui::CTabLayoutUI*>(find(root, L"maintab"));
    ASSERT_TRUE(tab->SelectItem(2, false));
    EXPECT_TRUE(find(root, L"homepageBtn")->IsVisible());
    // Index 5 is one past the last of the five pages, so the selection must be refused.
    EXPECT_FALSE(tab->SelectItem(5, false));
}

TEST(SkinMarkup, ExitBox) {
    Built built(L"downloaderbox.xml");
    ui::CControlUI* root = built.root();
    ASSERT_NE(root, nullptr) << built.error();
    // Called directly, so the page field plays no part in the search. 0 only appears in the
    // missing-control message.
    checkControl(find(root, L"rootLayout"), {0, L"rootLayout", L"Layout", nullptr, 400, 200});
    checkControl(find(root, L"titlelabel"), {0, L"titlelabel", L"Label", L"提示"});
    checkControl(find(root, L"closebtn"), {0, L"closebtn", L"Button", nullptr, 34, 34});
    checkControl(find(root, L"descriptlabel"), {0, L"descriptlabel", L"Label", L"您确定要退出此次安装吗？", 380, 60});
    checkControl(find(root, L"bottombar"), {0, L"bottombar", L"Layout"});
    checkControl(find(root, L"btnLeft"), {0, L"btnLeft", L"Button", L"确定", 100, 32});
    checkControl(find(root, L"btnRight"), {0, L"btnRight", L"Button", L"取消", 100, 32});
    checkControl(find(root, L"bottombar2"), {0, L"bottombar2", L"Layout"});
    checkControl(find(root, L"btnSure"), {0, L"btnSure", L"Button", L"确定"});
    // Parents are checked because find searches the whole tree and would accept a button placed in
    // either bar.
    EXPECT_EQ(find(root, L"btnLeft")->GetParent(), find(root, L"bottombar"));
    EXPECT_EQ(find(root, L"btnRight")->GetParent(), find(root, L"bottombar"));
    EXPECT_EQ(find(root, L"btnSure")->GetParent(), find(root, L"bottombar2"));
    // Of the two bars, only bottombar2 starts hidden.
    EXPECT_FALSE(find(root, L"bottombar2")->IsVisible());
}

TEST(SkinMarkup, MessageBoxes) {
    // Both message box files must hold the same controls; only the description's fixed height
    // differs.
    for (const wchar_t* file : {L"common/xml_messagebox.xml", L"common/xml_messagebox_noicon.xml"}) {
        SCOPED_TRACE(narrow(file));
        Built built(file);
        ui::CControlUI* root = built.root();
        ASSERT_NE(root, nullptr) << built.error();
        checkControl(find(root, L"rootLayout"), {0, L"rootLayout", L"Layout", nullptr, 400, 230});
        checkControl(find(root, L"titlelabel"), {0, L"titlelabel", L"Label", L"@prompt"});
        checkControl(find(root, L"closebtn"), {0, L"closebtn", L"Button"});
        checkControl(find(root, L"msgiconimage"), {0, L"msgiconimage", L"Control", nullptr, 48, 48});
        EXPECT_STREQ(find(root, L"msgiconimage")->GetBkImage(), L"common/msg_noice48.png");
        const bool noIcon = std::wstring(file).find(L"noicon") != std::wstring::npos;
        // The variant without an icon fixes the description's height at 60. For the other file, 0
        // skips the height check.
        checkControl(find(root, L"descriptlabel"), {0, L"descriptlabel", L"Label", nullptr, 382, noIcon ? 60 : 0});
        // Buttons go in at (count - 1): between the two spacers.
        ui::CControlUI* bar = find(root, L"bottombar");
        ASSERT_NE(asContainer(bar), nullptr);
        // A count of two means the markup holds only the two spacers and no buttons of its own.
        EXPECT_EQ(asContainer(bar)->GetCount(), 2);
        EXPECT_EQ(bar->GetFixedHeight(), 52);
        EXPECT_EQ(bar->GetPadding().top, 16);
    }
}

// Same frame as the message boxes, but the bottom bar is empty and there is no btnSure at all.
TEST(SkinMarkup, ThirtyTwoBitNotice) {
    Built built(L"xml_to32player.xml");
    ui::CControlUI* root = built.root();
    ASSERT_NE(root, nullptr) << built.error();
    checkControl(find(root, L"rootLayout"), {0, L"rootLayout", L"Layout", nullptr, 400, 230});
    checkControl(find(root, L"titlelabel"), {0, L"titlelabel", L"Label", L"提示"});
    checkControl(find(root, L"closebtn"), {0, L"closebtn", L"Button"});
    checkControl(find(root, L"msgiconimage"), {0, L"msgiconimage", L"Control", nullptr, 48, 48});
    // Gives the width 382 without a height, so only the width is checked.
    checkControl(find(root, L"descriptlabel"),
                 {0, L"descriptlabel", L"Label", L"正在切换为 32 位操作系统的兼容版本", 382});
    ui::CControlUI* bar = find(root, L"bottombar");
    ASSERT_NE(asContainer(bar), nullptr);
    EXPECT_EQ(asContainer(bar)->GetCount(), 0);
    EXPECT_EQ(find(root, L"btnSure"), nullptr);
}


namespace {

// Returns the document even when loading fails. The EXPECT records the failure, and callers then
// assert on root().
std::unique_ptr<XmlDocument> markupDocument(const wchar_t* file) {
    auto doc = std::make_unique<XmlDocument>();
    EXPECT_TRUE(doc->loadFromString(testing_support::widen(skin_test::skinFile(file)))) << narrow(file);
    return doc;
}

}  // namespace

// The window attributes the windows' behaviour depends on (size, dragging area,
// minimum size, layered mask) as the Parts fix them.
TEST(SkinMarkup, WindowAttributes) {
    // A null layered value only requires the attribute to name common\shadow_bottom.png somewhere,
    // for files whose exact string is not fixed here.
    struct Case { const wchar_t* file; const wchar_t* size; const wchar_t* caption; const wchar_t* layered; };
    const Case cases[] = {
        {L"mainframe.xml", L"640,400", L"0,0,200,180", L"root_back.png"},
        {L"mainframe_xp.xml", L"640,400", L"0,0,200,180", L""},
        {L"downloaderbox.xml", L"436,236", L"0,0,0,266", L"file='common\\shadow_bottom.png' corner='26,22,26,30'"},
        {L"common/xml_messagebox.xml", L"436,266", L"0,0,0,266", nullptr},
        {L"common/xml_messagebox_noicon.xml", L"436,266", L"0,0,0,266", nullptr},
        {L"xml_to32player.xml", L"436,266", L"0,0,0,266", L"file='common\\shadow_bottom.png' corner='26,22,26,30'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.file));
        const auto doc = markupDocument(c.file);
        ASSERT_NE(doc->root(), nullptr);
        EXPECT_EQ(doc->root()->tagName(), L"Window");
        EXPECT_EQ(doc->root()->attribute(L"size"), c.size);
        EXPECT_EQ(doc->root()->attribute(L"caption"), c.caption);
        // rfind from position 0 is a prefix test: mainframe.xml and mainframe_xp.xml get the main
        // window's minimum size, and the rest get 300,200.
        const bool main = std::wstring(c.file).rfind(L"mainframe", 0) == 0;
        EXPECT_EQ(doc->root()->attribute(L"mininfo"), main ? L"600,400" : L"300,200");
        if (c.layered) {
            EXPECT_EQ(doc->root()->attribute(L"layeredimage"), c.layered);
        } else {
            EXPECT_NE(doc->root()->attribute(L"layeredimage").find(L"common\\shadow_bottom.png"), std::wstring::npos);
        }
    }
}

TEST(SkinMarkup, MainWindowFonts) {
    for (const wchar_t* file : {L"mainframe.xml", L"mainframe_xp.xml"}) {
        SCOPED_TRACE(narrow(file));
        const auto doc = markupDocument(file);
        ASSERT_NE(doc->root(), nullptr);
        std::wstring fonts;
        // Only direct Font children of the Window are read, in document order, so the expected
        // string also fixes their order.
        for (int i = 0; i < doc->root()->childCount(); ++i) {
            const XmlElement* f = doc->root()->child(i);
            if (f->tagName() != L"Font") continue;
            EXPECT_EQ(f->attribute(L"name"), L"微软雅黑");
            // Each font becomes id:size, then b when bold and d when default, then a space. For
            // example, id 10, size 16, bold gives "10:16b ".
            fonts += f->attribute(L"id") + L":" + f->attribute(L"size") + (f->attribute(L"bold") == L"true" ? L"b" : L"") +
                     (f->attribute(L"default") == L"true" ? L"d" : L"") + L" ";
        }
        EXPECT_EQ(fonts, L"0:12d 1:14 2:16 3:18 4:20 10:16b ");
    }
}
