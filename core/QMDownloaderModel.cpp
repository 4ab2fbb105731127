#include "core/QMDownloaderModel.h"

#include "core/EmulatorVariant.h"
#include "core/LaunchParams.h"
#include "core/ProductConfig.h"
#include "core/SafeValues.h"
#include "net/ZKReporter.h"
#include "platform/Log.h"
#include "platform/StartupGate.h"

namespace {
QMDownloaderModel* g_model = nullptr;
constexpr DWORD kStartupGateCapMs = 2000;  // the configuration fetch waits no longer for the first frame
}

QMDownloaderModel* QMDownloaderModel::create() {
    if (g_model == nullptr) g_model = new QMDownloaderModel();
    return g_model;
}

QMDownloaderModel* QMDownloaderModel::instance() { return g_model; }

void QMDownloaderModel::uninit() {
    QMDownloaderModel* model = g_model;
    if (model == nullptr) return;
    // Unreachable from here on: whatever runs late finds no model rather than a new one.
    g_model = nullptr;
    if (model->shutDown()) delete model;
}

void QMDownloaderModel::init(const wchar_t* commandLine) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    initFrom(path, commandLine);
    startBackgroundWork();
}

void QMDownloaderModel::startBackgroundWork() {
    // The window needs neither for its first frame: the reporter (with the device id's
    // registry, file and adapter reads, which load iphlpapi and the DNS library) and the
    // configuration fetch (whose TLS start-up would slow that frame down on a machine
    // with few cores) start once the frame is up. The cap keeps a run whose window is
    // slow or never comes from waiting on it. A model ended meanwhile starts nothing.
    utility::afterStartupGate(kStartupGateCapMs, [] {
        if (QMDownloaderModel* model = QMDownloaderModel::instance()) model->startAfterFirstFrame();
    });
}

void QMDownloaderModel::startAfterFirstFrame() {
    if (!utility::waitForStartupGate(0)) {
        common::writeLog("QMDownloaderModel::init", __LINE__, L"no first frame within %u ms",
                         static_cast<unsigned>(kStartupGateCapMs));
    }
    // The reporter works the id out on its own thread, from a copy of the sources: the
    // model may end before that thread does.
    ZKReporter::instance().init(openid_, [analytics = analytics_]() mutable {
        analytics.calcPCID();
        return analytics.pcid();
    });
    Runable* task = makeFunctionRunable([this] { _threadGetPlayerUrl(); });
    if (!configWorker_.start(task)) {
        task->release();  // a refused task stays with the caller
        common::writeLog("QMDownloaderModel::init", __LINE__, L"configuration worker not started");
    }
}

void QMDownloaderModel::initFrom(const std::wstring& exePath, const wchar_t* commandLine) {
    parseLaunchName(exePath);
    common::writeLog("QMDownloaderModel::init", __LINE__, L"openid is %s, package is %s", openid_.c_str(),
                     gamePackage_.c_str());
    readInstalledVersion();
    _calcInstallPath();
    parseCommandLine(commandLine);
}

