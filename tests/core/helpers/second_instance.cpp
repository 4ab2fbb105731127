// A second installer process for the single-instance test: second_instance LOGPATH
// Runs the single-instance test as the installer does; exits 0 as the installer does,
// 3 when it found itself to be the first instance.
#include <windows.h>
#include <shellapi.h>

#include "core/QMDownloaderModel.h"
#include "platform/Log.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc < 2) return 99;
    common::initLog();
    common::openLog(argv[1]);
    const bool exists = QMDownloaderModel::create()->popupExistPwnd();
    if (exists) common::writeLog("QMDownloaderImpl::entrance", __LINE__, L"It's exist");
    QMDownloaderModel::uninit();
    common::flushLog();
    return exists ? 0 : 3;
}
