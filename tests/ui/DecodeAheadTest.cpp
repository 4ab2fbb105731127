// Pictures decoded ahead on a worker: a new background in the kept base arrives decoded,
// with the base's other pictures, so that the frame that shows it decodes nothing; what
// the worker made is what the UI thread would have made, at 96 DPI and at a scale; a
// window that closes in the middle of a decode is left nothing and holds nothing.
#include <gtest/gtest.h>

#include <windows.h>

#include <psapi.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/MainThreadDispatcher.h"
#include "support/BmpBytes.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"
#include "WindowTestSupport.h"
#include "ui/Gdi.h"
#include "ui/RenderHelper.h"

using namespace ui;
using namespace uitest;

namespace {

class DecodeAhead : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        CWindowManagerUI::SetInstance(::GetModuleHandleW(nullptr));
        ASSERT_NE(nullptr, utility::MainThreadDispatcher::install());
    }
    void SetUp() override { CWindowManagerUI::SetResourcePath(dir_.path().c_str()); }
    void TearDown() override {
        for (auto& window : windows_) {
            if (::IsWindow(window->GetHWND())) ::DestroyWindow(window->GetHWND());
        }
        pump(10);
        CWindowManagerUI::SetResourcePath(L"");
    }
    TestWindow& open(const std::wstring& markup) {
        windows_.push_back(std::make_unique<TestWindow>(markup));
        EXPECT_TRUE(windows_.back()->Open());
        return *windows_.back();
    }
    void write(const wchar_t* name, const std::string& bytes) {
        ASSERT_TRUE(testing_support::writeFile(dir_.file(name), bytes));
    }
    void remove(const wchar_t* name) { ASSERT_TRUE(::DeleteFileW(dir_.file(name).c_str())); }
    std::wstring path(const wchar_t* name) { return dir_.file(name); }

    testing_support::TempDir dir_;
    std::vector<std::unique_ptr<TestWindow>> windows_;
};

// A picture with something in every pixel, so that a resampling shows in it.
std::string pattern(int width, int height, DWORD alpha) {
    return testing_support::bmpBytes(width, height, 32, [=](int x, int y) {
        return (alpha << 24) | (static_cast<DWORD>(x * 255 / width) << 16) | (static_cast<DWORD>(y * 255 / height) << 8) |
               static_cast<DWORD>((x + y) & 0xFF);
    });
}

// The colours of the window's back buffer (alpha dropped).
std::vector<DWORD> backBuffer(TestWindow& window) {
    const MemoryCanvas* canvas = MemoryCanvas::Of(window.Manager().GetOffscreenDC());
    if (canvas == nullptr || canvas->bits() == nullptr) return {};
    ::GdiFlush();
    const auto* bits = reinterpret_cast<const DWORD*>(canvas->bits());
    std::vector<DWORD> out(bits, bits + static_cast<size_t>(canvas->width()) * canvas->height());
    for (DWORD& p : out) p &= 0xFFFFFFu;
    return out;
}


bool samePixels(const TImageInfo* a, const TImageInfo* b) {
    return a != nullptr && b != nullptr && a->nX == b->nX && a->nY == b->nY &&
           std::memcmp(a->pBits, b->pBits, static_cast<size_t>(a->nX) * a->nY * 4) == 0;
}

size_t privateBytes() {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof(counters);
    ::GetProcessMemoryInfo(::GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                           sizeof(counters));
    return counters.PrivateUsage;
}

std::wstring markupOver(const wchar_t* back) {
    return std::wstring(L"<Window size=\"120,80\"><VerticalLayout bkimage=\"") + back +
           L"\"><Control name=\"bg\" float=\"true\" pos=\"0,0,120,80\" bkimage=\"first.bmp\"/>"
           L"<Label height=\"20\" text=\"one\" textcolor=\"#FFFFFFFF\"/></VerticalLayout></Window>";
}

}  // namespace

