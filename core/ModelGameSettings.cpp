// The fresh installation set up for the game: loading pictures and shortcut icon in the
// emulator's data folder, the game's keys in its "data.ini", the autostart entry, the
// desktop shortcut; and the advertising conversion report.
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "BuildSettings.h"
#include "core/QMDownloaderModel.h"
#include "core/SafeValues.h"
#include "platform/TextCodec.h"
#include "net/ZKCurlDownloader.h"
#include "platform/Disk.h"
#include "platform/Log.h"
#include "platform/NoFollow.h"
#include "platform/OwnedHandle.h"
#include "platform/Runable.h"
#include "platform/RegKey.h"
#include "platform/UFile.h"

namespace {

constexpr int kPictureAttempts = 3;
constexpr DWORD kPictureRetryPauseMs = 200;
const wchar_t* const kSection = L"setting";

// A line break in a value would add keys or sections of the server's choosing (a "runapp"
// past the package check, for one): such a value is not written at all.
bool acceptIniValue(const std::wstring& key, const std::wstring& value) {
    if (safe::isIniValue(value)) return true;
    common::writeLog("QMDownloaderModel::writeGameSettings", __LINE__, L"%s refused, control character in value",
                     key.c_str());
    return false;
}

// WritePrivateProfileString writes by path and would follow a link planted in the install
// folder. So the file, or while it is missing its folder, is first opened the way every
// elevated write opens files (NoFollow.h): reached through a link, no key is written. A
// link planted between this look and the write itself is not seen.
bool reachedWithoutLink(const std::wstring& ini) {
    const bool exists = utility::ufile::isExist(ini);
    const std::wstring place = exists ? ini : utility::ufile::getParentDir(ini);
    const utility::OwnedHandle opened(utility::ufile::createNoFollow(
        place, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS));
    if (!opened && GetLastError() == ERROR_CANT_ACCESS_FILE) {
        common::writeLog("QMDownloaderModel::writeGameSettings", __LINE__, L"%s not written: reached through a link",
                         ini.c_str());
        return false;
    }
    return true;  // missing: the write fails by itself, as it always did
}

void writeWide(const std::wstring& ini, const wchar_t* key, const std::wstring& value) {
    if (!acceptIniValue(key, value) || !reachedWithoutLink(ini)) return;
    WritePrivateProfileStringW(kSection, key, value.c_str(), ini.c_str());
}

// The emulator reads these keys as UTF-8; the text goes through the system code page
// first, as it always has.
void writeNarrow(const std::wstring& ini, const char* key, const std::wstring& value) {
    if (!acceptIniValue(codec::fromAnsi(key), value) || !reachedWithoutLink(ini)) return;
    const std::string bytes = codec::toUtf8(codec::fromAnsi(codec::toAnsi(value)));
    WritePrivateProfileStringA("setting", key, bytes.c_str(), codec::toAnsi(ini).c_str());
}

// "host[:port]" of a base URL such as "http://host/".
std::wstring hostOf(const std::wstring& url) {
    std::size_t begin = url.find(L"://");
    begin = begin == std::wstring::npos ? 0 : begin + 3;
    const std::size_t end = url.find(L'/', begin);
    return url.substr(begin, end == std::wstring::npos ? std::wstring::npos : end - begin);
}

}  // namespace

std::wstring QMDownloaderModel::dataFolder() const { return installDir_ + L"\\data\\"; }

void QMDownloaderModel::fetchGamePictures() {
    // The model's client, so that shutdown ends a picture that is on its way.
    utility::CHttpClient& client = pictureClient_;
    auto fetch = [&](const std::wstring& url, const std::wstring& target, bool logTarget) {
        for (int attempt = 0; attempt < kPictureAttempts; ++attempt) {
            if (logTarget) {
                common::writeLog("QMDownloaderModel::_threadInstallPlayer", __LINE__, L"download game icon :%s",
                                 target.c_str());
            }
            if (client.download(url, target, nullptr)) return;
            if (!client.pause(kPictureRetryPauseMs)) return;
        }
    };
    std::wstring landscape, portrait, icon, name;
    {
        std::lock_guard<std::mutex> lock(stateLock_);
        landscape = landscapeLoadingUrl_;
        portrait = portraitLoadingUrl_;
        icon = shortcutIconUrl_;
        name = shortcutName_;
    }
    const std::wstring folder = dataFolder();
    if (!landscape.empty()) fetch(landscape, folder + L"launch_1920.jpg", false);
    if (!portrait.empty()) fetch(portrait, folder + L"launch_1080.jpg", false);
    if (!icon.empty()) fetch(icon, folder + name + L".ico", true);
}

