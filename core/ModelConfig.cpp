// The configuration worker: where the emulator's installer comes from and how the game
// is set up, from build-time constants and the configuration service.
#include <rapidjson/document.h>

#include "BuildSettings.h"
#include "core/ConfigJson.h"
#include "core/EmulatorVariant.h"
#include "core/ProductConfig.h"
#include "core/QMDownloaderModel.h"
#include "core/SafeValues.h"
#include "platform/TextCodec.h"
#include "net/ZKCurlDownloader.h"
#include "platform/File.h"
#include "platform/Log.h"
#include "platform/UFile.h"

using configjson::readAnsi;
using configjson::readBool;
using configjson::readInt;
using configjson::readUtf8;

namespace {

// A downloaded background must be larger than this many bytes before it is announced; a file of
// exactly 5120 bytes is not.
constexpr DWORD kSmallestBackground = 5120;

// The build's installer address, which _threadGetPlayerUrl puts into both url_ and spareUrl_
// before the variant properties are applied over them.
std::wstring definedUrl() {
    return std::wstring(settings::kPublisherCdn) + L"/cdn/velmarok/308796ccff3ba14a13b635ea7febd055.exe";
}

// Parses with the explicit length; false on a parse error or when the root is not an object, so
// "[]" or an empty text both fail.
bool parseObject(const std::string& text, rapidjson::Document& document) {
    document.Parse(text.c_str(), text.size());
    return !document.HasParseError() && document.IsObject();
}

// A package name from the service goes to the emulator's command line: only the
// Android grammar is let through.
bool acceptPackage(const wchar_t* member, const std::wstring& value) {
    // On refusal the caller leaves its field as it was, and the value is only logged.
    if (safe::isAndroidPackage(value)) return true;
    common::writeLog("QMDownloaderModel::config", __LINE__, L"%s refused, not a package name: %s", member,
                     value.c_str());
    return false;
}

// A name that becomes a file name must stay inside its folder: cleaned, or the package.
std::wstring acceptFileName(const wchar_t* member, const std::wstring& value, const std::wstring& package) {
    // A valid or empty value passes unchanged; otherwise the cleaned form is used, and if cleaning
    // leaves nothing, the package when it is itself a valid file name, else empty.
    if (value.empty() || safe::isFileName(value)) return value;
    std::wstring name = safe::toFileName(value);
    if (name.empty()) name = safe::isFileName(package) ? package : std::wstring();
    common::writeLog("QMDownloaderModel::config", __LINE__, L"%s is no file name: %s, using %s", member,
                     value.c_str(), name.c_str());
    return name;
}

bool acceptResolution(const std::wstring& value) {
    // An empty resolution is accepted, so callers then store it as empty.
    if (value.empty() || safe::isResolution(value)) return true;
    common::writeLog("QMDownloaderModel::config", __LINE__, L"resolution refused: %s", value.c_str());
    return false;
}

}  // namespace

// Settles where the installer comes from: the properties document is read from the local
// properties file if it exists, else from the maker's CDN through configClient_, then through
// libcurl unless shutting down. The result is published under stateLock_ only if the retry timer
// has not yet settled the source, and the game's package list is fetched afterwards when still
// empty.
void QMDownloaderModel::_threadGetPlayerUrl() {
    const std::wstring defined = definedUrl();
    common::writeLog("QMDownloaderModel::_threadGetPlayerUrl", __LINE__, L"start get player url. definder url %s",
                     defined.c_str());
    std::string document;
    if (defined.empty()) {
        utility::ufile::File local;
        if (utility::ufile::isExist(ProductConfig::kLocalPropertiesFile) &&
            local.openRead(ProductConfig::kLocalPropertiesFile)) {
            document.resize(local.size());
            document.resize(local.read(document.data(), local.size()));
        } else {
            const std::wstring url = std::wstring(settings::kMakerCdn) + ProductConfig::kVariantPropertiesPath;
            if (!configClient_.get(document, url)) {
                common::writeLog("QMDownloaderModel::_threadGetPlayerUrl", __LINE__, L"error 1");
                sendAnalyticsEvent(L"getPlayerUrl_error", openid_);
                document.clear();
                if (stopping_ || !curl().downloadMemory(codec::toAnsi(url), document)) document.clear();
            }
        }
        rapidjson::Document parsed;
        // A text that is not a JSON object is cleared, so applyVariantPropertiesLocked starts from
        // an empty object and finds no variant entry.
        if (!parseObject(document, parsed)) {
            common::writeLog("QMDownloaderModel::_threadGetPlayerUrl", __LINE__, L"error 2");
            sendAnalyticsEvent(L"getPlayerUrl_error", openid_);
            document.clear();
        }
    }
    {
        // Published whole: an install started meanwhile sees either nothing or a url with
        // its version. Once the download's wait has settled the source, it stays.
        std::lock_guard<std::mutex> lock(stateLock_);
        // onDownloadRetryTimer requests the stop under this same lock once it has chosen a url;
        // writing here after that would change the source of a download already started.
        if (configWorker_.isStopRequested()) {
            common::writeLog("QMDownloaderModel::_threadGetPlayerUrl", __LINE__, L"installer source already settled");
        } else {
            if (!defined.empty()) {
                url_ = defined;
                spareUrl_ = defined;
            }
            // Applied after the build's url, so a variant entry in the document may replace it.
            applyVariantPropertiesLocked(document);
            if (spareUrl_.empty()) spareUrl_ = url_;
            // Without a version from the document, the tick count makes one, such as "4123456", so
            // each run names a new installer file.
            if (version_.empty()) version_ = std::to_wstring(static_cast<unsigned long>(GetTickCount()));
        }
    }
    if (gamePackages_.empty()) _getPackageByOpenID(gamePackages_);
}

