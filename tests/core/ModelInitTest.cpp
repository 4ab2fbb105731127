/*
 * Tests how QMDownloaderModel sets itself up: its defaults right after create, what it takes from
 * the installer's own file name and from the command line, how it refuses values outside their
 * grammar, the spare URL fallback and the singleton's lifetime across uninit. The file name is
 * split at underscores into type, package, openid, click id and a last piece. The command line is
 * a quoted, pipe-separated list of key=value pairs. Every fixture calls uninit before create, and
 * sets variant 3 again, because a file name can change the shared ProductConfig variant and that
 * change would otherwise reach the next test.
 */
#include <gtest/gtest.h>

#include "core/ProductConfig.h"
#include "core/QMDownloaderModel.h"
#include "support/ModelPeer.h"

namespace {

class ModelInit : public ::testing::Test {
protected:
    void SetUp() override {
        QMDownloaderModel::uninit();
        // A file name with a known type changes this shared variant, so each test starts from 3.
        ProductConfig::instance().setVariant(3);
        model = QMDownloaderModel::create();
    }
    void TearDown() override { QMDownloaderModel::uninit(); }
    QMDownloaderModel* model = nullptr;
};

}  // namespace

TEST_F(ModelInit, StartsWithTheRecordDefaults) {
    EXPECT_EQ(inside(model).gamePackage_, L"com.orbx.velm.gw");
    EXPECT_EQ(inside(model).openid_, L"402764");
    EXPECT_TRUE(inside(model).adSupport_);
    EXPECT_TRUE(inside(model).appStore_);
    EXPECT_EQ(inside(model).rootSetting_, -1);
    EXPECT_EQ(inside(model).generateIcon_, 1);
    EXPECT_EQ(model->downloadState(), QMDownloaderModel::kIdle);
    EXPECT_TRUE(model->gamePackages().empty());
}

TEST_F(ModelInit, FileNameSetsVariantPackageOpenidAndClickId) {
    // Traced: type "ZKPLAYER5(64)" becomes variant 5, then the package, then openid "77". Every
    // piece between the openid and the last one ("abc" and "def") is joined back with an
    // underscore into the click id. The last piece "2" is not used.
    model->initFrom(L"C:\\Users\\u\\Downloads\\ZKPLAYER5(64)_com.other.game_77_abc_def_2.exe", nullptr);
    EXPECT_EQ(ProductConfig::instance().variant(), 5);
    EXPECT_EQ(inside(model).gamePackage_, L"com.other.game");
    EXPECT_EQ(model->getOpenId(), L"77");
    EXPECT_EQ(inside(model).clickId_, L"abc_def");
}

TEST_F(ModelInit, UnknownTypeOrShortNameKeepsDefaults) {
    // With the unknown type "setup", the variant and the package keep their defaults. The openid
    // piece "55" is still taken.
    model->initFrom(L"C:\\d\\setup_x_55_1.exe", nullptr);
    EXPECT_EQ(ProductConfig::instance().variant(), 3);
    EXPECT_EQ(inside(model).gamePackage_, L"com.orbx.velm.gw");
    EXPECT_EQ(model->getOpenId(), L"55");

    QMDownloaderModel::uninit();
    model = QMDownloaderModel::create();
    // Only three pieces: the variant and the openid both keep their defaults.
    model->initFrom(L"C:\\d\\zkplayer4_com.x.y_9.exe", nullptr);  // three pieces
    EXPECT_EQ(ProductConfig::instance().variant(), 3);
    EXPECT_EQ(model->getOpenId(), L"402764");
}

TEST_F(ModelInit, EmptyOpenidPieceStillReplacesTheDefault) {
    // The two adjacent underscores give an empty openid piece, and it replaces "402764" rather
    // than being skipped.
    model->initFrom(L"C:\\d\\zkplayer9_com.orbx.velm.gw__x_1.exe", nullptr);
    EXPECT_EQ(model->getOpenId(), L"");
}

