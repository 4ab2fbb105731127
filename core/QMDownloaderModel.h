// The installer's process-wide model: launch parameters, configuration results,
// install folder, download state, game packages and the window's callbacks.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/GameApkInfo.h"
#include "core/ModelSeams.h"
#include "net/CHttpClient.h"
#include "net/GoogleAnalytics.h"
#include "net/TransferFailure.h"
#include "net/TransferRate.h"
#include "net/ZKCurlDownloader.h"
#include "platform/File.h"
#include "platform/OwnedHandle.h"
#include "platform/TaskTimer.h"
#include "platform/WorkerThread.h"

namespace signature {
struct Result;
}

namespace utility {
class FileFetch;
}

class QMDownloaderModel final : public utility::IHttpDownloadSink {
public:
    // The process has one model, made at start-up and ended by uninit. instance() never
    // makes one: before create() and after uninit() it is null, so that nothing running
    // late brings back a model without its threads, folder and settings. Callers check.
    static QMDownloaderModel* create();  // the live model when there is one already
    static QMDownloaderModel* instance();

    // Start-up: the executable's file name and the command line (may be null), then the
    // reporter and the configuration worker.
    void init(const wchar_t* commandLine);
    // The same with the executable's path given, without starting anything: launch
    // parameters, installed version, install folder and command line.
    void initFrom(const std::wstring& exePath, const wchar_t* commandLine);
    // The rest of init: the event reporter (and the device id) and the configuration
    // worker, queued to start after the first frame (startAfterFirstFrame).
    void startBackgroundWork();
    void startAfterFirstFrame();

    std::wstring getOpenId() const { return openid_; }
    std::wstring getInstallDir() const {
        std::lock_guard<std::mutex> lock(stateLock_);
        return installDir_;
    }
    std::wstring getVersion() const {
        std::lock_guard<std::mutex> lock(stateLock_);
        return version_;
    }
    std::wstring getVersionShow() const {
        std::lock_guard<std::mutex> lock(stateLock_);
        return versionShow_;
    }
    std::wstring getRegistryInstallDir() const { return startInstallDir_; }
    std::wstring getSpareUrl() const {
        std::lock_guard<std::mutex> lock(stateLock_);
        return spareUrl_.empty() ? url_ : spareUrl_;
    }
    // Whether the installer's url is known yet.
    bool hasInstallerUrl() const {
        std::lock_guard<std::mutex> lock(stateLock_);
        return !url_.empty();
    }
    // Refused (logged) once the download has started: the workers work in the folder
    // they were started with.
    void setInstallDir(const std::wstring& folder);
    // Whether the install folder holds an earlier emulator's data ("vms"): installing
    // there installs over it.
    bool hasExistingData() const { return existingData_; }
    // The folder on the drive that suits the emulator best, and whether that drive is a
    // solid-state one: the disk advice points there.
    struct InstallSuggestion {
        std::wstring folder;
        bool ssd = false;
    };
    InstallSuggestion suggestedInstall() const { return {suggestedInstallDir_, suggestedDriveIsSsd_}; }

    // Main thread: how far the run has come; the folder and the variant change only
    // while it is idle.
    enum DownloadState : unsigned { kIdle = 0, kDownloading = 1, kInstalling = 2, kFinished = 3 };
    DownloadState downloadState() const { return downloadState_; }

    // The game packages to install after the emulator (the command line's, then the
    // configuration's), and the game's own package; both filled by the configuration worker.
    std::vector<GameApkInfo> gamePackages() const {
        std::lock_guard<std::mutex> lock(stateLock_);
        return gamePackages_;
    }
    std::wstring gamePackage() const {
        std::lock_guard<std::mutex> lock(stateLock_);
        return gamePackage_;
    }

    // Analytics hook: category "ui", the event as action, the label. It has no transport.
    void sendAnalyticsEvent(const std::wstring& event, const std::wstring& label);

    // ---- start-up and shutdown (ModelLifecycle.cpp) ----
    // True when another instance runs (it has been asked to show itself).
    [[nodiscard]] bool popupExistPwnd();
    // Stops timers and workers, cancels transfers, drops queued tasks, destroys the model;
    // without a model it does nothing. A worker that would not end keeps its model, which
    // is no longer reachable.
    static void uninit();

