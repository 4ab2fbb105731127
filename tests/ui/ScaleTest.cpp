// The display scale: a window laid out, hit-tested and lettered at its DPI, taken
// anew when the window moves to a monitor of another DPI (WM_DPICHANGED), and the
// skin's pictures drawn from the variant that suits the scale, averaged down.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "support/BmpBytes.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"
#include "WindowTestSupport.h"
#include "ui/ImageScaling.h"
#include "ui/WindowManager.h"

using namespace ui;
using namespace uitest;

namespace {

// A 24-bit BMP of width x height in one colour (0xRRGGBB), or in two when split > 0:
// columns before split take first, the rest second.
std::string bmp(int width, int height, DWORD first, DWORD second = 0, int split = 0) {
    return testing_support::bmpBytes(width, height, 24,
                                     [&](int x, int) { return (split > 0 && x >= split) ? second : first; });
}

// Blue, green, red of one pixel of an image's premultiplied bits.
DWORD pixel(const TImageInfo* image, int x, int y) {
    const BYTE* p = image->pBits + (static_cast<size_t>(y) * image->nX + x) * 4;
    return (static_cast<DWORD>(p[2]) << 16) | (static_cast<DWORD>(p[1]) << 8) | p[0];
}

class WindowScale : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CWindowManagerUI::SetInstance(::GetModuleHandleW(nullptr)); }
    void TearDown() override {
        if (window_ && ::IsWindow(window_->GetHWND())) ::DestroyWindow(window_->GetHWND());
        pump(10);
    }
    TestWindow& open(const std::wstring& markup) {
        window_ = std::make_unique<TestWindow>(markup);
        EXPECT_TRUE(window_->Open());
        EXPECT_TRUE(pumpUntil([&] { return !window_->notes.empty(); }));
        return *window_;
    }
    // What a monitor change tells the window: the new DPI and the rectangle to take.
    static void moveToDpi(TestWindow& window, int dpi, int width, int height) {
        RECT rc{};
        ::GetWindowRect(window.GetHWND(), &rc);
        RECT suggested{rc.left, rc.top, rc.left + width, rc.top + height};
        ::SendMessageW(window.GetHWND(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
        pumpUntil([&] { return !window.Manager().IsUpdateNeeded(); }, 500);
        pump(30);
    }
    std::unique_ptr<TestWindow> window_;
};

const wchar_t kMarkup[] =
    L"<Window size=\"200,100\" caption=\"0,0,0,20\" sizebox=\"4,4,4,4\" mininfo=\"100,50\">"
    L"<Font id=\"1\" name=\"Arial\" size=\"12\"/>"
    L"<VerticalLayout inset=\"10,6,10,6\">"
    L"<HorizontalLayout height=\"20\"><Label name=\"title\" width=\"60\" font=\"1\" text=\"Title\"/></HorizontalLayout>"
    L"<PressProbe name=\"probe\" width=\"40\" height=\"30\" padding=\"8,4,0,0\"/>"
    L"<Control name=\"float\" float=\"true\" pos=\"120,50,160,80\"/>"
    L"</VerticalLayout></Window>";

TEST_F(WindowScale, AMonitorOfAnotherDpiLaysTheWindowOutAgainAtItsScale) {
    TestWindow& window = open(kMarkup);
    CWindowManagerUI& pm = window.Manager();
    ASSERT_EQ(pm.GetDpi(), 96);  // the test prefix reports 100 %
    RECT probe = window.Find(L"probe")->GetPos();
    EXPECT_EQ(probe.left, 18);
    EXPECT_EQ(probe.top, 30);

    moveToDpi(window, 144, 300, 150);
    EXPECT_EQ(pm.GetDpi(), 144);
    RECT client{};
    ::GetClientRect(window.GetHWND(), &client);
    EXPECT_EQ(client.right, 300);
    EXPECT_EQ(client.bottom, 150);
    // Insets, paddings and sizes from the markup, at 1.5 times.
    probe = window.Find(L"probe")->GetPos();
    EXPECT_EQ(probe.left, 15 + 12);
    EXPECT_EQ(probe.top, 9 + 30 + 6);
    EXPECT_EQ(probe.right - probe.left, 60);
    EXPECT_EQ(probe.bottom - probe.top, 45);
    const RECT floating = window.Find(L"float")->GetPos();
    EXPECT_EQ(floating.left, 180);
    EXPECT_EQ(floating.top, 75);
    EXPECT_EQ(floating.right - floating.left, 60);
    // Text is lettered with a font made at the device size, not a stretched one.
    LOGFONTW lf{};
    ::GetObjectW(pm.GetFont(1), sizeof(lf), &lf);
    EXPECT_EQ(lf.lfHeight, -18);
    EXPECT_EQ(pm.GetFontInfo(1)->iSize, 12);  // the size as declared stays
    // Caption, size box and minimum size at the scale.
    const POINT caption = window.ToScreen(POINT{150, 25});
    EXPECT_EQ(HTCAPTION, ::SendMessageW(window.GetHWND(), WM_NCHITTEST, 0, MAKELPARAM(caption.x, caption.y)));
    const POINT edge = window.ToScreen(POINT{150, 145});
    EXPECT_EQ(HTBOTTOM, ::SendMessageW(window.GetHWND(), WM_NCHITTEST, 0, MAKELPARAM(edge.x, edge.y)));
    MINMAXINFO info{};
    ::SendMessageW(window.GetHWND(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, 150);
    EXPECT_EQ(info.ptMinTrackSize.y, 75);
    // A click at the scaled place reaches the control; one at its old place does not.
    eventLog().clear();
    mouse(window, WM_LBUTTONDOWN, 20, 32, MK_LBUTTON);
    mouse(window, WM_LBUTTONUP, 20, 32);
    EXPECT_EQ(std::count(window.notes.begin(), window.notes.end(), std::wstring(L"click:probe:0:0")), 0);
    mouse(window, WM_LBUTTONDOWN, (probe.left + probe.right) / 2, (probe.top + probe.bottom) / 2, MK_LBUTTON);
    mouse(window, WM_LBUTTONUP, (probe.left + probe.right) / 2, (probe.top + probe.bottom) / 2);
    pump(20);
    EXPECT_EQ(std::count(window.notes.begin(), window.notes.end(), std::wstring(L"click:probe:0:0")), 1);

    // And back: the same places as before the move.
    moveToDpi(window, 96, 200, 100);
    probe = window.Find(L"probe")->GetPos();
    EXPECT_EQ(probe.left, 18);
    EXPECT_EQ(probe.top, 30);
    EXPECT_EQ(window.Find(L"float")->GetPos().left, 120);
    ::GetObjectW(pm.GetFont(1), sizeof(lf), &lf);
    EXPECT_EQ(lf.lfHeight, -12);
}

TEST(ImageScalingTest, ShrinkingAveragesAreasAndGrowingInterpolates) {
    TImageInfo* source = nullptr;
    {
        // Columns alternate white and black: nearest-neighbour would keep one of them.
        testing_support::TempDir dir;
        std::string bytes = bmp(4, 2, 0xFFFFFF);
        for (int y = 0; y < 2; ++y) {
            for (int x = 1; x < 4; x += 2) {
                const size_t at = 54 + static_cast<size_t>(y) * 12 + static_cast<size_t>(x) * 3;
                bytes[at] = bytes[at + 1] = bytes[at + 2] = 0;
            }
        }
        ASSERT_TRUE(testing_support::writeFile(dir.file(L"stripes.bmp"), bytes));
        source = CWindowManagerUI::LoadImage(dir.file(L"stripes.bmp").c_str(), nullptr, 0);
    }
    ASSERT_NE(source, nullptr);
    TImageInfo* half = ResampleImage(*source, 2, 1);
    ASSERT_NE(half, nullptr);
    for (int x = 0; x < 2; ++x) {
        const DWORD c = pixel(half, x, 0);
        EXPECT_NEAR(static_cast<int>(c & 0xFF), 128, 1) << x;
        EXPECT_EQ(half->pBits[x * 4 + 3], 255);
    }
    // Three quarters: every target pixel covers parts of a white and a black column.
    TImageInfo* three = ResampleImage(*source, 3, 2);
    ASSERT_NE(three, nullptr);
    EXPECT_NEAR(static_cast<int>(pixel(three, 0, 0) & 0xFF), 191, 2);  // 1 white + 1/3 black
    EXPECT_NEAR(static_cast<int>(pixel(three, 1, 0) & 0xFF), 128, 2);
    // Growing keeps the ends and blends between them.
    TImageInfo* wide = ResampleImage(*source, 8, 2);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(pixel(wide, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(pixel(wide, 7, 1), 0u);
    EXPECT_GT(pixel(wide, 1, 0) & 0xFF, 0u);
    EXPECT_LT(pixel(wide, 1, 0) & 0xFF, 255u);
    for (TImageInfo* image : {source, half, three, wide}) FreeImageInfo(image);
}

TEST(ImageScalingTest, VariantNamesFollowTheRule) {
    EXPECT_EQ(ImageVariantName(L"main/btn_install.png", 200), CWideString(L"main/btn_install@2x.png"));
    EXPECT_EQ(ImageVariantName(L"main\\a.b\\icon.png", 150), CWideString(L"main\\a.b\\icon@1.5x.png"));
    EXPECT_EQ(ImageVariantName(L"dir.d/noext", 200), CWideString(L"dir.d/noext@2x"));
    EXPECT_EQ(ImageVariantName(L"bg.png", 100), CWideString(L"bg.png"));
}

TEST_F(WindowScale, PicturesComeFromTheNearestVariantAtOrAboveTheScale) {
    testing_support::TempDir dir;
    // The plain picture is red, its 2x variant green: which one was used shows.
    ASSERT_TRUE(testing_support::writeFile(dir.file(L"pic.bmp"), bmp(10, 4, 0xFF0000)));
    ASSERT_TRUE(testing_support::writeFile(dir.file(L"pic@2x.bmp"), bmp(20, 8, 0x00FF00)));
    ASSERT_TRUE(testing_support::writeFile(dir.file(L"solo.bmp"), bmp(10, 4, 0x0000FF)));
    const CWideString oldPath = CWindowManagerUI::GetResourcePath();
    CWindowManagerUI::SetResourcePath(dir.path().c_str());
    TestWindow& window = open(L"<Window size=\"100,50\"><Control/></Window>");
    CWindowManagerUI& pm = window.Manager();
    struct Case {
        int dpi;
        int width;
        int height;
        DWORD colour;
    };
    const Case cases[] = {
        {96, 10, 4, 0xFF0000}, {120, 13, 5, 0x00FF00}, {144, 15, 6, 0x00FF00},
        {192, 20, 8, 0x00FF00}, {240, 25, 10, 0x00FF00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        pm.SetDpi(c.dpi);
        const TImageInfo* image = pm.GetImageAtScale(L"pic.bmp");
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->nX, c.width);
        EXPECT_EQ(image->nY, c.height);
        EXPECT_EQ(pixel(image, c.width / 2, c.height / 2), c.colour);
        // Without a variant the plain picture is resampled.
        const TImageInfo* solo = pm.GetImageAtScale(L"solo.bmp");
        ASSERT_NE(solo, nullptr);
        EXPECT_EQ(solo->nX, c.width);
        EXPECT_EQ(pixel(solo, c.width / 2, c.height / 2), 0x0000FFu);
    }
    // Scaled by the exact factor, not stretched to the rounded size: an edge the markup
    // cuts at (here column 4 at 1x) stays on a whole pixel at 125 %.
    ASSERT_TRUE(testing_support::writeFile(dir.file(L"cells.bmp"), bmp(10, 4, 0x00FF00, 0x0000FF, 4)));
    ASSERT_TRUE(testing_support::writeFile(dir.file(L"cells@2x.bmp"), bmp(20, 8, 0x00FF00, 0x0000FF, 8)));
    pm.SetDpi(120);
    const TImageInfo* cells = pm.GetImageAtScale(L"cells.bmp");
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->nX, 13);
    EXPECT_EQ(pixel(cells, 4, 1), 0x00FF00u);
    EXPECT_EQ(pixel(cells, 5, 1), 0x0000FFu);
    pm.SetDpi(96);
    CWindowManagerUI::SetResourcePath(oldPath.IsEmpty() ? L"Z:\\nonexistent-skin-folder" : oldPath.GetData());
}

TEST_F(WindowScale, PicturesDrawnAtAScaleGoWhenTheScaleChanges) {
    // Kept until the window closed, the pictures of every scale the window passed through
    // added up for as long as it lived.
    testing_support::TempDir dir;
    ASSERT_TRUE(testing_support::writeFile(dir.file(L"pic.bmp"), bmp(10, 4, 0xFF0000)));
    const CWideString oldPath = CWindowManagerUI::GetResourcePath();
    CWindowManagerUI::SetResourcePath(dir.path().c_str());
    TestWindow& window = open(L"<Window size=\"100,50\"><Control/></Window>");
    CWindowManagerUI& pm = window.Manager();
    for (int dpi : {120, 144, 192}) {
        SCOPED_TRACE(dpi);
        pm.SetDpi(dpi);
        const TImageInfo* image = pm.GetImageAtScale(L"pic.bmp");
        ASSERT_NE(image, nullptr);
        const HGDIOBJ bitmap = image->hBitmap;
        ASSERT_EQ(static_cast<DWORD>(OBJ_BITMAP), ::GetObjectType(bitmap));
        pm.SetDpi(dpi + 24);
        EXPECT_EQ(0u, ::GetObjectType(bitmap));
    }
    pm.SetDpi(96);
    CWindowManagerUI::SetResourcePath(oldPath.IsEmpty() ? L"Z:\\nonexistent-skin-folder" : oldPath.GetData());
}

}  // namespace
