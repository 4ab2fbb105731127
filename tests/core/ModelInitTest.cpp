#include <gtest/gtest.h>

#include "core/ProductConfig.h"
#include "core/QMDownloaderModel.h"

namespace {

class ModelInit : public ::testing::Test {
protected:
    void SetUp() override {
        QMDownloaderModel::destroyInstance();
        ProductConfig::instance().setVariant(3);
        model = QMDownloaderModel::instance();
    }
    void TearDown() override { QMDownloaderModel::destroyInstance(); }
    QMDownloaderModel* model = nullptr;
};

}  // namespace

TEST_F(ModelInit, StartsWithTheRecordDefaults) {
    EXPECT_EQ(model->gamePackage_, L"com.orbx.velm.gw");
    EXPECT_EQ(model->openid_, L"402764");
    EXPECT_TRUE(model->adSupport_);
    EXPECT_TRUE(model->appStore_);
    EXPECT_EQ(model->rootSetting_, -1);
    EXPECT_EQ(model->generateIcon_, 1);
    EXPECT_EQ(model->downloadState_, 0u);
    EXPECT_TRUE(model->gamePackages_.empty());
}

TEST_F(ModelInit, FileNameSetsVariantPackageOpenidAndClickId) {
    model->initFrom(L"C:\\Users\\u\\Downloads\\ZKPLAYER5(64)_com.other.game_77_abc_def_2.exe", nullptr);
    EXPECT_EQ(ProductConfig::instance().variant(), 5);
    EXPECT_EQ(model->gamePackage_, L"com.other.game");
    EXPECT_EQ(model->getOpenId(), L"77");
    EXPECT_EQ(model->clickId_, L"abc_def");
}

TEST_F(ModelInit, UnknownTypeOrShortNameKeepsDefaults) {
    model->initFrom(L"C:\\d\\setup_x_55_1.exe", nullptr);
    EXPECT_EQ(ProductConfig::instance().variant(), 3);
    EXPECT_EQ(model->gamePackage_, L"com.orbx.velm.gw");
    EXPECT_EQ(model->getOpenId(), L"55");

    QMDownloaderModel::destroyInstance();
    model = QMDownloaderModel::instance();
    model->initFrom(L"C:\\d\\zkplayer4_com.x.y_9.exe", nullptr);  // three pieces
    EXPECT_EQ(ProductConfig::instance().variant(), 3);
    EXPECT_EQ(model->getOpenId(), L"402764");
}

TEST_F(ModelInit, EmptyOpenidPieceStillReplacesTheDefault) {
    model->initFrom(L"C:\\d\\zkplayer9_com.orbx.velm.gw__x_1.exe", nullptr);
    EXPECT_EQ(model->getOpenId(), L"");
}

TEST_F(ModelInit, CommandLineAddsOnePackageOnlyWithAnApkUrl) {
    model->initFrom(L"C:\\d\\zkplayer9_com.orbx.velm.gw_402764_1.exe",
                    L"\"name=Velmarok|package=com.cmd.pkg|apkurl=https://h/g.apk\"");
    ASSERT_EQ(model->gamePackages_.size(), 1u);
    EXPECT_EQ(model->gamePackages_[0].downloadUrl, L"https://h/g.apk");
    EXPECT_EQ(model->gamePackages_[0].package, L"com.cmd.pkg");
    EXPECT_EQ(model->gamePackages_[0].name, L"Velmarok");
    EXPECT_FALSE(model->gamePackages_[0].fromAppStore);
    EXPECT_EQ(model->gamePackage_, L"com.orbx.velm.gw");  // the command line does not replace it

    QMDownloaderModel::destroyInstance();
    model = QMDownloaderModel::instance();
    model->initFrom(L"C:\\d\\x.exe", L"\"name=Velmarok|package=com.cmd.pkg\"");
    EXPECT_TRUE(model->gamePackages_.empty());
}

// The file name and command line are outside input: a value outside its grammar never
// reaches a command line, URL or file name (a blank would add an argument).
TEST_F(ModelInit, LaunchValuesOutsideTheirGrammarsAreRefused) {
    const struct {
        const wchar_t* exe;
        const wchar_t* package;
        const wchar_t* openid;
        const wchar_t* clickId;
    } cases[] = {
        {L"C:\\d\\zkplayer9_com.other.game -silence_77_abc_1.exe", L"com.orbx.velm.gw", L"77", L"abc"},
        {L"C:\\d\\zkplayer9_com.other.game_77 -path=D_abc_1.exe", L"com.other.game", L"402764", L"abc"},
        {L"C:\\d\\zkplayer9_com.other.game_77_abc&n=1 x_1.exe", L"com.other.game", L"77", L""},
        {L"C:\\d\\zkplayer9_com.other.game_Ch-7.a_A-b.9_1.exe", L"com.other.game", L"Ch-7.a", L"A-b.9"},
    };
    for (const auto& c : cases) {
        QMDownloaderModel::destroyInstance();
        model = QMDownloaderModel::instance();
        model->initFrom(c.exe, nullptr);
        EXPECT_EQ(model->gamePackage_, c.package) << c.exe;
        EXPECT_EQ(model->getOpenId(), c.openid) << c.exe;
        EXPECT_EQ(model->clickId_, c.clickId) << c.exe;
    }

    QMDownloaderModel::destroyInstance();
    model = QMDownloaderModel::instance();
    model->initFrom(L"C:\\d\\x.exe", L"\"name=..\\..\\evil|package=com.a.b -x|apkurl=https://h/g.apk\"");
    ASSERT_EQ(model->gamePackages_.size(), 1u);
    EXPECT_EQ(model->gamePackages_[0].package, L"");
    EXPECT_EQ(model->gamePackages_[0].name, L"_._evil");
    QMDownloaderModel::destroyInstance();
    model = QMDownloaderModel::instance();
    model->initFrom(L"C:\\d\\x.exe", L"\"name=V|package=com.a.b|apkurl=https://h/g.apk -o x\"");
    EXPECT_TRUE(model->gamePackages_.empty());
}

TEST_F(ModelInit, SpareUrlFallsBackToTheUrl) {
    model->url_ = L"https://a";
    EXPECT_EQ(model->getSpareUrl(), L"https://a");
    model->spareUrl_ = L"https://b";
    EXPECT_EQ(model->getSpareUrl(), L"https://b");
}
