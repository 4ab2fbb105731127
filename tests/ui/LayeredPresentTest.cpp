// The present of a layered window's frames from a thread of the window's own: the system
// lets another thread of the process present in place without the window's thread, the
// frames still reach the screen, and a window closed while a present runs is left clean.
#include <gtest/gtest.h>

#include <process.h>

#include <atomic>
#include <memory>
#include <vector>

#include "platform/OwnedHandle.h"
#include "platform/SysLog.h"
#include "support/BmpBytes.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"
#include "WindowTestSupport.h"
#include "ui/Gdi.h"
#include "ui/LayeredPresenter.h"
#include "ui/UIEvents.h"

using namespace ui;
using namespace uitest;

namespace {

// Tests that a layered window's frames can be presented from a thread other than the window's own.
// The tests cover the system call itself, then `LayeredPresenter` driven with a blocking fake
// present, then real windows built from markup. The presenter tests follow one pattern: `hold`
// blocks the fake present, a frame is handed, the test waits on `started`, more frames are
// composed, and then the present is released or the presenter is quiesced or stopped. Screen
// checks read pixels back with `grabWindow` and index them with `at`. Expected colours there carry
// no alpha byte.
DWORD at(const std::vector<DWORD>& pixels, int width, int x, int y) {
    return pixels[static_cast<size_t>(y) * width + x];
}

void fill(MemoryCanvas& canvas, DWORD argb) {
    // The canvas is treated as 32-bit pixels, row after row, so `width * height` DWORDs cover all
    // of it.
    auto* pixels = reinterpret_cast<DWORD*>(canvas.bits());
    std::fill_n(pixels, static_cast<size_t>(canvas.width()) * canvas.height(), argb);
}

// The state shared with `presentInPlace`. The test reads `result` only after joining the thread,
// so the struct may live on the test's stack.
struct ThreadPresent {
    HWND window;
    HDC source;
    RECT dirty;
    BOOL result = FALSE;
};

// Gives neither a position nor a size, so the present updates the window in place with the size
// set by the first `UpdateLayeredWindow`. `prcDirty` limits the update to `dirty`, and `ULW_ALPHA`
// with constant alpha 255 uses the canvas's own per-pixel alpha.
unsigned __stdcall presentInPlace(void* data) {
    auto* present = static_cast<ThreadPresent*>(data);
    POINT origin{0, 0};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    UPDATELAYEREDWINDOWINFO info{};
    info.cbSize = sizeof(info);
    info.hdcSrc = present->source;
    info.pptSrc = &origin;
    info.pblend = &blend;
    info.dwFlags = ULW_ALPHA;
    info.prcDirty = &present->dirty;
    present->result = ::UpdateLayeredWindowIndirect(present->window, &info);
    return 0;
}

}  // namespace

