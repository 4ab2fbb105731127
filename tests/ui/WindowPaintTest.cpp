// The window base and the paint cycle with real windows: what is painted reaches the
// screen, a layered window takes its alpha from its layered image, the first paint
// lays out and sends "windowinit", and the standard frame behaviour.
#include <gtest/gtest.h>

#include <windowsx.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "platform/SysLog.h"
#include "support/BmpBytes.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"
#include "WindowTestSupport.h"
#include "ui/Backdrop.h"
#include "ui/Container.h"
#include "ui/Gdi.h"
#include "ui/RenderHelper.h"
#include "ui/TabLayout.h"

using namespace ui;
using namespace uitest;

namespace {

class WindowPaint : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CWindowManagerUI::SetInstance(::GetModuleHandleW(nullptr)); }
    void TearDown() override {
        for (auto& window : windows_) {
            if (::IsWindow(window->GetHWND())) ::DestroyWindow(window->GetHWND());
        }
        pump(10);
    }
    TestWindow& open(const std::wstring& markup) {
        windows_.push_back(std::make_unique<TestWindow>(markup));
        EXPECT_TRUE(windows_.back()->Open());
        return *windows_.back();
    }
    std::vector<std::unique_ptr<TestWindow>> windows_;
};

DWORD at(const std::vector<DWORD>& pixels, int width, int x, int y) {
    return pixels[static_cast<size_t>(y) * width + x];
}

// A 32-bit bottom-up BMP whose alpha is 255 in the left third, 128 in the middle
// third and 0 in the right third; the colour is white throughout.
std::string thirdsMaskBmp(int width, int height) {
    return testing_support::bmpBytes(width, height, 32, [width](int x, int) {
        const DWORD alpha = x < width / 3 ? 255 : (x < 2 * width / 3 ? 128 : 0);
        return (alpha << 24) | 0xFFFFFF;
    });
}

}  // namespace

TEST_F(WindowPaint, PaintedColoursReachTheScreenAndWindowInitComesOnce) {
    TestWindow& window = open(
        L"<Window size=\"200,120\"><VerticalLayout name=\"root\" bkcolor=\"#FF2040C0\">"
        L"<Control name=\"box\" float=\"true\" pos=\"10,10,60,60\" bkcolor=\"#FFE01010\"/>"
        L"</VerticalLayout></Window>");
    RECT rc{};
    ::GetClientRect(window.GetHWND(), &rc);
    EXPECT_EQ(200, rc.right);
    EXPECT_EQ(120, rc.bottom);
    ASSERT_TRUE(pumpUntil([&] { return !window.notes.empty(); }));
    pump(100);
    EXPECT_EQ(std::vector<std::wstring>{L"windowinit:root:0:0"}, window.notes);
    EXPECT_EQ(60, window.Find(L"box")->GetPos().right);

    int w = 0;
    int h = 0;
    const std::vector<DWORD> pixels = grabWindow(window.GetHWND(), w, h);
    EXPECT_EQ(0xE01010u, at(pixels, w, 30, 30));
    EXPECT_EQ(0x2040C0u, at(pixels, w, 150, 100));

    // A change repaints only what was invalidated, from the same back buffer.
    window.Find(L"box")->SetBkColor(0xFF10E010);
    pump(100);
    const std::vector<DWORD> after = grabWindow(window.GetHWND(), w, h);
    EXPECT_EQ(0x10E010u, at(after, w, 30, 30));
    EXPECT_EQ(0x2040C0u, at(after, w, 150, 100));
}

TEST_F(WindowPaint, LayeredWindowTakesItsAlphaFromTheLayeredImage) {
    testing_support::TempDir dir;
    ASSERT_TRUE(testing_support::writeFile(dir.file(L"mask.bmp"), thirdsMaskBmp(90, 60)));
    CWindowManagerUI::SetResourcePath(dir.path().c_str());
    TestWindow& window = open(
        L"<Window size=\"90,60\" layeredimage=\"file='mask.bmp'\">"
        L"<VerticalLayout name=\"root\" bkcolor=\"#FF20A040\"/></Window>");
    ASSERT_TRUE(window.Manager().IsLayered());
    EXPECT_NE(0, ::GetWindowLongPtrW(window.GetHWND(), GWL_EXSTYLE) & WS_EX_LAYERED);
    ASSERT_TRUE(pumpUntil([&] { return window.Manager().GetOffscreenDC() != nullptr; }));
    pump(60);

    // The buffer handed to UpdateLayeredWindow: premultiplied colour, mask alpha.
    DIBSECTION dib{};
    HGDIOBJ bitmap = ::GetCurrentObject(window.Manager().GetOffscreenDC(), OBJ_BITMAP);
    ASSERT_EQ(static_cast<int>(sizeof(dib)), ::GetObjectW(bitmap, sizeof(dib), &dib));
    const auto* bits = static_cast<const DWORD*>(dib.dsBm.bmBits);
    ASSERT_NE(nullptr, bits);
    const int stride = dib.dsBm.bmWidth;
    EXPECT_EQ(0xFF20A040u, bits[30 * stride + 10]);
    EXPECT_EQ(0x80105020u, bits[30 * stride + 45]);
    EXPECT_EQ(0x00000000u, bits[30 * stride + 80]);
    // The mask keeps only the alpha: the picture it came from is not kept decoded.
    EXPECT_EQ(nullptr, window.Manager().GetImage(L"mask.bmp"));

    // On screen the transparent third shows what lies under the window.
    int w = 0;
    int h = 0;
    const std::vector<DWORD> shown = grabWindow(window.GetHWND(), w, h);
    EXPECT_EQ(0x20A040u, at(shown, w, 10, 30));
    ::ShowWindow(window.GetHWND(), SW_HIDE);
    pump(50);
    const std::vector<DWORD> under = grabWindow(window.GetHWND(), w, h);
    EXPECT_EQ(at(under, w, 80, 30), at(shown, w, 80, 30));
    CWindowManagerUI::SetResourcePath(L"");
}

