// The exit box's outcomes through its buttons, its close button and Escape: leaving
// reports the cancellation (seen at the local collection service) and closes the
// owner; staying gives the owner back.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <string>
#include <vector>

#include "BoxFixture.h"
#include "Testbed.h"
#include "WindowDriver.h"
#include "core/QMDownloaderModel.h"
#include "net/ZKReporter.h"
#include "support/ModelPeer.h"
#include "windows/DownloaderBox.h"
#include "windows/MessageBox.h"

using windriver::clickControl;
using windriver::findControl;
using windriver::pumpUntil;

namespace {

const std::string kUploadPath = "/collection/biz/upload";

// The "cancel_reason" of every "user_cancel" that reached the service.
std::vector<std::string> cancelReasons() {
    std::vector<std::string> reasons;
    for (const testbed::Request& post : testbed::requestsTo(kUploadPath)) {
        rapidjson::Document body;
        body.Parse(post.body.c_str(), post.body.size());
        // A body that does not parse, or is not an array of events, is skipped rather than failing
        // here.
        if (!body.IsArray()) continue;
        for (const auto& event : body.GetArray()) {
            if (std::string(event["eventKey"].GetString()) != "user_cancel") continue;
            const auto& properties = event["properties"];
            // A user_cancel without cancel_reason is recorded as "-", so a missing reason still
            // shows up as a mismatch instead of vanishing from the list.
            reasons.push_back(properties.HasMember("cancel_reason") ? properties["cancel_reason"].GetString() : "-");
        }
    }
    return reasons;
}

class ExitBox : public boxtest::BoxTest {
protected:
    static void SetUpTestSuite() {
        BoxTest::SetUpTestSuite();
        // The reporter is initialised once per process; the guard stops later runs of this suite
        // setup from initialising it again.
        static bool started = false;
        if (!started) {
            started = true;
            ZKReporter::instance().init(L"402764", L"2-0123456789abcdef0123456789abcdef");
        }
    }
    // The installer stops its reporter before it exits; so does this test.
    static void TearDownTestSuite() { ZKReporter::instance().stop(); }
    void SetUp() override {
        BoxTest::SetUp();
        testbed::reset();
        // Known texts for the Yes and No ids, so the button checks compare against fixed strings
        // whatever the loaded language table holds.
        inside(model()).languageStrings_[L"Yes"] = L"是";
        inside(model()).languageStrings_[L"No"] = L"否";
    }
    static QMDownloaderModel* model() { return QMDownloaderModel::create(); }
    HWND exitBox() const { return box(L"DownloaderBox"); }
    // The owner counts as given back only when no exit box remains and the owner is both enabled
    // and visible again.
    bool ownerBack() const {
        return exitBox() == nullptr && ::IsWindowEnabled(owner()) && ::IsWindowVisible(owner());
    }
};

}  // namespace

TEST_F(ExitBox, LeaveReportsTheReasonOfTheStateAndClosesTheOwnerWithOne) {
    struct Case {
        int state;
        const char* reason;
    };
    // States 0 and 2 both expect "normal"; only states 1 and 3 have a reason of their own here.
    for (const Case& c : {Case{1, "downloading"}, Case{3, "installed"}, Case{0, "normal"}, Case{2, "normal"}}) {
        SCOPED_TRACE(c.state);
        // A leave in the previous case closed the owner for real, so a new one is opened before
        // the next box.
        if (owner_->gone) {
            owner_ = std::make_unique<boxtest::OwnerWindow>();
            ASSERT_TRUE(owner_->open());
        }
        testbed::reset();
        showExitBox(owner(), c.state);
        HWND shown = exitBox();
        ASSERT_NE(nullptr, shown);
        windriver::pump(50);
        // The box is modal over the owner, which stays disabled while the box is shown.
        EXPECT_FALSE(::IsWindowEnabled(owner()));
        EXPECT_STREQ(L"是", findControl(shown, L"btnLeft")->GetText().GetData());
        EXPECT_STREQ(L"否", findControl(shown, L"btnRight")->GetText().GetData());
        EXPECT_STREQ(L"是", findControl(shown, L"btnSure")->GetText().GetData());

        ASSERT_TRUE(clickControl(shown, L"btnLeft"));
        // Leaving hides the owner at once, before its close arrives through the message loop.
        EXPECT_FALSE(::IsWindowVisible(owner()));
        EXPECT_TRUE(pumpUntil([&] { return owner_->gone && exitBox() == nullptr; }));
        // Exactly one WM_CLOSE, with 1 as its wParam, reaches the owner.
        EXPECT_EQ(std::vector<WPARAM>{1}, owner_->closeCodes);
        // Sent at once, not with some later batch.
        EXPECT_TRUE(pumpUntil([&] { return !cancelReasons().empty(); }, 10000));
        // Exactly one cancellation per case, since testbed::reset at the top of the loop cleared
        // the requests of earlier cases.
        EXPECT_EQ(std::vector<std::string>{c.reason}, cancelReasons());
    }
}

