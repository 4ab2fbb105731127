// The window manager's image, font and default-attribute tables, default colours,
// the colour table and the enlarge switch.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "ResourceFixtures.h"
#include "support/FileBytes.h"
#include "ui/SkinArchive.h"
#include "ui/WindowManager.h"

using ui::CWindowManagerUI;
using ui::TImageInfo;

namespace {

// Each test gets a freshly reset state with the solid-lzma2.7z fixture loaded as the skin archive,
// and the state is reset again afterwards.
class ResourceTables : public testing::Test {
protected:
    void SetUp() override {
        ui_test::resetSharedResourceState();
        const std::string archive = ui_test::readFixture(L"solid-lzma2.7z");
        // A nonzero result means the archive did not load; the ASSERT stops the setup there.
        ASSERT_EQ(ui::SkinArchive::Instance().LoadFromMemory(archive.data(), archive.size()), 0);
    }
    // Resets again so later tests, including the plain TEST cases below, do not see this archive.
    void TearDown() override { ui_test::resetSharedResourceState(); }
};

// GetObjectType returns 0 for a handle that no longer names a GDI object, so a deleted bitmap or
// font reads as not live.
bool isLive(HGDIOBJ object) { return GetObjectType(object) != 0; }

LOGFONTW logFontOf(HFONT font) {
    LOGFONTW lf{};
    // lf starts zeroed, so a failed query returns all-zero fields.
    GetObjectW(font, sizeof(lf), &lf);
    return lf;
}

}  // namespace

TEST_F(ResourceTables, ImagesAreReplacedSharedAndFreed) {
    const wchar_t* name = L"common/shadow_bottom.png";
    HBITMAP first = nullptr;
    {
        CWindowManagerUI window;
        // A null name, an empty name and a name that is not in the archive all yield nullptr, and
        // a failed add leaves no entry that GetImage could find.
        EXPECT_EQ(window.AddImage(nullptr), nullptr);
        EXPECT_EQ(window.AddImage(L""), nullptr);
        EXPECT_EQ(window.AddImage(L"common/none.png"), nullptr);
        EXPECT_EQ(window.GetImage(L"common/none.png"), nullptr);

        TImageInfo* a = window.AddImage(name, nullptr, 0xFF010203);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->dwMask, 0xFF010203u);
        first = a->hBitmap;
        // Adding the same name again replaces the entry. The fourth argument true keeps a copy of
        // the source bits as well.
        TImageInfo* b = window.AddImage(name, nullptr, 0, true);
        ASSERT_NE(b, nullptr);
        EXPECT_FALSE(isLive(first));  // the older entry was freed
        EXPECT_EQ(window.GetImage(name), b);
        ASSERT_NE(b->pSrcBits, nullptr);  // kept for HSL
        // Compares the first 8 bytes, which are two 4-byte pixels: the kept copy starts out equal
        // to the bits in use.
        EXPECT_EQ(memcmp(b->pSrcBits, b->pBits, 8), 0);
        // Tracks the surviving bitmap so the check after the scope shows the destructor freed it.
        first = b->hBitmap;
    }
    EXPECT_FALSE(isLive(first));  // the manager's images go with it

    CWindowManagerUI one;
    CWindowManagerUI two;
    // The fifth argument true puts the image in the shared table, which the second manager can
    // also read.
    const TImageInfo* shared = one.AddImage(name, nullptr, 0, false, true);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(two.GetImage(name), shared);
    const TImageInfo* own = two.AddImage(name);
    EXPECT_EQ(two.GetImage(name), own);  // a window's own table first
    EXPECT_EQ(one.GetImage(name), shared);
    // Removing a window's own entry uncovers the shared one. A second removal then takes the
    // shared entry away for every manager.
    EXPECT_TRUE(two.RemoveImage(name));
    EXPECT_EQ(two.GetImage(name), shared);
    EXPECT_TRUE(two.RemoveImage(name));
    EXPECT_EQ(one.GetImage(name), nullptr);

    // With forcing on, plain adds go to the shared table, as the lookup through the first manager
    // below confirms.
    two.SetForceUseSharedRes(true);
    const TImageInfo* forced = two.AddImage(L"Case/../common/shadow_bottom.png");
    EXPECT_EQ(forced, nullptr);  // not an archive path
    // A name of type *COLOR* needs no archive file and is still added.
    forced = two.AddImage(L"#FF000000", L"*COLOR*");
    ASSERT_NE(forced, nullptr);
    EXPECT_EQ(one.GetImage(L"#FF000000"), forced);
    EXPECT_EQ(std::wstring(forced->sResType), L"*COLOR*");
    // Removes the shared entry so it does not carry over into later tests.
    one.RemoveImage(L"#FF000000");
}

