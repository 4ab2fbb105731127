// A second real process finds the first one, asks it to show itself and leaves.
#include <gtest/gtest.h>

#include "CoreTestSupport.h"
#include "core/QMDownloaderModel.h"
#include "platform/WindowIPC.h"
#include "support/FileBytes.h"
#include "support/ModelPeer.h"
#include "support/TempDir.h"

namespace {

class Recorder : public utility::IWindowIPCHandle {
public:
    void onHandleWindowIPC(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == 11123 && wParam == 0 && lParam == 0) ++shows;
    }
    int shows = 0;
};

std::wstring siblingProgram(const wchar_t* name) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    return folder.substr(0, folder.find_last_of(L'\\') + 1) + name;
}

DWORD runSecond(const std::wstring& log) {
    std::wstring commandLine = L"\"" + siblingProgram(L"second_instance.exe") + L"\" \"" + log + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        return 1000;
    }
    CloseHandle(info.hThread);
    DWORD code = 1001;
    // Pump while waiting: the request arrives at this thread's window.
    core_test::pumpUntil([&] { return WaitForSingleObject(info.hProcess, 0) == WAIT_OBJECT_0; }, 30000);
    GetExitCodeProcess(info.hProcess, &code);
    TerminateProcess(info.hProcess, 1);
    CloseHandle(info.hProcess);
    return code;
}

}  // namespace

TEST(SingleInstance, SecondProcessAsksTheFirstToShowAndExits) {
    testing_support::TempDir dir;
    QMDownloaderModel::uninit();
    QMDownloaderModel* first = QMDownloaderModel::create();
    ASSERT_FALSE(first->popupExistPwnd());
    ASSERT_TRUE(inside(first).instanceMutex_);
    Recorder recorder;
    utility::WindowIPC server;
    ASSERT_TRUE(server.create(L"{2266E930-7040-4A6B-B7C8-E44663785cdd}", &recorder));

    EXPECT_EQ(runSecond(dir.file(L"second.log")), 0u);
    core_test::pumpUntil([&] { return recorder.shows > 0; }, 5000);
    EXPECT_EQ(recorder.shows, 1);
    EXPECT_NE(testing_support::readFile(dir.file(L"second.log")).find("It's exist"), std::string::npos);

    // Once the first instance has shut down, the next one is first again.
    QMDownloaderModel::uninit();
    EXPECT_EQ(runSecond(dir.file(L"third.log")), 3u);
    QMDownloaderModel::uninit();  // no model left: nothing to end
}