void QMDownloaderModel::writeGameSettings() {
    const std::wstring ini = dataFolder() + L"data.ini";
    std::lock_guard<std::mutex> lock(stateLock_);
    if (!adSupport_) writeWide(ini, L"adshow", L"0");
    if (cleanModel_) writeWide(ini, L"cleanmodel", L"1");
    if (!adSupport_ || cleanModel_) {
        utility::RegKey run;
        if (run.RegOpenWide(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", KEY_SET_VALUE) ==
            ERROR_SUCCESS) {
            run.RegRemoveValue(L"ZKNews");
        }
    }
    if (rootSetting_ == 0) writeWide(ini, L"useroot", L"0");
    if (!appStore_) writeWide(ini, L"runappstore", L"0");
    if (!emulatorTitle_.empty()) writeNarrow(ini, "title", emulatorTitle_);
    if (!heapSize_.empty()) writeNarrow(ini, "heapsize", heapSize_);
    if (!customerServiceLink_.empty()) writeWide(ini, L"qqlink", customerServiceLink_);
    if (!appToRun_.empty()) writeWide(ini, L"runapp", appToRun_);
}

std::string QMDownloaderModel::baiduActivityBody(int conversionType) const {
    const std::string url =
        codec::toUtf8(L"https://" + hostOf(settings::kHomepageCn) + L"/?n=6120&bd_vid=" + clickId_);
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartArray();
    writer.StartObject();
    writer.Key("logidUrl");
    writer.String(url.c_str(), static_cast<rapidjson::SizeType>(url.size()));
    writer.Key("newType");
    writer.Int(conversionType);
    writer.EndObject();
    writer.EndArray();
    return buffer.GetString();
}

void QMDownloaderModel::reportBaiduActivityInBackground(int conversionType) {
    if (clickId_.empty()) return;
    if (reportWorker_.isRunning()) {
        common::writeLog("reportBaiduActivity", __LINE__, L"report %d skipped, one is still sent", conversionType);
        return;
    }
    if (reportWorker_.hasThread()) reportWorker_.stop(0);
    Runable* task = makeFunctionRunable([this, conversionType] { reportBaiduActivity(conversionType); });
    if (!reportWorker_.start(task)) {
        task->release();  // a refused task stays with the caller
        common::writeLog("reportBaiduActivity", __LINE__, L"report worker not started");
    }
}

void QMDownloaderModel::reportBaiduActivity(int conversionType) {
    if (clickId_.empty() || stopping_) return;
    common::writeLog("reportBaiduActivity", __LINE__, L"start report baidu %s", clickId_.c_str());
    const std::string body = baiduActivityBody(conversionType);
    common::writeLog("reportBaiduActivity", __LINE__, L"post body: %s", codec::fromUtf8(body).c_str());
    std::string answer;
    const bool ok = curl().postRequest(
        body, answer, codec::toAnsi(std::wstring(settings::kConfigService) + L"/common/baidu/ocpc"), {"platform:GW"});
    common::writeLog("reportBaiduActivity", __LINE__, L"baidu ret:%d, %s", ok ? 1 : 0, codec::fromUtf8(answer).c_str());
}

void QMDownloaderModel::createApkShortCut() {
    std::wstring name, app;
    {
        std::lock_guard<std::mutex> lock(stateLock_);
        name = shortcutName_;
        app = appToRun_;
    }
    const std::wstring icon = dataFolder() + name + L".ico";
    if (name.empty() || !utility::ufile::isExist(icon)) return;
    common::writeLog("createApkShortCut", __LINE__, L"start create shortcut");
    if (!helper::disk::createShortcut(name, icon, installDir_, installDir_ + L"\\qmplayer.exe", L"package=" + app)) {
        common::writeLog("createApkShortCut", __LINE__, L"shortcut not created");
        return;  // the emulator must not believe in a shortcut that is not there
    }
    writeNarrow(dataFolder() + L"data.ini", "shortcut", name);
}