void QMDownloaderModel::applyVariantProperties(const std::string& document) {
    std::lock_guard<std::mutex> lock(stateLock_);
    applyVariantPropertiesLocked(document);
}

// Expects stateLock_ held; applyVariantProperties is the locking entry.
void QMDownloaderModel::applyVariantPropertiesLocked(const std::string& document) {
    rapidjson::Document parsed;
    if (!parseObject(document, parsed)) parsed.SetObject();
    // A missing entry leaves all four fields untouched.
    auto readVariant = [&](const wchar_t* key, std::wstring& version, std::wstring& show, std::wstring& url,
                           std::wstring& spare) {
        const std::string name = codec::toUtf8(key);
        const auto it = parsed.FindMember(name.c_str());
        if (it == parsed.MemberEnd()) return;
        readUtf8(it->value, "ver", version);
        readUtf8(it->value, "url", url);
        readUtf8(it->value, "url_spare", spare);
        readUtf8(it->value, "vershow", show);
    };
    // The compatible entry is always read first, keeping its values for
    // rederiveForCompatibleVariant even while another variant is active.
    readVariant(L"dud5", dud5Version_, dud5VersionShow_, dud5Url_, dud5SpareUrl_);
    const int variant = ProductConfig::instance().variant();
    // The 32-bit compatible variant copies the compatible fields whole, empty ones included, so an
    // empty url there clears the build's url; _threadGetPlayerUrl then gives spareUrl_ the main
    // url, and the retry timer replaces an empty main url with the default installer url.
    if (variant == EmulatorVariant::kCompatible32Bit) {
        versionShow_ = dud5VersionShow_;
        version_ = dud5Version_;
        url_ = dud5Url_;
        spareUrl_ = dud5SpareUrl_;
        return;
    }
    readVariant(EmulatorVariant::row(variant).propertiesKey, version_, versionShow_, url_, spareUrl_);
}

// Switches the installer source to the compatible variant, only while no download has begun: the
// folder is cleared, the installed version re-read and the install path computed again, and then
// the compatible fields replace the live url, spare url and versions.
void QMDownloaderModel::rederiveForCompatibleVariant() {
    // A download or installation under way keeps the source and folder it started with.
    if (downloadState_ != kIdle) {
        common::writeLog("QMDownloaderModel::rederiveForCompatibleVariant", __LINE__,
                         L"kept, the download has started");
        return;
    }
    {
        // Only the main thread writes the folder, and no worker reads it before the
        // download starts; the lock keeps its readers on other threads whole.
        std::lock_guard<std::mutex> lock(stateLock_);
        installDir_.clear();
    }
    readInstalledVersion();
    _calcInstallPath();
    // The lock is not held across readInstalledVersion and _calcInstallPath; it is taken again for
    // the switch.
    std::lock_guard<std::mutex> lock(stateLock_);
    versionShow_ = dud5VersionShow_;
    version_ = dud5Version_;
    url_ = dud5Url_;
    spareUrl_ = dud5SpareUrl_;
}

