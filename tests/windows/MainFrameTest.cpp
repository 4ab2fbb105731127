// The main window driven through its real input: clicks at controls found by name,
// the model's events raised through its callbacks, the window's own messages.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "MainFrameFixture.h"
#include "core/ProductConfig.h"
#include "platform/MainThreadDispatcher.h"
#include "support/ModelPeer.h"
#include "ui/Control.h"
#include "ui/Option.h"
#include "ui/WindowManager.h"
#include "windows/HandOverArguments.h"
#include "windows/MainFrameTexts.h"
#include "windows/MessageBox.h"

using namespace mainframe_test;

namespace {

// The skin language for one test; the installer's own "zh_CN" again afterwards.
struct SkinLanguage {
    explicit SkinLanguage(const wchar_t* code) { ui::CWindowManagerUI::SetLanguage(code, L"zh_CN"); }
    ~SkinLanguage() { ui::CWindowManagerUI::SetLanguage(L"zh_CN", L"zh_CN"); }
};

}  // namespace

TEST_F(MainFrameTest, StartTextsAndLogoFollowTheVariant) {
    for (int variant = 0; variant < 7; ++variant) {
        SCOPED_TRACE(variant);
        openWindow(variant);
        wchar_t title[64] = {};
        GetWindowTextW(hwnd, title, 64);
        EXPECT_STREQ(title, L"Velmarok安装程序");
        EXPECT_EQ(textOf(pm(), L"titlename"), L"Velmarok");
        EXPECT_EQ(textOf(pm(), L"pathedit"), installDir);
        EXPECT_EQ(textOf(pm(), L"protocollinkbtn"), L"<u>" + uiText(L"protocol_accept_btn") + L"</u>");
        EXPECT_EQ(textOf(pm(), L"confirmprotocolbtn"), uiText(L"accept_protocol"));
        EXPECT_EQ(textOf(pm(), L"homepageBtn"), ProductConfig::homepageUrl(L"cn"));
        EXPECT_EQ(textOf(pm(), L"installnowbtn"), uiText(L"Button_install_fast"));
        EXPECT_TRUE(pm().FindControl(L"installnowbtn")->IsEnabled());
        EXPECT_EQ(isVisible(pm(), L"logoControl9"), variant == 3);
        EXPECT_EQ(isVisible(pm(), L"logoControl"), variant != 3);
        EXPECT_EQ(selectedPage(pm()), PageInstall);
        // The language bundle arrived in the model.
        EXPECT_NE(QMDownloaderModel::create()->getLanguageString(L"Yes"), L"Yes");
        closeWindow();
        resetModel();
    }
}

// The window at the display's scale: 640 x 400 at 100 %, 960 x 600 at 150 % (a run
// under tests/at-dpi.sh 144), its controls and text at the same scale, and clicks at
// their scaled places.
TEST_F(MainFrameTest, WindowControlsAndTextTakeTheDisplayScale) {
    wchar_t value[16] = {};
    const int dpi = GetEnvironmentVariableW(L"VELMAROK_WINE_DPI", value, 16) > 0 ? _wtoi(value) : 96;
    openWindow();
    EXPECT_EQ(pm().GetDpi(), dpi);
    RECT client{};
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, MulDiv(640, dpi, 96));
    EXPECT_EQ(client.bottom, MulDiv(400, dpi, 96));
    // The install button floats at 230,236 (160 x 44) on the page, which starts below the
    // root's inset (10,8) and the 40-pixel title bar.
    const RECT button = pm().FindControl(L"installnowbtn")->GetPos();
    EXPECT_EQ(button.left, MulDiv(10, dpi, 96) + MulDiv(230, dpi, 96));
    EXPECT_EQ(button.top, MulDiv(8, dpi, 96) + MulDiv(40, dpi, 96) + MulDiv(236, dpi, 96));
    EXPECT_EQ(button.right - button.left, MulDiv(160, dpi, 96));
    EXPECT_EQ(button.bottom - button.top, MulDiv(44, dpi, 96));
    LOGFONTW lf{};
    GetObjectW(pm().GetFont(10), sizeof(lf), &lf);
    EXPECT_EQ(lf.lfHeight, -MulDiv(16, dpi, 96));
    EXPECT_TRUE(clickControl(pm(), L"userdefinitionBtn"));
    EXPECT_TRUE(isVisible(pm(), L"userdefinitionsui"));
    EXPECT_TRUE(clickControl(pm(), L"acceptprotocolopt"));
    EXPECT_FALSE(pm().FindControl(L"installnowbtn")->IsEnabled());
    closeWindow();
}

