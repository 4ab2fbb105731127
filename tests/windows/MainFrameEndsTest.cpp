// How a run ends: the installation's outcome and the hand-over, closing in each state,
// links, the tips while the download runs, and the start-up checks of the application
// object (older Windows, 32-bit systems, a second start).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "BuildSettings.h"
#include "CoreTestSupport.h"
#include "MainFrameFixture.h"
#include "SysLog.h"
#include "Testbed.h"
#include "app/QMDownloaderImpl.h"
#include "core/ProductConfig.h"
#include "net/ZKReporter.h"
#include "platform/TextCodec.h"
#include "platform/USystem.h"
#include "support/FileBytes.h"
#include "support/ModelPeer.h"
#include "windows/MessageBox.h"
#include "windows/PlayerLaunch.h"

using namespace mainframe_test;

namespace {

const std::string kUploadPath = "/collection/biz/upload";
const wchar_t* const kInstallingNotice = L"模拟器正在安装，请不要关闭";
const wchar_t* const kVersionNotice = L"此软件版本与正在运行的windows版本不兼容\r\n请更新为windows 7以上版本后重新安装";
const wchar_t* const k32BitQuestion = L"当前模拟器不兼容 32 位操作系统，请下载兼容版本";

// The reporter of this process sends to the test service; events leave on notify.
void startReporter() {
    // SetUp calls this for every test; only the first call initialises the reporter.
    static bool started = false;
    if (started) return;
    started = true;
    ZKReporter::instance().init(L"402764", L"2-0123456789abcdef0123456789abcdef");
}

// Every uploaded batch body so far, joined.
std::string uploadedBodies() {
    std::string all;
    // Callers only search the result for substrings, so the order of batches is all that matters.
    for (const testbed::Request& r : testbed::requestsTo(kUploadPath)) all += r.body;
    return all;
}

bool waitForUpload(const std::string& needle) {
    // notify() sends the queued events at once instead of with a later batch; the uploads are then
    // polled for up to 15 s.
    ZKReporter::instance().notify();
    return pumpUntil([&] { return uploadedBodies().find(needle) != std::string::npos; }, 15000);
}

// What the shell is asked to open while it lives; no browser starts.
struct OpenedUrls {
    OpenedUrls() {
        // Every URL is recorded and reported as opened; the destructor removes the override so
        // later tests reach the normal opener.
        utility::usystem::overrideUrlOpener([this](const std::wstring& url) {
            urls.push_back(url);
            return true;
        });
    }
    ~OpenedUrls() { utility::usystem::overrideUrlOpener(nullptr); }
    std::vector<std::wstring> urls;
};

class MainFrameEnds : public MainFrameTest {
protected:
    void SetUp() override {
        MainFrameTest::SetUp();
        core_test::ensureDispatcher();
        startReporter();
        // Clears the test service's journal so each test sees only its own requests.
        testbed::reset();
    }
    // The main window as the program shows it, with the boxes it opens over itself.
    void showThrough(QMDownloaderImpl& application) {
        // Here the frame comes from the application object, so its start-up checks (Windows
        // version, 32-bit system) run and may open boxes over it.
        application.showMainFrame();
        // The fixture's frame and hwnd are pointed at this window so pm(), closeWindow and the
        // other helpers act on it.
        frame = application.mainFrame();
        ASSERT_NE(frame, nullptr);
        hwnd = frame->GetHWND();
        pump(100);
    }
    // The stand-in emulator in the install folder; it writes its command line to a journal.
    void placeEmulator() {
        ASSERT_TRUE(core_test::copyFile(core_test::standin(L"programs\\qmplayer.exe"), installDir + L"qmplayer.exe"));
    }
    std::vector<std::wstring> emulatorStarts(size_t count) {
        // The wait can end with fewer lines than asked for, so callers check the size themselves.
        return core_test::waitForJournal(installDir + L"standin-journal.txt", count, 30000);
    }
};

}  // namespace