TEST_F(ExitBox, LeaveIsRefusedOnceTheInstallationHasStarted) {
    // Opened during the download, clicked when the installer already runs: the run must
    // not end under it. The box goes, the owner comes back with the installing notice.
    testbed::reset();
    showExitBox(owner(), 1);
    HWND shown = exitBox();
    ASSERT_NE(nullptr, shown);
    windriver::pump(50);
    // The state changes after the box was opened, so the refusal depends on the state at the
    // moment of the click.
    inside(model()).downloadState_ = QMDownloaderModel::kInstalling;
    ASSERT_TRUE(clickControl(shown, L"btnLeft"));
    EXPECT_TRUE(pumpUntil([&] { return exitBox() == nullptr; }));
    EXPECT_FALSE(owner_->gone);
    EXPECT_TRUE(owner_->closeCodes.empty());
    EXPECT_TRUE(::IsWindowVisible(owner()));
    EXPECT_TRUE(msg::isOpen(L"模拟器正在安装，请不要关闭"));
    HWND notice = nullptr;
    // The notice is found by its window class and waited for, because it may appear only after the
    // click has returned.
    ASSERT_TRUE(pumpUntil([&] { return (notice = windriver::findThreadWindow(L"MessageBoxWindow")) != nullptr; }));
    windriver::pump(100);
    ASSERT_TRUE(windriver::clickControl(notice, windriver::findControlByText(notice, L"好的")));
    EXPECT_TRUE(pumpUntil([&] { return ::IsWindowEnabled(owner()) && !msg::isOpen(L"模拟器正在安装，请不要关闭"); }));
    // The pause gives a late report time to reach the service, so an empty list really means
    // nothing was sent.
    windriver::pump(1500);
    EXPECT_TRUE(cancelReasons().empty());
    // The shared model keeps its state across tests, so it is put back to idle here.
    inside(model()).downloadState_ = QMDownloaderModel::kIdle;
}

TEST_F(ExitBox, StayCloseButtonAndEscapeGiveTheOwnerBackWithoutAReport) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because none of the lambdas captures anything.
        void (*act)(HWND box);
    };
    const Case cases[] = {
        {"btnRight", [](HWND b) { EXPECT_TRUE(windriver::clickControl(b, L"btnRight")); }},
        {"closebtn", [](HWND b) { EXPECT_TRUE(windriver::clickControl(b, L"closebtn")); }},
        {"Escape", [](HWND b) { windriver::pressKey(b, VK_ESCAPE); }},
        {"btnSure", [](HWND b) {
             // Its bar is hidden in the markup; shown, it answers like btnRight.
             windriver::findControl(b, L"bottombar2")->SetVisible(true);
             windriver::pump(50);
             EXPECT_TRUE(windriver::clickControl(b, L"btnSure"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        showExitBox(owner(), 1);
        ASSERT_NE(nullptr, exitBox());
        windriver::pump(50);
        ::ShowWindow(owner(), SW_HIDE);  // as if it had been hidden meanwhile: it is shown again
        c.act(exitBox());
        EXPECT_TRUE(pumpUntil([&] { return ownerBack(); }));
        EXPECT_TRUE(owner_->closeCodes.empty());
    }
    // notify() pushes out anything queued, so after the pause a report from any of the four cases
    // would have arrived.
    ZKReporter::instance().notify();
    windriver::pump(1000);
    EXPECT_TRUE(cancelReasons().empty());
}

TEST_F(ExitBox, ASecondBoxReplacesTheFirstAndTheOwnerWaitsForIt) {
    inside(model()).languageStrings_.clear();  // ids without text show the id
    showExitBox(owner(), 1);
    windriver::pump(50);
    // The second call, with state 3, replaces the first box: one DownloaderBox remains and the
    // owner stays disabled.
    showExitBox(owner(), 3);
    windriver::pump(200);
    EXPECT_EQ(1, countWindows(L"DownloaderBox"));
    EXPECT_FALSE(::IsWindowEnabled(owner()));
    HWND shown = exitBox();
    ASSERT_NE(nullptr, shown);
    // With the language table cleared, the buttons show the raw ids.
    EXPECT_STREQ(L"Yes", findControl(shown, L"btnLeft")->GetText().GetData());
    EXPECT_STREQ(L"No", findControl(shown, L"btnRight")->GetText().GetData());
    ASSERT_TRUE(clickControl(shown, L"btnRight"));
    EXPECT_TRUE(pumpUntil([&] { return ownerBack(); }));
}