TEST_F(MainFrameTest, CustomAreaAndLicenceOptionShapeTheInstallPage) {
    inside(model).existingData_ = false;
    openWindow();
    ASSERT_TRUE(clickControl(pm(), L"userdefinitionBtn"));
    EXPECT_TRUE(isVisible(pm(), L"userdefinitionsui"));
    EXPECT_TRUE(isVisible(pm(), L"backBtn"));
    EXPECT_EQ(textOf(pm(), L"installnowbtn"), uiText(L"Button_install_now"));
    ASSERT_TRUE(clickControl(pm(), L"backBtn"));
    EXPECT_FALSE(isVisible(pm(), L"userdefinitionsui"));
    EXPECT_EQ(textOf(pm(), L"installnowbtn"), uiText(L"Button_install_fast"));

    // Licence cleared: the button is disabled, a click on it does nothing.
    ASSERT_TRUE(clickControl(pm(), L"acceptprotocolopt"));
    EXPECT_FALSE(pm().FindControl(L"installnowbtn")->IsEnabled());
    ASSERT_TRUE(clickControl(pm(), L"installnowbtn"));
    EXPECT_EQ(selectedPage(pm()), PageInstall);
    ASSERT_TRUE(clickControl(pm(), L"acceptprotocolopt"));
    EXPECT_TRUE(pm().FindControl(L"installnowbtn")->IsEnabled());
}

TEST_F(MainFrameTest, EmulatorDataInTheFolderOffersToInstallOver) {
    CreateDirectoryW((installDir + L"vms").c_str(), nullptr);
    model->setInstallDir(installDir);
    openWindow();
    EXPECT_EQ(textOf(pm(), L"installnowbtn"), L"覆盖安装");
    ASSERT_TRUE(clickControl(pm(), L"userdefinitionBtn"));
    EXPECT_EQ(textOf(pm(), L"installnowbtn"), L"覆盖安装");
}

TEST_F(MainFrameTest, ChecksBeforeInstallingKeepTheInstallPage) {
    struct Case {
        unsigned long long freeMB;
        bool emulatorPresent;
        const wchar_t* noticeId;  // null: the download starts
    };
    const Case cases[] = {
        {8191, false, L"MsgBox_disk_notEnough"},
        {8192, false, nullptr},
        {10, true, nullptr},  // installing over an emulator needs no room
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.freeMB);
        drives.freeMB = c.freeMB;
        if (c.emulatorPresent) {
            HANDLE f = CreateFileW((installDir + L"qmplayer.exe").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   0, nullptr);
            CloseHandle(f);
        }
        openWindow();
        ASSERT_TRUE(clickControl(pm(), L"installnowbtn"));
        if (c.noticeId != nullptr) {
            EXPECT_TRUE(msg::isOpen(uiText(c.noticeId)));
            EXPECT_EQ(selectedPage(pm()), PageInstall);
            EXPECT_EQ(QMDownloaderModel::create()->downloadState(), QMDownloaderModel::kIdle);
        } else {
            EXPECT_EQ(selectedPage(pm()), PageProgress);
            EXPECT_EQ(QMDownloaderModel::create()->downloadState(), QMDownloaderModel::kDownloading);
        }
        closeWindow();
        DeleteFileW((installDir + L"qmplayer.exe").c_str());
        resetModel();
    }
}

TEST_F(MainFrameTest, AnInvalidFolderShowsTheErrorRowAndBlocksTheButton) {
    inside(model).installDir_ = L"C:\\";  // a drive root is no install folder
    openWindow();
    EXPECT_FALSE(pm().FindControl(L"installnowbtn")->IsEnabled());
    ASSERT_TRUE(clickControl(pm(), L"userdefinitionBtn"));
    EXPECT_TRUE(isVisible(pm(), L"errorpathnoticeui"));
    ASSERT_TRUE(clickControl(pm(), L"installnowbtn"));
    EXPECT_EQ(selectedPage(pm()), PageInstall);
    EXPECT_EQ(QMDownloaderModel::create()->downloadState(), QMDownloaderModel::kIdle);
}