TEST(LayeredPresentThread, AnotherThreadPresentsInPlaceWhileTheWindowsThreadWaits) {
    // What presenting off the UI thread rests on: an in-place present is no message to the
    // window's thread. This thread waits without taking messages; a present that needed
    // it would only end at the wait's limit.
    WNDCLASSW wc{};
    // No handler of its own: the window needs nothing from its thread beyond default processing.
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"UiLayeredPresentProbe";
    ::RegisterClassW(&wc);
    // Layered so it can be fed by `UpdateLayeredWindow`, and a tool window so it stays off the
    // taskbar. Its 120x80 size matches both canvases.
    HWND window = ::CreateWindowExW(WS_EX_LAYERED | WS_EX_TOOLWINDOW, wc.lpszClassName, L"", WS_POPUP, 40, 40, 120,
                                    80, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(nullptr, window);
    MemoryCanvas first(nullptr, 120, 80);
    MemoryCanvas second(nullptr, 120, 80);
    ASSERT_TRUE(first.ok() && second.ok());
    // Both colours are fully opaque, so the read-back pixel is the plain RGB of whichever canvas
    // was presented last.
    fill(first, 0xFFC02020);
    fill(second, 0xFF2020C0);
    ::GdiFlush();
    POINT place{40, 40};
    SIZE size{120, 80};
    POINT origin{0, 0};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    // The first present gives the place, size and content. The in-place present on the other
    // thread depends on this size being set already.
    ASSERT_TRUE(::UpdateLayeredWindow(window, nullptr, &place, &size, first.dc(), &origin, 0, &blend, ULW_ALPHA));
    ::ShowWindow(window, SW_SHOWNOACTIVATE);
    pump(100);
    int w = 0;
    int h = 0;
    // (60,40) is the window's centre, so it shows the first canvas.
    EXPECT_EQ(0xC02020u, at(grabWindow(window, w, h), w, 60, 40));

    ThreadPresent present{window, second.dc(), RECT{0, 0, 120, 80}};
    // `_beginthreadex` returns a `uintptr_t`, which is cast to the thread handle.
    const auto thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &presentInPlace, &present, 0, nullptr));
    ASSERT_NE(nullptr, thread);
    // No messages are pumped during these 3000 ms. If the present needed this thread, it could end
    // only after this limit.
    const DWORD waited = ::WaitForSingleObject(thread, 3000);
    if (waited != WAIT_OBJECT_0) pump(100);  // let a present that waits for this thread end
    ::WaitForSingleObject(thread, INFINITE);
    ::CloseHandle(thread);
    // This expectation carries the test's claim: the present ended without this thread taking any
    // message.
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), waited);
    EXPECT_TRUE(present.result);
    pump(50);
    // After a short pump, the same pixel shows the second canvas, so the present from the other
    // thread reached the screen.
    EXPECT_EQ(0x2020C0u, at(grabWindow(window, w, h), w, 60, 40));
    ::DestroyWindow(window);
}

namespace {

using Hand = LayeredPresenter::Hand;

// A present that records what it was handed and, while held, does not end.
struct FakeScreen {
    // A manual-reset event, so one `release` unblocks every present that waits on it, now or
    // later.
    utility::OwnedHandle held{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};      // set: presents end
    // An auto-reset event: each wait consumes one signal of a present that began.
    utility::OwnedHandle started{::CreateEventW(nullptr, FALSE, FALSE, nullptr)};  // a present began
    struct Shown {
        DWORD pixel;  // the frame's first pixel when the present began
        RECT changed;
        // The test compares the frame's pixels before the wait with its pixels after the wait, so
        // this is false if the caller wrote into the presented buffer meanwhile.
        bool bufferStill;  // the frame did not change while presented
    };
    std::vector<Shown> shown;
    // The number of presents inside the fake present right now. Tests check it to see whether
    // `Quiesce` or `Stop` returned before a present ended.
    std::atomic<int> running{0};

    // Starts released, so presents end at once unless a test calls `hold`.
    FakeScreen() { release(); }
    void hold() {
        ::ResetEvent(held.get());
        ::ResetEvent(started.get());
    }
    void release() { ::SetEvent(held.get()); }

