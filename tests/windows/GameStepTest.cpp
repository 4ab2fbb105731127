// The game step end to end: packages from the test service, the stand-in console program
// and emulator in the install folder (both write their command lines to a journal), and
// page 3 of a real main window.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "CoreTestSupport.h"
#include "MainFrameFixture.h"
#include "SysLog.h"
#include "Testbed.h"
#include "platform/File.h"
#include "platform/UFile.h"
#include "support/FileBytes.h"
#include "support/ModelPeer.h"
#include "windows/ApkProgressTexts.h"

using namespace mainframe_test;

namespace {

constexpr unsigned kRunLimitMs = 180000;

GameApkInfo game(const wchar_t* name, const std::string& path, const wchar_t* package,
                 const wchar_t* resolution = L"", bool xapk = false) {
    GameApkInfo g;
    g.name = name;
    g.downloadUrl = testbed::wide(testbed::base() + path);
    g.package = package;
    g.resolution = resolution;
    g.xapk = xapk;
    return g;
}

long long sizeOf(const std::wstring& path) { return utility::ufile::File::sizeOf(path); }

class GameStepTest : public MainFrameTest {
protected:
    void SetUp() override {
        MainFrameTest::SetUp();
        core_test::ensureDispatcher();
        testbed::reset();
        for (const wchar_t* program : {L"qmplayer.exe", L"dazadavav.exe"}) {
            ASSERT_TRUE(core_test::copyFile(core_test::standin(std::wstring(L"programs\\") + program),
                                            installDir + program));
        }
    }

    // The installation ends with the game step for these packages; watch() is called
    // while the step runs. Returns once the window has asked to quit.
    bool runStep(const std::vector<GameApkInfo>& games, const std::function<void()>& watch = nullptr) {
        inside(model).gamePackages_ = games;
        openWindow();
        model->installFinishedCallback(true);
        return pumpUntil(
            [&] {
                if (watch) watch();
                return quitPosted();
            },
            kRunLimitMs);
    }

    std::vector<std::wstring> journal() { return core_test::journalLines(installDir + L"standin-journal.txt"); }

    // The journal line of the console program installing this file, without its digest.
    std::wstring installLine(const std::wstring& file, long long size) {
        return L"dazadavav.exe\tinstallapk --index 0 --filename \"" + installDir + file + L"\" --wait --hide\tsize=" +
               std::to_wstring(size);
    }

    // Journal lines with the digest field of the installs dropped.
    std::vector<std::wstring> journalWithoutDigests() {
        std::vector<std::wstring> lines = journal();
        for (std::wstring& line : lines) {
            const size_t digest = line.find(L"\tsha256=");
            if (digest != std::wstring::npos) line.resize(digest);
        }
        return lines;
    }

    // The paths the service was asked for, in order, each once.
    static std::vector<std::string> requestedPaths() {
        std::vector<std::string> paths;
        for (const testbed::Request& r : testbed::journal()) {
            if (r.method != "GET") continue;
            if (paths.empty() || paths.back() != r.path) paths.push_back(r.path);
        }
        return paths;
    }
};

std::wstring desktopFolder() {
    wchar_t folder[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, folder);
    return folder;
}

}  // namespace

TEST(ApkProgressTexts, FiguresAndBarFollowTheBytes) {
    struct Case {
        std::int64_t received, total;
        const wchar_t* figures;
        int bar;
    };
    const Case cases[] = {
        {524288, 2097152, L"512KB / 2M", 25},
        {1572864, 3145728, L"1M / 3M", 50},
        {3145727, 3145728, L"2M / 3M", 99},    // whole M only
        {3145728, 3145728, L"3M / 3M", 99},    // the installation still follows
        {10000, 1000000, L"9KB / 0M", 3},      // 1 %
        {29999, 1000000, L"29KB / 0M", 3},     // 2 %
        {30000, 1000000, L"29KB / 0M", 3},     // 3 % on its own
        {9999, 1000000, L"9KB / 0M", 0},       // below 1 %
        {5000, 0, L"4KB / 0M", 0},             // no total yet
        {6442450944LL, 8589934592LL, L"6144M / 8192M", 75},  // beyond 32 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.figures);
        EXPECT_EQ(mainframe::apkDownloadFigures(c.received, c.total), c.figures);
        EXPECT_EQ(mainframe::apkDownloadBarValue(c.received, c.total), c.bar);
    }
    EXPECT_EQ(mainframe::apkDownloadTitle(L"Downloading ", L"Velmarok", 1, 1), L"Downloading Velmarok");
    EXPECT_EQ(mainframe::apkDownloadTitle(L"Downloading ", L"Velmarok", 2, 3), L"Downloading Velmarok (2/3)");
}