TEST_F(DecodeAhead, ANewBackgroundInTheBaseArrivesDecodedWithTheBasesOtherPictures) {
    // The window's picture was let go after the first frame (it lives on in the base);
    // the new background recomposes the base, so both must be decoded ahead. The files
    // are gone before the frame: it can only draw what the worker made. A second window
    // decodes its own copies of the same files the usual way: the frames must agree.
    write(L"back.bmp", pattern(120, 80, 255));
    write(L"back2.bmp", pattern(120, 80, 255));
    write(L"bg.bmp", pattern(50, 30, 160));  // drawn at 120 x 80: resampled
    write(L"bg2.bmp", pattern(50, 30, 160));
    write(L"first.bmp", pattern(120, 80, 100));
    TestWindow& window = open(markupOver(L"back.bmp"));
    TestWindow& reference = open(markupOver(L"back2.bmp"));
    window.Manager().SetLayered(true);
    ASSERT_TRUE(pumpUntil([&] { return window.Manager().GetOffscreenDC() != nullptr; }));
    pump(60);
    ASSERT_EQ(nullptr, window.Manager().GetImage(L"back.bmp"));

    bool ready = false;
    const std::wstring background = path(L"bg.bmp");
    window.Manager().PrepareBkImage(window.Find(L"bg"), background.c_str(), [&] { ready = true; });
    EXPECT_FALSE(ready);  // on its way, not decoded here
    ASSERT_TRUE(pumpUntil([&] { return ready; }, 10000));
    EXPECT_NE(nullptr, window.Manager().GetImage(L"back.bmp"));
    EXPECT_NE(nullptr, window.Manager().GetImage(background.c_str()));
    remove(L"back.bmp");
    remove(L"bg.bmp");

    const unsigned frames = window.Manager().GetFrameCount();
    window.Find(L"bg")->SetBkImage(background.c_str());
    reference.Find(L"bg")->SetBkImage(path(L"bg2.bmp").c_str());
    ASSERT_TRUE(pumpUntil([&] { return window.Manager().GetFrameCount() != frames; }));
    pump(60);
    // Drawn into the base only: let go again after the frame.
    EXPECT_EQ(nullptr, window.Manager().GetImage(L"back.bmp"));
    EXPECT_EQ(nullptr, window.Manager().GetImage(background.c_str()));

    ui::OwnedMemoryDC dc(nullptr);
    void* bits = nullptr;
    ui::OwnedBitmap dib(CRenderHelper::CreateDib32(dc.get(), 120, 80, &bits));
    ui::SelectGuard selected(dc.get(), dib.get());
    ::SendMessageW(reference.GetHWND(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.get()), PRF_CLIENT);
    ::GdiFlush();
    std::vector<DWORD> whole(static_cast<const DWORD*>(bits), static_cast<const DWORD*>(bits) + 120 * 80);
    for (DWORD& p : whole) p &= 0xFFFFFFu;
    EXPECT_EQ(0, differing(backBuffer(window), whole));
}

TEST_F(DecodeAhead, AFocusThatComesAndGoesOnAPlainBackgroundKeepsTheBase) {
    // Its look does not show the focus, so the base stays as composed: with the files gone
    // and the pictures let go, a base composed again would lose them.
    write(L"back.bmp", pattern(120, 80, 255));
    write(L"first.bmp", pattern(120, 80, 100));
    TestWindow& window = open(markupOver(L"back.bmp"));
    window.Manager().SetLayered(true);
    ASSERT_TRUE(pumpUntil([&] { return window.Manager().GetOffscreenDC() != nullptr; }));
    pump(60);
    ASSERT_EQ(nullptr, window.Manager().GetImage(L"back.bmp"));
    remove(L"back.bmp");
    remove(L"first.bmp");
    const std::vector<DWORD> before = backBuffer(window);

    auto click = [&](int y) {
        mouse(window, WM_LBUTTONDOWN, 60, y, MK_LBUTTON);
        mouse(window, WM_LBUTTONUP, 60, y);
        pump(30);
    };
    click(60);  // the background
    ASSERT_EQ(window.Find(L"bg"), window.Manager().GetFocus());
    click(10);  // the label above it
    ASSERT_NE(window.Find(L"bg"), window.Manager().GetFocus());
    const unsigned frames = window.Manager().GetFrameCount();
    window.Manager().Invalidate();
    ASSERT_TRUE(pumpUntil([&] { return window.Manager().GetFrameCount() != frames; }));
    EXPECT_EQ(0, differing(backBuffer(window), before));
}