    LayeredPresenter::PresentFn function() {
        // Runs on the presenter's thread. It snapshots the frame through `MemoryCanvas::Of`,
        // signals `started`, blocks on `held`, then records the first pixel, the changed rectangle
        // and whether the buffer stayed the same.
        return [this](HWND, HDC frame, const RECT& changed, BYTE) {
            ++running;
            const MemoryCanvas* canvas = MemoryCanvas::Of(frame);
            const auto* bits = reinterpret_cast<const DWORD*>(canvas->bits());
            const std::vector<DWORD> before(bits, bits + static_cast<size_t>(canvas->width()) * canvas->height());
            ::SetEvent(started.get());
            ::WaitForSingleObject(held.get(), INFINITE);
            const bool still = std::equal(before.begin(), before.end(), bits);
            shown.push_back(Shown{before[0], changed, still});
            --running;
            return true;
        };
    }
};

// The 100 ms delay makes `Quiesce` or `Stop` on the test thread start while the present is still
// held, so they must wait for it.
unsigned __stdcall releaseLater(void* screen) {
    ::Sleep(100);
    static_cast<FakeScreen*>(screen)->release();
    return 0;
}

// A window for the presenter's posts, and the frames it composes.
class Presenter : public ::testing::Test {
protected:
    void SetUp() override {
        // A message-only `STATIC` window exists only to receive the presenter's posts. Its queue
        // is this test thread's, which `presentedPosted` polls.
        window_ = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, window_);
        ASSERT_TRUE(canvas_.create(nullptr, 64, 32));
        // The fake is installed before any frame is handed, so no test reaches a real present.
        presenter_.SetPresentFunction(screen_.function());
    }
    void TearDown() override {
        // The release comes before `Stop`, so a present still held at the end of a test ends and
        // `Stop` does not wait out its limit.
        screen_.release();
        presenter_.Stop();
        ::DestroyWindow(window_);
    }
    // Composes a frame: the whole canvas in one colour, the change said to be `changed`.
    void compose(DWORD argb, const RECT& changed) {
        // 64 * 32 is the canvas size set in `SetUp`.
        std::fill_n(reinterpret_cast<DWORD*>(canvas_.bits()), 64 * 32, argb);
        presenter_.Composed(changed);
    }
    // Polls rather than blocks, removing one `UIMSG_PRESENTED` per call. A test that expects two
    // presents must call it twice.
    bool presentedPosted(DWORD timeoutMs = 3000) {
        const DWORD until = ::GetTickCount() + timeoutMs;
        MSG msg{};
        while (!::PeekMessageW(&msg, window_, UIMSG_PRESENTED, UIMSG_PRESENTED, PM_REMOVE)) {
            // The signed difference stays correct when `GetTickCount` wraps.
            if (static_cast<LONG>(::GetTickCount() - until) > 0) return false;
            ::Sleep(2);
        }
        return true;
    }

    HWND window_ = nullptr;
    MemoryCanvas canvas_;
    FakeScreen screen_;
    LayeredPresenter presenter_;
};

}  // namespace

TEST_F(Presenter, FramesReadyDuringAPresentCollapseIntoTheNewestAndTheBufferPresentedStaysUntouched) {
    // While held, the first present stays running, so the next two frames arrive during it.
    screen_.hold();
    compose(0xFF000001, RECT{0, 0, 64, 32});
    ASSERT_EQ(Hand::Handed, presenter_.HandFrame(window_, canvas_, 255));
    ASSERT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), ::WaitForSingleObject(screen_.started.get(), 3000));
    // Composed while the first present runs: they wait, and only the newest is shown.
    compose(0xFF000002, RECT{0, 0, 8, 8});
    // A present is running, so the frame is kept waiting instead of handed.
    EXPECT_EQ(Hand::Waiting, presenter_.HandFrame(window_, canvas_, 255));
    compose(0xFF000003, RECT{20, 10, 30, 20});
    EXPECT_EQ(Hand::Waiting, presenter_.HandFrame(window_, canvas_, 255));
    // Two frames were composed while the present ran; one waiting frame stands for both.
    EXPECT_TRUE(presenter_.IsWaiting());
    screen_.release();
    ASSERT_TRUE(presentedPosted());
    // The end of a present does not hand the waiting frame by itself. It stays waiting until the
    // caller hands it, as on the next line.
    ASSERT_TRUE(presenter_.IsWaiting());
    ASSERT_EQ(Hand::Handed, presenter_.HandFrame(window_, canvas_, 255));
    ASSERT_TRUE(presentedPosted());

    ASSERT_EQ(2u, screen_.shown.size());
    EXPECT_EQ(0xFF000001u, screen_.shown[0].pixel);
    // The second present shows frame 3, the newest; frame 2 is never shown on its own.
    EXPECT_EQ(0xFF000003u, screen_.shown[1].pixel);
    // `canvas_` was rewritten twice during the first present, yet the presented buffer kept frame
    // 1's pixels.
    EXPECT_TRUE(screen_.shown[0].bufferStill);
    const RECT both{0, 0, 30, 20};
    // The changed rectangles of the collapsed frames are merged: {0,0,8,8} ∪ {20,10,30,20} =
    // {0,0,30,20}.
    EXPECT_TRUE(::EqualRect(&both, &screen_.shown[1].changed));
    EXPECT_EQ(2u, presenter_.Presents());
    EXPECT_FALSE(presenter_.IsWaiting());
}

