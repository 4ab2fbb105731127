// The download's progress: at most one post a second, the stand-in total for a missing
// size, the percentage and the logged duration.
#include <gtest/gtest.h>

#include "CoreTestSupport.h"
#include "core/QMDownloaderModel.h"
#include "support/ModelPeer.h"

namespace {

struct Seen {
    int percent, done, total;
    bool operator==(const Seen& o) const { return percent == o.percent && done == o.done && total == o.total; }
};

}  // namespace

TEST(Progress, ThrottledPostsAndUnknownTotals) {
    core_test::ensureDispatcher();
    QMDownloaderModel::uninit();
    QMDownloaderModel* model = QMDownloaderModel::create();
    std::vector<Seen> seen;
    model->progressCallback = [&](int percent, int done, int total) { seen.push_back({percent, done, total}); };

    inside(model).lastProgressTick_ = 0;
    EXPECT_TRUE(model->onDownloadProgress(nullptr, 0, 1000, -1));
    EXPECT_TRUE(model->onDownloadProgress(nullptr, 0, 2000, -1));  // within the second: dropped
    inside(model).lastProgressTick_ = GetTickCount() - 1000;
    EXPECT_TRUE(model->onDownloadProgress(nullptr, 0, 300000000, -1));
    inside(model).lastProgressTick_ = GetTickCount() - 1000;
    EXPECT_TRUE(model->onDownloadProgress(nullptr, 0, 5242880, 10485760));
    core_test::pumpUntil([&] { return seen.size() >= 3; }, 5000);
    core_test::pumpUntil([] { return false; }, 200);
    EXPECT_EQ(seen, (std::vector<Seen>{{0, 1000, 300000000}, {99, 300000000, 300001024}, {50, 5242880, 10485760}}));
    EXPECT_EQ(inside(model).percent_, 50);

    // More than the assumed size: past 100, as the window has always been told.
    model->onProgressStep(11534336, 10485760);
    EXPECT_EQ(seen.back().percent, 110);
    model->onProgressStep(5, 0);
    EXPECT_EQ(seen.back().percent, 0);
    QMDownloaderModel::uninit();
}

TEST(Progress, DurationIsLoggedInWholeHalfMinutes) {
    EXPECT_EQ(QMDownloaderModel::elapsedForLog(0), 0u);
    EXPECT_EQ(QMDownloaderModel::elapsedForLog(999), 0u);
    EXPECT_EQ(QMDownloaderModel::elapsedForLog(1000), 30u);
    EXPECT_EQ(QMDownloaderModel::elapsedForLog(30999), 30u);
    EXPECT_EQ(QMDownloaderModel::elapsedForLog(31000), 60u);
}