TEST_F(MainFrameEnds, InstallOutcomeWithoutGamesEndsOnAnEndPage) {
    // With no game package there is no hand-over to the emulator, so installFinishedCallback
    // settles on an end page.
    inside(model).gamePackage_.clear();
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        openWindow();
        ASSERT_TRUE(clickControl(pm(), L"installnowbtn"));
        QMDownloaderModel::create()->installFinishedCallback(ok);
        // Success selects PageFinished with the bar at 100; failure selects PageInstallFailed with
        // the bar at 0.
        EXPECT_EQ(selectedPage(pm()), ok ? PageFinished : PageInstallFailed);
        EXPECT_EQ(progressOf(pm(), L"installprogressbar"), ok ? 100 : 0);
        EXPECT_EQ(isVisible(pm(), L"logoControl9"), ok);
        EXPECT_TRUE(IsWindowVisible(hwnd));
        // An end page keeps the run alive: no quit is posted until the user closes the window.
        EXPECT_FALSE(quitPosted());
        closeWindow();
        // resetModel gives a fresh model, whose game package is cleared again before the next
        // case.
        resetModel();
        inside(model).gamePackage_.clear();
    }
}

TEST_F(MainFrameEnds, InstallOutcomeHandsTheGameOverByTheFirstRuleThatApplies) {
    struct Case {
        GameApkInfo game;
        bool ok;
        const wchar_t* expected;  // the emulator's command line; null: the game step
    };
    GameApkInfo store;
    store.fromAppStore = true;
    store.package = L"com.orbx.velm.gw";
    store.downloadUrl = L"https://cdn.example/v.apk";
    store.name = L"Velmarok";
    store.pictureUrl = L"https://cdn.example/v.png";
    GameApkInfo byId;
    byId.package = L"com.orbx.velm.gw";
    byId.gameId = L"77";
    GameApkInfo byPackage;
    byPackage.package = L"com.orbx.velm.gw";
    GameApkInfo fetched;
    fetched.package = L"com.orbx.velm.gw";
    fetched.downloadUrl = L"https://cdn.example/v.apk";
    fetched.name = L"Velmarok";
    // Each entry carries less than the one before it: an app-store entry, a game id, a package
    // alone, and finally a download URL that leads into the game step instead of a hand-over.
    const Case cases[] = {
        {store, true,
         L"qmplayer.exe\tapk=|show=true|package=com.orbx.velm.gw|downloadapkurl=https://cdn.example/v.apk"
         L";S.package=com.orbx.velm.gw;S.appname=Velmarok;S.appicon=https://cdn.example/v.png;S.appsize=96"},
        // The hand-over happens whether or not the installation succeeded.
        {byId, false, L"qmplayer.exe\tapk=|show=true|package=com.orbx.velm.gw|downloadgameid=77"},
        {byPackage, true, L"qmplayer.exe\tapk=|show=true|package=com.orbx.velm.gw|downloadpackage=com.orbx.velm.gw"},
        {fetched, true, nullptr},
    };
    placeEmulator();
    // The emulator's journal keeps growing across cases, so starts counts the lines expected so
    // far and back() is the newest one.
    size_t starts = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected != nullptr ? c.expected : L"game step");
        inside(QMDownloaderModel::create()).gamePackages_ = {c.game};
        openWindow();
        QMDownloaderModel::create()->installFinishedCallback(c.ok);
        pump(50);
        // A hand-over hides the window, posts quit and appends one emulator command line.
        if (c.expected != nullptr) {
            EXPECT_FALSE(IsWindowVisible(hwnd));
            EXPECT_TRUE(pumpUntil(quitPosted));
            const auto lines = emulatorStarts(++starts);
            ASSERT_EQ(lines.size(), starts);
            EXPECT_EQ(lines.back(), c.expected);
        } else {
            // The entry with its own download URL goes to the game page, and the window stays
            // visible while that step runs.
            EXPECT_EQ(selectedPage(pm()), PageGame);
            EXPECT_EQ(textOf(pm(), L"apkinstallprogresslabel"), uiText(L"progress_downloading_label") + L" Velmarok");
            EXPECT_TRUE(IsWindowVisible(hwnd));
        }
        closeWindow();
        resetModel();
    }
}