void QMDownloaderModel::_getPackageByOpenID(std::vector<GameApkInfo>& packages) {
    // Only an openid longer than 4 characters, or exactly "123", fetches a configuration: "1234"
    // is skipped, though the background below still downloads if backgroundUrl_ is already set.
    if (openid_.size() > 4 || openid_ == L"123") {
        common::writeLog("QMDownloaderModel::_getPackageByOpenID", __LINE__, L"start get openid : %s 's config",
                         openid_.c_str());
        const std::wstring region = ProductConfig::instance().region();
        const std::wstring url = ProductConfig::configUrl(region, openid_, gamePackage_);
        common::writeLog("QMDownloaderModel::_getPackageByOpenID", __LINE__, L"url %s", url.c_str());
        std::string answer;
        // The model's own client, so that shutdown can end a blocked request.
        if (!configClient_.get(answer, url)) {
            answer.clear();
            if (stopping_ || !curl().downloadMemory(codec::toAnsi(url), answer)) answer.clear();
        }
        common::writeLog("QMDownloaderModel::_getPackageByOpenID", __LINE__, L"get config sucess %s",
                         codec::fromUtf8(answer).c_str());
        if (!answer.empty()) {
            // The game's settings land together: the install and game workers read them.
            std::lock_guard<std::mutex> lock(stateLock_);
            // Regions "cn" and "zk" answer with one game under "data"; every other region answers
            // with a "result" list plus top-level launch settings in the same text.
            if (region == L"cn" || region == L"zk") {
                _initAppInfoForCN(answer, packages);
            } else {
                parseGameList(answer, packages);
                parseLaunchSettings(answer);
            }
        }
    }
    common::writeLog("QMDownloaderModel::_getPackageByOpenID", __LINE__, L"package is %s", gamePackage_.c_str());
    // Runs even when the openid was skipped above, as long as a background url is known and
    // shutdown has not begun.
    if (backgroundUrl_.empty() || stopping_) return;
    // A first run on this profile has no folder of ours yet; without it the picture could
    // never land and the game's background would never show.
    const std::wstring folder = appDataDir() + L"\\zkdownloader";
    if (!utility::ufile::makeDir(folder)) return;
    const std::wstring target = folder + L"\\" + openid_ + L"_bg.jpg";
    common::writeLog("QMDownloaderModel::_getPackageByOpenID", __LINE__, L"start download bg %s",
                     backgroundUrl_.c_str());
    if (!curl().downloadFile(target, codec::toAnsi(backgroundUrl_))) return;
    utility::ufile::File file;
    // Pictures of 5120 bytes or less are never announced; the handle is closed before the
    // announcement.
    if (utility::ufile::isExist(target) && file.openRead(target) && file.size() > kSmallestBackground) {
        file.close();
        notifyBackgroundReady(target);
    }
}

// Called with stateLock_ held from _getPackageByOpenID; reads the single "data" object into one
// record and into the model's launch and shortcut fields, and appends the record only when it got
// an accepted package.
void QMDownloaderModel::_initAppInfoForCN(const std::string& answer, std::vector<GameApkInfo>& packages) {
    common::writeLog("QMDownloaderModel::_initAppInfoForCN", __LINE__, L"calc json");
    rapidjson::Document document;
    if (!parseObject(answer, document)) {
        common::writeLog("QMDownloaderModel::_initAppInfoForCN", __LINE__, L"not object");
        return;
    }
    const auto data = document.FindMember("data");
    if (data == document.MemberEnd()) {
        common::writeLog("QMDownloaderModel::_initAppInfoForCN", __LINE__, L"no data");
        return;
    }
    if (!data->value.IsObject()) {
        common::writeLog("QMDownloaderModel::_initAppInfoForCN", __LINE__, L"data is not object");
        return;
    }
    const rapidjson::Value& d = data->value;
    GameApkInfo record;
    // A game starts as an app-store install and becomes a direct download only through a non-empty
    // installApkUrl.
    record.fromAppStore = true;
    std::wstring text;
    int number = 0;
    if (readUtf8(d, "packageName", text) && acceptPackage(L"packageName", text)) {
        record.package = text;
        // A refused package leaves gamePackage_ and appToRun_ as they were and the record without
        // a package.
        gamePackage_ = text;
        appToRun_ = text;
    }
    // Read after the package, so that a name with nothing usable falls back to it.
    if (readUtf8(d, "installFileName", text)) record.name = acceptFileName(L"installFileName", text, record.package);
    if (readUtf8(d, "installApkUrl", text)) {
        record.downloadUrl = text;
        if (!text.empty()) record.fromAppStore = false;
    }
    readUtf8(d, "playerLoadingBgV", portraitLoadingUrl_);
    readUtf8(d, "playerLoadingBgH", landscapeLoadingUrl_);
    readUtf8(d, "startupTitle", emulatorTitle_);
    readUtf8(d, "desktopGameIco", shortcutIconUrl_);
    // Falls back to gamePackage_, which the package above may just have set.
    if (readUtf8(d, "desktopGameName", text)) shortcutName_ = acceptFileName(L"desktopGameName", text, gamePackage_);
    readInt(d, "generateIcon", generateIcon_);
    readUtf8(d, "installBg", backgroundUrl_);
    if (readUtf8(d, "resolution", text) && acceptResolution(text)) record.resolution = text;
    if (readInt(d, "gameid", number)) record.gameId = std::to_wstring(number);
    if (readInt(d, "cleanmodel", number)) cleanModel_ = number != 0;
    // Reset first: ads stay off unless blockAds is present and exactly 0, so a missing member
    // means none.
    adSupport_ = false;
    if (readInt(d, "blockAds", number) && number == 0) adSupport_ = true;
    if (readInt(d, "xapk", number)) record.xapk = number != 0;
    if (!record.package.empty()) packages.push_back(record);
    common::writeLog("QMDownloaderModel::_initAppInfoForCN", __LINE__, L"ad suport %d", adSupport_ ? 1 : 0);
    common::writeLog("QMDownloaderModel::_initAppInfoForCN", __LINE__, L"bg: %s", backgroundUrl_.c_str());
    common::writeLog("QMDownloaderModel::_initAppInfoForCN", __LINE__, L"icon: %s", shortcutIconUrl_.c_str());
}

