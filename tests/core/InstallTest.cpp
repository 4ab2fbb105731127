// Installation against the stand-in installer and emulator programs: the exact command
// line, the outcomes of the wait, the signature gate, ending the emulator's programs by
// name, the cache path file and the keys written into "data.ini".
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <objbase.h>
#include <shlobj.h>

#include <cwchar>

#include "CoreTestSupport.h"
#include "core/ProductConfig.h"
#include "core/QMDownloaderModel.h"
#include "platform/AdminFolder.h"
#include "platform/SysLog.h"
#include "support/FileBytes.h"
#include "support/ModelPeer.h"
#include "support/TempDir.h"

using core_test::standin;
using testing_support::TempDir;

namespace {

// Each test gets a fresh model whose install folder and app-data folder lie inside a temporary
// directory. The journal, cachepath.data and data.ini are therefore written where the test can
// read them, and they go away with dir.
class Install : public ::testing::Test {
protected:
    // uninit drops any model left by an earlier test before create. The cached installer path is
    // process-wide configuration, so it is cleared here; otherwise a path set by one test would
    // change which file another test's install runs.
    void SetUp() override {
        core_test::ensureDispatcher();
        QMDownloaderModel::uninit();
        ProductConfig::instance().setCachedInstallerPath(std::wstring());
        model = QMDownloaderModel::create();
        // The space in the folder name makes the -path argument need its quotes.
        installDir = dir.file(L"emu folder");
        CreateDirectoryW(installDir.c_str(), nullptr);
        CreateDirectoryW(dir.file(L"appdata").c_str(), nullptr);
        CreateDirectoryW(dir.file(L"appdata\\zkdownloader").c_str(), nullptr);
        // cachepath.data is written under this folder's zkdownloader subfolder, so that subfolder
        // is created first.
        inside(model).seams_.appDataDir = dir.file(L"appdata");
        inside(model).installDir_ = installDir;
        // The version fixes the installer file name zkinst_9.0.1.exe that the model looks for in
        // the install folder.
        inside(model).version_ = L"9.0.1";
        // The callback records that the install ended and how. runInstall polls finished.
        model->installFinishedCallback = [this](bool ok) {
            finished = true;
            result = ok;
        };
        installer = installDir + L"\\zkinst_9.0.1.exe";
    }
    void TearDown() override { QMDownloaderModel::uninit(); }

    // The state is already kInstalling right after startInstallPlayer returns, so the install goes
    // on in the background. The result is false only if the callback did not come within 60000 ms,
    // which is why tests ASSERT on it.
    bool runInstall() {
        finished = false;
        model->startInstallPlayer();
        EXPECT_EQ(model->downloadState(), QMDownloaderModel::kInstalling);
        return core_test::pumpUntil([this] { return finished; }, 60000);
    }

    TempDir dir;
    std::wstring installDir;
    std::wstring installer;
    QMDownloaderModel* model = nullptr;
    bool finished = false;
    bool result = false;
};

}  // namespace

TEST_F(Install, RunsTheSignedInstallerWithTheExactCommandLine) {
    ASSERT_TRUE(core_test::copyFile(standin(L"standin_installer.exe"), installer));
    const std::size_t logFrom = testing_support::capturedLog().size();
    ASSERT_TRUE(runInstall());
    EXPECT_TRUE(result);
    EXPECT_EQ(model->downloadState(), QMDownloaderModel::kFinished);
    EXPECT_EQ(inside(model).lastInstallFailure_, L"");
    // The program that ran writes one journal line of its file name, a tab and its arguments, so
    // exactly one line means exactly one run.
    const auto lines = core_test::journalLines(installDir + L"\\standin-journal.txt");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], L"zkinst_9.0.1.exe\t-silence -downloader -openid=402764 -path=\"" + installDir + L"\"");
    EXPECT_EQ(GetFileAttributesW((installDir + L"\\qmplayer.exe").c_str()) != INVALID_FILE_ATTRIBUTES, true);
    EXPECT_EQ(GetFileAttributesW((installDir + L"\\dazadavav.exe").c_str()) != INVALID_FILE_ATTRIBUTES, true);
    // cachepath.data holds the installer path as narrow bytes, to be found on the next run.
    EXPECT_EQ(testing_support::readFile(dir.file(L"appdata\\zkdownloader\\cachepath.data")),
              testing_support::narrow(installer));

    // It ran as a copy from a fresh folder only administrators can change, which is gone.
    const std::string log = testing_support::capturedLog().substr(logFrom);
    const std::string from = "installer runs from " +
                             testing_support::narrow(utility::ufile::AdminFolder::defaultParent()) + "\\velmarok-setup-";
    const std::size_t at = log.find(from);
    ASSERT_NE(at, std::string::npos) << log;
    // The prefix "installer runs from " is 20 characters, so the substring is the copied path up
    // to the line's CRLF.
    const std::string copy = log.substr(at + 20, log.find("\r\n", at) - at - 20);
    // "\zkinst_9.0.1.exe" is 17 characters. The copy must end in that file name, and both the copy
    // and its parent folder (the path minus those 17 characters) must be gone after the install.
    EXPECT_EQ(copy.substr(copy.size() - 17), "\\zkinst_9.0.1.exe");
    EXPECT_EQ(GetFileAttributesW(testing_support::widen(copy).c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW(testing_support::widen(copy.substr(0, copy.size() - 17)).c_str()),
              INVALID_FILE_ATTRIBUTES);
}