    // ---- remote configuration (ModelConfig.cpp) ----
    void _threadGetPlayerUrl();
    void _getPackageByOpenID(std::vector<GameApkInfo>& packages);
    void _initAppInfoForCN(const std::string& answer, std::vector<GameApkInfo>& packages);
    void parseGameList(const std::string& answer, std::vector<GameApkInfo>& packages);
    void parseLaunchSettings(const std::string& answer);
    // Applies a variant properties document (empty: none) to the emulator URLs.
    void applyVariantProperties(const std::string& document);
    // The 32-bit notice switched the variant to 4: URLs and install folder again.
    void rederiveForCompatibleVariant();

    // ---- install folder (ModelInstallPath.cpp) ----
    void _calcInstallPath();
    // An install folder from the registry that may be used: a plain folder on a fixed drive.
    bool isUsableInstallDir(const std::wstring& folder) const;
    void readInstalledVersion();

    // ---- download (ModelDownload.cpp) ----
    // What a download worker works with, copied under the lock when it starts.
    struct DownloadJob {
        std::wstring installDir;
        std::wstring url;
        std::wstring spareUrl;  // the url when there is no spare one
        std::wstring version;
        std::wstring installer;  // the finished installer's path
    };
    DownloadJob takeDownloadJob() const;
    // The installer's partial file: named after the address, never like an installer.
    static std::wstring partialInstallerPath(const DownloadJob& job);
    static std::wstring installerPath(const std::wstring& folder, const std::wstring& version);
    enum class DownloadOutcome { kNone, kReady, kFailed };  // kNone: ended by the shutdown
    // Download worker: the installer already on disk when it passes its check, else a download.
    void obtainInstaller(DownloadJob job);
    // Download worker: the job's installer, or the one the cache path file names, passing
    // its check; source: the address that one came from, when known.
    [[nodiscard]] bool findCheckedInstaller(const DownloadJob& job, std::wstring& source);
    void downloadInstaller(const DownloadJob& job);
    DownloadOutcome fetchInstaller(const DownloadJob& job);
    // A whole download: checked under its partial name, then named as the installer.
    // refused: it failed the check and is gone; false otherwise means it could not be
    // named and waits, whole, for the next try.
    [[nodiscard]] bool acceptDownloadedInstaller(utility::FileFetch& fetch, bool& refused);
    // The web client's two attempts (url, spare url) into the fetch's partial file.
    [[nodiscard]] bool downloadByWebClient(const DownloadJob& job, utility::FileFetch& fetch);
    void startDownloadPlayerEx();
    void realDownloadPlayer();
    void _threadDownloadPlayerByIE();
    [[nodiscard]] bool _downloadByUrl(const std::wstring& path);
    bool onDownloadProgress(const char* data, int length, std::int64_t done, std::int64_t total) override;
    void onDownloadRetryTimer();
    // Retry-timer ticks so far in this process (the count is never reset).
    static unsigned retryTickCount();
    // Seconds of a download as logged: rounded up to a multiple of 30.
    static DWORD elapsedForLog(DWORD milliseconds);
    // Main thread: percent from the byte counts, then the progress callback.
    void onProgressStep(std::int64_t done, std::int64_t total);
    std::wstring installerPath() const;
    std::wstring cachePathFile() const;
    // Beside the cache path file: the address its installer came from (UTF-8).
    std::wstring cacheSourceFile() const;
    // Replaces it with the ready installer's address (removes it when that is unknown).
    void writeCacheSourceFile();
    // Deletes a downloaded installer that fails the signature check, made on another
    // thread (signature::verifyFile) so that the main thread never reads the whole file.
    [[nodiscard]] bool acceptDownloadedInstaller(const std::wstring& path, const signature::Result& checked);
    // From any thread: runs the task on the main thread under the model's owner.
    void postToMainThread(std::function<void()> task);
    // Why the last download failed (kNone while none has); read it once the
    // download-failed callback has come. Its text: downloadFailureText (DownloadFailure.h).
    utility::FailureCause lastDownloadFailure() const {
        return static_cast<utility::FailureCause>(lastDownloadFailure_.load());
    }
    // Main thread: the smoothed speed and time left of the running download ("2.4 MB/s,
    // 1 min 20 s left"), empty before the speed is known.
    std::wstring downloadSpeedText(const std::wstring& language) const;

