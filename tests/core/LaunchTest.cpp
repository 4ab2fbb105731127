// Starting the emulator from the install folder with the exact argument text.
#include <gtest/gtest.h>

#include <objbase.h>

#include <algorithm>

#include "CoreTestSupport.h"
#include "core/QMDownloaderModel.h"
#include "core/VerifiedStart.h"
#include "platform/SysLog.h"
#include "support/FileBytes.h"
#include "support/ModelPeer.h"
#include "support/TempDir.h"

using core_test::standin;

namespace {

class Launch : public ::testing::Test {
protected:
    void SetUp() override {
        CoInitialize(nullptr);
        core_test::ensureDispatcher();
        QMDownloaderModel::uninit();
        model = QMDownloaderModel::create();
        inside(model).installDir_ = dir.path();
        ASSERT_TRUE(core_test::copyFile(standin(L"programs\\qmplayer.exe"), dir.file(L"qmplayer.exe")));
    }
    void TearDown() override {
        QMDownloaderModel::uninit();
        CoUninitialize();
    }
    testing_support::TempDir dir;
    QMDownloaderModel* model = nullptr;
};

}  // namespace

TEST_F(Launch, EmulatorGetsTheGameArgumentsUnchanged) {
    model->startPlayer();
    inside(model).gamePackage_.clear();
    model->startPlayer();
    model->runPlayer(L"package=com.orbx.velm.gw");
    const auto lines = core_test::waitForJournal(dir.file(L"standin-journal.txt"), 3, 30000);
    ASSERT_EQ(lines.size(), 3u);
    // Started one after another, they may finish their journal lines in any order.
    std::vector<std::wstring> expected = {L"qmplayer.exe\tdownloadpackage=com.orbx.velm.gw|package=com.orbx.velm.gw",
                                          L"qmplayer.exe\t", L"qmplayer.exe\tpackage=com.orbx.velm.gw"};
    std::vector<std::wstring> got = lines;
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);
}

TEST_F(Launch, ShellTokenStartsTheProgram) {
    // A command line longer than the limit is refused, not cut.
    EXPECT_EQ(QMDownloaderModel::runUnelevated(dir.file(L"qmplayer.exe"), std::wstring(1100, L'a')), -1);
    if (!QMDownloaderModel::getExplorerToken()) {
        // Wine's shell runs from system32, not from the Windows folder: no token, and
        // runPlayer takes the shell start (covered above).
        EXPECT_EQ(QMDownloaderModel::runUnelevated(dir.file(L"qmplayer.exe"), L"package=a.b"), -1);
        GTEST_SKIP() << "no explorer.exe in the Windows folder";
    }
    EXPECT_EQ(QMDownloaderModel::runUnelevated(dir.file(L"qmplayer.exe"), L"package=a.b"), 0);
    const auto lines = core_test::waitForJournal(dir.file(L"standin-journal.txt"), 1, 30000);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], L"qmplayer.exe\tpackage=a.b");
}

TEST_F(Launch, MissingEmulatorIsStillReported) {
    DeleteFileW(dir.file(L"qmplayer.exe").c_str());
    EXPECT_EQ(QMDownloaderModel::runUnelevated(dir.file(L"qmplayer.exe"), L""), -1);
    model->runPlayer(L"");  // both starts fail; nothing else happens
    Sleep(500);
    EXPECT_TRUE(core_test::journalLines(dir.file(L"standin-journal.txt")).empty());
}

// Whatever starts with this process's administrator rights must be the maker's signed
// program: a console program or emulator planted in the install folder is not started.
TEST_F(Launch, ElevatedStartsTakeOnlyTheMakersPrograms) {
    const struct {
        const wchar_t* standin;
        bool started;
        const char* logged;
    } cases[] = {
        {L"programs\\dazadavav.exe", true, nullptr},
        {L"programs\\unsigned\\dazadavav.exe", false, "program refused: no embedded signature"},
        {L"programs\\foreign\\dazadavav.exe", false, "program refused: unexpected publisher"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << testing_support::narrow(c.standin));
        // A folder each: a started stand-in stays a while, holding its program.
        const std::wstring folder = dir.file(std::to_wstring(&c - cases));
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        const std::wstring program = folder + L"\\dazadavav.exe";
        const std::wstring journal = folder + L"\\standin-journal.txt";
        ASSERT_TRUE(core_test::copyFile(standin(c.standin), program));
        const std::size_t before = testing_support::capturedLog().size();
        EXPECT_EQ(verified::execute(program, L"modify --index 0 --resolution 1280x720", false, 30000), c.started);
        EXPECT_EQ(verified::shell(program, L"shell", true, false), c.started);
        const auto lines = core_test::waitForJournal(journal, c.started ? 2 : 1, c.started ? 30000 : 2000);
        EXPECT_EQ(lines.size(), c.started ? 2u : 0u);
        if (c.logged) EXPECT_NE(testing_support::capturedLog().find(c.logged, before), std::string::npos);
    }

    // The emulator itself, when the shell's "runas" start is taken (no shell token here).
    if (QMDownloaderModel::getExplorerToken()) GTEST_SKIP() << "the emulator starts with the shell's token";
    const std::wstring journal = dir.file(L"standin-journal.txt");
    ASSERT_TRUE(core_test::copyFile(standin(L"programs\\unsigned\\dazadavav.exe"), dir.file(L"qmplayer.exe")));
    model->runPlayer(L"package=a.b");
    Sleep(2000);
    EXPECT_TRUE(core_test::journalLines(journal).empty());
}
