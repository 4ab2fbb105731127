#include "core/QMDownloaderModel.h"

#include "core/EmulatorVariant.h"
#include "core/LaunchParams.h"
#include "core/ProductConfig.h"
#include "net/ZKReporter.h"
#include "platform/Log.h"

namespace {
QMDownloaderModel* g_model = nullptr;
}

QMDownloaderModel* QMDownloaderModel::instance() {
    if (g_model == nullptr) g_model = new QMDownloaderModel();
    return g_model;
}

void QMDownloaderModel::destroyInstance() {
    delete g_model;
    g_model = nullptr;
}

void QMDownloaderModel::init(const wchar_t* commandLine) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    initFrom(path, commandLine);
    startBackgroundWork();
}

void QMDownloaderModel::startBackgroundWork() {
    analytics_.calcPCID();
    ZKReporter::instance().init(openid_, analytics_.pcid());
    Runable* task = makeMemberFuncRunable(this, &QMDownloaderModel::_threadGetPlayerUrl);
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
    if (!name.package.empty()) gamePackage_ = name.package;
    clickId_ = name.clickId;
    common::writeLog("QMDownloaderModel::init", __LINE__, L"model. type: %s, package:%s, openID:%s baiduid %s",
                     name.type.c_str(), name.package.c_str(), name.openid.c_str(), name.clickId.c_str());
    openid_ = name.openid;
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
    const std::wstring name = value(L"name"), package = value(L"package"), apkUrl = value(L"apkurl");
    if (!apkUrl.empty()) {
        GameApkInfo info;
        info.downloadUrl = apkUrl;
        info.package = package;
        info.name = name;
        gamePackages_.push_back(info);
    }
    common::writeLog("QMDownloaderModel::init", __LINE__, L"cmdline is %s, %s, %s", name.c_str(),
                     package.c_str(), apkUrl.c_str());
}

void QMDownloaderModel::setInstallDir(const std::wstring& folder) {
    installDir_ = folder;
    const std::wstring vms = folder + L"\\vms\\";
    existingData_ = GetFileAttributesW(vms.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void QMDownloaderModel::sendAnalyticsEvent(const std::wstring& event, const std::wstring& label) {
    if (analyticsDisabled_) return;
    // No transport: the category, action and label are taken and nothing is sent or stored.
    (void)event;
    (void)label;
}