// Each rejected file still ends the install through the callback, so runInstall succeeds while
// result is false. The empty journal shows the file was never started.
TEST_F(Install, RefusedInstallersAreNeverRun) {
    for (const wchar_t* copy :
         {L"standin_installer_unsigned.exe", L"standin_installer_rogue.exe", L"standin_installer_lookalike.exe"}) {
        ASSERT_TRUE(core_test::copyFile(standin(copy), installer));
        ASSERT_TRUE(runInstall()) << copy;
        EXPECT_FALSE(result) << copy;
        EXPECT_EQ(inside(model).lastInstallFailure_, L"errSignature");
        EXPECT_TRUE(core_test::journalLines(installDir + L"\\standin-journal.txt").empty()) << copy;
    }
}

TEST_F(Install, AnInstallerFoundElsewhereRunsAsACopyInTheInstallFolder) {
    // The cache path file may name a folder the user controls: the elevated run starts a
    // copy inside the install folder, and that is the path remembered for the next run.
    CreateDirectoryW(dir.file(L"downloads").c_str(), nullptr);
    const std::wstring elsewhere = dir.file(L"downloads\\zkinst_9.0.1.exe");
    ASSERT_TRUE(core_test::copyFile(standin(L"standin_installer.exe"), elsewhere));
    ProductConfig::instance().setCachedInstallerPath(elsewhere);
    ASSERT_TRUE(runInstall());
    ProductConfig::instance().setCachedInstallerPath(std::wstring());
    EXPECT_TRUE(result);
    // The copy made in the install folder has the same bytes as the file named by the cached path.
    EXPECT_EQ(testing_support::readFile(installer), testing_support::readFile(elsewhere));
    EXPECT_EQ(testing_support::readFile(dir.file(L"appdata\\zkdownloader\\cachepath.data")),
              testing_support::narrow(installer));
    EXPECT_EQ(core_test::journalLines(installDir + L"\\standin-journal.txt").size(), 1u);
}

TEST_F(Install, ValuesWithLineBreaksNeverReachDataIni) {
    // A server value with a line break would add keys (a "runapp" past the package check)
    // or whole sections.
    CreateDirectoryW((installDir + L"\\data").c_str(), nullptr);
    inside(model).emulatorTitle_ = L"Velmarok\r\nrunapp=com.evil.app";
    inside(model).heapSize_ = L"512\n[evil]\nkey=1";
    inside(model).customerServiceLink_ = L"https://q.example/\radshow=1";
    inside(model).appToRun_ = L"com.orbx.velm.gw";
    model->writeGameSettings();
    const std::wstring ini = installDir + L"\\data\\data.ini";
    // The section-name list is a series of NUL-terminated names ending in an extra NUL. The
    // character after the first name's terminator being NUL means "setting" is the only section.
    wchar_t names[512] = {};
    GetPrivateProfileSectionNamesW(names, 512, ini.c_str());
    EXPECT_STREQ(names, L"setting");
    EXPECT_EQ(names[wcslen(names) + 1], L'\0');  // no second section
    wchar_t section[1024] = {};
    const DWORD n = GetPrivateProfileSectionW(L"setting", section, 1024, ini.c_str());
    std::vector<std::wstring> keys;
    // The section comes back as NUL-separated key=value strings. The loop stops at the returned
    // length or at an empty string.
    for (const wchar_t* p = section; p < section + n && *p; p += wcslen(p) + 1) keys.push_back(p);
    // Every value holding CR or LF is left out whole, not cut at the break, so only runapp is
    // written.
    EXPECT_EQ(keys, (std::vector<std::wstring>{L"runapp=com.orbx.velm.gw"}));
}