TEST_F(Presenter, QuiesceWaitsForTheRunningPresentAndGivesBackWhatWasNotShown) {
    compose(0xFF000001, RECT{0, 0, 64, 32});
    ASSERT_EQ(Hand::Handed, presenter_.HandFrame(window_, canvas_, 255));
    // The first present runs unheld and ends, so frame 2 starts from an idle presenter.
    ASSERT_TRUE(presentedPosted());
    screen_.hold();
    compose(0xFF000002, RECT{0, 0, 10, 10});
    ASSERT_EQ(Hand::Handed, presenter_.HandFrame(window_, canvas_, 255));
    ASSERT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), ::WaitForSingleObject(screen_.started.get(), 3000));
    compose(0xFF000003, RECT{40, 20, 50, 30});
    // Frame 3 waits behind frame 2's held present, with change {40,20,50,30}.
    EXPECT_EQ(Hand::Waiting, presenter_.HandFrame(window_, canvas_, 255));
    // The running present ends a little later; the waiting frame is the caller's to show.
    const auto releaser = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &releaseLater, &screen_, 0, nullptr));
    ASSERT_NE(nullptr, releaser);
    // `releaseLater` ends the held present about 100 ms later. `Quiesce` must block until then and
    // return the change of the frame that was never shown.
    const RECT unshown = presenter_.Quiesce();
    // This proves `Quiesce` waited: no present was still inside the fake.
    EXPECT_EQ(0, screen_.running.load());
    ::WaitForSingleObject(releaser, INFINITE);
    ::CloseHandle(releaser);
    const RECT waited{40, 20, 50, 30};
    EXPECT_TRUE(::EqualRect(&waited, &unshown));
    // `Quiesce` takes the waiting frame away from the presenter, so it is no longer waiting.
    EXPECT_FALSE(presenter_.IsWaiting());
    presenter_.Shown();
    // After `Shown`, nothing remains unshown, so a second `Quiesce` returns an empty rectangle.
    const RECT after = presenter_.Quiesce();
    EXPECT_TRUE(::IsRectEmpty(&after));
    ::Sleep(50);
    // Only frames 1 and 2 were presented. The presenter never presents frame 3 after `Quiesce`,
    // even after waiting 50 ms.
    EXPECT_EQ(2u, screen_.shown.size());
}

TEST_F(Presenter, StopEndsTheThreadAfterTheRunningPresentAndShowsNothingAfter) {
    screen_.hold();
    compose(0xFF000001, RECT{0, 0, 64, 32});
    ASSERT_EQ(Hand::Handed, presenter_.HandFrame(window_, canvas_, 255));
    ASSERT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), ::WaitForSingleObject(screen_.started.get(), 3000));
    compose(0xFF000002, RECT{0, 0, 64, 32});
    EXPECT_EQ(Hand::Waiting, presenter_.HandFrame(window_, canvas_, 255));
    const auto releaser = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &releaseLater, &screen_, 0, nullptr));
    ASSERT_NE(nullptr, releaser);
    // Blocks until the held present, released by `releaseLater` after about 100 ms, ends.
    presenter_.Stop();
    EXPECT_EQ(0, screen_.running.load());
    ::WaitForSingleObject(releaser, INFINITE);
    ::CloseHandle(releaser);
    ::Sleep(100);
    // The waiting frame 2 is dropped: after `Stop` and 100 ms more, only frame 1 was shown.
    EXPECT_EQ(1u, screen_.shown.size());
    EXPECT_EQ(1u, presenter_.Presents());
}