TEST_F(GameStepTest, OnePackageIsFetchedInstalledAndTheGameStarted) {
    // Slow enough to watch the figures of page 3.
    testbed::rule(R"({"path":"/apk/velmarok.apk","rate":1048576})");
    const std::wstring title = uiText(L"progress_downloading_label2") + L"Velmarok";
    bool titleSeen = false, figuresSeen = false, otherTitle = false;
    ASSERT_TRUE(runStep({game(L"Velmarok", "/apk/velmarok.apk", L"com.orbx.velm.gw")}, [&] {
        const std::wstring label = textOf(pm(), L"apkinstallprogresslabel");
        if (label == title) {
            titleSeen = true;
            const std::wstring figures = textOf(pm(), L"apkfilenamelabel");
            figuresSeen = figuresSeen || figures.find(L" / 2M") != std::wstring::npos;
        } else if (label.rfind(title, 0) == 0) {
            otherTitle = true;  // the title with something after it
        }
    }));
    EXPECT_TRUE(titleSeen);
    EXPECT_FALSE(otherTitle);  // one package: no index part
    EXPECT_TRUE(figuresSeen);

    core_test::waitForJournal(installDir + L"standin-journal.txt", 2, 30000);
    ASSERT_EQ(journalWithoutDigests(), (std::vector<std::wstring>{installLine(L"Velmarok.apk", 2097152),
                                                                  L"qmplayer.exe\tpackage=com.orbx.velm.gw"}));
    EXPECT_EQ(sizeOf(installDir + L"Velmarok.apk"), 2097152);
    EXPECT_FALSE(utility::ufile::isExist(installDir + L"Velmarok.apk.tmp"));
    EXPECT_EQ(textOf(pm(), L"apkinstallprogresslabel"), uiText(L"Label_installingapp_waiting") + L"Velmarok");
    EXPECT_FALSE(isVisible(pm(), L"apkfilenamelabel"));
    EXPECT_FALSE(IsWindowVisible(hwnd));
}

// While the packages install, page 3's bar runs on the window's timer 800: one step every
// half second, held at 98, where the window kills the timer.
TEST_F(GameStepTest, InstallBarStepsOnItsTimerAndTheTimerEndsAtNinetyEight) {
    ASSERT_TRUE(runStep({game(L"Velmarok", "/gen/4096", L"com.orbx.velm.gw")}));
    // The run has ended; the hidden window, and its timer, stay until it is closed.
    struct Step {
        int value;
        DWORD at;
    };
    std::vector<Step> steps;
    int last = progressOf(pm(), L"apkinstallprogressbar");
    pumpUntil(
        [&] {
            const int now = progressOf(pm(), L"apkinstallprogressbar");
            if (now != last) steps.push_back({now, GetTickCount()});
            last = now;
            return steps.size() >= 3;
        },
        4000);
    ASSERT_EQ(steps.size(), 3u) << "the bar does not step on its timer (or the process-wide count is used up)";
    for (size_t i = 1; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].value, steps[i - 1].value + 1);
        EXPECT_GE(steps[i].at - steps[i - 1].at, 400u);
    }
    for (int i = 0; i < 100; ++i) SendMessageW(hwnd, WM_TIMER, APK_INSTALL_TIMER, 0);
    EXPECT_EQ(progressOf(pm(), L"apkinstallprogressbar"), 98);
    EXPECT_FALSE(KillTimer(hwnd, APK_INSTALL_TIMER)) << "the timer still runs at 98";
}

