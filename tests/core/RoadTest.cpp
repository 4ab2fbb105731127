// The installer's road without windows, against the local test service and the stand-in
// emulator programs: configuration, download through its three attempts, verification,
// installation, game settings, pictures, conversion reports and shortcut.
#include <gtest/gtest.h>

#include <objbase.h>
#include <shlobj.h>

#include "BuildSettings.h"
#include "CoreTestSupport.h"
#include "Testbed.h"
#include "core/ProductConfig.h"
#include "core/QMDownloaderModel.h"
#include "platform/UFile.h"
#include "platform/SysLog.h"
#include "support/FileBytes.h"
#include "support/ModelPeer.h"
#include "support/TempDir.h"

using testing_support::TempDir;

namespace {

// The path the configuration answer points the main URL at. The test service serves an installer
// here that the verification accepts.
const std::string kDefinedPath = "/cdn/velmarok/308796ccff3ba14a13b635ea7febd055.exe";
// The spare URL's path, used as the second download attempt.
const std::string kSparePath = "/download/release/zkplayer9_setup.exe";

// Runs the model's download, install and report steps against the local test service. SetUp clears
// the service's rules and journal, the singleton, the variant and the cached installer path, so
// nothing carries over from an earlier test. The four callbacks only record what the window would
// be told, and waitFor polls that record.
class Road : public ::testing::Test {
protected:
    void SetUp() override {
        CoInitialize(nullptr);
        core_test::ensureDispatcher();
        testbed::reset();
        QMDownloaderModel::uninit();
        ProductConfig::instance().setVariant(3);
        // Empty, so installerPath falls back to the install folder unless a test sets a cached
        // path.
        ProductConfig::instance().setCachedInstallerPath(std::wstring());
        model = QMDownloaderModel::create();
        appData = dir.file(L"appdata");
        CreateDirectoryW(appData.c_str(), nullptr);
        CreateDirectoryW((appData + L"\\zkdownloader").c_str(), nullptr);
        // Redirects the zkdownloader files, such as cachepath.data and the background picture,
        // into the temporary folder.
        inside(model).seams_.appDataDir = appData;
        inside(model).installDir_ = dir.file(L"velmarok\\game");
        // Fixes the installer's file name to zkinst_9.0.1.exe, which the checks below expect.
        inside(model).version_ = L"9.0.1";
        model->installerReadyCallback = [this] { outcome = "ready"; };
        model->downloadFailedCallback = [this] { outcome = "failed"; };
        model->installFinishedCallback = [this](bool ok) { outcome = ok ? "installed" : "not installed"; };
        // The percentage and the tick of each post, for the once-a-second checks.
        model->progressCallback = [this](int percent, int, int) {
            progress.push_back(percent);
            progressTicks.push_back(GetTickCount());
        };
    }
    void TearDown() override {
        QMDownloaderModel::uninit();
        CoUninitialize();
    }
    // Stops at the first outcome of any kind. A different outcome, or the timeout, makes it return
    // false. The caller streams outcome so that a mismatch shows what came instead.
    bool waitFor(const std::string& what, unsigned ms = 60000) {
        const bool done = core_test::pumpUntil([&] { return !outcome.empty(); }, ms);
        return done && outcome == what;
    }
    // Keeps the request paths that start with prefix, in the order the service got them. Passing
    // "/" keeps them all.
    std::vector<std::string> pathsOf(const std::vector<testbed::Request>& requests, const std::string& prefix) {
        std::vector<std::string> paths;
        for (const auto& r : requests) {
            if (r.path.compare(0, prefix.size(), prefix) == 0) paths.push_back(r.path);
        }
        return paths;
    }

    TempDir dir;
    std::wstring appData;
    QMDownloaderModel* model = nullptr;
    std::string outcome;
    std::vector<int> progress;
    std::vector<DWORD> progressTicks;
};

}  // namespace

