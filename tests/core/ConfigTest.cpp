// The configuration service's answers and what reaches the model from them; hostile
// values stay out of file names and command lines.
#include <gtest/gtest.h>

#include "core/EmulatorVariant.h"
#include "core/ProductConfig.h"
#include "core/QMDownloaderModel.h"
#include "core/SafeValues.h"
#include "support/ModelPeer.h"

namespace {

// Each test starts by ending any model an earlier test left, so create() always builds a fresh
// one; variant 3 is the one whose "dud9" member the variant test expects by default.
class Config : public ::testing::Test {
protected:
    void SetUp() override {
        QMDownloaderModel::uninit();
        ProductConfig::instance().setVariant(3);
        model = QMDownloaderModel::create();
    }
    // Restores variant 3 because a test that switches it, such as the variant test below, would
    // otherwise pass that variant on to later tests.
    void TearDown() override {
        QMDownloaderModel::uninit();
        ProductConfig::instance().setVariant(3);
    }
    // Tests that call uninit() must call create() again before using this pointer.
    QMDownloaderModel* model = nullptr;
    // Parsers add records here and never clear it, so counts include earlier calls within the same
    // test unless it is cleared.
    std::vector<GameApkInfo> packages;
};

}  // namespace

// A number gameid becomes the text "77", an apk url makes the record not come from the app store,
// and blockAds 0 leaves ads on; the package fills both the launch package and the app to run.
TEST_F(Config, DataFormFillsTheModelAndOneRecord) {
    model->_initAppInfoForCN(R"({"data":{"packageName":"com.orbx.velm.gw2","installFileName":"Velmarok",
        "installApkUrl":"https://h/a.apk","playerLoadingBgV":"https://h/v.png","playerLoadingBgH":"https://h/h.png",
        "startupTitle":"\u7ef4\u5c14\u9a6c","desktopGameIco":"https://h/i.ico","desktopGameName":"Velmarok",
        "generateIcon":0,"installBg":"https://h/bg.png","resolution":"1920x1080","gameid":77,"cleanmodel":1,
        "blockAds":0,"xapk":1}})",
                             packages);
    ASSERT_EQ(packages.size(), 1u);
    const GameApkInfo& r = packages[0];
    EXPECT_EQ(r.package, L"com.orbx.velm.gw2");
    EXPECT_EQ(r.name, L"Velmarok");
    EXPECT_EQ(r.downloadUrl, L"https://h/a.apk");
    EXPECT_FALSE(r.fromAppStore);
    EXPECT_EQ(r.resolution, L"1920x1080");
    EXPECT_EQ(r.gameId, L"77");
    EXPECT_TRUE(r.xapk);
    EXPECT_EQ(inside(model).gamePackage_, L"com.orbx.velm.gw2");
    EXPECT_EQ(inside(model).appToRun_, L"com.orbx.velm.gw2");
    EXPECT_EQ(inside(model).emulatorTitle_, L"\x7ef4\x5c14\x9a6c");
    EXPECT_EQ(inside(model).portraitLoadingUrl_, L"https://h/v.png");
    EXPECT_EQ(inside(model).landscapeLoadingUrl_, L"https://h/h.png");
    EXPECT_EQ(inside(model).shortcutName_, L"Velmarok");
    EXPECT_EQ(inside(model).generateIcon_, 0);
    EXPECT_TRUE(inside(model).cleanModel_);
    EXPECT_TRUE(inside(model).adSupport_);
    EXPECT_EQ(inside(model).backgroundUrl_, L"https://h/bg.png");
}