TEST_F(ModelInit, CommandLineAddsOnePackageOnlyWithAnApkUrl) {
    // The leading and trailing quotes are part of the argument text and are stripped. The entry is
    // marked as not coming from the app store.
    model->initFrom(L"C:\\d\\zkplayer9_com.orbx.velm.gw_402764_1.exe",
                    L"\"name=Velmarok|package=com.cmd.pkg|apkurl=https://h/g.apk\"");
    ASSERT_EQ(model->gamePackages().size(), 1u);
    EXPECT_EQ(model->gamePackages()[0].downloadUrl, L"https://h/g.apk");
    EXPECT_EQ(model->gamePackages()[0].package, L"com.cmd.pkg");
    EXPECT_EQ(model->gamePackages()[0].name, L"Velmarok");
    EXPECT_FALSE(model->gamePackages()[0].fromAppStore);
    EXPECT_EQ(inside(model).gamePackage_, L"com.orbx.velm.gw");  // the command line does not replace it

    QMDownloaderModel::uninit();
    model = QMDownloaderModel::create();
    // Without apkurl, name and package alone add no entry at all.
    model->initFrom(L"C:\\d\\x.exe", L"\"name=Velmarok|package=com.cmd.pkg\"");
    EXPECT_TRUE(model->gamePackages().empty());
}

// The file name and command line are outside input: a value outside its grammar never
// reaches a command line, URL or file name (a blank would add an argument).
TEST_F(ModelInit, LaunchValuesOutsideTheirGrammarsAreRefused) {
    // Each row gives the file name and the values expected after initFrom. A refused piece leaves
    // its field at the default while the other pieces are still taken. Row 1: the package has a
    // blank, so the default package stays. Row 2: the openid has a blank. Row 3: the click id
    // contains '&' and a blank, so it ends up empty. Row 4 shows that letters, digits, '-' and '.'
    // pass.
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
        QMDownloaderModel::uninit();
        model = QMDownloaderModel::create();
        model->initFrom(c.exe, nullptr);
        EXPECT_EQ(inside(model).gamePackage_, c.package) << c.exe;
        EXPECT_EQ(model->getOpenId(), c.openid) << c.exe;
        EXPECT_EQ(inside(model).clickId_, c.clickId) << c.exe;
    }

    QMDownloaderModel::uninit();
    model = QMDownloaderModel::create();
    // A package containing a blank is emptied, but the entry is kept. The name with backslashes
    // and ".." is rewritten to "_._evil" instead of being refused.
    model->initFrom(L"C:\\d\\x.exe", L"\"name=..\\..\\evil|package=com.a.b -x|apkurl=https://h/g.apk\"");
    ASSERT_EQ(model->gamePackages().size(), 1u);
    EXPECT_EQ(model->gamePackages()[0].package, L"");
    EXPECT_EQ(model->gamePackages()[0].name, L"_._evil");
    QMDownloaderModel::uninit();
    model = QMDownloaderModel::create();
    // A blank inside apkurl drops the whole entry, unlike a bad package.
    model->initFrom(L"C:\\d\\x.exe", L"\"name=V|package=com.a.b|apkurl=https://h/g.apk -o x\"");
    EXPECT_TRUE(model->gamePackages().empty());
}

TEST_F(ModelInit, SpareUrlFallsBackToTheUrl) {
    // While spareUrl_ is unset, getSpareUrl returns url_. Once it is set, it wins.
    inside(model).url_ = L"https://a";
    EXPECT_EQ(model->getSpareUrl(), L"https://a");
    inside(model).spareUrl_ = L"https://b";
    EXPECT_EQ(model->getSpareUrl(), L"https://b");
}

// The shutdown ends the model for good: whatever asks for it afterwards finds none instead
// of a new one without threads, folder or settings, and a second shutdown ends nothing.
TEST(ModelLifetime, NothingMakesAModelAfterTheShutdown) {
    QMDownloaderModel::uninit();
    EXPECT_EQ(QMDownloaderModel::instance(), nullptr);
    QMDownloaderModel* model = QMDownloaderModel::create();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(QMDownloaderModel::instance(), model);
    // A second create returns the existing instance instead of making a new one.
    EXPECT_EQ(QMDownloaderModel::create(), model);

    QMDownloaderModel::uninit();
    EXPECT_EQ(QMDownloaderModel::instance(), nullptr);
    // A second uninit in a row is harmless and still leaves no instance.
    QMDownloaderModel::uninit();
    EXPECT_EQ(QMDownloaderModel::instance(), nullptr);
}
