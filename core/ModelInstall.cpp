// Running the emulator's full installer on the install worker: end the emulator's
// programs, run the installer silently into the install folder, wait up to three
// minutes, then configure the game (ModelGameSettings.cpp) and tell the window.
#include <windows.h>
#include <tlhelp32.h>

#include <cwchar>

#include "core/ProductConfig.h"
#include "core/QMDownloaderModel.h"
#include "core/TextCodec.h"
#include "net/ZKReporter.h"
#include "platform/File.h"
#include "platform/Log.h"
#include "platform/Process.h"
#include "platform/UFile.h"

namespace {

constexpr DWORD kTaskkillWaitMs = 2000;
const wchar_t* const kEmulatorPrograms[] = {L"qmplayer.exe", L"zirerivadedor.exe", L"vuruzeviviredod.exe",
                                            L"bugreport.exe"};

void reportInstallOutcome(const std::wstring& reason) {
    const std::string utf8 = codec::toUtf8(reason);
    ZKReporter::instance().report(L"complete_install", [utf8](ReportJsonValue& properties,
                                                              rapidjson::CrtAllocator& allocator) {
        if (utf8.empty()) return;
        properties.AddMember("failure_reason",
                             ReportJsonValue(utf8.c_str(), static_cast<rapidjson::SizeType>(utf8.size()), allocator),
                             allocator);
    });
}

}  // namespace

std::wstring QMDownloaderModel::installArguments() const {
    return L"-silence -downloader -openid=" + openid_ + L" -path=\"" + installDir_ + L"\"";
}

void QMDownloaderModel::startInstallPlayer() {
    downloadState_ = 2;
    if (installWorker_.hasThread()) installWorker_.stop(1000);
    Runable* task = makeMemberFuncRunable(this, &QMDownloaderModel::_threadInstallPlayer);
    if (!installWorker_.start(task)) {
        task->release();  // a refused task stays with the caller
        common::writeLog("QMDownloaderModel::startInstallPlayer", __LINE__, L"install worker not started");
    }
}

void QMDownloaderModel::killPlayerProcesses() {
    utility::process::ProcessMap running;
    utility::process::listProcesses(running);
    for (const wchar_t* name : kEmulatorPrograms) {
        if (running.find(name) == running.end()) continue;
        if (!utility::process::execute(L"taskkill", std::wstring(L"/F /IM ") + name + L" /T", false, kTaskkillWaitMs)) {
            // taskkill's own outcome is logged by execute; the installation goes on.
        }
    }
    endSurvivors();
}

// taskkill can fail without ending anything (some systems reject "/T"); a program still
// running would keep files of the install folder in use, so it is ended directly.
void QMDownloaderModel::endSurvivors() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        bool listed = false;
        for (const wchar_t* name : kEmulatorPrograms) listed = listed || wcscmp(entry.szExeFile, name) == 0;
        if (!listed) continue;
        HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID);
        if (process == nullptr) continue;
        common::writeLog("QMDownloaderModel::killPlayerProcesses", __LINE__, L"%s still running, ending it",
                         entry.szExeFile);
        if (TerminateProcess(process, 1)) WaitForSingleObject(process, kTaskkillWaitMs);
        CloseHandle(process);
    }
    CloseHandle(snapshot);
}

void QMDownloaderModel::writeCachePathFile(const std::wstring& installer) {
    const std::wstring file = cachePathFile();
    if (utility::ufile::isExist(file) && !utility::ufile::removeFile(file)) return;
    utility::ufile::File out;
    if (!out.create(file)) return;  // no "\zkdownloader\" folder: nothing is written
    const std::string bytes = codec::toAnsi(installer);
    if (!out.write(bytes.data(), static_cast<DWORD>(bytes.size()))) {
        common::writeLog("QMDownloaderModel::writeCachePathFile", __LINE__, L"cache path not written");
    }
}

void QMDownloaderModel::_threadInstallPlayer() {
    const std::wstring arguments = installArguments();
    common::writeLog("QMDownloaderModel::_threadInstallPlayer", __LINE__, L"install player param: %s", arguments.c_str());
    const std::wstring path = installerPath();
    killPlayerProcesses();
    sendAnalyticsEvent(L"download_installStart", openid_ + L"_1");
    ZKReporter::instance().report(L"start_install");
    const bool present = utility::ufile::isExist(path);
    if (!present) sendAnalyticsEvent(L"download_installPlayerNotExit", openid_ + L"_1");
    writeCachePathFile(path);

    bool ok = false;
    // The installer runs elevated: the file is checked again right before it is started,
    // whatever checked it earlier.
    if (present && !checkInstallerSignature(path)) {
        lastInstallFailure_ = L"errSignature";
        sendAnalyticsEvent(L"download_installComplete", openid_ + L"_" + lastInstallFailure_);
        reportInstallOutcome(lastInstallFailure_);
        common::writeLog("QMDownloaderModel::_threadInstallPlayer", __LINE__, L"install player error : %s",
                         lastInstallFailure_.c_str());
    } else {
        ok = install_player(path, arguments);
    }

    common::writeLog("QMDownloaderModel::_threadInstallPlayer", __LINE__, L"start save config");
    if (!utility::ufile::makeDir(installDir_ + L"\\data\\")) {
        common::writeLog("QMDownloaderModel::_threadInstallPlayer", __LINE__, L"data folder not created");
    }
    fetchGamePictures();
    writeGameSettings();
    reportBaiduActivity(4);
    postToMainThread([this, ok] {
        downloadState_ = 3;
        if (installFinishedCallback) installFinishedCallback(ok);
    });
}

bool QMDownloaderModel::install_player(const std::wstring& path, const std::wstring& arguments) {
    std::wstring commandLine = L"\"" + path + L"\"";
    if (!arguments.empty()) commandLine += L" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr, nullptr,
                        &startup, &info)) {
        lastInstallFailure_ = L"errCreateProcess_" + std::to_wstring(GetLastError());
        sendAnalyticsEvent(L"download_installComplete", openid_ + L"_" + lastInstallFailure_);
        reportInstallOutcome(lastInstallFailure_);
        common::writeLog("install_player", __LINE__, L"install player error : %s", lastInstallFailure_.c_str());
        return false;
    }
    CloseHandle(info.hThread);
    common::writeLog("install_player", __LINE__, L"install player wait");
    const DWORD waited = WaitForSingleObject(info.hProcess, installWaitMs_);
    std::wstring label = openid_;
    const wchar_t* line = L"install player complete";
    lastInstallFailure_.clear();
    if (waited == WAIT_TIMEOUT) {
        label += L"_errWaitTimeout";
        lastInstallFailure_ = L"timeout";
        line = L"install player timeout";
    } else if (waited == WAIT_FAILED) {
        label += L"_errWaitFailed";
        lastInstallFailure_ = L"failed";
        line = L"install player failed";
    } else if (waited != WAIT_OBJECT_0) {
        label += L"_errUnknown";
        lastInstallFailure_ = L"failed_unknow";
        line = L"install player unknow error";
    }
    sendAnalyticsEvent(L"download_installComplete", label);
    common::writeLog("install_player", __LINE__, L"%s", line);
    reportInstallOutcome(lastInstallFailure_);
    CloseHandle(info.hProcess);
    return true;
}
