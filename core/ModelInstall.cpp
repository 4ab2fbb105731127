// Running the emulator's full installer on the install worker: end the emulator's
// programs, run the installer silently into the install folder, wait up to three
// minutes, then configure the game (ModelGameSettings.cpp) and tell the window.
#include <windows.h>

#include "core/ProductConfig.h"
#include "core/QMDownloaderModel.h"
#include "platform/TextCodec.h"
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
    for (const utility::process::ProcessEntry& entry : utility::process::snapshotProcesses()) {
        bool listed = false;
        for (const wchar_t* name : kEmulatorPrograms) listed = listed || entry.exeFile == name;
        if (!listed) continue;
        utility::OwnedHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.pid));
        if (!process) continue;
        common::writeLog("QMDownloaderModel::killPlayerProcesses", __LINE__, L"%s still running, ending it",
                         entry.exeFile.c_str());
        if (TerminateProcess(process.get(), 1)) WaitForSingleObject(process.get(), kTaskkillWaitMs);
    }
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
    const utility::OwnedHandle process = utility::process::create(path, arguments, true);
    if (!process) {
        lastInstallFailure_ = L"errCreateProcess_" + std::to_wstring(GetLastError());
        sendAnalyticsEvent(L"download_installComplete", openid_ + L"_" + lastInstallFailure_);
        reportInstallOutcome(lastInstallFailure_);
        common::writeLog("install_player", __LINE__, L"install player error : %s", lastInstallFailure_.c_str());
        return false;
    }
    common::writeLog("install_player", __LINE__, L"install player wait");
    const DWORD waited = WaitForSingleObject(process.get(), seams().installWaitMs);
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
    return true;
}