// Appends one record per object element of "result"; non-object elements are skipped, the list is
// never cleared, and a record is kept when it has a download url, game id or package.
void QMDownloaderModel::parseGameList(const std::string& answer, std::vector<GameApkInfo>& packages) {
    rapidjson::Document document;
    if (!parseObject(answer, document)) return;
    const auto result = document.FindMember("result");
    if (result == document.MemberEnd() || !result->value.IsArray()) return;
    for (const rapidjson::Value& element : result->value.GetArray()) {
        if (!element.IsObject()) continue;
        GameApkInfo record;
        std::wstring text;
        readUtf8(element, "app_download_url", record.downloadUrl);
        if (readUtf8(element, "app_package_name", text) && acceptPackage(L"app_package_name", text)) {
            record.package = text;
        }
        if (readUtf8(element, "gamename", text)) record.name = acceptFileName(L"gamename", text, record.package);
        readUtf8(element, "game_slt_url", record.pictureUrl);
        if (readAnsi(element, "resolution", text) && acceptResolution(text)) record.resolution = text;
        readAnsi(element, "gameid", record.gameId);
        // Only text equal to "1" sets these flags; any other text clears them.
        if (readUtf8(element, "xapk", text)) record.xapk = text == L"1";
        if (readUtf8(element, "from_appstore", text)) record.fromAppStore = text == L"1";
        if (!record.downloadUrl.empty() || !record.gameId.empty() || !record.package.empty()) {
            packages.push_back(record);
        }
    }
}

// Reads the top level of the same answer that parseGameList read; unlike the "data" path, each
// flag changes only when its member is present, and rootSetting_ becomes 1 or 0.
void QMDownloaderModel::parseLaunchSettings(const std::string& answer) {
    rapidjson::Document document;
    if (!parseObject(answer, document)) return;
    std::wstring text;
    int number = 0;
    bool flag = false;
    readUtf8(document, "launch_h", landscapeLoadingUrl_);
    readUtf8(document, "launch_V", portraitLoadingUrl_);
    readUtf8(document, "title", emulatorTitle_);
    if (readUtf8(document, "runapp", text) && acceptPackage(L"runapp", text)) appToRun_ = text;
    readUtf8(document, "qqlink", customerServiceLink_);
    // The fallback is gamePackage_ as it stood, since this path never sets it.
    if (readUtf8(document, "shortcutname", text)) shortcutName_ = acceptFileName(L"shortcutname", text, gamePackage_);
    readUtf8(document, "shortcuturl", shortcutIconUrl_);
    readUtf8(document, "heapsize", heapSize_);
    if (readInt(document, "ad", number)) adSupport_ = number != 0;
    if (readInt(document, "cleanmodel", number)) cleanModel_ = number != 0;
    if (readInt(document, "runappstore", number)) appStore_ = number != 0;
    if (readBool(document, "root", flag)) rootSetting_ = flag ? 1 : 0;
}