TEST_F(Road, ConfigurationWithWinInetThenLibcurl) {
    model->initFrom(L"C:\\d\\zkplayer9_com.orbx.velm.gw_402764_abc_1.exe", nullptr);
    // Set again after initFrom, so the temporary folder is what the configuration step writes to.
    inside(model).seams_.appDataDir = appData;
    RemoveDirectoryW((appData + L"\\zkdownloader").c_str());  // a profile that never ran us
    std::wstring background;
    model->setBackgroundReadyCallback([&](const std::wstring& path) { background = path; });
    // The service refuses the first (WinInet) request; libcurl asks again.
    testbed::rule(R"({"path":"/dud/properties","status":503,"times":1})");
    // Called directly, so it runs on this thread and its results can be checked right after.
    model->_threadGetPlayerUrl();

    // The main URL is the publisher CDN plus the path from the answer. With no spare URL in the
    // answer, the spare URL falls back to it.
    EXPECT_EQ(inside(model).url_, std::wstring(settings::kPublisherCdn) + testbed::wide(kDefinedPath));
    EXPECT_EQ(model->getSpareUrl(), inside(model).url_);
    const auto asked = testbed::requestsTo("/dud/properties");
    // The first request got the 503. The second one carries the openid and the package from the
    // file name.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].query, "openid=402764&packageName=com.orbx.velm.gw");
    ASSERT_EQ(model->gamePackages().size(), 1u);
    EXPECT_EQ(model->gamePackages()[0].resolution, L"1920x1080");
    EXPECT_EQ(inside(model).shortcutName_, L"Velmarok");
    EXPECT_TRUE(inside(model).adSupport_);
    // The background is saved as <openid>_bg.jpg in zkdownloader. That folder was removed above,
    // so the model must create it again.
    EXPECT_EQ(background, appData + L"\\zkdownloader\\402764_bg.jpg");
}

TEST_F(Road, ApkUrlOnTheCommandLineSkipsTheGameConfiguration) {
    // An apkurl on the command line means the properties request is never made, so no shortcut
    // name is learned.
    model->initFrom(L"C:\\d\\zkplayer9_com.orbx.velm.gw_402764_1.exe",
                    L"\"name=V|package=com.orbx.velm.gw|apkurl=https://127.0.0.1/apk/velmarok.apk\"");
    model->_threadGetPlayerUrl();
    EXPECT_TRUE(testbed::requestsTo("/dud/properties").empty());
    EXPECT_EQ(inside(model).shortcutName_, L"");
}

TEST_F(Road, DownloadTriesMainUrlSpareUrlThenLibcurl) {
    // Each case gives up to two service rules, the request paths expected in order and the
    // outcome. "times" limits how many requests a rule answers. Main fails once: the spare
    // follows. Main and spare fail: main is asked a third time. Main fails twice and spare once:
    // "failed" after exactly three requests.
    struct Case {
        const char* rules[2];
        std::vector<std::string> expected;
        const char* outcome;
    } cases[] = {
        {{nullptr, nullptr}, {kDefinedPath}, "ready"},
        {{R"({"path":"/cdn/velmarok/308796ccff3ba14a13b635ea7febd055.exe","status":500,"times":1})", nullptr},
         {kDefinedPath, kSparePath}, "ready"},
        {{R"({"path":"/cdn/velmarok/308796ccff3ba14a13b635ea7febd055.exe","status":500,"times":1})",
          R"({"path":"/download/release/zkplayer9_setup.exe","status":404,"times":1})"},
         {kDefinedPath, kSparePath, kDefinedPath}, "ready"},
        {{R"({"path":"/cdn/velmarok/308796ccff3ba14a13b635ea7febd055.exe","status":500,"times":2})",
          R"({"path":"/download/release/zkplayer9_setup.exe","status":404,"times":1})"},
         {kDefinedPath, kSparePath, kDefinedPath}, "failed"},
    };
    for (const Case& c : cases) {
        testbed::reset();
        for (const char* rule : c.rules) {
            if (rule) testbed::rule(rule);
        }
        // Removes the previous case's installer so that every case downloads instead of reusing a
        // file it finds on disk.
        DeleteFileW(model->installerPath().c_str());
        outcome.clear();
        inside(model).url_ = testbed::wide(testbed::base() + kDefinedPath);
        inside(model).spareUrl_ = testbed::wide(testbed::base() + kSparePath);
        model->realDownloadPlayer();
        EXPECT_TRUE(waitFor(c.outcome)) << outcome;
        EXPECT_EQ(pathsOf(testbed::journal(), "/"), c.expected);
        // No partial .tmp file is left in the install folder, whether the download succeeded or
        // failed.
        EXPECT_TRUE(utility::ufile::listFiles(inside(model).installDir_, L"*.tmp").empty());
    }
}

