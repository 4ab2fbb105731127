// The 32-bit notice: its animation runs through the twelve frames and round again, it
// closes itself after about two seconds when a version is known and eight otherwise,
// and closed early by the user it still runs its final callback.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "BoxFixture.h"
#include "WindowDriver.h"
#include "core/QMDownloaderModel.h"
#include "support/ModelPeer.h"
#include "windows/ZKTo32PlayerFrame.h"

using windriver::findControl;
using windriver::pumpUntil;

namespace {

class To32Notice : public boxtest::BoxTest {
protected:
    struct Outcome {
        bool finished = false;
        int elapsedMs = 0;
        int frame = 0;
    };
    // Opens the notice over the owner as the main window does.
    ZKTo32PlayerFrame* open(Outcome& outcome) {
        auto* frame = new ZKTo32PlayerFrame();
        if (frame->Create(owner(), L"", 0, 0) == nullptr) {
            delete frame;
            return nullptr;
        }
        frame->deleteWithWindow();
        frame->setFinalCallback([frame, &outcome] {
            outcome.finished = true;
            outcome.elapsedMs = frame->elapsedMs();
            outcome.frame = frame->frame();
        });
        frame->CenterWindow();
        frame->ShowWindow(true, true);
        return frame;
    }
    static QMDownloaderModel* model() { return QMDownloaderModel::create(); }
};

}  // namespace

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
        EXPECT_EQ(c.ticks * ZKTo32PlayerFrame::kTickMs, outcome.elapsedMs);
        EXPECT_EQ((c.ticks - 1) % 12 + 1, outcome.frame);
        ASSERT_FALSE(shownFrames.empty());
        EXPECT_EQ(L"loading\\1.png", shownFrames.front());
        // The frames run 1..12 and start over. The poll may miss a frame when the machine
        // is slow, so the wrap shows as a lower number after a higher one, not as 12 -> 1.
        bool wrapped = false;
        int previous = 0;
        for (const std::wstring& image : shownFrames) {
            int number = 0;
            ASSERT_EQ(1, swscanf(image.c_str(), L"loading\\%d.png", &number)) << image;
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
    EXPECT_GT(outcome.elapsedMs, 0);
    EXPECT_LT(outcome.elapsedMs, 2000);
    EXPECT_FALSE(::IsWindow(shown));

    // Escape does the same.
    Outcome second;
    ASSERT_NE(nullptr, open(second));
    windriver::pump(200);
    windriver::pressKey(box(L"ZKTo32PlayerFrame"), VK_ESCAPE);
    EXPECT_TRUE(pumpUntil([&] { return second.finished; }));
    EXPECT_LT(second.elapsedMs, 2000);
}
