// The dialog builder: element table, resource elements, includes, default lists,
// attach rules and window attributes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TempDir.h"
#include "support/FileBytes.h"
#include "ui/BasicContainers.h"
#include "ui/Container.h"
#include "ui/DialogBuilder.h"
#include "ui/WindowManager.h"

using namespace ui;

namespace {

// Builds markup into a manager that owns the result.
struct Built {
    CWindowManagerUI manager;
    CDialogBuilder builder;
    CControlUI* root = nullptr;

    // The optional callback goes to Create for element names the builder does not know; the root
    // is attached only when the parse succeeded.
    explicit Built(const wchar_t* markup, IDialogBuilderCallback* callback = nullptr) {
        root = builder.Create(markup, nullptr, callback, &manager);
        if (root != nullptr) manager.AttachDialog(root);
    }
    CControlUI* find(const wchar_t* name) const { return manager.FindControl(name); }
};

// Element names match ignoring case, and several aliases (ZIzo, hbox, ComboBox, Tree) map onto
// existing classes; each case builds its own manager, so the name "x" never clashes.
TEST(DialogBuilder, CreatesEveryElementOfTheTableCaseInsensitively) {
    const struct {
        const wchar_t* element;
        const wchar_t* cls;
    } cases[] = {
        {L"Control", L"Control"}, {L"container", L"Container"}, {L"VerticalLayout", L"VerticalLayout"},
        {L"ZIzo", L"VerticalLayout"}, {L"HorizontalLayout", L"HorizontalLayout"}, {L"hbox", L"HorizontalLayout"},
        {L"TabLayout", L"TabLayout"}, {L"TileLayout", L"TileLayout"}, {L"ChildLayout", L"ChildLayout"},
        {L"TransBkContainer", L"TransBkContainer"}, {L"Label", L"Label"}, {L"Text", L"Text"},
        {L"BUTTON", L"Button"}, {L"Option", L"Option"}, {L"CheckBox", L"CheckBox"}, {L"Progress", L"Progress"},
        {L"Slider", L"Slider"}, {L"Edit", L"Edit"}, {L"RichEdit", L"RichEdit"}, {L"ScrollBar", L"ScrollBar"},
        {L"List", L"List"}, {L"ListHeader", L"ListHeader"}, {L"ListHeaderItem", L"ListHeaderItem"},
        {L"ListTextElement", L"ListTextElement"}, {L"ListLabelElement", L"ListLabelElement"},
        {L"ListHBoxElement", L"ListHBoxElement"}, {L"ListContainerElement", L"ListContainerElement"},
        {L"Combo", L"Combo"}, {L"ComboBox", L"Combo"}, {L"TreeView", L"TreeView"}, {L"Tree", L"TreeView"},
        {L"TreeNode", L"TreeNode"}, {L"DateTime", L"DateTime"}, {L"ActiveX", L"ActiveX"},
        {L"WebBrowser", L"WebBrowser"}, {L"GifAnim", L"GifAnim"},
    };
    for (const auto& c : cases) {
        // A single element under Window becomes the root, so the created class is read straight
        // from it.
        const std::wstring markup = std::wstring(L"<Window><") + c.element + L" name=\"x\"/></Window>";
        Built built(markup.c_str());
        ASSERT_NE(nullptr, built.root) << c.element;
        EXPECT_STREQ(c.cls, built.root->GetClass()) << c.element;
        // GetInterface must answer the control itself for its class name, e.g. "Combo" for a
        // ComboBox element.
        EXPECT_EQ(built.root, built.root->GetInterface(c.cls)) << c.element;
        EXPECT_EQ(built.root, built.find(L"x")) << c.element;
    }
}

// Records every element name handed to the callback and declines each one by returning null.
class UnknownElements : public IDialogBuilderCallback {
public:
    CControlUI* CreateControl(const wchar_t* className) override {
        asked += className;
        asked += L";";
        return nullptr;
    }
    std::wstring asked;
};

TEST(DialogBuilder, UnknownElementsGoToTheCallbackAndAreSkippedWithTheirSubtree) {
    UnknownElements callback;
    Built built(L"<Window><VerticalLayout><Fancy><Control name=\"inner\"/></Fancy><Control name=\"after\"/>"
                L"<MultiLanguage id=\"1\"/></VerticalLayout></Window>",
                &callback);
    ASSERT_NE(nullptr, built.root);
    // Only Fancy reaches the callback: its child is never built or asked about, and MultiLanguage
    // is neither passed to the callback nor added as a control.
    EXPECT_EQ(L"Fancy;", callback.asked);
    EXPECT_EQ(nullptr, built.find(L"inner"));
    ASSERT_NE(nullptr, built.find(L"after"));
    // The host keeps just "after", so the skipped subtree left no child behind.
    EXPECT_EQ(1, static_cast<CContainerUI*>(built.root)->GetCount());
}

TEST(DialogBuilder, ElementAttributesOverrideTheDefaultListOfTheElementName) {
    // Entities are decoded, so the list reads width="10" height="20" tag="7"; it applies first and
    // the element's own width then turns 10 into 30.
    Built built(L"<Window>"
                L"<Default name=\"Control\" value=\"width=&quot;10&quot; height=&quot;20&quot; tag=&quot;7&quot;\"/>"
                L"<VerticalLayout><Control name=\"own\" width=\"30\"/><control name=\"lower\"/></VerticalLayout>"
                L"</Window>");
    CControlUI* own = built.find(L"own");
    ASSERT_NE(nullptr, own);
    EXPECT_EQ(30, own->GetFixedWidth());
    EXPECT_EQ(20, own->GetFixedHeight());
    EXPECT_EQ(7u, own->GetTag());
    // The list is looked up under the element name exactly as written.
    CControlUI* lower = built.find(L"lower");
    ASSERT_NE(nullptr, lower);
    // Width 0 is the evidence that the lower-case element missed the list registered as "Control".
    EXPECT_EQ(0, lower->GetFixedWidth());
}

TEST(DialogBuilder, RegistersFontsImagesAndDefaultsAndSkipsIncompleteOnes) {
    // Element and attribute names of fonts match ignoring case (FONT, ID, NAME); a font without
    // size gets 12, and one without a name (id 7) is not registered.
    Built built(L"<Window>"
                L"<Font id=\"5\" name=\"Arial\" size=\"14\" bold=\"TRUE\"/>"
                L"<FONT ID=\"6\" NAME=\"Tahoma\"/>"
                L"<Font id=\"-1\" name=\"Courier New\"/>"
                L"<Font id=\"7\"/>"
                L"<Image name=\"#FF112233\" restype=\"*COLOR*\"/>"
                L"<Default name=\"VScrollBar\" value=\"thumbcolor=&quot;#FF000000&quot;\"/>"
                L"<Default value=\"width=&quot;1&quot;\"/>"
                L"<Control/></Window>");
    ASSERT_NE(nullptr, built.root);
    TFontInfo* font = built.manager.GetFontInfo(5);
    ASSERT_NE(nullptr, font);
    EXPECT_STREQ(L"Arial", font->sFontName);
    EXPECT_EQ(14, font->iSize);
    // bold accepts "TRUE" here, unlike control attributes, which take only lower-case "true".
    EXPECT_TRUE(font->bBold);
    EXPECT_STREQ(L"Tahoma", built.manager.GetFontInfo(6)->sFontName);
    EXPECT_EQ(12, built.manager.GetFontInfo(6)->iSize);
    // Id 7 has no face: unknown ids answer the default font.
    EXPECT_EQ(built.manager.GetDefaultFontInfo(), built.manager.GetFontInfo(7));
    // The *COLOR* restype registers an image under the colour string itself.
    EXPECT_NE(nullptr, built.manager.GetImage(L"#FF112233"));
    // The stored default list has its entities decoded into plain quotes.
    EXPECT_STREQ(L"thumbcolor=\"#FF000000\"", built.manager.GetDefaultAttributeList(L"VScrollBar"));
}

// count="2" builds two copies, count="0" none, and an Include with no source adds nothing whatever
// its count; fonts in the included file land in the same manager.
TEST(DialogBuilder, IncludeAddsTheIncludedControlsCountTimesUnderTheSameParent) {
    testing_support::TempDir dir;
    const std::wstring included = dir.file(L"part.xml");
    ASSERT_TRUE(testing_support::writeFile(
        included, "<Window><Font id=\"9\" name=\"Arial\"/><Control name=\"part\" height=\"5\"/></Window>"));
    const std::wstring markup = L"<Window><VerticalLayout name=\"host\">"
                                L"<Include source=\"" + included + L"\" count=\"2\"/>"
                                L"<Include source=\"" + included + L"\" count=\"0\"/>"
                                L"<Include count=\"3\"/><Include/>"
                                L"<Control name=\"last\"/></VerticalLayout></Window>";
    Built built(markup.c_str());
    auto* host = static_cast<CContainerUI*>(built.find(L"host"));
    ASSERT_NE(nullptr, host);
    ASSERT_EQ(3, host->GetCount());
    EXPECT_STREQ(L"part", host->GetItemAt(0)->GetName());
    EXPECT_STREQ(L"part", host->GetItemAt(1)->GetName());
    // Distinct pointers show each copy is a new control, not one added twice.
    EXPECT_NE(host->GetItemAt(0), host->GetItemAt(1));
    EXPECT_STREQ(L"last", host->GetItemAt(2)->GetName());
    EXPECT_STREQ(L"Arial", built.manager.GetFontInfo(9)->sFontName);
    // The first control registered under a name keeps it.
    EXPECT_EQ(host->GetItemAt(0), built.find(L"part"));
}

// The file includes itself by its own path; the test passes if Create ends and returns a root.
TEST(DialogBuilder, AnIncludeOfItselfStopsInsteadOfRecursingForever) {
    testing_support::TempDir dir;
    const std::wstring self = dir.file(L"self.xml");
    // The file's text is written as a narrow string, so the path is narrowed to fit into it.
    const std::string path = testing_support::narrow(self);
    ASSERT_TRUE(testing_support::writeFile(
        self, "<Window><VerticalLayout><Control/><Include source=\"" + path + "\"/></VerticalLayout></Window>"));
    CWindowManagerUI manager;
    CDialogBuilder builder;
    // Input that is not markup is read as a file path.
    CControlUI* root = builder.Create(self.c_str(), nullptr, nullptr, &manager);
    ASSERT_NE(nullptr, root);
    manager.AttachDialog(root);
}

// cover="true" keeps the child out of the item list and makes it the container's cover, so the
// count stays 1.
TEST(DialogBuilder, CoverAttributeMakesTheChildTheParentsCover) {
    Built built(L"<Window><Container><Control name=\"over\" cover=\"true\"/><Control name=\"child\"/>"
                L"</Container></Window>");
    auto* root = static_cast<CContainerUI*>(built.root);
    ASSERT_NE(nullptr, root);
    EXPECT_EQ(built.find(L"over"), root->GetCover());
    ASSERT_EQ(1, root->GetCount());
    EXPECT_EQ(built.find(L"child"), root->GetItemAt(0));
}

TEST(DialogBuilder, ChildrenUnderAControlThatHoldsNoneFailTheWholeParse) {
    CWindowManagerUI manager;
    CDialogBuilder builder;
    // Button takes no children, so its Label fails the whole parse and Create returns null rather
    // than a partial tree.
    EXPECT_EQ(nullptr, builder.Create(L"<Window><VerticalLayout><Control/><Button><Label/></Button>"
                                      L"</VerticalLayout></Window>",
                                      nullptr, nullptr, &manager));
}

// Counts TrackedLabel destructions; reset at the start of the test that reads it.
int g_trackedDestroyed = 0;

class TrackedLabel : public CLabelUI {
public:
    ~TrackedLabel() override { ++g_trackedDestroyed; }
};

// Refuses labels; children are attached before they receive their attributes.
class PickyContainer : public CContainerUI {
public:
    // Refuses any control whose class is "Label", which includes TrackedLabel since it inherits
    // CLabelUI's class name.
    bool Add(CControlUI* control) override {
        if (wcscmp(control->GetClass(), L"Label") == 0) return false;
        return CContainerUI::Add(control);
    }
};

class PickyFactory : public IDialogBuilderCallback {
public:
    CControlUI* CreateControl(const wchar_t* className) override {
        // Supplies the two custom element names and declines anything else.
        if (wcscmp(className, L"Picky") == 0) return new PickyContainer;
        if (wcscmp(className, L"Tracked") == 0) return new TrackedLabel;
        return nullptr;
    }
};

TEST(DialogBuilder, AChildTheContainerRefusesIsDestroyedAndSkipped) {
    PickyFactory factory;
    g_trackedDestroyed = 0;
    // The refused child must be deleted by the builder (one destruction) and never registered by
    // name, while the next sibling is still added.
    Built built(L"<Window><Picky><Tracked name=\"refused\"/><Control name=\"kept\"/></Picky></Window>", &factory);
    ASSERT_NE(nullptr, built.root);
    EXPECT_EQ(1, g_trackedDestroyed);
    ASSERT_EQ(1, static_cast<CContainerUI*>(built.root)->GetCount());
    EXPECT_EQ(nullptr, built.find(L"refused"));
    EXPECT_NE(nullptr, built.find(L"kept"));
}

// Collects only notification types, enough to see that none arrived.
class Recorder : public INotifyUI {
public:
    void Notify(TNotifyInfo& msg) override { types.push_back(msg.sType.GetData()); }
    std::vector<std::wstring> types;
};

// Both ways of discarding a tree are covered: a parse that fails after the bar was made, and a
// built root deleted with Delete without being attached.
TEST(DialogBuilder, DiscardedControlsLeaveNothingQueuedInTheManager) {
    CWindowManagerUI manager;
    Recorder recorder;
    manager.AddNotifier(&recorder);
    {
        CDialogBuilder builder;
        // The bar queues "scroll" while it takes its attributes; the parse then fails.
        EXPECT_EQ(nullptr, builder.Create(L"<Window><ScrollBar value=\"30\"/><Button><Label/></Button></Window>",
                                          nullptr, nullptr, &manager));
        CDialogBuilder second;
        CControlUI* root = second.Create(L"<Window><Control/><ScrollBar value=\"30\"/></Window>", nullptr,
                                         nullptr, &manager);
        ASSERT_NE(nullptr, root);
        root->Delete();
    }
    // Delivery happens after both builders are gone, so any leftover entry would refer to controls
    // already discarded.
    manager.DeliverQueuedWork();
    EXPECT_TRUE(recorder.types.empty());
}

TEST(DialogBuilder, ReportsTheReadersErrorAndReturnsNothing) {
    CDialogBuilder builder;
    // The unclosed Label makes the reader fail; the reported location is the text left where it
    // stopped.
    EXPECT_EQ(nullptr, builder.Create(L"<Window><Label></Window>"));
    EXPECT_STREQ(L"Unmatched closing tag", builder.GetLastErrorMessage());
    EXPECT_STREQ(L"Window>", builder.GetLastErrorLocation());
    // A missing file also yields null.
    EXPECT_EQ(nullptr, builder.Create(L"no-such-skin-file.xml"));
}

// Known window names match ignoring case (Size, CAPTION), but layeredImage and NoActivate spelled
// this way are kept only as custom attributes; among custom ones the first value stays and an
// empty value is dropped.
TEST(DialogBuilder, WindowAttributesNeedAWindowAndKeepUnknownNames) {
    // Without a native window the root's attributes are not applied.
    Built built(L"<Window size=\"400,300\" custom=\"1\"><Control/></Window>");
    // InitSize cx 0 and no custom entry show that nothing from the Window element was applied.
    EXPECT_EQ(0, built.manager.GetInitSize().cx);
    EXPECT_EQ(nullptr, built.manager.GetWindowCustomAttribute(L"custom"));

    CWindowManagerUI& m = built.manager;
    m.SetWindowAttribute(L"Size", L"640,480");
    EXPECT_EQ(640, m.GetInitSize().cx);
    EXPECT_EQ(480, m.GetInitSize().cy);
    m.SetWindowAttribute(L"CAPTION", L"0,0,0,32");
    EXPECT_EQ(32, m.GetCaptionRect().bottom);
    m.SetWindowAttribute(L"roundcorner", L"4,5");
    EXPECT_EQ(5, m.GetRoundCorner().cy);
    m.SetWindowAttribute(L"defaultfontcolor", L"#FF112233");
    EXPECT_EQ(0xFF112233u, m.GetDefaultFontColor());

    m.SetWindowAttribute(L"layeredImage", L"file='shadow.png'");
    EXPECT_FALSE(m.IsLayered());
    EXPECT_STREQ(L"file='shadow.png'", m.GetWindowCustomAttribute(L"layeredImage"));
    m.SetWindowAttribute(L"NoActivate", L"true");
    EXPECT_FALSE(m.IsNoActivate());
    EXPECT_STREQ(L"true", m.GetWindowCustomAttribute(L"NoActivate"));
    m.SetWindowAttribute(L"layeredimage", L"file='shadow.png'");
    // Lower-case layeredimage both turns layering on and stores the draw string.
    EXPECT_TRUE(m.IsLayered());
    EXPECT_STREQ(L"file='shadow.png'", m.GetLayeredImage().sDrawString);

    m.SetWindowAttribute(L"extra", L"first");
    m.SetWindowAttribute(L"extra", L"second");
    m.SetWindowAttribute(L"blank", L"");
    EXPECT_STREQ(L"first", m.GetWindowCustomAttribute(L"extra"));
    EXPECT_EQ(nullptr, m.GetWindowCustomAttribute(L"blank"));
}

TEST(DialogBuilder, OnlyTheFirstTopLevelControlBecomesTheRoot) {
    // The second top-level control is neither the root nor registered under its name.
    Built built(L"<Window><Control name=\"one\"/><Control name=\"two\"/></Window>");
    ASSERT_NE(nullptr, built.root);
    EXPECT_STREQ(L"one", built.root->GetName());
    EXPECT_EQ(nullptr, built.find(L"two"));
}

}  // namespace