TEST_F(WindowPaint, LayeredInvalidationsMeetInOneRepaintOfTheirUnion) {
    TestWindow& window = open(
        L"<Window size=\"120,80\"><VerticalLayout bkcolor=\"#FF303030\"><Probe name=\"p\"/></VerticalLayout>"
        L"</Window>");
    window.Manager().SetLayered(true);
    ASSERT_TRUE(window.Manager().IsLayered());
    auto* probe = static_cast<ProbeControl*>(window.Find(L"p"));
    window.Manager().AddPostPaint(probe);
    ASSERT_TRUE(pumpUntil([&] { return !probe->postPaints.empty(); }));
    pump(50);
    probe->postPaints.clear();
    window.Manager().Invalidate(RECT{10, 10, 20, 20});
    window.Manager().Invalidate(RECT{50, 30, 60, 40});
    ASSERT_TRUE(pumpUntil([&] { return !probe->postPaints.empty(); }));
    pump(50);
    ASSERT_EQ(1u, probe->postPaints.size());
    const RECT& painted = probe->postPaints.front();
    EXPECT_EQ(10, painted.left);
    EXPECT_EQ(10, painted.top);
    EXPECT_EQ(60, painted.right);
    EXPECT_EQ(40, painted.bottom);
}

namespace {

// The repaint timer's ticks seen by this thread's message retrieval.
int g_layeredTicks = 0;

LRESULT CALLBACK countLayeredTicks(int code, WPARAM wParam, LPARAM lParam) {
    const auto* msg = reinterpret_cast<const MSG*>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE && msg->message == WM_TIMER && msg->wParam == UITIMER_LAYEREDPAINT) {
        ++g_layeredTicks;
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

TEST_F(WindowPaint, LayeredWindowWakesOnlyWhileSomethingWaitsToBePresented) {
    TestWindow& window = open(
        L"<Window size=\"120,80\"><VerticalLayout bkcolor=\"#FF303030\"><Probe name=\"p\"/></VerticalLayout>"
        L"</Window>");
    window.Manager().SetLayered(true);
    auto* probe = static_cast<ProbeControl*>(window.Find(L"p"));
    window.Manager().AddPostPaint(probe);
    ASSERT_TRUE(pumpUntil([&] { return !probe->postPaints.empty(); }));
    pump(50);
    HHOOK hook = ::SetWindowsHookExW(WH_GETMESSAGE, countLayeredTicks, nullptr, ::GetCurrentThreadId());
    ASSERT_NE(nullptr, hook);

    for (int round = 0; round < 2; ++round) {
        // Nothing changed: neither a repaint nor a tick of the timer.
        probe->postPaints.clear();
        g_layeredTicks = 0;
        pump(150);
        EXPECT_EQ(0, g_layeredTicks) << "round " << round;
        EXPECT_TRUE(probe->postPaints.empty()) << "round " << round;
        // An invalidation brings the timer back and is presented.
        window.Manager().Invalidate(RECT{10, 10, 20, 20});
        EXPECT_TRUE(pumpUntil([&] { return !probe->postPaints.empty(); })) << "round " << round;
        EXPECT_GT(g_layeredTicks, 0) << "round " << round;
        pump(50);
    }
    ::UnhookWindowsHookEx(hook);
}

TEST_F(WindowPaint, CloseButtonAndEscapeCloseWithResultOneAndReturnDoesNot) {
    TestWindow& window = open(
        L"<Window size=\"100,60\"><HorizontalLayout><PressProbe name=\"closebtn\" width=\"40\"/>"
        L"<Control/></HorizontalLayout></Window>");
    ASSERT_TRUE(pumpUntil([&] { return !window.notes.empty(); }));
    ::PostMessageW(window.GetHWND(), WM_KEYDOWN, VK_RETURN, 0);
    pump(50);
    EXPECT_TRUE(window.closeCodes.empty());
    ::PostMessageW(window.GetHWND(), WM_KEYDOWN, VK_ESCAPE, 0);
    ASSERT_TRUE(pumpUntil([&] { return window.finished; }));
    EXPECT_EQ(std::vector<WPARAM>{1}, window.closeCodes);

    TestWindow& second = open(
        L"<Window size=\"100,60\"><HorizontalLayout><PressProbe name=\"closebtn\" width=\"40\"/>"
        L"<Control/></HorizontalLayout></Window>");
    ASSERT_TRUE(pumpUntil([&] { return !second.notes.empty(); }));
    mouse(second, WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
    mouse(second, WM_LBUTTONUP, 10, 10);
    ASSERT_TRUE(pumpUntil([&] { return second.finished; }));
    EXPECT_EQ(std::vector<WPARAM>{1}, second.closeCodes);
}

TEST_F(WindowPaint, HitTestGivesSizeBordersCaptionAndClientAreas) {
    TestWindow& window = open(
        L"<Window size=\"200,100\" sizebox=\"4,4,4,4\" caption=\"0,0,0,30\"><VerticalLayout>"
        L"<HorizontalLayout height=\"30\"><Label name=\"title\" width=\"100\"/>"
        L"<Button name=\"btn\" width=\"50\"/><Option name=\"opt\"/></HorizontalLayout>"
        L"<Control name=\"body\"/></VerticalLayout></Window>");
    ASSERT_TRUE(pumpUntil([&] { return !window.notes.empty(); }));
    struct Case {
        int x;
        int y;
        LRESULT expected;
    };
    const Case cases[] = {
        {1, 1, HTTOPLEFT},       {100, 1, HTTOP},          {198, 1, HTTOPRIGHT}, {1, 50, HTLEFT},
        {198, 50, HTRIGHT},      {1, 98, HTBOTTOMLEFT},    {100, 98, HTBOTTOM},  {198, 98, HTBOTTOMRIGHT},
        {50, 15, HTCAPTION},     {120, 15, HTCLIENT},      {170, 15, HTCLIENT},  {100, 60, HTCLIENT},
    };
    for (const Case& c : cases) {
        const POINT screen = window.ToScreen(POINT{c.x, c.y});
        EXPECT_EQ(c.expected,
                  ::SendMessageW(window.GetHWND(), WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)))
            << c.x << "," << c.y;
    }
}

TEST_F(WindowPaint, FindControlAnswersTheFirstLiveHolderOfANameAndNothingRemoved) {
    TestWindow& window = open(
        L"<Window size=\"100,60\"><VerticalLayout name=\"col\"><Control name=\"connectUsBtn\" userdata=\"first\"/>"
        L"<HorizontalLayout name=\"row\"><Control name=\"connectUsBtn\" userdata=\"second\"/>"
        L"<Control name=\"inner\"/></HorizontalLayout></VerticalLayout></Window>");
    auto holder = [&window] {
        CControlUI* found = window.Find(L"connectUsBtn");
        return found ? std::wstring(found->GetUserData().GetData()) : std::wstring(L"none");
    };
    EXPECT_EQ(L"first", holder());
    auto* col = static_cast<CContainerUI*>(window.Find(L"col"));
    auto* row = static_cast<CContainerUI*>(window.Find(L"row"));

    // The first holder dies: the second of that name takes over at once.
    CControlUI* first = window.Find(L"connectUsBtn");
    ASSERT_TRUE(col->Remove(first, true));
    first->Delete();
    EXPECT_EQ(L"second", holder());

    // A removed subtree is out of reach while its clean-up is still queued.
    ASSERT_TRUE(col->Remove(row));
    EXPECT_EQ(L"none", holder());
    EXPECT_EQ(nullptr, window.Find(L"inner"));
    pump(20);
    EXPECT_EQ(nullptr, window.Find(L"inner"));
}

TEST_F(WindowPaint, WindowBecomesCentredOnTheWorkArea) {
    TestWindow& window = open(L"<Window size=\"120,80\"><Control/></Window>");
    window.CenterWindow();
    RECT rc{};
    ::GetWindowRect(window.GetHWND(), &rc);
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    ::GetMonitorInfoW(::MonitorFromWindow(window.GetHWND(), MONITOR_DEFAULTTONEAREST), &mi);
    EXPECT_NEAR((mi.rcWork.left + mi.rcWork.right) / 2, (rc.left + rc.right) / 2, 1);
    EXPECT_NEAR((mi.rcWork.top + mi.rcWork.bottom) / 2, (rc.top + rc.bottom) / 2, 1);
}

TEST_F(WindowPaint, MarkupThatCannotBeBuiltShowsTheSkinErrorBoxAndExitsWithOne) {
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring program(self);
    program = program.substr(0, program.find_last_of(L"\\/") + 1) + L"ui_skin_error_window.exe";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    std::wstring commandLine = L"\"" + program + L"\"";
    ASSERT_TRUE(::CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                                 &pi));
    HWND box = nullptr;
    pumpUntil([&] { return (box = ::FindWindowW(L"#32770", L"Skin error")) != nullptr; }, 10000);
    ASSERT_NE(nullptr, box);
    wchar_t text[512] = {};
    ::GetDlgItemTextW(box, 0xFFFF, text, 512);
    EXPECT_EQ(0u, std::wstring(text).find(L"load resource errr. location:")) << text;
    EXPECT_NE(std::wstring::npos, std::wstring(text).find(L" msg:")) << text;
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(pi.hProcess, 10000));
    DWORD code = 0;
    ::GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(1u, code);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
}