TEST_F(Install, ShortcutKeyIsWrittenOnlyAfterTheLinkIsSaved) {
    // COM is set up on this thread for the whole test and released at its end.
    CoInitialize(nullptr);
    CreateDirectoryW((installDir + L"\\data").c_str(), nullptr);
    // The process id keeps the desktop link name apart from links made by other runs.
    inside(model).shortcutName_ = L"Velmarok Key " + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(testing_support::writeFile(installDir + L"\\data\\" + inside(model).shortcutName_ + L".ico", "icon"));
    wchar_t desktop[MAX_PATH] = {};
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, desktop), S_OK);
    const std::wstring link = std::wstring(desktop) + L"\\" + inside(model).shortcutName_ + L".lnk";
    const std::wstring ini = installDir + L"\\data\\data.ini";
    auto shortcutKey = [&] {
        wchar_t value[128] = {};
        GetPrivateProfileStringW(L"setting", L"shortcut", L"", value, 128, ini.c_str());
        return std::wstring(value);
    };

    // A directory under the link's name makes saving the link fail. The shortcut key must then
    // stay unwritten. After the directory is removed, the second call must save both the link and
    // the key.
    ASSERT_TRUE(CreateDirectoryW(link.c_str(), nullptr));  // the link cannot be saved
    model->createApkShortCut();
    EXPECT_EQ(shortcutKey(), L"");
    RemoveDirectoryW(link.c_str());

    model->createApkShortCut();
    EXPECT_EQ(shortcutKey(), inside(model).shortcutName_);
    EXPECT_NE(GetFileAttributesW(link.c_str()), INVALID_FILE_ATTRIBUTES);
    DeleteFileW(link.c_str());
    CoUninitialize();
}

// No installer was copied, so starting it fails and the code ends in Windows error 2 (file not
// found). The title is still written to data.ini, so configuration does not depend on the install
// succeeding.
TEST_F(Install, MissingInstallerFailsToStartButConfigurationGoesOn) {
    inside(model).emulatorTitle_ = L"Velmarok";
    ASSERT_TRUE(runInstall());
    EXPECT_FALSE(result);
    EXPECT_EQ(inside(model).lastInstallFailure_, L"errCreateProcess_2");
    wchar_t title[64] = {};
    GetPrivateProfileStringW(L"setting", L"title", L"", title, 64, (installDir + L"\\data\\data.ini").c_str());
    EXPECT_STREQ(title, L"Velmarok");
}

