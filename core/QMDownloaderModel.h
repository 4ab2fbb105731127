// The installer's process-wide model: launch parameters, configuration results,
// install folder, download state, game packages and the window's callbacks.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/GameApkInfo.h"

class QMDownloaderModel {
public:
    static QMDownloaderModel* instance();  // created on first call
    static void destroyInstance();         // shutdown; a later instance() makes a fresh one

    // Parses the executable's file name and the command line (may be null).
    void init(const wchar_t* commandLine);
    // The same with the executable's path given; init() takes it from the module.
    void initFrom(const std::wstring& exePath, const wchar_t* commandLine);

    std::wstring getOpenId() const { return openid_; }
    std::wstring getInstallDir() const { return installDir_; }
    std::wstring getVersion() const { return version_; }
    std::wstring getVersionShow() const { return versionShow_; }
    std::wstring getRegistryInstallDir() const { return startInstallDir_; }
    std::wstring getSpareUrl() const { return spareUrl_.empty() ? url_ : spareUrl_; }
    void setInstallDir(const std::wstring& folder);

    // Analytics hook: category "ui", the event as action, the label. It has no transport.
    void sendAnalyticsEvent(const std::wstring& event, const std::wstring& label);

    // ---- the record ----
    std::function<void(int percent, int done, int total)> progressCallback;
    std::function<void()> installerReadyCallback;
    std::function<void()> downloadFailedCallback;
    std::function<void(bool ok)> installFinishedCallback;
    std::function<void(bool)> fifthCallback;
    std::function<void(const std::wstring& path)> backgroundReadyCallback;

    std::wstring gamePackage_ = L"com.orbx.velm.gw";
    const void* dispatcherOwner_ = nullptr;  // owner of the model's main-thread tasks; stays null
    HANDLE instanceMutex_ = nullptr;
    std::wstring installedVersion_;
    std::wstring startInstallDir_;
    std::wstring installDir_;
    bool existingData_ = false;
    std::wstring openid_ = L"402764";
    std::wstring url_;
    std::wstring spareUrl_;
    std::wstring version_;
    std::wstring versionShow_;
    unsigned lastProgressTick_ = 0;
    int percent_ = 0;
    std::map<std::wstring, std::wstring> languageStrings_;
    std::vector<GameApkInfo> gamePackages_;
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
    unsigned downloadState_ = 0;  // 0 idle, 1 downloading, 2 installing, 3 finished
    std::wstring clickId_;
    std::wstring suggestedInstallDir_;
    bool suggestedDriveIsSsd_ = false;
    std::wstring dud5Version_;
    std::wstring dud5VersionShow_;
    std::wstring dud5Url_;
    std::wstring dud5SpareUrl_;
    HINSTANCE moduleInstance_ = nullptr;

private:
    QMDownloaderModel() = default;
    ~QMDownloaderModel() = default;
    QMDownloaderModel(const QMDownloaderModel&) = delete;
    QMDownloaderModel& operator=(const QMDownloaderModel&) = delete;

    void parseLaunchName(const std::wstring& exePath);
    void parseCommandLine(const wchar_t* commandLine);
};