TEST_F(DecodeAhead, WhatTheWorkerMakesIsWhatTheWindowWouldMakeAtEveryScale) {
    // The nearest variant, resampled to the scaled size (and to where a whole picture is
    // drawn) exactly as the UI thread does it; at 96 DPI the picture as it is.
    write(L"pic.bmp", pattern(40, 20, 200));
    write(L"pic@2x.bmp", pattern(80, 40, 200));
    write(L"copy.bmp", pattern(40, 20, 200));
    write(L"copy@2x.bmp", pattern(80, 40, 200));
    TestWindow& window = open(L"<Window size=\"120,80\"><VerticalLayout><Control name=\"box\" width=\"60\" "
                              L"height=\"30\"/><Control/></VerticalLayout></Window>");
    ASSERT_TRUE(pumpUntil([&] { return !window.notes.empty(); }));
    CWindowManagerUI& pm = window.Manager();
    for (int dpi : {96, 120, 144, 192}) {
        SCOPED_TRACE(dpi);
        pm.SetDpi(dpi);
        pm.Invalidate();
        pump(60);
        bool ready = false;
        pm.PrepareBkImage(window.Find(L"box"), L"file='pic.bmp' mask='#FF000000'", [&] { ready = true; });
        ASSERT_TRUE(pumpUntil([&] { return ready; }, 10000));
        remove(L"pic.bmp");
        remove(L"pic@2x.bmp");
        const TImageInfo* ahead = pm.GetImageAtScale(L"pic.bmp", nullptr, 0xFF000000);
        ASSERT_NE(nullptr, ahead);
        const TImageInfo* here = pm.GetImageAtScale(L"copy.bmp", nullptr, 0xFF000000);
        EXPECT_TRUE(samePixels(ahead, here));
        const RECT box = window.Find(L"box")->GetPos();
        const int w = box.right - box.left;
        const int h = box.bottom - box.top;
        EXPECT_TRUE(samePixels(pm.GetResampledImage(L"pic.bmp", ahead, w, h), pm.GetResampledImage(L"copy.bmp", here, w, h)));
        pm.RemoveAllImages();
        write(L"pic.bmp", pattern(40, 20, 200));
        write(L"pic@2x.bmp", pattern(80, 40, 200));
    }
    pm.SetDpi(96);
}

TEST_F(DecodeAhead, AShadeDecodedAheadIsKeptAsTheFrameDrawsIt) {
    // A shade (rows of one colour each) stretched over a control: once the worker has made
    // what the frame draws, asking again finds nothing missing.
    write(L"shade.bmp", testing_support::bmpBytes(4, 30, 32, [](int, int y) -> DWORD {
        return static_cast<DWORD>(60 + y * 6) << 24 | 0x05070Cu;
    }));
    TestWindow& window = open(L"<Window size=\"120,80\"><VerticalLayout><Control name=\"box\" width=\"60\" "
                              L"height=\"30\"/><Control/></VerticalLayout></Window>");
    ASSERT_TRUE(pumpUntil([&] { return !window.notes.empty(); }));
    bool ready = false;
    window.Manager().PrepareBkImage(window.Find(L"box"), L"shade.bmp", [&] { ready = true; });
    ASSERT_TRUE(pumpUntil([&] { return ready; }, 10000));
    bool again = false;
    window.Manager().PrepareBkImage(window.Find(L"box"), L"shade.bmp", [&] { again = true; });
    EXPECT_TRUE(again);
}

TEST_F(DecodeAhead, AWindowThatClosesInTheMiddleOfADecodeGetsNothingAndHoldsNothing) {
    write(L"big.bmp", pattern(1200, 1200, 255));  // 5.5 MiB decoded
    write(L"first.bmp", pattern(120, 80, 100));
    const size_t before = privateBytes();
    {
        TestWindow& window = open(markupOver(L"big.bmp"));
        window.Manager().SetLayered(true);
        ASSERT_TRUE(pumpUntil([&] { return window.Manager().GetOffscreenDC() != nullptr; }));
        pump(30);
        bool ready = false;
        window.Manager().PrepareBkImage(window.Find(L"bg"), path(L"big.bmp").c_str(), [&] { ready = true; });
        ::DestroyWindow(window.GetHWND());
        windows_.clear();  // the window object goes with its manager
        pump(200);
        EXPECT_FALSE(ready);
    }
    // The worker ends on its own; whatever it made is dropped on the way back.
    EXPECT_TRUE(pumpUntil([&] { return privateBytes() < before + 3 * 1024 * 1024; }, 15000))
        << (privateBytes() - before) / 1024 << " KiB more";
}
