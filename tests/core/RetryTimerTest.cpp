// The one-second wait for the installer URL. The tick count lives for the whole process,
// so each case runs in a process of its own (see CMakeLists.txt).
#include <gtest/gtest.h>

#include "CoreTestSupport.h"
#include "Testbed.h"
#include "core/ProductConfig.h"
#include "core/QMDownloaderModel.h"
#include "support/ModelPeer.h"
#include "support/TempDir.h"

namespace {

class RetryTimer : public ::testing::Test {
protected:
    void SetUp() override {
        core_test::ensureDispatcher();
        testbed::reset();
        ProductConfig::instance().setVariant(3);
        fresh();
    }
    void TearDown() override { QMDownloaderModel::uninit(); }
    void fresh() {
        QMDownloaderModel::uninit();
        model = QMDownloaderModel::create();
        inside(model).seams_.appDataDir = dir.path();
        inside(model).installDir_ = dir.file(L"game");
        inside(model).version_ = L"9.0.1";
        outcome.clear();
        model->installerReadyCallback = [this] { done("ready"); };
        model->downloadFailedCallback = [this] { done("failed"); };
    }
    void done(const char* what) {
        outcome = what;
        ticksAtOutcome = QMDownloaderModel::retryTickCount();
    }
    bool wait() { return core_test::pumpUntil([this] { return !outcome.empty(); }, 60000); }

    testing_support::TempDir dir;
    QMDownloaderModel* model = nullptr;
    std::string outcome;
    unsigned ticksAtOutcome = 0;
};

}  // namespace

TEST_F(RetryTimer, UrlArrivingDuringTheWaitIsUsedOnTheNextTick) {
    model->startDownloadPlayerEx();
    EXPECT_EQ(model->downloadState(), QMDownloaderModel::kDownloading);
    ASSERT_TRUE(core_test::pumpUntil([] { return QMDownloaderModel::retryTickCount() == 2; }, 10000));
    inside(model).url_ = testbed::wide(testbed::base() + "/cdn/velmarok/308796ccff3ba14a13b635ea7febd055.exe");
    ASSERT_TRUE(wait());
    EXPECT_EQ(outcome, "ready");
    EXPECT_EQ(ticksAtOutcome, 3u);
    EXPECT_EQ(testbed::journal().size(), 1u);
    // The timer is gone: no more ticks.
    core_test::pumpUntil([] { return false; }, 2500);
    EXPECT_EQ(QMDownloaderModel::retryTickCount(), 3u);
}

TEST_F(RetryTimer, FallsBackToTheFixedInstallerOnTheFourthTickThenAtOnce) {
    model->startDownloadPlayerEx();
    ASSERT_TRUE(wait());
    EXPECT_EQ(ticksAtOutcome, 4u);
    EXPECT_EQ(inside(model).url_, ProductConfig::instance().defaultInstallerUrl());
    EXPECT_EQ(model->getSpareUrl(), inside(model).url_);
    const auto requests = testbed::journal();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].path, "/download/release/zkinst9.0.exe");

    // A second wait in the same run does not wait again; with no version from the
    // configuration either, the installer still gets a name of its own.
    fresh();
    inside(model).version_.clear();
    model->startDownloadPlayerEx();
    ASSERT_TRUE(wait());
    EXPECT_EQ(ticksAtOutcome, 5u);
    EXPECT_NE(model->getVersion(), L"");
    EXPECT_NE(model->installerPath(), inside(model).installDir_ + L"\\zkinst_.exe");
}