// CommandLineToArgvW treats a backslash before a quote as an escape. So "D:\velmarok\game\" must
// still give a closed -path argument, here without its trailing backslash, while a drive root
// keeps its backslash. Five arguments mean no piece ran into the next.
TEST_F(Install, TheFolderArgumentKeepsItsClosingQuote) {
    // Parsed the way the installer's runtime parses its command line.
    struct Case {
        const wchar_t* folder;
        const wchar_t* parsed;
    } cases[] = {
        {L"D:\\velmarok\\game\\", L"-path=D:\\velmarok\\game"},
        {L"D:\\velmarok\\game", L"-path=D:\\velmarok\\game"},
        {L"D:\\", L"-path=D:\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing_support::narrow(c.folder));
        inside(model).installDir_ = c.folder;
        int count = 0;
        LPWSTR* argv = CommandLineToArgvW((L"zkinst.exe " + model->installArguments()).c_str(), &count);
        ASSERT_NE(argv, nullptr);
        ASSERT_EQ(count, 5);
        EXPECT_STREQ(argv[3], L"-openid=402764");
        EXPECT_STREQ(argv[4], c.parsed);
        LocalFree(argv);
    }
}

// The control file makes the program run for 3000 ms and then exit with 5. A 500 ms wait is
// therefore reported as "timeout" while install_player still returns true. With a 30000 ms wait,
// the exit is reached and leaves no failure.
TEST_F(Install, WaitOutcomes) {
    ASSERT_TRUE(core_test::copyFile(standin(L"standin_installer.exe"), installer));
    testing_support::writeFile(installDir + L"\\standin.control", "run_ms=3000\nexit_code=5\n");
    inside(model).seams_.installWaitMs = 500;
    EXPECT_TRUE(model->install_player(installer, model->installArguments()));
    EXPECT_EQ(inside(model).lastInstallFailure_, L"timeout");
    // An exit code other than 0 is not a failure: it is not read.
    inside(model).seams_.installWaitMs = 30000;
    EXPECT_TRUE(model->install_player(installer, model->installArguments()));
    EXPECT_EQ(inside(model).lastInstallFailure_, L"");
}

// Each program is started with "stay" so it keeps running. The journal wait makes sure all three
// are up, and a zero wait returning WAIT_TIMEOUT confirms that they are alive before
// killPlayerProcesses. Started terminates any that remain, even when an ASSERT returns early.
TEST_F(Install, EndsTheEmulatorsProgramsByName) {
    const std::wstring programs = dir.file(L"running");
    CreateDirectoryW(programs.c_str(), nullptr);
    // Whatever happens below, no stand-in outlives the test.
    struct Started : std::vector<HANDLE> {
        ~Started() {
            for (HANDLE process : *this) {
                TerminateProcess(process, 0);
                CloseHandle(process);
            }
        }
    } started;
    for (const wchar_t* name : {L"zirerivadedor.exe", L"vuruzeviviredod.exe", L"bugreport.exe"}) {
        const std::wstring path = programs + L"\\" + name;
        ASSERT_TRUE(core_test::copyFile(standin(std::wstring(L"programs\\") + name), path));
        std::wstring commandLine = L"\"" + path + L"\" stay";
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info = {};
        ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                   &info));
        CloseHandle(info.hThread);
        started.push_back(info.hProcess);
    }
    ASSERT_EQ(core_test::waitForJournal(programs + L"\\standin-journal.txt", 3, 20000).size(), 3u);
    for (HANDLE process : started) EXPECT_EQ(WaitForSingleObject(process, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    model->killPlayerProcesses();
    for (HANDLE process : started) EXPECT_EQ(WaitForSingleObject(process, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
}

// The file is deleted before each row so no key is left from the row before. The rows show that
// adshow, cleanmodel and runappstore appear only when set away from ad on, clean off and store on.
// useroot appears for 0 but not for -1 or 1, and empty strings add no key.
TEST_F(Install, DataIniHoldsExactlyTheKeysOfTheTable) {
    struct Case {
        bool ad, clean;
        int root;
        bool store;
        const wchar_t *title, *heap, *qq, *runapp;
        std::vector<std::wstring> keys;
    } cases[] = {
        {true, false, -1, true, L"", L"", L"", L"", {}},
        {false, true, 0, false, L"Velmarok", L"512m", L"https://q/x", L"com.orbx.velm.gw",
         {L"adshow=0", L"cleanmodel=1", L"useroot=0", L"runappstore=0", L"title=Velmarok", L"heapsize=512m",
          L"qqlink=https://q/x", L"runapp=com.orbx.velm.gw"}},
        {true, false, 1, true, L"", L"", L"", L"com.a.b", {L"runapp=com.a.b"}},
    };
    const std::wstring ini = installDir + L"\\data\\data.ini";
    CreateDirectoryW((installDir + L"\\data").c_str(), nullptr);
    for (const Case& c : cases) {
        DeleteFileW(ini.c_str());
        inside(model).adSupport_ = c.ad;
        inside(model).cleanModel_ = c.clean;
        inside(model).rootSetting_ = c.root;
        inside(model).appStore_ = c.store;
        inside(model).emulatorTitle_ = c.title;
        inside(model).heapSize_ = c.heap;
        inside(model).customerServiceLink_ = c.qq;
        inside(model).appToRun_ = c.runapp;
        model->writeGameSettings();
        wchar_t section[4096] = {};
        const DWORD n = GetPrivateProfileSectionW(L"setting", section, 4096, ini.c_str());
        std::vector<std::wstring> keys;
        for (const wchar_t* p = section; p < section + n && *p; p += wcslen(p) + 1) keys.push_back(p);
        EXPECT_EQ(keys, c.keys);
    }
}

// With ads on and the clean model off, the Run value stays. Once adSupport_ is false, the next
// writeGameSettings deletes it.
TEST_F(Install, AutostartEntryGoesWhenAdsAreOff) {
    HKEY run = nullptr;
    ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", &run), 0);
    const wchar_t value[] = L"C:\\zknews.exe";
    RegSetValueExW(run, L"ZKNews", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof(value));
    CreateDirectoryW((installDir + L"\\data").c_str(), nullptr);
    model->writeGameSettings();  // ads on, no clean model: kept
    EXPECT_EQ(RegQueryValueExW(run, L"ZKNews", nullptr, nullptr, nullptr, nullptr), 0);
    inside(model).adSupport_ = false;
    model->writeGameSettings();
    EXPECT_NE(RegQueryValueExW(run, L"ZKNews", nullptr, nullptr, nullptr, nullptr), 0);
    RegCloseKey(run);
}

// The body is a one-element JSON array. The click id fills the bd_vid query value and the argument
// 4 becomes newType.
TEST_F(Install, ConversionBodyCarriesTheClickId) {
    inside(model).clickId_ = L"abc_def";
    const std::string body = model->baiduActivityBody(4);
    EXPECT_EQ(body.find("[{\"logidUrl\":\"https://"), 0u) << body;
    EXPECT_NE(body.find("/?n=6120&bd_vid=abc_def\",\"newType\":4}]"), std::string::npos) << body;
}