TEST_F(GameStepTest, ThreePackagesInListOrderWithTheLastResolutionThenShortcutThenGame) {
    // The second package arrives slowly, to be seen on page 3 with its index.
    testbed::rule(R"({"path":"/apk/velmarok.xapk","rate":1048576})");
    inside(model).shortcutName_ = L"Velmarok step test";
    const std::wstring data = installDir + L"data\\";
    ASSERT_TRUE(utility::ufile::makeDir(data));
    testing_support::writeFile(data + inside(model).shortcutName_ + L".ico", "icon");
    const std::wstring link = desktopFolder() + L"\\" + inside(model).shortcutName_ + L".lnk";
    DeleteFileW(link.c_str());
    const size_t logFrom = testing_support::capturedLog().size();

    const std::wstring second = uiText(L"progress_downloading_label2") + L"Velmarok (2/3)";
    bool secondSeen = false;
    ASSERT_TRUE(runStep({game(L"Velmarok", "/apk/velmarok.apk", L"com.orbx.velm.gw", L"1280x720"),
                         game(L"Velmarok data", "/apk/velmarok.xapk", L"com.orbx.velm.data", L"1920x1080", true),
                         game(L"Velmarok extra", "/gen/1500000", L"com.orbx.velm.extra")},
                        [&] { secondSeen = secondSeen || textOf(pm(), L"apkinstallprogresslabel") == second; }));
    EXPECT_TRUE(secondSeen);

    core_test::waitForJournal(installDir + L"standin-journal.txt", 5, 30000);
    EXPECT_EQ(journalWithoutDigests(),
              (std::vector<std::wstring>{L"dazadavav.exe\tmodify --index 0 --resolution 1920x1080",
                                         installLine(L"Velmarok.apk", 2097152),
                                         installLine(L"Velmarok data.xapk", 3145728),
                                         installLine(L"Velmarok extra.apk", 1500000),
                                         L"qmplayer.exe\tpackage=com.orbx.velm.extra"}));
    EXPECT_EQ(requestedPaths(), (std::vector<std::string>{"/apk/velmarok.apk", "/apk/velmarok.xapk", "/gen/1500000"}));

    // The shortcut comes after the last install and before the emulator's start.
    const std::string log = testing_support::capturedLog();
    const size_t lastInstall = log.rfind("installapk --index 0");
    const size_t shortcut = log.find("start create shortcut", logFrom);
    const size_t start = log.find("package=com.orbx.velm.extra", logFrom);
    ASSERT_NE(lastInstall, std::string::npos);
    ASSERT_NE(shortcut, std::string::npos);
    ASSERT_NE(start, std::string::npos);
    EXPECT_LT(lastInstall, shortcut);
    EXPECT_LT(shortcut, start);
    EXPECT_TRUE(utility::ufile::isExist(link));
    DeleteFileW(link.c_str());
}