// The button follows the licence and the folder, but the checks behind it do not lean
// on that: no input reaches a disabled button (mouse and keys alike), so the click comes
// while the button is still enabled and the state has changed under it: the licence
// option cleared without its notification, or the folder's drive filled to the last
// byte, which makes the folder invalid. Each gets its notice and the page stays.
TEST_F(MainFrameTest, InstallChecksRefuseAClearedLicenceAndAFolderThatWentInvalid) {
    struct Case {
        const char* what;
        std::function<void()> change;
        const wchar_t* noticeId;
    };
    const Case cases[] = {
        {"licence cleared",
         [this] {
             auto* licence = dynamic_cast<ui::COptionUI*>(pm().FindControl(L"acceptprotocolopt"));
             ASSERT_NE(licence, nullptr);
             licence->Selected(false, false);
         },
         L"MsgBox_accept_protocol"},
        {"folder invalid", [this] { drives.freeMB = 0; }, L"MsgBox_error_path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        drives.freeMB = 100000;
        AnalyticsSeen analytics(model);
        openWindow();
        ASSERT_TRUE(pm().FindControl(L"installnowbtn")->IsEnabled());
        c.change();
        ASSERT_TRUE(pm().FindControl(L"installnowbtn")->IsEnabled());
        ASSERT_TRUE(clickControl(pm(), L"installnowbtn"));
        EXPECT_TRUE(msg::isOpen(uiText(c.noticeId)));
        EXPECT_FALSE(msg::isOpen(uiText(L"MsgBox_disk_notEnough")));
        EXPECT_EQ(selectedPage(pm()), PageInstall);
        EXPECT_FALSE(analytics.saw(L"download_installBtnClick"));  // no download started
        closeWindow();
        resetModel();
    }
}

// The configuration worker hands the picture over from its own thread; the window's
// controls change only once the UI thread runs the posted task: the picture becomes the
// background and both logos leave the visible area.
TEST_F(MainFrameTest, BackgroundPictureFromTheWorkerIsShownByTheUiThread) {
    ASSERT_NE(utility::MainThreadDispatcher::install(), nullptr);
    openWindow();
    ui::CControlUI* background = pm().FindControl(L"bgImageControl");
    ASSERT_NE(background, nullptr);
    const std::wstring before = background->GetBkImage();
    const RECT logo9Before = pm().FindControl(L"logoControl9")->GetPos();
    const std::wstring picture = dir.path() + L"\\402764_bg.jpg";
    std::thread worker([picture] { QMDownloaderModel::instance()->notifyBackgroundReady(picture); });
    worker.join();
    // Nothing touched from the worker's thread.
    EXPECT_EQ(std::wstring(background->GetBkImage()), before);
    EXPECT_EQ(pm().FindControl(L"logoControl9")->GetPos().left, logo9Before.left);
    ASSERT_TRUE(pumpUntil([&] { return std::wstring(background->GetBkImage()) == picture; }, 2000));
    for (const wchar_t* logo : {L"logoControl", L"logoControl9"}) {
        SCOPED_TRACE(logo);
        const RECT at = pm().FindControl(logo)->GetPos();
        EXPECT_EQ(at.left, -1000);
        EXPECT_EQ(at.top, 20);
    }
}

TEST_F(MainFrameTest, DownloadProgressTextsAndBar) {
    struct Case {
        int percent, done, total;
        const wchar_t* figures;
        int bar;
    };
    const Case cases[] = {
        {0, 500, 1000000, L"500.00B / 0.95M", 3},
        {1, 41943, 4194304, L"40.96KB / 4.00M", 3},
        {50, 1048575, 2097152, L"1024.00KB / 2.00M", 31},
        {75, 3145728, 4194304, L"3.00M / 4.00M", 47},
        {100, 4194304, 4194304, L"4.00M / 4.00M", 63},
    };
    openWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.figures);
        model->progressCallback(c.percent, c.done, c.total);
        EXPECT_EQ(textOf(pm(), L"downloadProgressLabel"), c.figures);
        EXPECT_EQ(textOf(pm(), L"loadingprogresslabel"), L"正在下载游戏相关文件 (Fenrova模拟器)");
        EXPECT_EQ(progressOf(pm(), L"installprogressbar"), c.bar);
    }
    // Nothing known yet: the version text, no figures; zero counts change nothing.
    model->progressCallback(-1, 0, 0);
    EXPECT_EQ(textOf(pm(), L"loadingprogresslabel"), uiText(L"Label_getversion_info"));
    EXPECT_EQ(textOf(pm(), L"downloadProgressLabel"), L"");
    model->progressCallback(10, 0, 4194304);
    EXPECT_EQ(textOf(pm(), L"downloadProgressLabel"), L"");
    EXPECT_EQ(progressOf(pm(), L"installprogressbar"), 63);
}