TEST_F(MainFrameEnds, InstallerReadyShowsTheInstallingStateAndTheBarCreeps) {
    // A signed stand-in installer that stays busy long enough to watch the bar.
    inside(model).version_ = L"9.9";
    const std::wstring installer = ProductConfig::instance().installerPath(installDir, L"9.9");
    ASSERT_TRUE(core_test::copyFile(core_test::standin(L"standin_installer.exe"), installer));
    testing_support::writeFile(installDir + L"standin.control", "run_ms=8000\r\n");
    openWindow();
    ASSERT_TRUE(clickControl(pm(), L"installnowbtn"));
    model->installerReadyCallback();
    EXPECT_EQ(textOf(pm(), L"loadingprogresslabel"), L"正在安装游戏相关文件 (Fenrova模拟器)");
    EXPECT_FALSE(isVisible(pm(), L"downloadProgressLabel"));
    // The bar has to reach 63 and then move on to 64 on its own within 4 s each, which shows it
    // creeps while the installer runs.
    EXPECT_TRUE(pumpUntil([&] { return progressOf(pm(), L"installprogressbar") == 63; }, 4000));
    EXPECT_TRUE(pumpUntil([&] { return progressOf(pm(), L"installprogressbar") == 64; }, 4000));
    EXPECT_EQ(QMDownloaderModel::create()->downloadState(), QMDownloaderModel::kInstalling);
}

TEST_F(MainFrameEnds, NoGameListStartsTheEmulatorWithTheGamePackage) {
    placeEmulator();
    inside(model).gamePackage_ = L"com.orbx.velm.gw";
    openWindow();
    model->installFinishedCallback(true);
    pump(50);
    EXPECT_FALSE(IsWindowVisible(hwnd));
    EXPECT_TRUE(pumpUntil(quitPosted));
    const auto lines = emulatorStarts(1);
    ASSERT_EQ(lines.size(), 1u);
    // With no game list the command line carries downloadpackage before package, both set to the
    // game package.
    EXPECT_EQ(lines[0], L"qmplayer.exe\tdownloadpackage=com.orbx.velm.gw|package=com.orbx.velm.gw");
}

TEST_F(MainFrameEnds, CloseFollowsTheState) {
    // Installing: a notice, and the window stays.
    openWindow();
    // The state is set after opening, because the close button reads it at click time.
    inside(model).downloadState_ = QMDownloaderModel::kInstalling;
    ASSERT_TRUE(clickControl(pm(), L"closebtn"));
    EXPECT_TRUE(msg::isOpen(kInstallingNotice));
    EXPECT_TRUE(windowAlive());
    // FindWindowW looks at every top-level window, so no exit box exists anywhere.
    EXPECT_EQ(FindWindowW(L"DownloaderBox", nullptr), nullptr);
    closeWindow();

    // Idle or downloading: the exit box over the window.
    for (QMDownloaderModel::DownloadState state : {QMDownloaderModel::kIdle, QMDownloaderModel::kDownloading}) {
        resetModel();
        openWindow();
        inside(model).downloadState_ = state;
        ASSERT_TRUE(clickControl(pm(), L"closebtn"));
        HWND box = FindWindowW(L"DownloaderBox", nullptr);
        EXPECT_NE(box, nullptr);
        // The exit box is owned by the main window.
        EXPECT_EQ(GetWindow(box, GW_OWNER), hwnd);
        EXPECT_TRUE(windowAlive());
        closeWindow();
    }
}