TEST_F(Presenter, StopGivesUpOnAPresentThatDoesNotEndAndTheThreadEndsLater) {
    // Only log lines written from here on are searched at the end.
    const size_t from = testing_support::capturedLog().size();
    screen_.hold();
    compose(0xFF000001, RECT{0, 0, 64, 32});
    ASSERT_EQ(Hand::Handed, presenter_.HandFrame(window_, canvas_, 255));
    ASSERT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), ::WaitForSingleObject(screen_.started.get(), 3000));
    const DWORD began = ::GetTickCount();
    // The present is never released during `Stop`, so `Stop` returns only at its limit.
    presenter_.Stop();
    const DWORD waited = ::GetTickCount() - began;
    // This allows 50 ms below `kWaitMs` for tick resolution and up to 1500 ms above it.
    EXPECT_GE(waited + 50, LayeredPresenter::kWaitMs);
    EXPECT_LT(waited, LayeredPresenter::kWaitMs + 1500);
    // `Stop` returned with the present still inside the fake.
    EXPECT_EQ(1, screen_.running.load());
    // The thread still holds the buffer it presents; it ends once the present does.
    screen_.release();
    // Polls up to 100 × 10 ms for the abandoned thread to leave the present.
    for (int i = 0; i < 100 && screen_.running.load() != 0; ++i) ::Sleep(10);
    EXPECT_EQ(0, screen_.running.load());
    // The abandoned present's buffer stayed intact after `Stop` returned.
    EXPECT_TRUE(screen_.shown.at(0).bufferStill);
    const std::string log = testing_support::capturedLog().substr(from);
    // Giving up is logged; the stream is printed if the message is missing.
    EXPECT_NE(std::string::npos, log.find("left to end on its own")) << log;
}

namespace {

class LayeredWindowPresent : public ::testing::Test {
protected:
    // Windows built from markup need the module instance set once for the suite.
    static void SetUpTestSuite() { CWindowManagerUI::SetInstance(::GetModuleHandleW(nullptr)); }
    void TearDown() override {
        // The closing test destroys the window itself, so the window is destroyed here only if it
        // still exists.
        if (window_ != nullptr && ::IsWindow(window_->GetHWND())) ::DestroyWindow(window_->GetHWND());
        pump(10);
    }
    // A layered window whose first frame is on the screen; its layered image makes it opaque.
    TestWindow& open() {
        // The layered image is a 120x80, 32-bit bitmap with every pixel `0xFFFFFFFF`, fully
        // opaque, written to a temporary folder.
        EXPECT_TRUE(testing_support::writeFile(
            dir_.file(L"opaque.bmp"), testing_support::bmpBytes(120, 80, 32, [](int, int) { return 0xFFFFFFFFu; })));
        // The markup names the image by file name only, so the resource path points at the
        // temporary folder while the window loads. It is cleared again before `open` returns.
        CWindowManagerUI::SetResourcePath(dir_.path().c_str());
        window_ = std::make_unique<TestWindow>(
            L"<Window size=\"120,80\" layeredimage=\"file='opaque.bmp'\"><VerticalLayout bkcolor=\"#FF203040\">"
            L"<Control name=\"box\" float=\"true\" pos=\"10,10,60,60\" bkcolor=\"#FFE01010\"/>"
            L"</VerticalLayout></Window>");
        EXPECT_TRUE(window_->Open());
        EXPECT_TRUE(window_->Manager().IsLayered());
        // At least one frame must be composed before the screen checks start.
        EXPECT_TRUE(pumpUntil([&] { return window_->Manager().GetFrameCount() > 0; }));
        pump(60);
        CWindowManagerUI::SetResourcePath(L"");
        return *window_;
    }
    // The screen shows the colour at a client point, at the latest a while later: the
    // system puts a present on the screen when it gets to it.
    static bool shows(TestWindow& window, int x, int y, DWORD rgb) {
        int w = 0;
        int h = 0;
        // Polls the screen for up to 2000 ms, reading back the whole window each time.
        return pumpUntil([&] { return at(grabWindow(window.GetHWND(), w, h), w, x, y) == rgb; }, 2000);
    }
    testing_support::TempDir dir_;
    std::unique_ptr<TestWindow> window_;
};

}  // namespace