TEST_F(Config, DataFormDefaultsAndWrongTypes) {
    // No blockAds: ads off. No apk url: the app store. Wrong types count as absent.
    model->_initAppInfoForCN(R"({"data":{"packageName":"com.a.b","gameid":"12","cleanmodel":"1","blockAds":"0"}})",
                             packages);
    ASSERT_EQ(packages.size(), 1u);
    EXPECT_TRUE(packages[0].fromAppStore);
    // Under the data form a gameid given as a string is dropped, whereas the result form below
    // accepts "11" as a string.
    EXPECT_EQ(packages[0].gameId, L"");
    EXPECT_FALSE(inside(model).cleanModel_);
    EXPECT_FALSE(inside(model).adSupport_);

    // No package: no record, the launch package stays.
    packages.clear();
    // A new model is needed because the call above already set the launch package to "com.a.b".
    QMDownloaderModel::uninit();
    model = QMDownloaderModel::create();
    model->_initAppInfoForCN(R"({"data":{"installApkUrl":"https://h/a.apk"}})", packages);
    EXPECT_TRUE(packages.empty());
    // The default launch package a new model starts with.
    EXPECT_EQ(inside(model).gamePackage_, L"com.orbx.velm.gw");
}

TEST_F(Config, MalformedAnswersChangeNothing) {
    // These cover an empty answer, text that is not JSON, a top-level array, a non-object "data",
    // a missing "data", truncated JSON and a "result" that is not a list; every parser gets every
    // one of them.
    const char* answers[] = {"", "not json", "[1,2]", R"({"data":5})", R"({"nodata":{}})",
                             "{\"data\":{\"packageName\":\"com.a.b\"", R"({"result":"x"})"};
    for (const char* answer : answers) {
        model->_initAppInfoForCN(answer, packages);
        model->parseGameList(answer, packages);
        model->parseLaunchSettings(answer);
    }
    EXPECT_TRUE(packages.empty());
    EXPECT_EQ(inside(model).gamePackage_, L"com.orbx.velm.gw");
    EXPECT_TRUE(inside(model).adSupport_);
    // -1 means no root setting was read; the result-form test shows a read "false" becomes 0.
    EXPECT_EQ(inside(model).rootSetting_, -1);
    // A huge string is taken as text, nothing more.
    const std::string huge(2 * 1024 * 1024, 'a');
    model->_initAppInfoForCN("{\"data\":{\"startupTitle\":\"" + huge + "\"}}", packages);
    // The title is all ASCII, so its wide length equals the 2 MiB byte count of the answer text.
    EXPECT_EQ(inside(model).emulatorTitle_.size(), huge.size());
}

TEST_F(Config, HostileValuesStayOutOfPathsAndCommandLines) {
    model->_initAppInfoForCN(R"({"data":{"packageName":"com.a.b\" -x \"evil","installFileName":"..\\..\\Windows\\evil.exe",
        "desktopGameName":"C:\\Users\\Public\\Desktop\\x","resolution":"1920x1080 && calc"}})",
                             packages);
    // A quote and blanks in the package fail the package rule, so the whole record is refused and
    // not just that one field.
    EXPECT_TRUE(packages.empty());                          // the package was refused
    EXPECT_EQ(inside(model).gamePackage_, L"com.orbx.velm.gw");   // and the launch package kept
    EXPECT_TRUE(safe::isFileName(inside(model).shortcutName_)) << inside(model).shortcutName_;

    model->_initAppInfoForCN(R"({"data":{"packageName":"com.a.b","installFileName":"../../evil","desktopGameName":"<>|",
        "resolution":"1280*720"}})",
                             packages);
    ASSERT_EQ(packages.size(), 1u);
    // "../../evil" gets the same change toFileName makes to "..\\..\\evil.exe" in the grammar test
    // below.
    EXPECT_EQ(packages[0].name, L"_._evil");
    // The "w*h" form passes the resolution rule, as the grammar table shows for "1280*720,240".
    EXPECT_EQ(packages[0].resolution, L"1280*720");
    EXPECT_EQ(inside(model).shortcutName_, L"com.a.b");  // nothing usable left: the package's name

    // A run app containing a blank is refused, leaving the package set above, while the shortcut
    // name has its backslash turned into "_".
    model->parseLaunchSettings(R"({"runapp":"com.x.y --evil","shortcutname":"a\\b"})");
    EXPECT_EQ(inside(model).appToRun_, L"com.a.b");
    EXPECT_EQ(inside(model).shortcutName_, L"a_b");
}

TEST(SafeValues, Grammars) {
    // Each row gives a text and whether it passes the file name, Android package and resolution
    // rules. "lpt1.txt" is a package but not a file name. "com", "com.1abc" and "com._a" are not
    // packages. A trailing dot or blank, or an empty text, fails the file name rule.
    struct { const wchar_t* text; bool fileName, package, resolution; } cases[] = {
        {L"com.orbx.velm.gw", true, true, false},
        {L"Velmarok", true, false, false},
        {L"com", true, false, false},
        {L"com.1abc", true, false, false},
        {L"com._a", true, false, false},
        {L"com.a_b.C9", true, true, false},
        {L"a..b", false, false, false},
        {L"..", false, false, false},
        {L"a\\b", false, false, false},
        {L"a/b", false, false, false},
        {L"C:x", false, false, false},
        {L"CON", false, false, false},
        {L"lpt1.txt", false, true, false},
        {L"name.", false, false, false},
        {L"\x7ef4\x5c14", true, false, false},
        {L"1920x1080", true, false, true},
        {L"1280*720,240", false, false, true},
        {L"x", true, false, false},
        {L"1920x1080 ", false, false, false},
        {L"", false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(safe::isFileName(c.text), c.fileName) << c.text;
        EXPECT_EQ(safe::isAndroidPackage(c.text), c.package) << c.text;
        EXPECT_EQ(safe::isResolution(c.text), c.resolution) << c.text;
    }
    EXPECT_EQ(safe::toFileName(L"..\\..\\evil.exe"), L"_._evil.exe");
    // A reserved device name, or a text made only of separators, leaves nothing, which is when a
    // caller falls back to another name.
    EXPECT_EQ(safe::toFileName(L"CON"), L"");
    EXPECT_EQ(safe::toFileName(L"///"), L"");
}

TEST_F(Config, ResultFormListAndLaunchSettings) {
    // The entry with only a gamename gives no record, the one with only a gameid gives one, and
    // the bare 5 is skipped. xapk "1" counts as true but "true" does not.
    const std::string answer = R"({"result":[
        {"app_download_url":"https://h/1.apk","app_package_name":"com.a.one","gamename":"One","game_slt_url":"https://h/1.png",
         "resolution":"1280x720","gameid":"11","xapk":"1","from_appstore":"0"},
        {"gamename":"nothing to fetch"},
        {"gameid":"22","xapk":"true"}, 5],
        "launch_h":"https://h/h.png","launch_V":"https://h/v.png","title":"T","runapp":"com.a.one","qqlink":"https://q",
        "shortcutname":"One","shortcuturl":"https://h/1.ico","heapsize":"512m","ad":0,"cleanmodel":1,"runappstore":0,"root":false})";
    model->parseGameList(answer, packages);
    model->parseLaunchSettings(answer);
    ASSERT_EQ(packages.size(), 2u);
    EXPECT_EQ(packages[0].package, L"com.a.one");
    EXPECT_EQ(packages[0].gameId, L"11");
    EXPECT_TRUE(packages[0].xapk);
    EXPECT_FALSE(packages[0].fromAppStore);
    EXPECT_EQ(packages[1].gameId, L"22");
    EXPECT_FALSE(packages[1].xapk);
    // The list form does not touch the launch package, unlike the data form's packageName.
    EXPECT_EQ(inside(model).gamePackage_, L"com.orbx.velm.gw");
    EXPECT_EQ(inside(model).landscapeLoadingUrl_, L"https://h/h.png");
    EXPECT_EQ(inside(model).appToRun_, L"com.a.one");
    EXPECT_EQ(inside(model).heapSize_, L"512m");
    // Here the key is "ad" and 0 means no ads, the reverse of the data form's blockAds.
    EXPECT_FALSE(inside(model).adSupport_);
    EXPECT_TRUE(inside(model).cleanModel_);
    EXPECT_FALSE(inside(model).appStore_);
    EXPECT_EQ(inside(model).rootSetting_, 0);
}