TEST_F(ResourceTables, GetImageExDecodesOnFirstUseAndCaches) {
    CWindowManagerUI window;
    const TImageInfo* first = window.GetImageEx(L"common\\shadow_bottom.png");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->bAlpha);
    // The second call returns the cached entry instead of decoding again; backslash paths are
    // accepted.
    EXPECT_EQ(window.GetImageEx(L"common\\shadow_bottom.png"), first);
    EXPECT_EQ(window.GetImageEx(L"common\\missing.png"), nullptr);

    // Points the manager at the test executable's module before the resource-id lookup.
    CWindowManagerUI::SetInstance(GetModuleHandleW(nullptr));
    const TImageInfo* byId = window.GetImageEx(L"300", L"PNGRES");  // a digit: a numeric resource id
    ASSERT_NE(byId, nullptr);
    EXPECT_EQ(std::wstring(byId->sResType), L"PNGRES");
}

TEST_F(ResourceTables, FontsAreBuiltFromTheStockFontAndReplaced) {
    LOGFONTW stock{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(stock), &stock);

    CWindowManagerUI window;
    // The arguments after the size are bold, underline and italic; bold adds 700 to the stock
    // font's weight.
    HFONT first = window.AddFont(1, L"Tahoma", 14, true, true, false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(window.GetFont(1), first);
    const LOGFONTW lf = logFontOf(first);
    // Size 14 becomes lfHeight -14, a character height in GDI terms, while GetFontInfo keeps the
    // declared 14.
    EXPECT_EQ(lf.lfHeight, -14);
    EXPECT_EQ(lf.lfWeight, stock.lfWeight + 700);
    EXPECT_TRUE(lf.lfUnderline);
    EXPECT_FALSE(lf.lfItalic);
    EXPECT_EQ(lf.lfCharSet, DEFAULT_CHARSET);
    EXPECT_STREQ(lf.lfFaceName, L"Tahoma");
    EXPECT_EQ(window.GetFontInfo(1)->iSize, 14);

    // Re-adding id 1 replaces the entry and deletes the old HFONT.
    HFONT second = window.AddFont(1, L"Arial", 12, false, false, true);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(isLive(first));
    EXPECT_EQ(window.GetFont(1), second);

    // Unknown and negative ids fall back to the default font: the shared one until
    // this window sets its own.
    HFONT sharedDefault = window.GetFont(99);
    ASSERT_NE(sharedDefault, nullptr);
    EXPECT_EQ(window.GetFont(-1), sharedDefault);
    // The shared default takes its face from DEFAULT_GUI_FONT.
    EXPECT_STREQ(window.GetDefaultFontInfo()->sFontName, stock.lfFaceName);
    // Gives this window its own default font, which then answers any unknown id such as 99.
    window.SetDefaultFont(L"Verdana", 16, false, false, false);
    EXPECT_NE(window.GetFont(99), sharedDefault);
    EXPECT_STREQ(window.GetFontInfo(99)->sFontName, L"Verdana");
    EXPECT_EQ(logFontOf(window.GetFont(99)).lfHeight, -16);

    CWindowManagerUI other;
    // The other window still gets the shared default, so SetDefaultFont changed only this window.
    EXPECT_EQ(other.GetFont(99), sharedDefault);
    // The seventh argument true makes font 7 shared, so it can be read through the other manager.
    HFONT shared = window.AddFont(7, L"Arial", 20, false, false, false, true);
    EXPECT_EQ(other.GetFont(7), shared);
}

TEST_F(ResourceTables, DefaultColoursAndAttributeLists) {
    CWindowManagerUI window;
    // Colours are 0xAARRGGBB with full alpha.
    EXPECT_EQ(window.GetDefaultDisabledColor(), 0xFFA7A6AAu);
    EXPECT_EQ(window.GetDefaultFontColor(), 0xFF000000u);
    EXPECT_EQ(window.GetDefaultLinkFontColor(), 0xFF0000FFu);
    EXPECT_EQ(window.GetDefaultLinkHoverFontColor(), 0xFFD3215Fu);
    EXPECT_EQ(window.GetDefaultSelectedBkColor(), 0xFFBAE4FFu);
    EXPECT_NE(CWindowManagerUI::GetUpdateRectPen(), nullptr);

    CWindowManagerUI other;
    EXPECT_EQ(window.GetDefaultAttributeList(L"Button"), nullptr);
    // The third argument true stores the list in the shared table, which window then reads.
    other.AddDefaultAttributeList(L"Button", L"width=\"1\"", true);
    EXPECT_STREQ(window.GetDefaultAttributeList(L"Button"), L"width=\"1\"");
    // A window's own list takes precedence over the shared one, and a second add replaces it.
    window.AddDefaultAttributeList(L"Button", L"width=\"2\"");
    EXPECT_STREQ(window.GetDefaultAttributeList(L"Button"), L"width=\"2\"");
    window.AddDefaultAttributeList(L"Button", L"width=\"3\"");
    EXPECT_STREQ(window.GetDefaultAttributeList(L"Button"), L"width=\"3\"");
    // Class names are matched with case, so "button" does not find "Button".
    EXPECT_EQ(window.GetDefaultAttributeList(L"button"), nullptr);
    EXPECT_STREQ(other.GetDefaultAttributeList(L"Button"), L"width=\"1\"");
    // Overwrites the shared Button list before the test ends.
    other.AddDefaultAttributeList(L"Button", L"", true);
}

// A plain TEST with no reset; it reads colors.ini next to the test program.
TEST(ColorTable, ReadsSevenEntriesWithDefaultsOnlyWhenTheFileExists) {
    const std::wstring ini = ui_test::programFolder() + L"colors.ini";
    // Removes any leftover file so the first load sees none, and entry 0 reads 0.
    DeleteFileW(ini.c_str());
    CWindowManagerUI::LoadColorTable();
    EXPECT_EQ(CWindowManagerUI::GetColorTableEntry(0), 0u);

    ASSERT_TRUE(testing_support::writeFile(ini, "[setting]\r\nmainToolbar=#FF112233\r\ncontent=\r\n"));
    CWindowManagerUI::SetInstance(GetModuleHandleW(nullptr));  // reads the table
    // The table is already in memory, so the file is removed before the checks; a failing check
    // cannot leave it behind.
    DeleteFileW(ini.c_str());
    EXPECT_EQ(CWindowManagerUI::GetColorTableEntry(0), 0xFF112233u);
    EXPECT_EQ(CWindowManagerUI::GetColorTableEntry(1), 0xFF20203Au);
    EXPECT_EQ(CWindowManagerUI::GetColorTableEntry(2), 0xFF1F1F39u);
    EXPECT_EQ(CWindowManagerUI::GetColorTableEntry(4), 0xFF20203Au);  // empty value: the default
    EXPECT_EQ(CWindowManagerUI::GetColorTableEntry(6), 0xFF36364Du);
    // The table has seven slots, 0 to 6, so 7 and -1 read as 0.
    EXPECT_EQ(CWindowManagerUI::GetColorTableEntry(7), 0u);
    EXPECT_EQ(CWindowManagerUI::GetColorTableEntry(-1), 0u);
    EXPECT_GT(CWindowManagerUI::GetOSMajorVersion(), 5);
}

TEST(EnlargeMode, IsOffAndItsAttributesAreRecognised) {
    EXPECT_FALSE(CWindowManagerUI::IsEnlargeMode());
    // The factor reads 1.5 even while the mode is off.
    EXPECT_FLOAT_EQ(CWindowManagerUI::GetEnlargeFactor(), 1.5f);
    // Each accepted name contains "Enlarge" with a capital E; the bare lowercase "enlarge" and
    // names without it are rejected.
    for (const wchar_t* name : {L"layeredEnlargeimage", L"bkEnlargeimage", L"normalEnlargeImage",
                                L"selectedDisabledEnlargeImage", L"redFilePathEnlarge"})
        EXPECT_TRUE(CWindowManagerUI::IsEnlargeAttribute(name));
    for (const wchar_t* name : {L"bkimage", L"layeredimage", L"enlarge"})
        EXPECT_FALSE(CWindowManagerUI::IsEnlargeAttribute(name));
}
