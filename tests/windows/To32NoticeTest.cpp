// The 32-bit notice: its animation runs through the twelve frames and round again, it
// closes itself after about two seconds when a version is known and eight otherwise,
// and closed early by the user it still runs its final callback.
#include <gtest/gtest.h>

#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "BoxFixture.h"
#include "WindowDriver.h"
#include "core/QMDownloaderModel.h"
#include "support/ModelPeer.h"
#include "windows/LoadingAnimation.h"
#include "windows/ZKTo32PlayerFrame.h"

using windriver::findControl;
using windriver::pumpUntil;

namespace {

// The frame the icon shows, by its picture's number; 0 for another picture.
int shownFrame(const std::wstring& image) {
    int number = 0;
    return swscanf(image.c_str(), L"loading\\%d.png", &number) == 1 ? number : 0;
}

class To32Notice : public boxtest::BoxTest {
protected:
    struct Outcome {
        bool finished = false;
        int frame = 0;  // the frame shown when the window went
        DWORD shownMs = 0;
    };
    // Opens the notice over the owner as the main window does.
    ZKTo32PlayerFrame* open(Outcome& outcome) {
        const DWORD opened = ::GetTickCount();
        ZKTo32PlayerFrame* frame = msg::BoxWindow::open(std::make_unique<ZKTo32PlayerFrame>(), owner(),
                                                        msg::BoxWindow::Frame{L"32-bit notice"});
        if (frame == nullptr) return nullptr;
        frame->setFinalCallback([frame, opened, &outcome] {
            outcome.finished = true;
            outcome.shownMs = ::GetTickCount() - opened;
            // The controls outlive the native window until the box is deleted.
            ui::CControlUI* icon = frame->GetManager().FindControl(L"msgiconimage");
            outcome.frame = icon != nullptr ? shownFrame(icon->GetBkImage()) : 0;
        });
        return frame;
    }
    static QMDownloaderModel* model() { return QMDownloaderModel::create(); }
};

}  // namespace

TEST(LoadingAnimation, EndsAtStep34WithAVersionAnd134WithoutAndTheFramesWrap) {
    struct Case {
        bool versionKnown;
        int steps;
    };
    for (const Case& c : {Case{true, 34}, Case{false, 134}}) {
        SCOPED_TRACE(c.steps);
        LoadingAnimation animation;
        std::vector<int> frames;
        int steps = 0;
        bool over = false;
        while (!over && steps < 1000) {
            over = animation.step(c.versionKnown);
            frames.push_back(animation.frame());
            ++steps;
        }
        EXPECT_EQ(c.steps, steps);
        for (int i = 0; i < steps; ++i) EXPECT_EQ(i % 12 + 1, frames[static_cast<std::size_t>(i)]) << i;
        // Over once: a tick that arrives before the close does not close again.
        EXPECT_FALSE(animation.step(c.versionKnown));
    }
}

TEST_F(To32Notice, ClosesAtTick34WithAVersionAnd134WithoutAndTheFramesWrap) {
    struct Case {
        const wchar_t* version;
        int ticks;
    };
    for (const Case& c : {Case{L"9.1.2", 34}, Case{L"", 134}}) {
        SCOPED_TRACE(c.ticks);
        inside(model()).version_ = c.version;
        Outcome outcome;
        ZKTo32PlayerFrame* frame = open(outcome);
        ASSERT_NE(nullptr, frame);
        EXPECT_TRUE(::IsWindowEnabled(owner())) << "the notice leaves the owner usable";
        HWND shown = frame->GetHWND();
        // The icon as the user sees it, every time it changes.
        std::vector<std::wstring> shownFrames;
        ASSERT_TRUE(pumpUntil(
            [&] {
                if (outcome.finished) return true;
                const std::wstring image = findControl(shown, L"msgiconimage")->GetBkImage();
                if (shownFrames.empty() || shownFrames.back() != image) shownFrames.push_back(image);
                return false;
            },
            20000));
        EXPECT_EQ((c.ticks - 1) % 12 + 1, outcome.frame);
        // Timers never run early: the window cannot be gone before its last tick is due.
        EXPECT_GE(outcome.shownMs + 100, static_cast<DWORD>((c.ticks - 1) * LoadingAnimation::kTickMs));
        ASSERT_FALSE(shownFrames.empty());
        EXPECT_EQ(L"loading\\1.png", shownFrames.front());
        // The frames run 1..12 and start over. The poll may miss a frame when the machine
        // is slow, so the wrap shows as a lower number after a higher one, not as 12 -> 1.
        bool wrapped = false;
        int previous = 0;
        for (const std::wstring& image : shownFrames) {
            const int number = shownFrame(image);
            EXPECT_GE(number, 1);
            EXPECT_LE(number, 12);
            if (number < previous) wrapped = true;
            previous = number;
        }
        EXPECT_TRUE(wrapped);
    }
}

TEST_F(To32Notice, CloseButtonEndsItEarlyAndTheFinalCallbackStillRuns) {
    inside(model()).version_ = L"";
    Outcome outcome;
    ZKTo32PlayerFrame* frame = open(outcome);
    ASSERT_NE(nullptr, frame);
    HWND shown = frame->GetHWND();
    windriver::pump(500);
    ASSERT_TRUE(windriver::clickControl(shown, L"closebtn"));
    EXPECT_TRUE(pumpUntil([&] { return outcome.finished; }));
    // Without a version the notice would stay eight seconds by itself.
    EXPECT_LT(outcome.shownMs, 7000u);
    EXPECT_FALSE(::IsWindow(shown));

    // Escape does the same.
    Outcome second;
    ASSERT_NE(nullptr, open(second));
    windriver::pump(200);
    windriver::pressKey(box(L"ZKTo32PlayerFrame"), VK_ESCAPE);
    EXPECT_TRUE(pumpUntil([&] { return second.finished; }));
    EXPECT_LT(second.shownMs, 7000u);
}