TEST_F(Road, DownloadedFileThatIsNotThePublishersIsDeletedAndNotRun) {
    inside(model).url_ = testbed::wide(testbed::base() + "/gen/5000000");  // served, but unsigned
    inside(model).spareUrl_ = inside(model).url_;
    model->realDownloadPlayer();
    EXPECT_TRUE(waitFor("failed")) << outcome;
    EXPECT_EQ(GetFileAttributesW(model->installerPath().c_str()), INVALID_FILE_ATTRIBUTES);
    // The verification failure is final: no spare URL and no third attempt follow.
    EXPECT_EQ(testbed::journal().size(), 1u);  // refused after the first download, no second try
}

TEST_F(Road, InstallerOnDiskOrInTheCachePathFileIsUsedOnlyWhenValid) {
    // A valid one where the cache path file says, under the same file name: no download.
    const std::wstring elsewhere = dir.file(L"zkinst_9.0.1.exe");
    ASSERT_TRUE(core_test::copyFile(core_test::standin(L"standin_installer.exe"), elsewhere));
    // cachepath.data holds the installer path as narrow text. The file has the name installerPath
    // would give it, so it is used without a download.
    testing_support::writeFile(appData + L"\\zkdownloader\\cachepath.data", testing_support::narrow(elsewhere));
    model->realDownloadPlayer();
    EXPECT_EQ(outcome, "");  // checked on the worker: the caller (a click) is not held up
    EXPECT_TRUE(waitFor("ready")) << outcome;
    EXPECT_EQ(model->installerPath(), elsewhere);
    EXPECT_TRUE(testbed::journal().empty());

    // A rogue one there is ignored (left alone) and a fresh one is downloaded into the folder.
    ASSERT_TRUE(core_test::copyFile(core_test::standin(L"standin_installer_rogue.exe"), elsewhere));
    // Clears the path remembered in memory by the first part, so only the file on disk decides.
    ProductConfig::instance().setCachedInstallerPath(std::wstring());
    outcome.clear();
    inside(model).url_ = testbed::wide(testbed::base() + kDefinedPath);
    inside(model).spareUrl_ = inside(model).url_;
    model->realDownloadPlayer();
    EXPECT_TRUE(waitFor("ready")) << outcome;
    EXPECT_EQ(model->installerPath(), inside(model).installDir_ + L"\\zkinst_9.0.1.exe");
    // The rogue file is neither used nor deleted.
    EXPECT_NE(GetFileAttributesW(elsewhere.c_str()), INVALID_FILE_ATTRIBUTES);

    // A tampered one in the install folder is deleted and downloaded again.
    std::string bytes = testing_support::readFile(model->installerPath());
    // Flipping one bit in the middle makes the file fail the verification.
    bytes[bytes.size() / 2] ^= 1;
    testing_support::writeFile(model->installerPath(), bytes);
    outcome.clear();
    model->realDownloadPlayer();
    EXPECT_TRUE(waitFor("ready")) << outcome;
    // Two requests: the one from the rogue part above and the fresh one after the tampered file
    // was deleted.
    EXPECT_EQ(testbed::requestsTo(kDefinedPath).size(), 2u);
}

