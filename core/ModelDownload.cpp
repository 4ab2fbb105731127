// Getting the emulator's full installer: one already on disk when its signature holds,
// otherwise WinInet on the url and the spare url, then libcurl; progress and outcome
// reach the window on the main thread.
#include "core/ProductConfig.h"
#include "core/QMDownloaderModel.h"
#include "net/PatientDownload.h"
#include "net/ResumableFile.h"
#include "net/ZKCurlDownloader.h"
#include "net/ZKReporter.h"
#include "platform/File.h"
#include "platform/Log.h"
#include "platform/MainThreadDispatcher.h"
#include "platform/TextCodec.h"
#include "platform/UFile.h"

namespace {

constexpr UINT kRetryIntervalMs = 1000;
constexpr unsigned kUrlWaitTicks = 3;
constexpr DWORD kProgressIntervalMs = 1000;
constexpr std::int64_t kAssumedTotal = 300000000;

// Ticks of the retry timer in this process; never reset, so a second wait falls back at once.
unsigned g_retryTicks = 0;

std::wstring fileNameOf(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

void logFailureCause(utility::FailureCause cause) {
    common::writeLog("QMDownloaderModel::_threadDownloadPlayerByIE", __LINE__, L"download failed, cause: %s",
                     utility::failureCauseName(cause));
}

std::string readWhole(const std::wstring& path) {
    utility::ufile::File file;
    if (!file.openRead(path)) return {};
    std::string bytes(file.size(), '\0');
    bytes.resize(file.read(bytes.data(), file.size()));
    return bytes;
}

}  // namespace

unsigned QMDownloaderModel::retryTickCount() { return g_retryTicks; }

DWORD QMDownloaderModel::elapsedForLog(DWORD milliseconds) { return (milliseconds / 1000 + 29) / 30 * 30; }

std::wstring QMDownloaderModel::installerPath() const {
    return ProductConfig::instance().installerPath(installDir_, getVersion());
}

std::wstring QMDownloaderModel::cachePathFile() const { return appDataDir() + L"\\zkdownloader\\cachepath.data"; }

void QMDownloaderModel::postToMainThread(std::function<void()> task) {
    utility::MainThreadDispatcher* dispatcher = utility::MainThreadDispatcher::instance();
    if (dispatcher == nullptr) {
        common::writeLog("QMDownloaderModel::postToMainThread", __LINE__, L"no main-thread dispatcher");
        return;
    }
    dispatcher->post(dispatcherOwner_, makeFunctionRunable(std::move(task)));
}

void QMDownloaderModel::startDownloadPlayerEx() {
    downloadState_ = 1;
    if (hasInstallerUrl()) {
        ZKReporter::instance().report(L"start_download");
        realDownloadPlayer();
        reportBaiduActivityInBackground(5);
        return;
    }
    common::writeLog("QMDownloaderModel::startDownloadPlayerEx", __LINE__, L"start downloader. bug getting player url");
    retryTimer_.start(kRetryIntervalMs, makeMemberFuncRunable(this, &QMDownloaderModel::onDownloadRetryTimer));
}

void QMDownloaderModel::onDownloadRetryTimer() {
    const unsigned tick = g_retryTicks++;
    if (tick < kUrlWaitTicks && !hasInstallerUrl()) return;
    bool fallback = false;
    {
        // The configuration worker may still be blocked in a request: it is told that the
        // source is settled (and ends on its own) rather than terminated, which could leave
        // this lock or a library lock held forever.
        std::lock_guard<std::mutex> lock(sourceLock_);
        configWorker_.requestStop();
        if (url_.empty()) {
            url_ = ProductConfig::instance().defaultInstallerUrl();
            spareUrl_ = url_;
            fallback = true;
        }
        if (version_.empty()) version_ = std::to_wstring(static_cast<unsigned long>(GetTickCount()));
    }
    if (fallback) sendAnalyticsEvent(L"download_defaultUrl", openid_);
    realDownloadPlayer();
    retryTimer_.stop();
}

void QMDownloaderModel::realDownloadPlayer() {
    // A running worker is serving the request already (and writing the installer path).
    if (downloadWorker_.isRunning()) {
        common::writeLog("QMDownloaderModel::realDownloadPlayer", __LINE__, L"download already running");
        return;
    }
    std::wstring path = installerPath();
    bool fromCache = false;
    if (!utility::ufile::isExist(path)) {
        const std::wstring cached = codec::fromAnsi(readWhole(cachePathFile()));
        if (!cached.empty() && fileNameOf(cached) == fileNameOf(path)) {
            ProductConfig::instance().setCachedInstallerPath(cached);
            path = cached;
            fromCache = true;
            common::writeLog("QMDownloaderModel::realDownloadPlayer", __LINE__, L"from cache path %s", path.c_str());
        }
    }
    if (utility::ufile::isExist(path)) {
        common::writeLog("QMDownloaderModel::realDownloadPlayer", __LINE__, L"installer has downloaded");
        if (checkInstallerSignature(path)) {
            common::writeLog("QMDownloaderModel::realDownloadPlayer", __LINE__, L"file sign ok");
            if (installerReadyCallback) installerReadyCallback();
            return;
        }
        // Never run it: a refused file in the install folder goes, one found elsewhere
        // through the cache path file is only forgotten, and a fresh copy is fetched.
        if (fromCache) {
            ProductConfig::instance().setCachedInstallerPath(std::wstring());
        } else if (!utility::ufile::removeFile(path)) {
            common::writeLog("QMDownloaderModel::realDownloadPlayer", __LINE__, L"refused installer not removed");
        }
    }
    // A finished worker still holds its thread; a new download needs it released.
    if (downloadWorker_.hasThread()) downloadWorker_.stop(0);
    Runable* task = makeMemberFuncRunable(this, &QMDownloaderModel::_threadDownloadPlayerByIE);
    if (!downloadWorker_.start(task)) {
        task->release();  // a refused task stays with the caller
        common::writeLog("QMDownloaderModel::realDownloadPlayer", __LINE__, L"download worker not started");
    }
}

bool QMDownloaderModel::verifyDownloadedInstaller(const std::wstring& path) {
    if (checkInstallerSignature(path)) return true;
    if (!utility::ufile::removeFile(path)) {
        common::writeLog("QMDownloaderModel::verifyDownloadedInstaller", __LINE__, L"refused installer not removed");
    }
    return false;
}

void QMDownloaderModel::_threadDownloadPlayerByIE() {
    common::writeLog("QMDownloaderModel::_threadDownloadPlayerByIE", __LINE__, L"_threadDownloadPlayer by ie");
    if (!utility::ufile::isExist(installDir_) && !utility::ufile::makeDir(installDir_)) {
        common::writeLog("QMDownloaderModel::_threadDownloadPlayerByIE", __LINE__, L"install folder not created");
    }
    lastDownloadFailure_ = static_cast<int>(utility::FailureCause::kNone);
    lastProgressTick_ = 0;
    const std::wstring path = installerPath();
    const std::wstring tmp = path + L".tmp";
    // Bytes an earlier attempt or run kept: a file built on them that fails the check
    // may be a mix of two versions, so it gets one whole fetch before being given up.
    const bool continuing = utility::ResumableFile::isResumable(tmp);
    const DWORD started = GetTickCount();
    const bool downloaded = _downloadByUrl(path);
    const DWORD elapsed = GetTickCount() - started;
    bool ready = downloaded && verifyDownloadedInstaller(path);
    if (downloaded && !ready && continuing) {
        common::writeLog("QMDownloaderModel::_threadDownloadPlayerByIE", __LINE__,
                         L"continued installer refused, fetching it whole");
        utility::DownloadOptions whole;
        whole.resume = false;
        if (utility::patientDownload(downloadClient1_, url_, tmp, this, whole).ok()) {
            ready = utility::ufile::moveFile(tmp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) &&
                    verifyDownloadedInstaller(path);
        }
    }
    if (ready) postToMainThread([this] {
        if (installerReadyCallback) installerReadyCallback();
    });
    common::writeLog("QMDownloaderModel::_threadDownloadPlayerByIE", __LINE__,
                     L"ie download finished, success = %d, elapse = %d", downloaded ? 1 : 0,
                     static_cast<int>(elapsedForLog(elapsed)));
    if (ready) return;
    if (downloaded) {
        // The file came but is not the publisher's: the same addresses would give it again.
        lastDownloadFailure_ = static_cast<int>(utility::FailureCause::kVerification);
        logFailureCause(utility::FailureCause::kVerification);
        utility::ResumableFile::discard(tmp);
        postToMainThread([this] {
            if (downloadFailedCallback) downloadFailedCallback();
        });
        return;
    }
    if (stopping_) return;  // shutdown cancelled the transfers
    common::writeLog("QMDownloaderModel::_threadDownloadPlayerByIE", __LINE__, L"download player by curl");
    // libcurl writes the installer path itself and continues what the web client kept.
    utility::ResumableFile::discard(path);
    if (utility::ResumableFile::isResumable(tmp) && !utility::ResumableFile::moveWithRecord(tmp, path)) {
        utility::ResumableFile::discard(tmp);
    }
    const ZKCurlDownloader::ProgressFunction progress = [this](int, double done, double total) {
        const auto d = static_cast<std::int64_t>(done), t = static_cast<std::int64_t>(total);
        postToMainThread([this, d, t] { onProgressStep(d, t); });
    };
    const auto pause = [this](DWORD ms) { return downloadClient1_.pause(ms); };
    const bool curlContinues = utility::ResumableFile::isResumable(path);
    utility::TransferFailure failure = utility::patientCurlDownload(path, codec::toAnsi(url_), progress, pause);
    const bool fetched = failure.ok();
    common::writeLog("QMDownloaderModel::_threadDownloadPlayerByIE", __LINE__, L"download player by curl end. ret :%d",
                     fetched ? 1 : 0);
    ready = fetched && verifyDownloadedInstaller(path);
    if (fetched && !ready && curlContinues) {
        common::writeLog("QMDownloaderModel::_threadDownloadPlayerByIE", __LINE__,
                         L"continued installer refused, fetching it whole");
        utility::DownloadOptions whole;
        whole.resume = false;
        ready = utility::patientCurlDownload(path, codec::toAnsi(url_), progress, pause, whole).ok() &&
                verifyDownloadedInstaller(path);
    }
    if (!ready) {
        const utility::FailureCause cause = fetched ? utility::FailureCause::kVerification : failure.cause;
        lastDownloadFailure_ = static_cast<int>(cause);
        logFailureCause(cause);
        // What arrived waits under the temporary name for the next run, never as a
        // partial installer, and only when it can be continued.
        if (utility::ResumableFile::isResumable(path) && utility::ResumableFile::moveWithRecord(path, tmp)) {
            utility::ResumableFile::keepOnlyIfResumable(tmp);
        } else {
            utility::ResumableFile::discard(path);
        }
    }
    postToMainThread([this, ready] {
        if (ready) {
            if (installerReadyCallback) installerReadyCallback();
        } else if (downloadFailedCallback) {
            downloadFailedCallback();
        }
    });
}

bool QMDownloaderModel::_downloadByUrl(const std::wstring& path) {
    lastProgressTick_ = 0;
    common::writeLog("QMDownloaderModel::_downloadByUrl", __LINE__, L"start download player playerurl is %s", url_.c_str());
    const std::wstring tmp = path + L".tmp";
    if (utility::patientDownload(downloadClient1_, url_, tmp, this).ok()) {
        sendAnalyticsEvent(L"download_ie_qq_sucess", openid_);
    } else {
        common::writeLog("QMDownloaderModel::_downloadByUrl", __LINE__, L"download 1 error");
        common::writeLog("QMDownloaderModel::_downloadByUrl", __LINE__, L"start download player 2 playerurl is %s",
                         spareUrl_.c_str());
        sendAnalyticsEvent(L"download_ie_error_qq", openid_);
        const utility::TransferFailure failure = utility::patientDownload(downloadClient2_, spareUrl_, tmp, this);
        if (!failure.ok()) {
            common::writeLog("QMDownloaderModel::_downloadByUrl", __LINE__, L"download 2 error");
            sendAnalyticsEvent(L"download_ie_error2", openid_);
            lastDownloadFailure_ = static_cast<int>(failure.cause);
            // Kept only for the next attempt to continue; otherwise no leftover.
            utility::ResumableFile::keepOnlyIfResumable(tmp);
            return false;
        }
        sendAnalyticsEvent(L"download_ie_2_sucess", openid_);
    }
    if (!utility::ufile::moveFile(tmp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) {
        // Logged by the move; the check of the installer path decides what follows.
    }
    common::writeLog("QMDownloaderModel::_downloadByUrl", __LINE__, L"download file success file = %s", path.c_str());
    return true;
}

bool QMDownloaderModel::onDownloadProgress(const char*, int, std::int64_t done, std::int64_t total) {
    const DWORD now = GetTickCount();
    if (now - lastProgressTick_ < kProgressIntervalMs) return true;
    lastProgressTick_ = now;
    if (total == -1) total = done >= kAssumedTotal ? done + 1024 : kAssumedTotal;
    postToMainThread([this, done, total] { onProgressStep(done, total); });
    return true;
}

std::wstring QMDownloaderModel::downloadSpeedText(const std::wstring& language) const {
    return utility::transferRateText(downloadRate_.bytesPerSecond(), downloadRate_.secondsLeft(downloadTotal_), language);
}

void QMDownloaderModel::onProgressStep(std::int64_t done, std::int64_t total) {
    downloadRate_.add(done, GetTickCount());
    downloadTotal_ = total;
    // A zero total would make the percentage meaningless; it shows as 0.
    const int percent = total > 0 ? static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * 100.0) : 0;
    percent_ = percent;
    if (progressCallback) progressCallback(percent, static_cast<int>(done), static_cast<int>(total));
}