TEST_F(Config, VariantPropertiesChooseTheVariantsMember) {
    const std::string document = R"({"dud5":{"ver":"5.1","url":"u5","url_spare":"s5","vershow":"5.1s"},
        "dud9":{"ver":"9.0","url":"u9","vershow":"9s"},"dud4":{"ver":7}})";
    model->applyVariantProperties(document);
    // Under variant 3 the "dud9" member is used; it has no url_spare, so the spare url stays empty
    // and getSpareUrl() falls back to the main url.
    EXPECT_EQ(inside(model).url_, L"u9");
    EXPECT_EQ(inside(model).spareUrl_, L"");
    EXPECT_EQ(model->getSpareUrl(), L"u9");
    EXPECT_EQ(inside(model).version_, L"9.0");
    // The "dud5" url is kept whatever the variant is.
    EXPECT_EQ(inside(model).dud5Url_, L"u5");

    ProductConfig::instance().setVariant(EmulatorVariant::kCompatible32Bit);
    model->applyVariantProperties(document);
    // The 32-bit compatible variant takes its url, spare url and shown version from "dud5".
    EXPECT_EQ(inside(model).url_, L"u5");
    EXPECT_EQ(inside(model).spareUrl_, L"s5");
    EXPECT_EQ(inside(model).versionShow_, L"5.1s");

    // The fixed installer URL in use: no document, and variant 4 ends with no URL.
    model->applyVariantProperties(std::string());
    // An empty document leaves the url taken from the document above.
    EXPECT_EQ(inside(model).url_, L"u5");
    // A fresh model, still under the 32-bit compatible variant, whose url_ was set directly rather
    // than from a document.
    QMDownloaderModel::uninit();
    model = QMDownloaderModel::create();
    inside(model).url_ = L"defined";
    model->applyVariantProperties(std::string());
    EXPECT_EQ(inside(model).url_, L"");
}

// The configuration worker publishes the installer's url and version together: a
// download started while it runs never sees a url without its version (that would
// fetch "zkinst_.exe").
TEST_F(Config, InstallerUrlIsNeverSeenWithoutItsVersion) {
    // The race is timing-dependent, so it is tried 300 times, each on a fresh model.
    for (int round = 0; round < 300; ++round) {
        QMDownloaderModel::uninit();
        model = QMDownloaderModel::create();
        inside(model).openid_ = L"1";  // no game configuration to fetch
        // The worker runs the model's own player-url fetch, just as a real start does.
        Runable* task = makeMemberFuncRunable(model, &QMDownloaderModel::_threadGetPlayerUrl);
        ASSERT_TRUE(inside(model).configWorker_.start(task));
        bool seen = false;
        // The loop polls without pausing and keeps going after the worker ends until the url has
        // been seen, so every round checks at least once.
        while (inside(model).configWorker_.isRunning() || !seen) {
            if (!model->hasInstallerUrl()) continue;
            seen = true;
            // ASSERT returns from the whole test at the first round that shows a url with an empty
            // version.
            ASSERT_NE(model->getVersion(), L"") << "round " << round;
        }
        // The worker is stopped within 5000 ms before the next round's uninit() destroys the model
        // it uses.
        inside(model).configWorker_.stop(5000);
    }
}