TEST_F(Road, ProgressAtMostOncePerSecond) {
    // Slows the serving, so the download lasts several seconds and the throttling can be observed.
    testbed::rule(R"({"path":"/cdn/velmarok/308796ccff3ba14a13b635ea7febd055.exe","rate":600000})");
    inside(model).url_ = testbed::wide(testbed::base() + kDefinedPath);
    inside(model).spareUrl_ = inside(model).url_;
    const DWORD started = GetTickCount();
    model->realDownloadPlayer();
    EXPECT_TRUE(waitFor("ready")) << outcome;
    const DWORD seconds = (GetTickCount() - started) / 1000;
    ASSERT_FALSE(progress.empty());
    // At most one post per elapsed second, plus one. The percentages never go down.
    EXPECT_LE(progress.size(), seconds + 1u);
    for (std::size_t i = 1; i < progress.size(); ++i) {
        EXPECT_GE(progress[i], progress[i - 1]);
        // Posted at least 1000 ms apart; the main thread may take a little longer for one.
        EXPECT_GE(progressTicks[i] - progressTicks[i - 1], 700u) << i;
    }
}

TEST_F(Road, WholeRoadFromInstallButtonToEmulatorStart) {
    model->initFrom(L"C:\\d\\zkplayer9_com.orbx.velm.gw_402764_clk42_1.exe", nullptr);
    inside(model).seams_.appDataDir = appData;
    inside(model).installDir_ = dir.file(L"velmarok\\game");
    // The configuration runs synchronously. The version is set after it, so the installer is named
    // zkinst_9.0.1.exe.
    model->_threadGetPlayerUrl();
    inside(model).version_ = L"9.0.1";

    model->startDownloadPlayerEx();
    ASSERT_TRUE(waitFor("ready")) << outcome;
    // The state stays kDownloading after the installer is ready, and becomes kFinished only once
    // the installation has ended.
    EXPECT_EQ(model->downloadState(), QMDownloaderModel::kDownloading);
    outcome.clear();
    model->startInstallPlayer();
    ASSERT_TRUE(waitFor("installed")) << outcome;
    EXPECT_EQ(model->downloadState(), QMDownloaderModel::kFinished);

    const std::wstring folder = inside(model).installDir_;
    const auto installerRun = core_test::journalLines(folder + L"\\standin-journal.txt");
    ASSERT_EQ(installerRun.size(), 1u);
    // The installer is started silently with the openid and the quoted install folder.
    EXPECT_EQ(installerRun[0], L"zkinst_9.0.1.exe\t-silence -downloader -openid=402764 -path=\"" + folder + L"\"");
    for (const wchar_t* file : {L"\\qmplayer.exe", L"\\dazadavav.exe", L"\\data\\launch_1920.jpg",
                                L"\\data\\launch_1080.jpg", L"\\data\\Velmarok.ico"}) {
        EXPECT_NE(GetFileAttributesW((folder + file).c_str()), INVALID_FILE_ATTRIBUTES) << file;
    }
    wchar_t section[2048] = {};
    // Walks the section's double-null-terminated list: title and runapp, in that order, and
    // nothing else.
    const DWORD n = GetPrivateProfileSectionW(L"setting", section, 2048, (folder + L"\\data\\data.ini").c_str());
    std::vector<std::wstring> keys;
    for (const wchar_t* p = section; p < section + n && *p; p += wcslen(p) + 1) keys.push_back(p);
    EXPECT_EQ(keys, (std::vector<std::wstring>{L"title=Velmarok", L"runapp=com.orbx.velm.gw"}));
    // After the installation, cachepath.data records where the installer is, for the next run.
    EXPECT_EQ(testing_support::readFile(appData + L"\\zkdownloader\\cachepath.data"),
              testing_support::narrow(folder + L"\\zkinst_9.0.1.exe"));

    // Both conversions, with the click id and the platform header.
    const auto conversions = testbed::requestsTo("/common/baidu/ocpc");
    // Two reports: the first carries the click id with newType 5, the second newType 4. Both send
    // the "GW" platform header.
    ASSERT_EQ(conversions.size(), 2u);
    EXPECT_EQ(conversions[0].header("platform"), "GW");
    EXPECT_NE(conversions[0].body.find("bd_vid=clk42\",\"newType\":5}]"), std::string::npos) << conversions[0].body;
    EXPECT_NE(conversions[1].body.find("\"newType\":4}]"), std::string::npos) << conversions[1].body;

    // The shortcut, then the emulator with the game.
    model->createApkShortCut();
    wchar_t desktop[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, desktop);
    const std::wstring link = std::wstring(desktop) + L"\\Velmarok.lnk";
    EXPECT_NE(GetFileAttributesW(link.c_str()), INVALID_FILE_ATTRIBUTES);
    DeleteFileW(link.c_str());
    wchar_t shortcut[64] = {};
    GetPrivateProfileStringW(L"setting", L"shortcut", L"", shortcut, 64, (folder + L"\\data\\data.ini").c_str());
    EXPECT_STREQ(shortcut, L"Velmarok");

    model->startPlayer();
    const auto started = core_test::waitForJournal(folder + L"\\standin-journal.txt", 2, 30000);
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[1], L"qmplayer.exe\tdownloadpackage=com.orbx.velm.gw|package=com.orbx.velm.gw");
}