TEST_F(WindowPaint, MaxAndRestoreButtonsFillTheWorkAreaAndSwapVisibility) {
    TestWindow& window = open(
        L"<Window size=\"160,90\"><HorizontalLayout><Probe name=\"maxbtn\" width=\"40\"/>"
        L"<Probe name=\"restorebtn\" width=\"40\" visible=\"false\"/><Control/></HorizontalLayout></Window>");
    ASSERT_TRUE(pumpUntil([&] { return !window.notes.empty(); }));
    CControlUI* maxButton = window.Find(L"maxbtn");
    CControlUI* restoreButton = window.Find(L"restorebtn");

    window.Manager().SendNotify(maxButton, DUI_MSGTYPE_CLICK);
    pump(50);
    ASSERT_TRUE(::IsZoomed(window.GetHWND()));
    EXPECT_FALSE(maxButton->IsVisible());
    EXPECT_TRUE(restoreButton->IsVisible());
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    ::GetMonitorInfoW(::MonitorFromWindow(window.GetHWND(), MONITOR_DEFAULTTONEAREST), &mi);
    RECT rc{};
    ::GetWindowRect(window.GetHWND(), &rc);
    EXPECT_EQ(mi.rcWork.right - mi.rcWork.left, rc.right - rc.left);
    EXPECT_EQ(mi.rcWork.bottom - mi.rcWork.top, rc.bottom - rc.top);

    window.Manager().SendNotify(restoreButton, DUI_MSGTYPE_CLICK);
    pump(50);
    EXPECT_FALSE(::IsZoomed(window.GetHWND()));
    EXPECT_TRUE(maxButton->IsVisible());
    EXPECT_FALSE(restoreButton->IsVisible());
    ::GetWindowRect(window.GetHWND(), &rc);
    EXPECT_EQ(160, rc.right - rc.left);
}

