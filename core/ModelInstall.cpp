// Running the emulator's full installer on the install worker: end the emulator's
// programs, run the installer silently into the install folder, wait up to three
// minutes, then configure the game (ModelGameSettings.cpp) and tell the window.
#include <windows.h>

#include "core/ProductConfig.h"
#include "core/QMDownloaderModel.h"
#include "platform/TextCodec.h"
#include "net/ZKReporter.h"
#include "platform/AdminFolder.h"
#include "platform/File.h"
#include "platform/Log.h"
#include "platform/MemoryMark.h"
#include "platform/Process.h"
#include "platform/UFile.h"
#include "platform/VistaCalls.h"

namespace {

constexpr DWORD kTaskkillWaitMs = 2000;
constexpr DWORD kInstallEndMs = 1000;  // a worker past its last posted act ends at once
const wchar_t* const kEmulatorPrograms[] = {L"qmplayer.exe", L"zirerivadedor.exe", L"vuruzeviviredod.exe",
                                            L"bugreport.exe"};

// A successful installation is reported without a "failure_reason".
void reportInstallOutcome(const std::wstring& reason) {
    if (reason.empty()) {
        ZKReporter::instance().report(L"complete_install");
    } else {
        ZKReporter::instance().reportWith(L"complete_install", "failure_reason", reason);
    }
}

std::wstring fileNameOf(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// The installer copied into a fresh folder below parent that only administrators can
// change; empty when that failed, with error set.
std::wstring copyToRunFolder(const std::wstring& source, const std::wstring& parent,
                             utility::ufile::AdminFolder& runFolder, DWORD& error) {
    std::wstring copy;
    if (runFolder.create(parent)) copy = runFolder.copyIn(source, fileNameOf(source));
    error = copy.empty() ? GetLastError() : 0;
    return copy;
}

}  // namespace

std::wstring QMDownloaderModel::installArguments() const {
    // A folder ending in "\" would turn the closing quote into a quote inside the value
    // for the installer's command-line parser: the separator goes (a drive root keeps it,
    // doubled, so that "D:\" stays the root and not the drive's current folder).
    std::wstring folder = getInstallDir();
    while (folder.size() > 1 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    if (folder.size() == 2 && folder[1] == L':') folder += L"\\\\";
    return L"-silence -downloader -openid=" + openid_ + L" -path=\"" + folder + L"\"";
}

void QMDownloaderModel::startInstallPlayer() {
    // A running worker is installing already: a second installer run would fight it. One
    // whose outcome the window has heard (a retry right after a failure) has posted its
    // last act and is only ending: it is waited for, not taken for a running installation.
    if (installWorker_.isRunning() && (downloadState_ == kInstalling || !installWorker_.stop(kInstallEndMs))) {
        common::writeLog("QMDownloaderModel::startInstallPlayer", __LINE__, L"installation already running");
        return;
    }
    downloadState_ = kInstalling;
    if (installWorker_.hasThread()) installWorker_.stop(0);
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

std::wstring QMDownloaderModel::installerInInstallFolder(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    const std::wstring local = installDir_ + L"\\" + (slash == std::wstring::npos ? path : path.substr(slash + 1));
    if (utility::equalOrdinalIgnoringCase(local, path)) return path;
    if (!utility::ufile::isExist(path)) return path;
    // An installer found elsewhere (a downloads folder the cache path file names) is kept
    // with the installation, where the next run looks first.
    if (!utility::ufile::isExist(installDir_) && !utility::ufile::makeDir(installDir_)) return path;
    if (!utility::ufile::copyFile(path, local)) {
        common::writeLog("QMDownloaderModel::_threadInstallPlayer", __LINE__, L"installer not copied, error %d",
                         static_cast<int>(GetLastError()));
        return path;
    }
    common::writeLog("QMDownloaderModel::_threadInstallPlayer", __LINE__, L"installer copied to %s", local.c_str());
    return local;
}

void QMDownloaderModel::_threadInstallPlayer() {
    const std::wstring arguments = installArguments();
    common::writeLog("QMDownloaderModel::_threadInstallPlayer", __LINE__, L"install player param: %s", arguments.c_str());
    killPlayerProcesses();
    sendAnalyticsEvent(L"download_installStart", openid_ + L"_1");
    ZKReporter::instance().report(L"start_install");
    const std::wstring source = installerInInstallFolder(installerPath());
    // The installer runs elevated. The install folder, and wherever the cache path file
    // points, can be changed by any process of the user, which could swap the program or
    // plant a library that it loads: a copy runs from a fresh folder only administrators
    // can change. The copy is opened once, so that nobody can change, rename or delete
    // it, checked through that handle right before it is started, and kept open until it
    // runs. A file that cannot be copied or opened now is never started.
    utility::ufile::AdminFolder runFolder;
    DWORD openError = 0;
    const std::wstring path = copyToRunFolder(
        source, seams_.runFolderParent.empty() ? utility::ufile::AdminFolder::defaultParent() : seams_.runFolderParent,
        runFolder, openError);
    utility::ufile::File installer;
    const bool present = !path.empty() && installer.openRead(path);
    if (!path.empty() && !present) openError = GetLastError();
    if (!utility::ufile::isExist(source)) sendAnalyticsEvent(L"download_installPlayerNotExit", openid_ + L"_1");
    writeCachePathFile(source);
    writeCacheSourceFile();

    bool ok = false;
    if (!present || !checkInstallerSignature(installer, path)) {
        lastInstallFailure_ = present ? L"errSignature" : L"errCreateProcess_" + std::to_wstring(openError);
        sendAnalyticsEvent(L"download_installComplete", openid_ + L"_" + lastInstallFailure_);
        reportInstallOutcome(lastInstallFailure_);
        common::writeLog("QMDownloaderModel::_threadInstallPlayer", __LINE__, L"install player error : %s",
                         lastInstallFailure_.c_str());
    } else {
        common::writeLog("QMDownloaderModel::_threadInstallPlayer", __LINE__, L"installer runs from %s", path.c_str());
        ok = install_player(path, arguments);
    }
    installer.close();
    runFolder.remove();

    common::writeLog("QMDownloaderModel::_threadInstallPlayer", __LINE__, L"start save config");
    if (!utility::ufile::makeDir(installDir_ + L"\\data\\")) {
        common::writeLog("QMDownloaderModel::_threadInstallPlayer", __LINE__, L"data folder not created");
    }
    fetchGamePictures();
    writeGameSettings();
    reportBaiduActivity(4);
    postToMainThread([this, ok] {
        downloadState_ = kFinished;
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
    // The shutdown ends the wait (not the installer, which finishes on its own).
    const HANDLE waits[] = {process.get(), stopEvent_.get()};
    DWORD waited = WaitForMultipleObjects(stopEvent_ ? 2 : 1, waits, FALSE, seams_.installWaitMs);
    if (waited == WAIT_OBJECT_0 + 1) {
        common::writeLog("install_player", __LINE__, L"install player wait ended by shutdown");
        waited = WAIT_TIMEOUT;
    }
    utility::memoryMark(L"installed");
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
