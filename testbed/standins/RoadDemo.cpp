// The installer's road without its windows, for the demo: started under the installer's
// launch name, it runs the model as the windows will (configuration, install button,
// download, installation, shortcut, emulator start) and prints what happens.
//   VELMAROK_DEMO_FOLDER   install folder (as if chosen in the folder dialog)
//   VELMAROK_DEMO_APPDATA  folder for "zkdownloader\" (cache path file, background)
#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <string>

#include "core/QMDownloaderModel.h"
#include "net/ZKReporter.h"
#include "platform/Log.h"
#include "platform/MainThreadDispatcher.h"
#include "tests/support/ModelPeer.h"

namespace {

std::wstring env(const wchar_t* name) {
    wchar_t value[MAX_PATH * 2] = {};
    return GetEnvironmentVariableW(name, value, MAX_PATH * 2) ? value : L"";
}

void say(const wchar_t* format, const std::wstring& value = std::wstring()) {
    wprintf(format, value.c_str());
    wprintf(L"\n");
    fflush(stdout);
}

}  // namespace

int wmain() {
    CoInitialize(nullptr);
    common::initLog();  // also the main-thread dispatcher
    const std::wstring appData = env(L"VELMAROK_DEMO_APPDATA");
    if (!appData.empty()) common::openLog(appData + L"\\downloader.log");

    QMDownloaderModel* model = QMDownloaderModel::create();
    inside(model).seams_.appDataDir = appData;
    // The command line after the program's name, as wWinMain would get it.
    const wchar_t* commandLine = GetCommandLineW();
    if (*commandLine == L'"') commandLine = wcschr(commandLine + 1, L'"') ? wcschr(commandLine + 1, L'"') + 1 : L"";
    else while (*commandLine && *commandLine != L' ') ++commandLine;
    while (*commandLine == L' ') ++commandLine;
    model->init(commandLine);
    say(L"launch: openid %ls", model->getOpenId());
    say(L"launch: game package %ls", model->gamePackage());
    say(L"launch: click id %ls", inside(model).clickId_);
    say(L"install folder computed: %ls", model->getInstallDir());
    const std::wstring folder = env(L"VELMAROK_DEMO_FOLDER");
    if (!folder.empty()) {
        model->setInstallDir(folder);
        say(L"install folder chosen: %ls", folder);
    }

    bool finished = false;
    int percentShown = -1;
    model->progressCallback = [&](int percent, int, int) {
        if (percent != percentShown) say(L"download: %ls%%", std::to_wstring(percent));
        percentShown = percent;
    };
    model->installerReadyCallback = [&] {
        say(L"installer ready and its signature verified: %ls", model->installerPath());
        model->startInstallPlayer();
    };
    model->downloadFailedCallback = [&] {
        say(L"download failed");
        finished = true;
    };
    model->installFinishedCallback = [&](bool ok) {
        say(ok ? L"installer ran%ls" : L"installer did not run%ls", inside(model).lastInstallFailure_.empty() ? L"" : L": " + inside(model).lastInstallFailure_);
        say(L"configuration: emulator title %ls", inside(model).emulatorTitle_);
        say(L"configuration: shortcut %ls", inside(model).shortcutName_);
        say(L"configuration: packages to install %ls", std::to_wstring(model->gamePackages().size()));
        model->createApkShortCut();
        model->startPlayer();
        say(L"emulator started with: downloadpackage=%ls", model->gamePackage() + L"|package=" + model->gamePackage());
        finished = true;
    };
    say(L"install button pressed");
    model->startDownloadPlayerEx();

    const DWORD started = GetTickCount();
    while (!finished && GetTickCount() - started < 300000) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    Sleep(1000);  // the emulator stand-in records its start
    ZKReporter::instance().stop();
    QMDownloaderModel::uninit();
    common::flushLog();
    CoUninitialize();
    return finished ? 0 : 1;
}