namespace {

// The pixel colours (alpha dropped) of a 32-bit DIB section selected into dc.
std::vector<DWORD> dibColours(HDC dc) {
    DIBSECTION dib{};
    HGDIOBJ bitmap = ::GetCurrentObject(dc, OBJ_BITMAP);
    if (::GetObjectW(bitmap, sizeof(dib), &dib) != static_cast<int>(sizeof(dib))) return {};
    ::GdiFlush();
    const auto* bits = static_cast<const DWORD*>(dib.dsBm.bmBits);
    std::vector<DWORD> out(bits, bits + static_cast<size_t>(dib.dsBm.bmWidth) * dib.dsBm.bmHeight);
    for (DWORD& p : out) p &= 0xFFFFFFu;
    return out;
}

// The window's tree painted whole, as WM_PRINTCLIENT paints it, over black.
std::vector<DWORD> paintedWhole(TestWindow& window, int width, int height) {
    ui::OwnedMemoryDC dc(nullptr);
    void* bits = nullptr;
    ui::OwnedBitmap dib(ui::CRenderHelper::CreateDib32(dc.get(), width, height, &bits));
    ui::SelectGuard selected(dc.get(), dib.get());
    ::SendMessageW(window.GetHWND(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.get()), PRF_CLIENT);
    return dibColours(dc.get());
}


}  // namespace

