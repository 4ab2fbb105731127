// Process entry: COM, Winsock and the log, the model, then the run and its shutdown.
#include <winsock2.h>
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <string>

#include "core/QMDownloaderModel.h"
#include "net/ZKReporter.h"
#include "platform/Log.h"

namespace {

constexpr const wchar_t* kVersion = L"3.0";

std::wstring prepareLogPath() {
    wchar_t appData[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData))) {
        return std::wstring();
    }
    std::wstring folder = std::wstring(appData) + L"\\downloader\\";
    if (GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES) {
        SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    }
    return folder + L"downloader.log";
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int) {
    // First of all: DLLs loaded from now on (the delay-loaded system DLLs among them)
    // come from System32 only, never from the folder the installer was started from.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);

    if (FAILED(CoInitialize(nullptr))) {
        MessageBoxW(nullptr, L"error", L"error1", MB_OK);
        return 0;
    }
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);

    common::initLog();
    common::openLog(prepareLogPath());
    common::writeLog("wWinMain", __LINE__, L"\r\n\r\n start run");

    QMDownloaderModel* model = QMDownloaderModel::instance();
    model->init(commandLine);
    model->moduleInstance_ = instance;
    common::writeLog("wWinMain", __LINE__,
                     L"downloader start. version is : %s *******************************************************",
                     kVersion);

    // The windows take over here once they exist; until then the single-instance test
    // is all that runs between start-up and shutdown.
    if (model->popupExistPwnd()) common::writeLog("QMDownloaderImpl::entrance", __LINE__, L"It's exist");

    // Shutdown: the reporter sends what is queued, then the model's timers, mutex,
    // workers and transfers end, then the model goes.
    ZKReporter::instance().stop();
    QMDownloaderModel::uninit();
    common::flushLog();
    CoUninitialize();
    return 0;
}