TEST_F(LayeredWindowPresent, FramesArriveFromThePresentThreadAndAMovedWindowIsPresentedAtItsNewPlace) {
    TestWindow& window = open();
    // (30,30) lies inside `box` at 10..60, so it shows the box's colour.
    EXPECT_TRUE(shows(window, 30, 30, 0xE01010));
    LayeredPresenter& presenter = window.Manager().GetPresenter();
    struct Step {
        const char* what;
        DWORD colour;
        bool moved;         // the window moves before the change
        bool onTheThread;   // the frame is presented by the present thread
    };
    // The first and third steps are expected on the present thread. The second, after a move, is
    // expected without a count from it: `Presents` must not change during that step.
    const Step steps[] = {
        {"a change in place", 0xFF10E010, false, true},
        {"a change after a move", 0xFF1010E0, true, false},
        {"the next change in place", 0xFFE0E010, false, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.moved) {
            RECT rc{};
            ::GetWindowRect(window.GetHWND(), &rc);
            ::SetWindowPos(window.GetHWND(), nullptr, rc.left + 37, rc.top + 23, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        const unsigned frames = window.Manager().GetFrameCount();
        const unsigned presents = presenter.Presents();
        window.Find(L"box")->SetBkColor(step.colour);
        // Each colour change must lead to a new composed frame before the screen is checked.
        ASSERT_TRUE(pumpUntil([&] { return window.Manager().GetFrameCount() != frames; }));
        if (step.onTheThread) {
            ASSERT_TRUE(pumpUntil([&] { return presenter.Presents() != presents; }));
        }
        // The alpha byte is masked off, because the read-back colours have none.
        EXPECT_TRUE(shows(window, 30, 30, step.colour & 0xFFFFFFu));
        // (100,70) lies outside the box, so it keeps the layout's background at every step.
        EXPECT_TRUE(shows(window, 100, 70, 0x203040));
        // This checks both directions: the count rises exactly on the steps marked `onTheThread`.
        EXPECT_EQ(step.onTheThread, presenter.Presents() != presents);
    }
    // None of the steps caused a present failure.
    EXPECT_EQ(0u, presenter.Failures());
}

TEST_F(LayeredWindowPresent, ClosingWhileAPresentRunsWaitsForItAndPresentsNothingAfter) {
    TestWindow& window = open();
    struct Presents {
        utility::OwnedHandle started{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
        std::atomic<int> begun{0};
        std::atomic<int> ended{0};
    } presents;
    // Each present takes 200 ms. This leaves time to compose a second frame and close the window
    // while the first present still runs.
    window.Manager().GetPresenter().SetPresentFunction([&presents](HWND, HDC, const RECT&, BYTE) {
        ++presents.begun;
        ::SetEvent(presents.started.get());
        ::Sleep(200);
        ++presents.ended;
        return true;
    });
    window.Find(L"box")->SetBkColor(0xFF10E010);
    ASSERT_TRUE(pumpUntil([&] { return ::WaitForSingleObject(presents.started.get(), 0) == WAIT_OBJECT_0; }));
    // A second frame waits for the running present.
    const unsigned frames = window.Manager().GetFrameCount();
    window.Find(L"box")->SetBkColor(0xFF1010E0);
    // The second frame is composed within 150 ms, while the 200 ms present still runs, so it must
    // be waiting.
    ASSERT_TRUE(pumpUntil([&] { return window.Manager().GetFrameCount() != frames; }, 150));
    ASSERT_TRUE(window.Manager().GetPresenter().IsWaiting());

    const DWORD began = ::GetTickCount();
    ::DestroyWindow(window.GetHWND());
    // Closing did not reach the presenter's give-up limit.
    EXPECT_LT(::GetTickCount() - began, LayeredPresenter::kWaitMs);
    // The running present had ended by the time `DestroyWindow` returned.
    EXPECT_EQ(1, presents.ended.load());  // the running present ended before the window did
    pump(300);
    // The waiting frame was dropped at close; after 300 ms more of pumping, no second present
    // began.
    EXPECT_EQ(1, presents.begun.load());
}