TEST_F(WindowPaint, LayeredFramesDrawnOverTheKeptBackdropMatchFramesPaintedWhole) {
    // Backgrounds and plain decorations are kept composed between frames; only the live
    // controls are drawn again. Whatever changes, the frame must be the one a paint of
    // the whole tree gives, and a change must repaint only its own part of the window.
    TestWindow& window = open(
        L"<Window size=\"120,80\"><VerticalLayout bkcolor=\"#FF203040\">"
        L"<Control name=\"deco\" float=\"true\" pos=\"0,0,120,50\" bkcolor=\"#80FF0000\"/>"
        L"<HorizontalLayout name=\"row\" height=\"30\" bkcolor=\"#8000FF00\">"
        L"<Label name=\"text\" text=\"one\" textcolor=\"#FFFFFFFF\"/>"
        L"<Control name=\"dot\" width=\"10\" bkcolor=\"#FF0000FF\"/></HorizontalLayout>"
        L"<Control name=\"over\" height=\"20\" bkcolor=\"#C0FFFF00\"/>"
        L"</VerticalLayout></Window>");
    window.Manager().SetLayered(true);
    ASSERT_TRUE(pumpUntil([&] { return window.Manager().GetOffscreenDC() != nullptr; }));
    pump(60);
    struct Step {
        const char* what;
        std::function<void()> change;
        bool onlyTheRow;  // the frame covers the row alone
    };
    const Step steps[] = {
        {"first frame", [] {}, false},
        {"a text", [&] { window.Find(L"text")->SetText(L"two, longer"); }, true},
        {"a decoration's colour", [&] { window.Find(L"dot")->SetBkColor(0xFFFF00FF); }, true},
        {"a decoration hidden", [&] { window.Find(L"deco")->SetVisible(false); }, false},
        {"a decoration shown again", [&] { window.Find(L"deco")->SetVisible(true); }, false},
        {"everything invalidated", [&] { window.Manager().Invalidate(); }, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const unsigned frames = window.Manager().GetFrameCount();
        step.change();
        if (std::string(step.what) != "first frame") {
            ASSERT_TRUE(pumpUntil([&] { return window.Manager().GetFrameCount() != frames; }));
        }
        pump(60);
        EXPECT_EQ(0, differing(dibColours(window.Manager().GetOffscreenDC()), paintedWhole(window, 120, 80)));
        if (step.onlyTheRow) {
            const RECT frame = window.Manager().GetLastFrameRect();
            const RECT row = window.Find(L"row")->GetPos();
            EXPECT_TRUE(frame.top >= row.top && frame.bottom <= row.bottom)
                << frame.left << "," << frame.top << "," << frame.right << "," << frame.bottom;
        }
    }
}

TEST_F(WindowPaint, ANewTextThatCannotMoveAnythingRepaintsTheLabelAlone) {
    // A download's figures change several times a second in a label of fixed width: only
    // the label is repainted. A label that takes the room of its text still moves what
    // follows it. Either way the frame is the one a paint of the whole tree gives.
    TestWindow& window = open(
        L"<Window size=\"160,60\"><VerticalLayout bkcolor=\"#FF203040\">"
        L"<HorizontalLayout name=\"row\" height=\"30\" bkcolor=\"#8000FF00\">"
        L"<Label name=\"fixed\" width=\"60\" text=\"1 MB\" textcolor=\"#FFFFFFFF\"/>"
        L"<Label name=\"grows\" text=\"a\" textcolor=\"#FFFFFFFF\"/>"
        L"<Control name=\"after\" width=\"10\" bkcolor=\"#FF0000FF\"/></HorizontalLayout>"
        L"</VerticalLayout></Window>");
    window.Manager().SetLayered(true);
    ASSERT_TRUE(pumpUntil([&] { return window.Manager().GetOffscreenDC() != nullptr; }));
    pump(60);
    struct Step {
        const wchar_t* label;
        const wchar_t* text;
        bool alone;  // the frame covers the label alone and nothing moves
    };
    const Step steps[] = {
        {L"fixed", L"2 MB of 9 MB", true},
        {L"grows", L"a longer text", false},
        {L"fixed", L"", true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(step.label) + L" " + step.text));
        const unsigned frames = window.Manager().GetFrameCount();
        const RECT afterBefore = window.Find(L"after")->GetPos();
        window.Find(step.label)->SetText(step.text);
        ASSERT_TRUE(pumpUntil([&] { return window.Manager().GetFrameCount() != frames; }));
        pump(60);
        EXPECT_EQ(0, differing(dibColours(window.Manager().GetOffscreenDC()), paintedWhole(window, 160, 60)));
        const RECT frame = window.Manager().GetLastFrameRect();
        const RECT label = window.Find(step.label)->GetPos();
        const RECT afterNow = window.Find(L"after")->GetPos();
        EXPECT_EQ(step.alone, ::EqualRect(&frame, &label) != FALSE)
            << frame.left << "," << frame.top << "," << frame.right << "," << frame.bottom;
        EXPECT_EQ(step.alone, ::EqualRect(&afterBefore, &afterNow) != FALSE);
    }
}