TEST_F(Road, RequestsWhileAWorkerRunsAreLeftToIt) {
    // The download: a second and third request neither restart nor end the running one.
    testbed::rule(R"({"path":"/cdn/velmarok/308796ccff3ba14a13b635ea7febd055.exe","rate":600000})");
    inside(model).url_ = testbed::wide(testbed::base() + kDefinedPath);
    inside(model).spareUrl_ = inside(model).url_;
    model->realDownloadPlayer();
    ASSERT_TRUE(core_test::pumpUntil([] { return !testbed::requestsTo(kDefinedPath).empty(); }, 20000));
    // Both arrive while the first download is still being served slowly, and they add no request.
    model->realDownloadPlayer();
    model->realDownloadPlayer();
    EXPECT_TRUE(waitFor("ready")) << outcome;
    EXPECT_EQ(testbed::requestsTo(kDefinedPath).size(), 1u);

    // The installation: the installer runs once.
    testing_support::writeFile(inside(model).installDir_ + L"\\standin.control", "run_ms=2000\n");
    outcome.clear();
    model->startInstallPlayer();
    Sleep(300);
    model->startInstallPlayer();
    ASSERT_TRUE(waitFor("installed")) << outcome;
    core_test::pumpUntil([] { return false; }, 2500);  // a second run would have ended by now
    EXPECT_EQ(core_test::journalLines(inside(model).installDir_ + L"\\standin-journal.txt").size(), 1u);
    // The absence of this log line means no worker was abandoned.
    EXPECT_EQ(testing_support::capturedLog().find("left to end on its own"), std::string::npos);
}

TEST_F(Road, ConversionReportNeverHoldsUpTheInstallClick) {
    const std::size_t before = testing_support::capturedLog().size();
    auto logged = [&](const char* text) { return testing_support::capturedLog().find(text, before) != std::string::npos; };
    // Without a click id, the conversion report sends nothing.
    model->reportBaiduActivity(4);  // no click id: no request at all
    EXPECT_TRUE(testbed::requestsTo("/common/baidu/ocpc").empty());
    inside(model).clickId_ = L"clk7";
    // The report's answer is held back 15 s, so a blocking report would delay the click visibly.
    testbed::rule(R"({"path":"/common/baidu/ocpc","delay_ms":15000})");
    inside(model).url_ = testbed::wide(testbed::base() + kDefinedPath);
    inside(model).spareUrl_ = inside(model).url_;
    model->startDownloadPlayerEx();
    EXPECT_FALSE(logged("baidu ret:"));  // the click returned before the report's answer
    EXPECT_TRUE(waitFor("ready")) << outcome;
    // A server that accepts and then stalls is given up on at the whole-request limit.
    ASSERT_TRUE(core_test::pumpUntil([&] { return logged("baidu ret:"); }, 30000));
    // After the stall, the logged result is 0.
    EXPECT_TRUE(logged("baidu ret:0"));
}