    // ---- verification (ModelVerify.cpp) ----
    // The alternative ".curl" download next to the installer path is big enough to use.
    [[nodiscard]] bool isInstallPackageIsRight() const;
    // Opens, checks and closes the file.
    [[nodiscard]] bool checkInstallerSignature(const std::wstring& path);
    // Checks the open file (File::openRead), which the caller keeps open until it ran it.
    [[nodiscard]] bool checkInstallerSignature(utility::ufile::File& file, const std::wstring& path);
    // The verdict of a check made elsewhere: a refusal is logged and reported.
    [[nodiscard]] bool acceptInstallerSignature(const signature::Result& result, const std::wstring& path);

    // ---- installation (ModelInstall.cpp, ModelGameSettings.cpp) ----
    void startInstallPlayer();
    void _threadInstallPlayer();
    // The installer's path, copied into the install folder first when it lies elsewhere.
    std::wstring installerInInstallFolder(const std::wstring& path);
    void killPlayerProcesses();
    // Ends directly what taskkill left running of the emulator's programs.
    void endSurvivors();
    [[nodiscard]] bool install_player(const std::wstring& path, const std::wstring& arguments);
    std::wstring installArguments() const;
    // Replaces "cachepath.data" with the installer path (system code page, no line end).
    void writeCachePathFile(const std::wstring& installer);
    void writeGameSettings();
    std::wstring dataFolder() const;  // install folder + "\data\"
    void fetchGamePictures();
    void reportBaiduActivity(int conversionType);
    // The same on the report worker: the report is fire-and-forget and never holds up the
    // thread that asks for it. Skipped (logged) while an earlier report is still sent.
    void reportBaiduActivityInBackground(int conversionType);
    std::string baiduActivityBody(int conversionType) const;
    void createApkShortCut();

    // ---- launch (ModelLaunch.cpp) ----
    void startPlayer();
    // Starts the emulator from the install folder with the argument text (COM on the thread).
    void runPlayer(const std::wstring& arguments) const;
    // The same in parts, so that a thread of its own can start the emulator without the
    // model: the program is taken on the main thread, the start needs only COM.
    std::wstring playerProgram() const;
    static void runPlayerProgram(const std::wstring& program, const std::wstring& arguments);
    // What startPlayer hands the emulator: the game package to fetch and open, or nothing.
    std::wstring startPlayerArguments() const;
    static int runUnelevated(const std::wstring& program, const std::wstring& arguments);
    [[nodiscard]] static utility::OwnedHandle getExplorerToken();

    // ---- language (ModelLanguage.cpp) ----
    std::wstring getLanguageString(const std::wstring& id) const;
    // Adds the texts of a language bundle by id, replacing those already known.
    [[nodiscard]] bool loadLanguage(const std::wstring& bundle);
    // Reads the region's bundle through findFile (the skin archive's lookup by the name of
    // ProductConfig::languageFile; null when absent) and loads it; up to 3 attempts.
    bool loadLanguageBundle(const std::function<const std::string*(const std::wstring& name)>& findFile);

    // ---- the record ----
    std::function<void(int percent, int done, int total)> progressCallback;
    std::function<void()> installerReadyCallback;
    std::function<void()> downloadFailedCallback;
    std::function<void(bool ok)> installFinishedCallback;
    std::function<void(bool)> fifthCallback;
    // Called on the configuration worker, under the model's lock, so that a window going
    // away never pulls it from under a running call: it only hands the path on.
    void setBackgroundReadyCallback(std::function<void(const std::wstring& path)> callback);
    void notifyBackgroundReady(const std::wstring& path);

    // The drives the folder questions ask: the system's, or the ones a test recorded.
    helper::disk::DriveProbe& drives() const;

private:
    // Tests look inside through it (tests/support/ModelPeer.h).
    friend struct ModelPeer;