TEST_F(WindowPaint, ShowingOrHidingAFloatKeptOutsideItsParentNeitherLaysOutNorRepaints) {
    // The main window keeps its logos floating off-screen: a page switch that shows or hides
    // one must not lay out, compose and paint the whole window again. A float inside its
    // parent still repaints, and one brought inside later is drawn where it belongs.
    TestWindow& window = open(
        L"<Window size=\"160,60\"><VerticalLayout name=\"root\" bkcolor=\"#FF203040\">"
        L"<Control name=\"away\" float=\"true\" pos=\"-500,10,-480,30\" bkcolor=\"#FFFF0000\"/>"
        L"<Control name=\"inner\" float=\"true\" pos=\"100,10,120,30\" bkcolor=\"#FF00FF00\"/>"
        L"<Label name=\"text\" height=\"30\" text=\"a\" textcolor=\"#FFFFFFFF\"/>"
        L"</VerticalLayout></Window>");
    window.Manager().SetLayered(true);
    ASSERT_TRUE(pumpUntil([&] { return window.Manager().GetOffscreenDC() != nullptr; }));
    pump(60);
    CControlUI* away = window.Find(L"away");
    CControlUI* inner = window.Find(L"inner");
    ASSERT_TRUE(away != nullptr && inner != nullptr);
    const RECT awayPlace = away->GetPos();
    ASSERT_EQ(-500, awayPlace.left);
    struct Step {
        const char* what;
        std::function<void()> change;
        bool painted;
    };
    const Step steps[] = {
        {"the outside float hidden", [&] { away->SetVisible(false); }, false},
        {"the outside float shown", [&] { away->SetVisible(true); }, false},
        {"the outside float hidden, keeping the focus", [&] { away->SetVisibleKeepFocus(false); }, false},
        {"the inside float hidden", [&] { inner->SetVisible(false); }, true},
        {"the inside float shown", [&] { inner->SetVisible(true); }, true},
        {"the outside float shown and brought inside",
         [&] {
             away->SetVisible(true);
             away->SetFixedXY(SIZE{20, 10});
         },
         true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const unsigned frames = window.Manager().GetFrameCount();
        const unsigned composed = window.Manager().GetBackdrop().Composed();
        const RECT text = window.Find(L"text")->GetPos();
        step.change();
        if (step.painted) {
            ASSERT_TRUE(pumpUntil([&] { return window.Manager().GetFrameCount() != frames; }));
        }
        pump(100);
        EXPECT_EQ(step.painted, window.Manager().GetFrameCount() != frames);
        if (!step.painted) {
            EXPECT_EQ(composed, window.Manager().GetBackdrop().Composed());
        }
        const RECT textNow = window.Find(L"text")->GetPos();
        EXPECT_TRUE(::EqualRect(&text, &textNow));
        EXPECT_EQ(0, differing(dibColours(window.Manager().GetOffscreenDC()), paintedWhole(window, 160, 60)));
    }
    const RECT awayNow = away->GetPos();
    EXPECT_EQ(20, awayNow.left);
    EXPECT_EQ(10, awayNow.top);
    EXPECT_EQ(awayPlace.right - awayPlace.left, awayNow.right - awayNow.left);
}

TEST_F(WindowPaint, APageSwitchKeepsTheLayeredBackBufferAndANewSizeRemakesIt) {
    // A switch lays the whole tree out again, but at the same size and scale: making the
    // back buffer anew cost the switch's frame a fresh surface to present. The frame
    // must still be the one a paint of the whole tree gives.
    TestWindow& window = open(
        L"<Window size=\"120,80\"><TabLayout name=\"tabs\" bkcolor=\"#FF203040\">"
        L"<VerticalLayout bkcolor=\"#FF0000FF\"><Label text=\"one\" textcolor=\"#FFFFFFFF\"/></VerticalLayout>"
        L"<VerticalLayout bkcolor=\"#80FF0000\"><Label text=\"two\" textcolor=\"#FFFFFFFF\"/>"
        L"<Control height=\"20\" bkcolor=\"#C0FFFF00\"/></VerticalLayout>"
        L"</TabLayout></Window>");
    window.Manager().SetLayered(true);
    ASSERT_TRUE(pumpUntil([&] { return window.Manager().GetOffscreenDC() != nullptr; }));
    pump(60);
    auto* tabs = static_cast<CTabLayoutUI*>(window.Find(L"tabs"));
    ASSERT_NE(nullptr, tabs);
    struct Step {
        const char* what;
        std::function<void()> change;
        int width, height;
        bool sameBuffer;
    };
    const Step steps[] = {
        {"to the second page", [&] { tabs->SelectItem(1); }, 120, 80, true},
        {"back to the first", [&] { tabs->SelectItem(0); }, 120, 80, true},
        {"a new size",
         [&] {
             ::SetWindowPos(window.GetHWND(), nullptr, 0, 0, 140, 90, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
         },
         140, 90, false},
        {"the second page at the new size", [&] { tabs->SelectItem(1); }, 140, 90, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const HDC dc = window.Manager().GetOffscreenDC();
        const HGDIOBJ buffer = ::GetCurrentObject(dc, OBJ_BITMAP);
        const unsigned frames = window.Manager().GetFrameCount();
        step.change();
        ASSERT_TRUE(pumpUntil([&] { return window.Manager().GetFrameCount() != frames; }));
        pump(60);
        const HDC nowDc = window.Manager().GetOffscreenDC();
        EXPECT_EQ(step.sameBuffer, nowDc == dc && ::GetCurrentObject(nowDc, OBJ_BITMAP) == buffer);
        EXPECT_EQ(0, differing(dibColours(nowDc), paintedWhole(window, step.width, step.height)));
    }
}

TEST_F(WindowPaint, ALargeChangeIsComposedBandByBandAndPresentedAsOneWholeFrame) {
    // A page switch of a large window that is shown is composed a band of rows per
    // message, so that no message holds the thread for the whole frame; it is counted
    // (and presented) once, after its last band, and it is the frame a whole paint gives.
    TestWindow& window = open(
        L"<Window size=\"640,400\"><TabLayout name=\"tabs\" bkcolor=\"#FF203040\">"
        L"<VerticalLayout bkcolor=\"#FF0000FF\"><Label text=\"one\" textcolor=\"#FFFFFFFF\"/><Probe name=\"p\"/>"
        L"</VerticalLayout>"
        L"<VerticalLayout bkcolor=\"#80FF0000\"><Label text=\"two\" height=\"190\" textcolor=\"#FFFFFFFF\"/>"
        L"<Control height=\"100\" bkcolor=\"#C0FFFF00\"/></VerticalLayout>"
        L"</TabLayout></Window>");
    window.Manager().SetLayered(true);
    ASSERT_TRUE(pumpUntil([&] { return window.Manager().GetOffscreenDC() != nullptr; }));
    pump(60);
    auto* tabs = static_cast<CTabLayoutUI*>(window.Find(L"tabs"));
    auto* probe = static_cast<ProbeControl*>(window.Find(L"p"));
    ASSERT_TRUE(tabs != nullptr && probe != nullptr);
    window.Manager().AddPostPaint(probe);
    for (int page : {1, 0}) {
        SCOPED_TRACE(page);
        probe->postPaints.clear();
        const unsigned frames = window.Manager().GetFrameCount();
        tabs->SelectItem(page);
        ASSERT_TRUE(pumpUntil([&] { return window.Manager().GetFrameCount() != frames; }));
        pump(60);
        EXPECT_EQ(frames + 1, window.Manager().GetFrameCount());
        ASSERT_GE(probe->postPaints.size(), 3u);
        RECT bands{};
        LONG nextTop = 0;
        for (const RECT& band : probe->postPaints) {
            EXPECT_EQ(nextTop, band.top);
            EXPECT_LE(band.bottom - band.top, 150);
            nextTop = band.bottom;
            ::UnionRect(&bands, &bands, &band);
        }
        const RECT frame = window.Manager().GetLastFrameRect();
        EXPECT_TRUE(::EqualRect(&bands, &frame) && frame.right == 640 && frame.bottom == 400)
            << frame.left << "," << frame.top << "," << frame.right << "," << frame.bottom;
        EXPECT_EQ(0, differing(dibColours(window.Manager().GetOffscreenDC()), paintedWhole(window, 640, 400)));
    }
}

TEST_F(WindowPaint, APageShownByASwitchKeepsItsBackgroundComposedThoughItHoldsTheFocus) {
    // A tab layout gives the page it shows the focus. Unless the page has a focus border,
    // that changes nothing of its own layer, so its background stays in the backdrop and
    // a repaint draws only the live controls over it (drawing a translucent page again on
    // every frame was most of a repaint's own work). Every frame must still be the one a
    // paint of the whole tree gives. No layer covers the whole window here: over a kept
    // base, the layers above it are drawn live anyway.
    TestWindow& window = open(
        L"<Window size=\"120,80\"><TabLayout name=\"tabs\">"
        L"<VerticalLayout name=\"first\" bkcolor=\"#800000FF\"><Label text=\"one\" textcolor=\"#FFFFFFFF\"/>"
        L"</VerticalLayout>"
        L"<VerticalLayout name=\"second\" bkcolor=\"#C0FF0000\"><Label text=\"two\" textcolor=\"#FFFFFFFF\"/>"
        L"<Control height=\"20\" bkcolor=\"#80FFFF00\"/></VerticalLayout>"
        L"<VerticalLayout name=\"framed\" bkcolor=\"#8000FF00\" bordersize=\"2\" bordercolor=\"#FF000000\" "
        L"focusbordercolor=\"#FFFFFF00\"><Label text=\"three\"/></VerticalLayout>"
        L"</TabLayout></Window>");
    window.Manager().SetLayered(true);
    ASSERT_TRUE(pumpUntil([&] { return window.Manager().GetOffscreenDC() != nullptr; }));
    pump(60);
    auto* tabs = static_cast<CTabLayoutUI*>(window.Find(L"tabs"));
    ASSERT_NE(nullptr, tabs);
    const auto composed = [&](const wchar_t* name) {
        CBackdrop& backdrop = window.Manager().GetBackdrop();
        CBackdrop::PassScope pass(backdrop, CBackdrop::Pass::OverBackdrop);
        return backdrop.IsValid() && !backdrop.PaintsOwnLayer(window.Find(name));
    };
    struct Step {
        int page;
        const wchar_t* name;
        bool composed;
    };
    for (const Step& step : {Step{1, L"second", true}, Step{2, L"framed", false}, Step{0, L"first", true}}) {
        SCOPED_TRACE(step.page);
        unsigned frames = window.Manager().GetFrameCount();
        tabs->SelectItem(step.page);
        ASSERT_TRUE(pumpUntil([&] { return window.Manager().GetFrameCount() != frames; }));
        pump(60);
        EXPECT_TRUE(window.Find(step.name)->IsFocused());
        EXPECT_EQ(step.composed, composed(step.name));
        frames = window.Manager().GetFrameCount();
        window.Manager().Invalidate();
        ASSERT_TRUE(pumpUntil([&] { return window.Manager().GetFrameCount() != frames; }));
        pump(30);
        EXPECT_EQ(0, differing(dibColours(window.Manager().GetOffscreenDC()), paintedWhole(window, 120, 80)));
    }
}

TEST_F(WindowPaint, PicturesKeptComposedAreLetGoAndAPageSwitchDoesNotDecodeThemAgain) {
    // Full-window pictures at the bottom of a layered window live on in its backdrop: the
    // decoded copies go after the frame, and a page switch starts from what was kept.
    // A picture also drawn by a live control stays. Every frame must still be the one a
    // second window of the same markup, keeping all its pictures, paints whole.
    testing_support::TempDir dir;
    const auto solid = [](DWORD argb) {
        return testing_support::bmpBytes(120, 80, 32, [argb](int, int) { return argb; });
    };
    ASSERT_TRUE(testing_support::writeFile(dir.file(L"back.bmp"), solid(0xFF203040)));
    ASSERT_TRUE(testing_support::writeFile(dir.file(L"veil.bmp"), solid(0x80FF8000)));
    ASSERT_TRUE(testing_support::writeFile(dir.file(L"veil2.bmp"), solid(0x4000FFFF)));
    ASSERT_TRUE(testing_support::writeFile(dir.file(L"chip.bmp"), solid(0xFF00A000)));
    CWindowManagerUI::SetResourcePath(dir.path().c_str());
    const std::wstring markup =
        L"<Window size=\"120,80\"><VerticalLayout bkimage=\"back.bmp\">"
        L"<Control name=\"veil\" float=\"true\" pos=\"0,0,120,80\" bkimage=\"veil.bmp\"/>"
        L"<TabLayout name=\"tabs\">"
        L"<VerticalLayout><Label name=\"live\" height=\"20\" text=\"one\" bkimage=\"chip.bmp\"/></VerticalLayout>"
        L"<VerticalLayout><Control height=\"30\" bkcolor=\"#80FF0000\"/><Label text=\"two\"/></VerticalLayout>"
        L"</TabLayout></VerticalLayout></Window>";
    TestWindow& window = open(markup);
    TestWindow& reference = open(markup);
    window.Manager().SetLayered(true);
    ASSERT_TRUE(pumpUntil([&] { return window.Manager().GetOffscreenDC() != nullptr; }));
    pump(60);
    struct Step {
        const char* what;
        std::function<void(TestWindow&)> change;
        const wchar_t* veil;
    };
    const Step steps[] = {
        {"first frame", [](TestWindow&) {}, L"veil.bmp"},
        {"to the second page", [](TestWindow& w) { static_cast<CTabLayoutUI*>(w.Find(L"tabs"))->SelectItem(1); },
         L"veil.bmp"},
        {"a new full-window picture", [](TestWindow& w) { w.Find(L"veil")->SetBkImage(L"veil2.bmp"); }, L"veil2.bmp"},
        {"back to the first page", [](TestWindow& w) { static_cast<CTabLayoutUI*>(w.Find(L"tabs"))->SelectItem(0); },
         L"veil2.bmp"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const unsigned frames = window.Manager().GetFrameCount();
        step.change(window);
        step.change(reference);
        if (std::string(step.what) != "first frame") {
            ASSERT_TRUE(pumpUntil([&] { return window.Manager().GetFrameCount() != frames; }));
        }
        pump(60);
        EXPECT_EQ(nullptr, window.Manager().GetImage(L"back.bmp"));
        EXPECT_EQ(nullptr, window.Manager().GetImage(step.veil));
        EXPECT_NE(nullptr, window.Manager().GetImage(L"chip.bmp"));
        // The base alone is kept: what lies above it is drawn with the frame, so no second
        // canvas of the client's size lives beside it.
        EXPECT_EQ(120u * 80u * 4u, window.Manager().GetBackdrop().HeldBytes());
        EXPECT_EQ(0, differing(dibColours(window.Manager().GetOffscreenDC()), paintedWhole(reference, 120, 80)));
    }
    CWindowManagerUI::SetResourcePath(L"");
}

namespace {

void CALLBACK holdTheThread(HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    ::Sleep(40);
    ::PostQuitMessage(0);
}

}  // namespace

TEST(MessageLoop, LogsAMessageThatHoldsTheThreadPastAFrame) {
    // What a stall seen from outside was: the message, its wParam and where it went.
    const size_t from = testing_support::capturedLog().size();
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 1, holdTheThread);
    ASSERT_NE(0u, timer);
    CWindowManagerUI::MessageLoop();
    const std::string log = testing_support::capturedLog().substr(from);
    char busy[96];
    std::snprintf(busy, sizeof(busy), "message 0x0113 wParam 0x%x to (thread)", static_cast<unsigned>(timer));
    EXPECT_NE(std::string::npos, log.find("UI thread busy ")) << log;
    EXPECT_NE(std::string::npos, log.find(busy)) << log;
    EXPECT_NE(std::string::npos, log.find("UI thread longest message ")) << log;
}