// The speed line follows the skin's language; nothing is left of it once the
// installer runs or before any speed is known.
TEST_F(MainFrameTest, DownloadSpeedFollowsEachProgressUpdateInTheSkinLanguage) {
    struct Case {
        const wchar_t* language;
        const wchar_t* speed;
    };
    const Case cases[] = {
        {L"zh_CN", L"2.0 MB/s，剩余 5 秒"},
        {L"en_US", L"2.0 MB/s, 5 s left"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        SkinLanguage language(c.language);
        openWindow();
        model = QMDownloaderModel::create();
        model->progressCallback(0, 1, 12582912);
        EXPECT_EQ(textOf(pm(), L"downloadSpeedLabel"), L"");  // no rate measured yet
        inside(model).downloadRate_.add(0, 1000);
        inside(model).downloadRate_.add(2097152, 2000);
        inside(model).downloadTotal_ = 12582912;
        model->progressCallback(16, 2097152, 12582912);
        EXPECT_EQ(textOf(pm(), L"downloadSpeedLabel"), c.speed);
        model->progressCallback(-1, 0, 0);
        EXPECT_EQ(textOf(pm(), L"downloadSpeedLabel"), L"");
        closeWindow();
        resetModel();
    }
}

// The download-failed page names the cause under its fixed advice, in the skin's language.
TEST_F(MainFrameTest, DownloadFailedPageNamesTheCause) {
    struct Case {
        utility::FailureCause cause;
        const wchar_t* language;
        const wchar_t* text;
    };
    const Case cases[] = {
        {utility::FailureCause::kDiskFull, L"zh_CN", L"原因：磁盘空间不足，请清理磁盘或更换安装目录。"},
        {utility::FailureCause::kCertificate, L"en_US",
         L"Cause: the server's certificate was refused; the connection may be intercepted."},
        {utility::FailureCause::kNone, L"zh_CN", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SkinLanguage language(c.language);
        openWindow();
        model = QMDownloaderModel::create();
        inside(model).lastDownloadFailure_ = static_cast<int>(c.cause);
        model->downloadFailedCallback();
        EXPECT_EQ(selectedPage(pm()), PageDownloadFailed);
        EXPECT_EQ(textOf(pm(), L"failCauseLabel"), c.text);
        closeWindow();
        resetModel();
    }
}

TEST_F(MainFrameTest, OlderDownloadMessagesStillMoveTheFigures) {
    openWindow();
    SendMessageW(hwnd, WM_DOWNLOAD_PROGRESS, 3145728, 4194304);
    EXPECT_EQ(textOf(pm(), L"downloadProgressLabel"), L"3.00M / 4.00M");
    EXPECT_EQ(progressOf(pm(), L"installprogressbar"), 47);
    SendMessageW(hwnd, WM_DOWNLOAD_PROGRESS, 4194304, PICTURE_MARKER);
    SendMessageW(hwnd, WM_DOWNLOAD_PROGRESS, 0, 4194304);
    EXPECT_EQ(textOf(pm(), L"downloadProgressLabel"), L"3.00M / 4.00M");
}

TEST_F(MainFrameTest, DownloadEndRefusesAnUnsignedInstaller) {
    inside(model).version_ = L"9.9";
    openWindow();
    const std::wstring installer = ProductConfig::instance().installerPath(installDir, L"9.9");
    {
        // Large enough to pass the size test, but no signature.
        HANDLE f = CreateFileW((installer + L".curl").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        SetFilePointer(f, 5 * 1048576, nullptr, FILE_BEGIN);
        SetEndOfFile(f);
        CloseHandle(f);
    }
    SendMessageW(hwnd, WM_DOWNLOAD_END, 0, 0);
    // The file is read on a worker: the message returns at once and the verdict comes
    // back through the queue, so nothing is decided before the window pumps again.
    EXPECT_NE(GetFileAttributesW((installer + L".curl").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(pumpUntil([&] { return GetFileAttributesW((installer + L".curl").c_str()) == INVALID_FILE_ATTRIBUTES; }));
    EXPECT_EQ(GetFileAttributesW(installer.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(textOf(pm(), L"loadingprogresslabel"), uiText(L"Label_installing_waiting"));
    EXPECT_NE(QMDownloaderModel::create()->downloadState(), QMDownloaderModel::kInstalling);
}

TEST(MainFrameFigures, InstallBarsCreepAndStopShortOfTheEnd) {
    int ticks = 0;
    std::vector<int> install;
    for (int i = 0; i < 40; ++i) install.push_back(mainframe::installBarStep(ticks));
    EXPECT_EQ(install[0], 63);
    EXPECT_EQ(install[36], 99);
    EXPECT_EQ(install[37], 99);
    EXPECT_EQ(install[39], 99);

    int counter = 0;
    std::vector<int> apk;
    bool ended = false;
    while (!ended && apk.size() < 200) {
        ended = mainframe::apkBarStep(counter);
        apk.push_back(counter);
    }
    EXPECT_EQ(apk.front(), 3);
    EXPECT_EQ(apk[1], 4);
    EXPECT_EQ(apk.size(), 96u);
    EXPECT_EQ(apk.back(), 98);
}

TEST(MainFrameFigures, TipsRotatePerVariant) {
    // The index is shared by both tables: whatever it is, the short table stays inside
    // its three texts and never reads past them.
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(oneOf(mainframe::nextInstallTip(3), 0, 6));
        EXPECT_TRUE(oneOf(mainframe::nextInstallTip(4), 3, 6));
        EXPECT_TRUE(oneOf(mainframe::nextInstallTip(5), 3, 6));
    }
    // Variant 3 walks the full table in order, variants 4 and 5 the short one.
    struct Walk {
        int variant, from;
    };
    for (const Walk& w : {Walk{3, 0}, Walk{4, 3}, Walk{5, 3}}) {
        SCOPED_TRACE(w.variant);
        std::wstring tip = mainframe::nextInstallTip(w.variant);
        for (int i = 0; i < 7; ++i) {
            const std::wstring expected = tipAfter(tip, w.from, 6);
            ASSERT_FALSE(expected.empty()) << "not a tip of the table";
            tip = mainframe::nextInstallTip(w.variant);
            if (tip != expected) {
                ADD_FAILURE() << "tip " << i + 1 << " does not follow the one before";
                break;
            }
        }
    }
    for (int v : {0, 1, 2, 6}) EXPECT_TRUE(mainframe::nextInstallTip(v).empty());
}

TEST_F(MainFrameTest, InstallClickShowsATipForVariantsWithTips) {
    for (int variant : {0, 3, 4, 5, 6}) {
        SCOPED_TRACE(variant);
        openWindow(variant);
        ASSERT_TRUE(clickControl(pm(), L"installnowbtn"));
        const std::wstring tip = textOf(pm(), L"tipInstallLabel");
        if (variant == 3) {
            EXPECT_TRUE(oneOf(tip, 0, 6));
        } else if (variant == 4 || variant == 5) {
            EXPECT_TRUE(oneOf(tip, 3, 6));
        } else {
            EXPECT_EQ(tip, L"");
        }
        closeWindow();
        resetModel();
    }
}

TEST(HandOver, ValuesThatWouldAddKeysOrArgumentsAreDropped) {
    GameApkInfo game;
    game.package = L"com.orbx.velm.gw";
    game.gameId = L"77|downloadpackage=evil.app";
    EXPECT_EQ(handover::arguments(handover::Rule::GameId, game),
              L"apk=|show=true|package=com.orbx.velm.gw|downloadgameid=");
    game.fromAppStore = true;
    game.name = L"Velmarok \" --evil";
    game.downloadUrl = L"https://cdn.example/v.apk";
    game.pictureUrl = L"https://cdn.example/v.png;S.appsize=1";
    EXPECT_EQ(handover::arguments(handover::Rule::AppStore, game),
              L"apk=|show=true|package=com.orbx.velm.gw|downloadapkurl=https://cdn.example/v.apk"
              L";S.package=com.orbx.velm.gw;S.appname=;S.appicon=;S.appsize=96");
    EXPECT_TRUE(handover::isPlainValue(L"Velmarok 传说"));
    EXPECT_FALSE(handover::isPlainValue(L"a\nb"));
}