TEST_F(Road, ShutdownDuringADownloadEndsItAndDropsWhatIsQueued) {
    // The service sends 200000 bytes and then stalls for 20 s, so the download is still running
    // when uninit comes.
    testbed::rule(R"({"path":"/cdn/velmarok/308796ccff3ba14a13b635ea7febd055.exe","stall_after":200000,"stall_seconds":20})");
    inside(model).url_ = testbed::wide(testbed::base() + kDefinedPath);
    inside(model).spareUrl_ = inside(model).url_;
    model->realDownloadPlayer();
    ASSERT_TRUE(core_test::pumpUntil([] { return !testbed::requestsTo(kDefinedPath).empty(); }, 20000));
    Sleep(300);
    QMDownloaderModel::uninit();  // transfers cancelled, so the worker ends on its own
    // A fresh model, so the state below is the one a new window would see.
    model = QMDownloaderModel::create();
    core_test::pumpUntil([] { return false; }, 1500);
    EXPECT_EQ(outcome, "");  // nothing reached the (gone) window
    EXPECT_EQ(model->downloadState(), QMDownloaderModel::kIdle);
    EXPECT_EQ(testing_support::capturedLog().find("left to end on its own"), std::string::npos);
}

TEST_F(Road, ShutdownWhileTheInstallerOnDiskIsCheckedNeverReportsItReady) {
    const std::wstring installer = model->installerPath();
    CreateDirectoryW(dir.file(L"velmarok").c_str(), nullptr);
    CreateDirectoryW(inside(model).installDir_.c_str(), nullptr);
    // An installer already in place, so realDownloadPlayer only checks it on the worker and does
    // not download.
    ASSERT_TRUE(core_test::copyFile(core_test::standin(L"standin_installer.exe"), installer));
    model->realDownloadPlayer();
    QMDownloaderModel::uninit();  // the close, whether the check has ended or not
    model = QMDownloaderModel::create();
    core_test::pumpUntil([] { return false; }, 1000);
    EXPECT_EQ(outcome, "");  // the gone window is never told to run it
    // The installer survives the interrupted check, and the service got no request.
    EXPECT_NE(GetFileAttributesW(installer.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(testbed::journal().empty());
    EXPECT_EQ(testing_support::capturedLog().find("left to end on its own"), std::string::npos);
}

TEST_F(Road, PicturesGetThreeAttemptsAndAMissingIconMeansNoShortcut) {
    const std::wstring data = inside(model).installDir_ + L"\\data\\";
    CreateDirectoryW(dir.file(L"velmarok").c_str(), nullptr);
    CreateDirectoryW(inside(model).installDir_.c_str(), nullptr);
    CreateDirectoryW(data.c_str(), nullptr);
    inside(model).landscapeLoadingUrl_ = testbed::wide(testbed::base() + "/img/launch_h.png");
    inside(model).shortcutIconUrl_ = testbed::wide(testbed::base() + "/img/velmarok.ico");
    inside(model).shortcutName_ = L"Velmarok Test";
    // The landscape picture fails twice and succeeds on the third request, saved as
    // launch_1920.jpg. The icon fails all three times.
    testbed::rule(R"({"path":"/img/launch_h.png","status":503,"times":2})");
    testbed::rule(R"({"path":"/img/velmarok.ico","status":404,"times":3})");
    model->fetchGamePictures();
    EXPECT_EQ(testbed::requestsTo("/img/launch_h.png").size(), 3u);
    EXPECT_NE(GetFileAttributesW((data + L"launch_1920.jpg").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(testbed::requestsTo("/img/velmarok.ico").size(), 3u);
    // No icon file named after the shortcut name is written.
    EXPECT_EQ(GetFileAttributesW((data + L"Velmarok Test.ico").c_str()), INVALID_FILE_ATTRIBUTES);
    model->createApkShortCut();
    wchar_t shortcut[64] = {};
    GetPrivateProfileStringW(L"setting", L"shortcut", L"", shortcut, 64, (data + L"data.ini").c_str());
    // Without the icon, createApkShortCut records no shortcut name in data.ini.
    EXPECT_STREQ(shortcut, L"");
}
