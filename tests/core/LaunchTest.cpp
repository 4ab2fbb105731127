// Starting the emulator from the install folder with the exact argument text.
#include <gtest/gtest.h>

#include <objbase.h>

#include <algorithm>

#include "CoreTestSupport.h"
#include "core/QMDownloaderModel.h"
#include "support/TempDir.h"

using core_test::standin;

namespace {

class Launch : public ::testing::Test {
protected:
    void SetUp() override {
        CoInitialize(nullptr);
        core_test::ensureDispatcher();
        QMDownloaderModel::destroyInstance();
        model = QMDownloaderModel::instance();
        model->installDir_ = dir.path();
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
    model->gamePackage_.clear();
    model->startPlayer();
    runPlayer(L"package=com.orbx.velm.gw");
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
    runPlayer(L"");  // both starts fail; nothing else happens
    Sleep(500);
    EXPECT_TRUE(core_test::journalLines(dir.file(L"standin-journal.txt")).empty());
}