void QMDownloaderModel::parseLaunchName(const std::wstring& exePath) {
    const std::wstring baseName = launch::exeBaseName(exePath);
    common::writeLog("QMDownloaderModel::init", __LINE__, L"QMDownloaderModel::exe filename= %s",
                     baseName.c_str());
    const launch::LaunchName name = launch::parseLaunchName(baseName);
    if (!name.valid) return;
    // The file name is outside input like the server's answers: what reaches a command
    // line, a URL or a file name must keep to the same grammars.
    std::wstring package = name.package;
    if (!package.empty() && !safe::isAndroidPackage(package)) {
        common::writeLog("QMDownloaderModel::init", __LINE__, L"package refused, not a package name: %s",
                         package.c_str());
        package.clear();
    }
    if (!package.empty()) {
        std::lock_guard<std::mutex> lock(stateLock_);
        gamePackage_ = package;
    }
    clickId_ = name.clickId;
    if (!clickId_.empty() && !safe::isLaunchId(clickId_)) {
        common::writeLog("QMDownloaderModel::init", __LINE__, L"click id refused: %s", clickId_.c_str());
        clickId_.clear();
    }
    common::writeLog("QMDownloaderModel::init", __LINE__, L"model. type: %s, package:%s, openID:%s baiduid %s",
                     name.type.c_str(), package.c_str(), name.openid.c_str(), clickId_.c_str());
    if (name.openid.empty() || safe::isLaunchId(name.openid)) {
        openid_ = name.openid;
    } else {
        common::writeLog("QMDownloaderModel::init", __LINE__, L"openid refused, keeping %s: %s", openid_.c_str(),
                         name.openid.c_str());
    }
    const int variant = EmulatorVariant::fromFileNameKey(launch::toLower(name.type));
    if (variant >= 0) ProductConfig::instance().setVariant(variant);
}

void QMDownloaderModel::parseCommandLine(const wchar_t* commandLine) {
    if (commandLine == nullptr) return;
    const std::map<std::wstring, std::wstring> pairs = launch::parseCommandLine(commandLine);
    if (pairs.empty()) return;
    auto value = [&](const wchar_t* key) {
        auto it = pairs.find(key);
        return it == pairs.end() ? std::wstring() : it->second;
    };
    std::wstring name = value(L"name"), package = value(L"package"), apkUrl = value(L"apkurl");
    common::writeLog("QMDownloaderModel::init", __LINE__, L"cmdline is %s, %s, %s", name.c_str(),
                     package.c_str(), apkUrl.c_str());
    if (!package.empty() && !safe::isAndroidPackage(package)) {
        common::writeLog("QMDownloaderModel::init", __LINE__, L"cmdline package refused: %s", package.c_str());
        package.clear();
    }
    if (!name.empty() && !safe::isFileName(name)) {
        name = safe::toFileName(name);
        common::writeLog("QMDownloaderModel::init", __LINE__, L"cmdline name is no file name, using %s", name.c_str());
    }
    if (!apkUrl.empty() && !safe::isPlainUrl(apkUrl)) {
        common::writeLog("QMDownloaderModel::init", __LINE__, L"cmdline apkurl refused");
        apkUrl.clear();
    }
    if (!apkUrl.empty()) {
        GameApkInfo info;
        info.downloadUrl = apkUrl;
        info.package = package;
        info.name = name;
        std::lock_guard<std::mutex> lock(stateLock_);
        gamePackages_.push_back(info);
    }
}

void QMDownloaderModel::setBackgroundReadyCallback(std::function<void(const std::wstring& path)> callback) {
    std::lock_guard<std::mutex> lock(stateLock_);
    backgroundReadyCallback_ = std::move(callback);
}

void QMDownloaderModel::notifyBackgroundReady(const std::wstring& path) {
    std::lock_guard<std::mutex> lock(stateLock_);
    if (backgroundReadyCallback_) backgroundReadyCallback_(path);
}

void QMDownloaderModel::setInstallDir(const std::wstring& folder) {
    if (downloadState_ != kIdle) {
        common::writeLog("QMDownloaderModel::setInstallDir", __LINE__, L"install folder kept, the download has started: %s",
                         folder.c_str());
        return;
    }
    {
        std::lock_guard<std::mutex> lock(stateLock_);
        installDir_ = folder;
    }
    const std::wstring vms = folder + L"\\vms\\";
    existingData_ = GetFileAttributesW(vms.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void QMDownloaderModel::sendAnalyticsEvent(const std::wstring& event, const std::wstring& label) {
    if (analyticsDisabled_) return;
    if (seams_.analyticsSeen) seams_.analyticsSeen(event, label);
    // No transport: the category, action and label are taken and nothing is sent or stored.
    (void)event;
    (void)label;
}