TEST_F(GameStepTest, FailedDownloadsFallBackToLibcurlAndNeverLeaveAPartialPackage) {
    // The web client is refused twice; libcurl then gets the body, or a refusal too.
    testbed::rule(R"({"path":"/gen/524288","status":404,"times":2})");
    testbed::rule(R"({"path":"/gen/1200000","status":404,"times":2})");
    testbed::rule(R"({"path":"/gen/65536","status":404})");
    testing_support::writeFile(installDir + L"gone.apk", "an earlier run's file");
    ASSERT_TRUE(runStep({game(L"small", "/gen/524288", L"com.orbx.small"),
                         game(L"whole", "/gen/1200000", L"com.orbx.whole"),
                         game(L"gone", "/gen/65536", L"com.orbx.gone")}));
    for (const char* path : {"/gen/524288", "/gen/1200000", "/gen/65536"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(testbed::requestsTo(path).size(), 3u);  // web client twice, then libcurl
    }
    // A libcurl answer under 1 MiB is not taken for a package, nor kept.
    EXPECT_FALSE(utility::ufile::isExist(installDir + L"small.apk.tmp"));
    EXPECT_FALSE(utility::ufile::isExist(installDir + L"small.apk"));
    EXPECT_EQ(sizeOf(installDir + L"whole.apk"), 1200000);
    EXPECT_FALSE(utility::ufile::isExist(installDir + L"whole.apk.tmp"));
    EXPECT_EQ(testing_support::readFile(installDir + L"gone.apk"), "an earlier run's file");
    EXPECT_FALSE(utility::ufile::isExist(installDir + L"gone.apk.tmp"));

    // Only the package that arrived is installed (nothing is installed from whatever lies
    // at a path that got no package); the game starts all the same.
    core_test::waitForJournal(installDir + L"standin-journal.txt", 2, 30000);
    EXPECT_EQ(journalWithoutDigests(),
              (std::vector<std::wstring>{installLine(L"whole.apk", 1200000), L"qmplayer.exe\tpackage=com.orbx.gone"}));
}

TEST_F(GameStepTest, EntriesUnfitForAPathOrACommandLineAreSkipped) {
    const size_t logFrom = testing_support::capturedLog().size();
    ASSERT_TRUE(runStep({
        game(L"..\\..\\escape", "/gen/4096", L"com.orbx.escape"),                // made a plain name
        game(L"quoted", "/gen/4097", L"com.orbx\" --index 1 \"x"),               // refused
        game(L"sized", "/gen/4098", L"com.orbx.sized", L"1280x720 --index 1"),  // refused
        game(L"", "/gen/4099", L"com.orbx.unnamed"),                             // named by its package
    }));
    core_test::waitForJournal(installDir + L"standin-journal.txt", 3, 30000);
    EXPECT_EQ(journalWithoutDigests(),
              (std::vector<std::wstring>{installLine(L"_._escape.apk", 4096), installLine(L"com.orbx.unnamed.apk", 4099),
                                         L"qmplayer.exe\tpackage=com.orbx.unnamed"}));
    EXPECT_EQ(requestedPaths(), (std::vector<std::string>{"/gen/4096", "/gen/4099"}));
    EXPECT_FALSE(utility::ufile::isExist(dir.path() + L"\\escape.apk"));
    const std::string log = testing_support::capturedLog().substr(logFrom);
    EXPECT_NE(log.find("game package refused, not a package name: name [quoted]"), std::string::npos);
    EXPECT_NE(log.find("game package refused, not a resolution: name [sized]"), std::string::npos);
}

TEST_F(GameStepTest, ClosingTheWindowMidDownloadEndsTheStep) {
    // About three seconds of download: a step that went on would have installed by the end.
    testbed::rule(R"({"path":"/gen/400000","rate":131072})");
    inside(model).gamePackages_ = {game(L"Velmarok", "/gen/400000", L"com.orbx.velm.gw", L"1280x720", true)};
    openWindow();
    model->installFinishedCallback(true);
    ASSERT_TRUE(pumpUntil([&] { return !textOf(pm(), L"apkfilenamelabel").empty(); }, 60000));
    closeWindow();
    // The worker outlives the window: it must neither touch it nor go on with the step.
    pump(8000);
    EXPECT_TRUE(journal().empty());
    EXPECT_FALSE(utility::ufile::isExist(installDir + L"Velmarok.xapk"));
}

TEST_F(GameStepTest, APlantedConsoleProgramIsNotRunButTheGameStillStarts) {
    // Any process of the user can replace the console program in the install folder; it
    // would run with the installer's administrator rights.
    ASSERT_TRUE(core_test::copyFile(core_test::standin(L"programs\\unsigned\\dazadavav.exe"),
                                    installDir + L"dazadavav.exe"));
    const size_t logFrom = testing_support::capturedLog().size();
    ASSERT_TRUE(runStep({game(L"Velmarok", "/gen/4096", L"com.orbx.velm.gw", L"1280x720")}));
    core_test::waitForJournal(installDir + L"standin-journal.txt", 1, 30000);
    EXPECT_EQ(journalWithoutDigests(), (std::vector<std::wstring>{L"qmplayer.exe\tpackage=com.orbx.velm.gw"}));
    const std::string log = testing_support::capturedLog().substr(logFrom);
    const size_t first = log.find("program refused: no embedded signature");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(log.find("program refused: no embedded signature", first + 1), std::string::npos);  // both commands
}

TEST_F(GameStepTest, ClosingTheWindowEndsTheWaitForTheConsoleProgram) {
    // The resolution command is waited for without a limit of its own: a console program
    // that hangs must not keep the step's worker after the window has gone.
    testing_support::writeFile(installDir + L"standin.control", "dazadavav.run_ms=9000\r\n");
    inside(model).gamePackages_ = {game(L"Velmarok", "/gen/4096", L"com.orbx.velm.gw", L"1280x720")};
    const size_t logFrom = testing_support::capturedLog().size();
    openWindow();
    model->installFinishedCallback(true);
    ASSERT_EQ(core_test::waitForJournal(installDir + L"standin-journal.txt", 1, 60000).size(), 1u);
    const DWORD started = GetTickCount();
    closeWindow();
    const auto waitEnded = [&] {
        return testing_support::capturedLog().find("execute wait ended: stop requested", logFrom) != std::string::npos;
    };
    EXPECT_TRUE(pumpUntil(waitEnded, 3000));
    EXPECT_LT(GetTickCount() - started, 5000u);
    // The program itself is left to end; nothing of the step follows it.
    pump(9000 - std::min<DWORD>(GetTickCount() - started, 9000) + 1000);
    EXPECT_EQ(journalWithoutDigests(),
              (std::vector<std::wstring>{L"dazadavav.exe\tmodify --index 0 --resolution 1280x720"}));
}