    std::wstring gamePackage_ = L"com.orbx.velm.gw";
    utility::WorkerThread configWorker_;
    utility::CHttpClient configClient_;
    utility::WorkerThread downloadWorker_;
    std::atomic<bool> downloadBusy_{false};  // from the start of a download to its outcome
    utility::CHttpClient downloadClient1_;
    utility::CHttpClient downloadClient2_;
    utility::CHttpClient pictureClient_;  // the install worker's pictures
    utility::WorkerThread installWorker_;
    utility::WorkerThread reportWorker_;
    const void* dispatcherOwner_ = nullptr;  // owner of the model's main-thread tasks; stays null
    utility::OwnedHandle instanceMutex_;
    std::wstring installedVersion_;
    std::wstring startInstallDir_;
    std::wstring installDir_;
    std::wstring installerSource_;  // main thread: the address the ready installer came from
    bool existingData_ = false;
    std::wstring openid_ = L"402764";
    // The one lock of what workers and the main thread share: the installer's source
    // (url, spare url, version and shown version, also the "dud5" set) and the install
    // folder, published together so that the main thread never sees a url without its
    // version; the game packages and the configuration's game settings; the language
    // texts; the background callback. A worker takes its copy under it when it starts.
    mutable std::mutex stateLock_;
    std::function<void(const std::wstring& path)> backgroundReadyCallback_;
    std::wstring url_;
    std::wstring spareUrl_;
    std::wstring version_;
    std::wstring versionShow_;
    utility::TaskTimer retryTimer_;
    unsigned lastProgressTick_ = 0;
    int percent_ = 0;
    std::atomic<int> lastDownloadFailure_{0};  // a utility::FailureCause, set by the download worker
    utility::TransferRate downloadRate_;       // main thread, fed by the progress step
    std::int64_t downloadTotal_ = 0;
    std::map<std::wstring, std::wstring> languageStrings_;
    std::vector<GameApkInfo> gamePackages_;
    zizo::GoogleAnalytics analytics_;
    bool analyticsDisabled_ = false;
    std::wstring landscapeLoadingUrl_;
    std::wstring portraitLoadingUrl_;
    std::wstring emulatorTitle_;
    bool adSupport_ = true;
    std::wstring appToRun_;
    bool appStore_ = true;
    std::wstring customerServiceLink_;
    std::wstring shortcutName_;
    std::wstring shortcutIconUrl_;
    bool cleanModel_ = false;
    std::wstring heapSize_;
    int rootSetting_ = -1;
    int generateIcon_ = 1;
    std::wstring backgroundUrl_;
    DownloadState downloadState_ = kIdle;
    // Set by the shutdown: workers start no further transfer (libcurl's cannot be cancelled).
    std::atomic<bool> stopping_{false};
    // Set with stopping_: ends the waits of the workers (pauses, the installer's run).
    utility::OwnedHandle stopEvent_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    // A libcurl transfer that shutdown ends at its next progress call.
    ZKCurlDownloader curl() const {
        ZKCurlDownloader downloader;
        downloader.setCancelFlag(&stopping_);
        return downloader;
    }
    std::wstring clickId_;
    std::wstring suggestedInstallDir_;
    bool suggestedDriveIsSsd_ = false;
    std::wstring dud5Version_;
    std::wstring dud5VersionShow_;
    std::wstring dud5Url_;
    std::wstring dud5SpareUrl_;
    // The result of the last install: the failure reason of the wait table, empty when fine.
    std::wstring lastInstallFailure_;

    // What tests replace of the machine (ModelSeams.h); the program leaves the defaults.
    ModelSeams seams_;

    QMDownloaderModel() = default;
    ~QMDownloaderModel() = default;
    QMDownloaderModel(const QMDownloaderModel&) = delete;
    QMDownloaderModel& operator=(const QMDownloaderModel&) = delete;

    // uninit's work: true when every worker ended and the model may go.
    [[nodiscard]] bool shutDown();
    void applyVariantPropertiesLocked(const std::string& document);
    void parseLaunchName(const std::wstring& exePath);
    void parseCommandLine(const wchar_t* commandLine);
    std::wstring appDataDir() const;
};