TEST_F(MainFrameEnds, CloseOnEveryEndPageLeavesWithoutABox) {
    // No game package, so each end page is reached without a hand-over.
    inside(model).gamePackage_.clear();
    struct Case {
        const char* name;
        std::function<void(QMDownloaderModel*)> reach;
    };
    const Case cases[] = {
        {"finished", [](QMDownloaderModel* m) { m->installFinishedCallback(true); }},
        {"install failed", [](QMDownloaderModel* m) { m->installFinishedCallback(false); }},
        {"download failed", [](QMDownloaderModel* m) { m->downloadFailedCallback(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testbed::reset();
        openWindow();
        // Each case reaches its end page through a model callback before the close click.
        c.reach(QMDownloaderModel::create());
        ASSERT_TRUE(clickControl(pm(), L"closebtn"));
        EXPECT_EQ(FindWindowW(L"DownloaderBox", nullptr), nullptr);
        // Closing an end page destroys the window straight away and posts quit.
        EXPECT_TRUE(pumpUntil([&] { return !windowAlive(); }));
        EXPECT_TRUE(quitPosted());
        // The closed window ended the run's model; nothing that runs late makes a new one.
        EXPECT_EQ(QMDownloaderModel::instance(), nullptr);
        // All three end pages, the download failure included, report "installed" as the cancel
        // reason.
        EXPECT_TRUE(waitForUpload("\"cancel_reason\": \"installed\""));
        resetModel();
        inside(model).gamePackage_.clear();
    }
}

TEST_F(MainFrameEnds, LinksOpenOnlyWebAddressesAndReportTheJumpEitherWay) {
    // A file: address as the spare URL; the browser button has to refuse to open it.
    inside(model).spareUrl_ = L"file:///C:/windows/system32/calc.exe";
    openWindow();
    model->downloadFailedCallback();
    EXPECT_EQ(selectedPage(pm()), PageDownloadFailed);
    EXPECT_FALSE(isVisible(pm(), L"logoControl9"));
    EXPECT_FALSE(isVisible(pm(), L"logoControl"));
    ASSERT_TRUE(clickControl(pm(), L"downloadByBrowserBtn"));
    // The refusal is logged with the full address in brackets.
    EXPECT_NE(testing_support::capturedLog().find("openUrl refused, not an http or https address: "
                                                   "[file:///C:/windows/system32/calc.exe]"),
              std::string::npos);
    // The jump is reported even though nothing was opened, with the refused address as its
    // link_address.
    EXPECT_TRUE(waitForUpload("\"link_address\": \"file:///C:/windows/system32/calc.exe\""));
    EXPECT_NE(uploadedBodies().find("downloader_jump"), std::string::npos);
}

// Each link opens its address and reports the jump with it; only the browser download
// also tells analytics. Customer service sits on both failure pages under one name (the
// second found by its text); the homepage row is shown by the reduced layout alone.
TEST_F(MainFrameEnds, LinksOpenTheirAddressAndReportTheJump) {
    const std::wstring service = settings::kCustomerService;
    const std::wstring spare = L"https://cdn.example/zkinst9-spare.exe";
    // The configuration's answer for variant 3, with the spare address the browser gets.
    const std::string answer = R"({"dud9":{"ver":"9.1","url":"https://cdn.example/zkinst9.exe",)"
                               R"("url_spare":"https://cdn.example/zkinst9-spare.exe"}})";
    struct Case {
        const char* what;
        bool reducedLayout;
        std::function<void()> reach;
        const wchar_t* name;
        const wchar_t* text;  // instead of the name
        std::wstring address;
        const wchar_t* analytics;  // null: none
    };
    // Only the homepage case uses the reduced layout, and only the browser download expects an
    // analytics event.
    const Case cases[] = {
        {"licence", false, [] {}, L"protocollinkbtn", nullptr,
         std::wstring(settings::kMakerSite) + L"/dov/xukeXieyi.html", nullptr},
        {"homepage", true, [this] { ASSERT_TRUE(clickControl(pm(), L"installnowbtn")); }, L"homepageBtn", nullptr,
         ProductConfig::homepageUrl(L"cn"), nullptr},
        {"service, download failed", false, [this] { model->downloadFailedCallback(); }, L"connectUsBtn", nullptr,
         service, nullptr},
        {"service, install failed", false, [this] { model->installFinishedCallback(false); }, nullptr, L"联系客服",
         service, nullptr},
        {"browser download", false,
         [this, &answer] {
             // The variant answer supplies the spare address that the browser download then opens.
             model->applyVariantProperties(answer);
             model->downloadFailedCallback();
         },
         L"downloadByBrowserBtn", nullptr, spare, L"downloadbybrowser 402764"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testbed::reset();
        inside(model).gamePackage_.clear();
        // A major version of 5 selects the reduced layout, the only one with the homepage row; the
        // second field is 1 in every case, as on the 64-bit systems of the other tests.
        utility::usystem::overrideSystemFacts({c.reducedLayout ? 5 : 10, 1});
        openWindow();
        c.reach();
        // Both recorders are created after reach(), so they hold only what the link click itself
        // produces.
        AnalyticsSeen analytics(model);
        OpenedUrls opened;
        // The second customer-service link has no name of its own and is found by its text
        // instead.
        ui::CControlUI* link = c.name != nullptr ? pm().FindControl(c.name)
                                                 : windriver::findControlByText(hwnd, c.text);
        ASSERT_NE(link, nullptr);
        ASSERT_TRUE(clickControl(pm(), link));
        EXPECT_EQ(opened.urls, std::vector<std::wstring>{c.address});
        // Every expected address is itself a web address, so none of these clicks is refused.
        EXPECT_TRUE(utility::usystem::isWebAddress(c.address));
        // The uploaded bodies are UTF-8, so the address is converted before it is searched for.
        EXPECT_TRUE(waitForUpload("\"link_address\": \"" + codec::toUtf8(c.address) + "\""));
        EXPECT_NE(uploadedBodies().find("downloader_jump"), std::string::npos);
        EXPECT_EQ(analytics.events, c.analytics != nullptr ? std::vector<std::wstring>{c.analytics}
                                                           : std::vector<std::wstring>{});
        closeWindow();
        resetModel();
    }
    // Puts back the facts {10, 1} that the other tests assume.
    utility::usystem::overrideSystemFacts({10, 1});
}

// The finished page's start button starts the emulator, hides the window and ends the run.
TEST_F(MainFrameEnds, StartButtonStartsTheEmulatorAndEndsTheRun) {
    placeEmulator();
    inside(model).gamePackage_.clear();
    openWindow();
    model->installFinishedCallback(true);
    ASSERT_EQ(selectedPage(pm()), PageFinished);
    AnalyticsSeen analytics(model);
    // The start button hides the window, posts quit, starts the emulator, reports runMainClicked
    // and uploads a call_dud event.
    ASSERT_TRUE(clickControl(pm(), L"tastenowbtn"));
    EXPECT_FALSE(IsWindowVisible(hwnd));
    EXPECT_TRUE(pumpUntil(quitPosted));
    EXPECT_EQ(analytics.events, std::vector<std::wstring>{L"runMainClicked 402764"});
    const auto lines = emulatorStarts(1);
    ASSERT_EQ(lines.size(), 1u);
    // Only the program name is checked; its arguments depend on the run and are not fixed here.
    EXPECT_EQ(lines[0].substr(0, 12), L"qmplayer.exe");
    EXPECT_TRUE(waitForUpload("\"call_dud\""));
}

// The emulator starts on a thread of its own: the start returns before it is done, and
// the run's end comes once, on the UI thread, whether the start or the wait ends first.
TEST_F(MainFrameEnds, EmulatorStartLeavesTheUiThreadAndEndsOnce) {
    placeEmulator();
    size_t starts = 0;
    // The full hand-over wait lets the emulator start end first; a 1 ms wait makes the wait end
    // first. Either way ends must come to exactly one.
    for (const unsigned waitMs : {PlayerLaunch::kHandOverWaitMs, 1u}) {
        SCOPED_TRACE(waitMs);
        PlayerLaunch launch;
        int ends = 0;
        DWORD endThread = 0;
        launch.start(&launch, installDir + L"qmplayer.exe", L"package=com.orbx.velm.gw", [&] {
            ++ends;
            endThread = GetCurrentThreadId();
        }, waitMs);
        // start() returns before the end callback has run, so nothing has ended yet.
        EXPECT_EQ(ends, 0);
        EXPECT_TRUE(pumpUntil([&] { return ends > 0; }));
        EXPECT_EQ(emulatorStarts(++starts).size(), starts);
        // Further pumping gives a second end call time to arrive; there must be none.
        pump(200);
        EXPECT_EQ(ends, 1);
        // The end callback runs on the thread that pumps, not on the launch thread.
        EXPECT_EQ(endThread, GetCurrentThreadId());
    }
}

// Escape closes the main window at once: no exit box (which the close button opens in
// the same state) and no report.
TEST_F(MainFrameEnds, EscapeClosesTheMainWindowWithoutTheExitBox) {
    openWindow();
    // Escape goes straight to closing, unlike the close button, which opens the exit box in the
    // same idle state.
    windriver::pressKey(hwnd, VK_ESCAPE);
    EXPECT_TRUE(pumpUntil([&] { return !windowAlive(); }, 3000));
    EXPECT_EQ(windriver::findThreadWindow(L"DownloaderBox"), nullptr);
    EXPECT_TRUE(quitPosted());
    // Flushes anything queued, so an absent user_cancel after the pause means none was ever
    // queued.
    ZKReporter::instance().notify();
    pump(1500);
    EXPECT_EQ(uploadedBodies().find("user_cancel"), std::string::npos);
}

// "退出" in the 32-bit question closes the main window; the run ends with it.
TEST_F(MainFrameEnds, QuitInTheThirtyTwoBitQuestionClosesTheMainWindow) {
    // A 32-bit system with variant 3, one of the two variants that are asked.
    utility::usystem::overrideSystemFacts({10, 0});
    ProductConfig::instance().setVariant(3);
    QMDownloaderImpl application;
    showThrough(application);
    HWND box = windriver::findThreadWindow(L"MessageBoxWindow");
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(windriver::clickControl(box, windriver::findControlByText(box, L"退出")));
    EXPECT_TRUE(pumpUntil([&] { return !windowAlive(); }, 3000));
    EXPECT_TRUE(quitPosted());
    // Quitting never opens the frame that switches to the compatible build.
    EXPECT_EQ(windriver::findThreadWindow(L"ZKTo32PlayerFrame"), nullptr);
    EXPECT_FALSE(msg::isOpen(k32BitQuestion));
}

// After the install click the tips timer shows the next tip of the variant's table every
// five seconds. Here because the click starts the download, which asks the test service.
TEST_F(MainFrameEnds, TipsRotateOnTheirTimerAfterTheInstallClick) {
    struct Case {
        int variant, from;
    };
    // Each variant's tips start at a different place in the table (0 for variant 3, 3 for variant
    // 4); tipAfter returns empty when first is not one of its tips.
    for (const Case& c : {Case{3, 0}, Case{4, 3}}) {
        SCOPED_TRACE(c.variant);
        openWindow(c.variant);
        ASSERT_TRUE(clickControl(pm(), L"installnowbtn"));
        const std::wstring first = textOf(pm(), L"tipInstallLabel");
        const std::wstring second = tipAfter(first, c.from, 6);
        ASSERT_FALSE(second.empty()) << "not a tip of the table";
        const DWORD shown = GetTickCount();
        ASSERT_TRUE(pumpUntil([&] { return textOf(pm(), L"tipInstallLabel") != first; }, 8000));
        // At least 4.5 s allows for timer slack while still ruling out a change right after the
        // click.
        EXPECT_GE(GetTickCount() - shown, 4500u);
        EXPECT_EQ(textOf(pm(), L"tipInstallLabel"), second);
        closeWindow();
        resetModel();
    }
}

TEST_F(MainFrameEnds, OlderWindowsGetsTheReducedLayoutAndTheVersionNotice) {
    // A major version of 5 makes the application take its older-Windows path.
    utility::usystem::overrideSystemFacts({5, 1});
    QMDownloaderImpl application;
    application.showMainFrame();
    QMDownloaderMainFrame* main = application.mainFrame();
    ASSERT_NE(main, nullptr);
    frame = main;
    hwnd = main->GetHWND();
    pump(150);
    // The reduced layout has neither the background image nor the tips label.
    EXPECT_EQ(pm().FindControl(L"bgImageControl"), nullptr);
    EXPECT_EQ(pm().FindControl(L"tipInstallLabel"), nullptr);
    // Variant 3 has no logo of its own there.
    EXPECT_FALSE(isVisible(pm(), L"logoControl"));
    // The reduced layout keeps the system menu style on the window.
    EXPECT_NE(GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_SYSMENU, 0);
    EXPECT_TRUE(msg::isOpen(kVersionNotice));
    // The failure pages do not exist there: the download failure selects nothing.
    model->downloadFailedCallback();
    // Since the failure pages are absent, the install page stays selected.
    EXPECT_EQ(selectedPage(pm()), PageInstall);
}

TEST_F(MainFrameEnds, ThirtyTwoBitSystemsAreAskedOnlyForTheSixtyFourBitVariants) {
    // Every variant from 0 to 6 runs on a 32-bit system; only variants 3 and 5 get the question.
    for (int variant = 0; variant < 7; ++variant) {
        SCOPED_TRACE(variant);
        utility::usystem::overrideSystemFacts({10, 0});
        ProductConfig::instance().setVariant(variant);
        const size_t logged = testing_support::capturedLog().size();
        {
            QMDownloaderImpl application;
            showThrough(application);
            EXPECT_EQ(msg::isOpen(k32BitQuestion), variant == 3 || variant == 5);
            EXPECT_FALSE(msg::isOpen(kVersionNotice));
        }
        // The 32-bit line is logged for every variant, whether or not it asks.
        EXPECT_NE(testing_support::capturedLog().find("32 system!!!", logged), std::string::npos);
        closeWindow();
        EXPECT_FALSE(msg::isOpen(k32BitQuestion));
        resetModel();
    }
}

TEST_F(MainFrameEnds, DownloadNowSwitchesToTheCompatibleBuild) {
    utility::usystem::overrideSystemFacts({10, 0});
    ProductConfig::instance().setVariant(3);
    // The run starts on version 9.0, with the dud5 fields describing the compatible build it
    // switches to.
    inside(model).version_ = L"9.0";
    inside(model).dud5Version_ = L"5.1";
    inside(model).dud5VersionShow_ = L"5.1.2";
    inside(model).dud5Url_ = L"https://cdn.example/zkinst5.exe";
    QMDownloaderImpl application;
    showThrough(application);
    HWND box = windriver::findThreadWindow(L"MessageBoxWindow");
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(windriver::clickControl(box, windriver::findControlByText(box, L"立即下载")));
    // Accepting opens the switching frame; it has to appear first and then close by itself.
    EXPECT_TRUE(pumpUntil([] { return windriver::findThreadWindow(L"ZKTo32PlayerFrame") != nullptr; }));
    // A version is known: the notice closes itself after about two seconds.
    EXPECT_TRUE(pumpUntil([] { return windriver::findThreadWindow(L"ZKTo32PlayerFrame") == nullptr; }, 6000));
    // The switch moves the run to variant 4 and the model's URL to the dud5 address.
    EXPECT_EQ(ProductConfig::instance().variant(), 4);
    EXPECT_EQ(inside(QMDownloaderModel::create()).url_, L"https://cdn.example/zkinst5.exe");
    EXPECT_TRUE(isVisible(pm(), L"logoControl"));
    EXPECT_FALSE(isVisible(pm(), L"logoControl9"));
    // The title shows the dud5 display version, 5.1.2, rather than the download version 5.1.
    EXPECT_EQ(textOf(pm(), L"titlename"), uiText(L"titlename") + L" 5.1.2");
    EXPECT_EQ(textOf(pm(), L"pathedit"), QMDownloaderModel::create()->getInstallDir());
    EXPECT_TRUE(windowAlive());
    // The switch keeps the same main window open, and the run goes on.
    EXPECT_FALSE(quitPosted());
}

// The default system facts are 64-bit, so the question never opens.
TEST_F(MainFrameEnds, SixtyFourBitSystemsAreNotAsked) {
    ProductConfig::instance().setVariant(3);
    QMDownloaderImpl application;
    showThrough(application);
    EXPECT_FALSE(msg::isOpen(k32BitQuestion));
}

TEST_F(MainFrameEnds, ASecondStartRaisesTheFirstWindow) {
    QMDownloaderImpl application;
    // entrance() runs the full start-up, which the second process meets as an already running
    // instance.
    ASSERT_TRUE(application.entrance());
    frame = application.mainFrame();
    hwnd = frame->GetHWND();
    pump(100);
    ShowWindow(hwnd, SW_MINIMIZE);
    pump(100);
    ASSERT_TRUE(IsIconic(hwnd));

    const std::wstring logPath = dir.file(L"second.log");
    // The second program receives the log path as its only argument and writes what it saw there.
    const std::wstring command = L"\"" + std::wstring(SECOND_INSTANCE_EXE) + L"\" \"" + logPath + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    // CreateProcessW may write into its command buffer, so it gets a mutable copy.
    std::wstring mutableCommand = command;
    ASSERT_TRUE(CreateProcessW(nullptr, mutableCommand.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    // If the second process is still running after the 30 s wait, GetExitCodeProcess reports
    // STILL_ACTIVE rather than 0.
    DWORD exitCode = 99;
    // This thread keeps pumping while it waits, so the first window can handle the second
    // instance's request to raise it.
    pumpUntil([&] { return WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0; }, 30000);
    GetExitCodeProcess(pi.hProcess, &exitCode);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    EXPECT_EQ(exitCode, 0u);
    // The first window is restored from its minimised state and shown.
    EXPECT_TRUE(pumpUntil([&] { return !IsIconic(hwnd) && IsWindowVisible(hwnd); }));
    // The second instance logged that a first one already exists.
    EXPECT_NE(testing_support::readFile(logPath).find("It's exist"), std::string::npos);
}
