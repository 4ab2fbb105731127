// Getting the emulator's full installer: one already on disk when its signature holds,
// otherwise WinInet on the url and the spare url, then libcurl; progress and outcome
// reach the window on the main thread.
#include "core/InstallerSignature.h"
#include "core/ProductConfig.h"
#include "core/QMDownloaderModel.h"
#include "net/FileFetch.h"
#include "net/ZKCurlDownloader.h"
#include "net/ZKReporter.h"
#include "platform/File.h"
#include "platform/Log.h"
#include "platform/MemoryMark.h"
#include "platform/MainThreadDispatcher.h"
#include "platform/TextCodec.h"
#include "platform/UFile.h"

namespace {

constexpr UINT kRetryIntervalMs = 1000;
constexpr unsigned kUrlWaitTicks = 3;
constexpr DWORD kProgressIntervalMs = 1000;
constexpr std::int64_t kAssumedTotal = 300000000;
constexpr DWORD kWorkerEndMs = 1000;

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
    const DownloadJob job = takeDownloadJob();
    return job.installer;
}

std::wstring QMDownloaderModel::installerPath(const std::wstring& folder, const std::wstring& version) {
    return ProductConfig::instance().installerPath(folder, version);
}

std::wstring QMDownloaderModel::cachePathFile() const { return appDataDir() + L"\\zkdownloader\\cachepath.data"; }

std::wstring QMDownloaderModel::cacheSourceFile() const { return appDataDir() + L"\\zkdownloader\\cachepath.source"; }

void QMDownloaderModel::writeCacheSourceFile() {
    const std::wstring file = cacheSourceFile();
    if (utility::ufile::isExist(file) && !utility::ufile::removeFile(file)) return;
    if (installerSource_.empty()) return;  // an installer of unknown origin is reused by name only
    utility::ufile::File out;
    if (!out.create(file)) return;
    const std::string bytes = codec::toUtf8(installerSource_);
    if (!out.write(bytes.data(), static_cast<DWORD>(bytes.size()))) {
        common::writeLog("QMDownloaderModel::writeCacheSourceFile", __LINE__, L"cache source not written");
    }
}

void QMDownloaderModel::postToMainThread(std::function<void()> task) {
    utility::MainThreadDispatcher* dispatcher = utility::MainThreadDispatcher::instance();
    if (dispatcher == nullptr) {
        common::writeLog("QMDownloaderModel::postToMainThread", __LINE__, L"no main-thread dispatcher");
        return;
    }
    dispatcher->post(dispatcherOwner_, makeFunctionRunable(std::move(task)));
}

void QMDownloaderModel::startDownloadPlayerEx() {
    downloadState_ = kDownloading;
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
        std::lock_guard<std::mutex> lock(stateLock_);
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
    // A running download is serving the request already.
    if (downloadBusy_) {
        common::writeLog("QMDownloaderModel::realDownloadPlayer", __LINE__, L"download already running");
        return;
    }
    // A finished worker still holds its thread (at most just past its outcome); a new
    // download needs it released.
    if (downloadWorker_.hasThread() && !downloadWorker_.stop(kWorkerEndMs)) {
        common::writeLog("QMDownloaderModel::realDownloadPlayer", __LINE__, L"previous download worker still ending");
    }
    // The installer already on disk is looked for and checked on the worker as well:
    // hashing a large file would hold up the click that asked for it.
    Runable* task = makeFunctionRunable([this, job = takeDownloadJob()] { obtainInstaller(job); });
    downloadBusy_ = true;
    if (!downloadWorker_.start(task)) {
        downloadBusy_ = false;
        task->release();  // a refused task stays with the caller
        common::writeLog("QMDownloaderModel::realDownloadPlayer", __LINE__, L"download worker not started");
    }
}

void QMDownloaderModel::obtainInstaller(DownloadJob job) {
    std::wstring source;
    if (findCheckedInstaller(job, source)) {
        // Busy until the window hears of it, so that a second request in between neither
        // finds the same installer again nor reports it ready twice. After a close the
        // window may be gone: its installer is never run.
        postToMainThread([this, source] {
            downloadBusy_ = false;
            if (stopping_) return;
            installerSource_ = source;
            if (installerReadyCallback) installerReadyCallback();
        });
        return;
    }
    if (stopping_) {
        downloadBusy_ = false;
        return;
    }
    // The worker works on this copy: a folder or source changed later is not its concern.
    job.installer = installerPath(job.installDir, job.version);
    downloadInstaller(job);
}

bool QMDownloaderModel::findCheckedInstaller(const DownloadJob& job, std::wstring& source) {
    std::wstring path = job.installer;
    bool fromCache = false;
    if (!utility::ufile::isExist(path)) {
        // The last installation's installer: by its file name, or, since a version the
        // server does not name makes a new file name every run, by the address it came
        // from.
        const std::wstring cached = codec::fromAnsi(readWhole(cachePathFile()));
        const std::wstring cachedSource = codec::fromUtf8(readWhole(cacheSourceFile()));
        if (!cached.empty() && (fileNameOf(cached) == fileNameOf(path) ||
                                (!job.url.empty() && cachedSource == job.url))) {
            ProductConfig::instance().setCachedInstallerPath(cached);
            path = cached;
            fromCache = true;
            common::writeLog("QMDownloaderModel::realDownloadPlayer", __LINE__, L"from cache path %s", path.c_str());
        }
    }
    if (!utility::ufile::isExist(path)) return false;
    common::writeLog("QMDownloaderModel::realDownloadPlayer", __LINE__, L"installer has downloaded");
    if (checkInstallerSignature(path)) {
        common::writeLog("QMDownloaderModel::realDownloadPlayer", __LINE__, L"file sign ok");
        if (fromCache) source = codec::fromUtf8(readWhole(cacheSourceFile()));
        return true;
    }
    // Never run it: a refused file in the install folder goes, one found elsewhere
    // through the cache path file is only forgotten, and a fresh copy is fetched.
    if (fromCache) {
        ProductConfig::instance().setCachedInstallerPath(std::wstring());
    } else if (!utility::ufile::removeFile(path)) {
        common::writeLog("QMDownloaderModel::realDownloadPlayer", __LINE__, L"refused installer not removed");
    }
    return false;
}

bool QMDownloaderModel::acceptDownloadedInstaller(const std::wstring& path, const signature::Result& checked) {
    if (checked.verdict == signature::Verdict::NotOpened) {
        common::writeLog("QMDownloaderModel::acceptDownloadedInstaller", __LINE__, L"installer not opened: %d, file %s",
                         static_cast<int>(checked.status), path.c_str());
    } else if (acceptInstallerSignature(checked, path)) {
        return true;
    }
    if (!utility::ufile::removeFile(path)) {
        common::writeLog("QMDownloaderModel::verifyDownloadedInstaller", __LINE__, L"refused installer not removed");
    }
    return false;
}

QMDownloaderModel::DownloadJob QMDownloaderModel::takeDownloadJob() const {
    DownloadJob job;
    {
        std::lock_guard<std::mutex> lock(stateLock_);
        job.installDir = installDir_;
        job.url = url_;
        job.spareUrl = spareUrl_.empty() ? url_ : spareUrl_;
        job.version = version_;
    }
    job.installer = ProductConfig::instance().installerPath(job.installDir, job.version);
    return job;
}

std::wstring QMDownloaderModel::partialInstallerPath(const DownloadJob& job) {
    // Named after the address, not the version: a later run that names its installer
    // differently still finds the bytes, and no finished installer is ever named so.
    return utility::partialPathFor(job.installDir, L"zkinst_", job.url);
}

void QMDownloaderModel::_threadDownloadPlayerByIE() { downloadInstaller(takeDownloadJob()); }

void QMDownloaderModel::downloadInstaller(const DownloadJob& job) {
    const DownloadOutcome outcome = fetchInstaller(job);
    // Done before the window hears of it: a new request right after the outcome must
    // not be taken for this download still running.
    downloadBusy_ = false;
    if (outcome == DownloadOutcome::kNone) return;
    postToMainThread([this, ready = outcome == DownloadOutcome::kReady, source = job.url] {
        if (ready) {
            installerSource_ = source;
            if (installerReadyCallback) installerReadyCallback();
        } else if (downloadFailedCallback) {
            downloadFailedCallback();
        }
    });
}

QMDownloaderModel::DownloadOutcome QMDownloaderModel::fetchInstaller(const DownloadJob& job) {
    common::writeLog("QMDownloaderModel::_threadDownloadPlayerByIE", __LINE__, L"_threadDownloadPlayer by ie");
    if (!utility::ufile::isExist(job.installDir) && !utility::ufile::makeDir(job.installDir)) {
        common::writeLog("QMDownloaderModel::_threadDownloadPlayerByIE", __LINE__, L"install folder not created");
    }
    lastDownloadFailure_ = static_cast<int>(utility::FailureCause::kNone);
    lastProgressTick_ = 0;
    const std::wstring& path = job.installer;
    utility::FileFetch fetch(path, partialInstallerPath(job));
    fetch.setCancelFlag(&stopping_);
    // Bytes of this address wait for this fetch; whatever else earlier runs left goes.
    utility::removeStalePartials(job.installDir, L"zkinst_", fetch.partial());
    fetch.begin(job.url);
    utility::memoryMark(L"download start");
    const DWORD started = GetTickCount();
    const bool downloaded = downloadByWebClient(job, fetch);
    const DWORD elapsed = GetTickCount() - started;
    bool refused = false;
    utility::memoryMark(L"download end");
    bool ready = downloaded && acceptDownloadedInstaller(fetch, refused);
    utility::memoryMark(L"installer checked");
    // A file built on kept bytes that fails the check may be a mix of two versions: it
    // gets one whole fetch before being given up.
    if (refused && fetch.continued() && !stopping_) {
        common::writeLog("QMDownloaderModel::_threadDownloadPlayerByIE", __LINE__,
                         L"continued installer refused, fetching it whole");
        fetch.restart();
        refused = false;
        ready = fetch.byWebClient(downloadClient1_, job.url, this).ok() && acceptDownloadedInstaller(fetch, refused);
    }
    common::writeLog("QMDownloaderModel::_threadDownloadPlayerByIE", __LINE__,
                     L"ie download finished, success = %d, elapse = %d", downloaded ? 1 : 0,
                     static_cast<int>(elapsedForLog(elapsed)));
    if (ready) return DownloadOutcome::kReady;
    if (refused) {
        // The file came but is not the publisher's: the same addresses would give it again.
        lastDownloadFailure_ = static_cast<int>(utility::FailureCause::kVerification);
        logFailureCause(utility::FailureCause::kVerification);
        return DownloadOutcome::kFailed;
    }
    if (stopping_) return DownloadOutcome::kNone;  // shutdown cancelled the transfers
    common::writeLog("QMDownloaderModel::_threadDownloadPlayerByIE", __LINE__, L"download player by curl");
    // libcurl continues what the web client kept (a whole file that could not take its
    // name included), in the same partial file: a partial installer never lies under the
    // installer's own name.
    const ZKCurlDownloader::ProgressFunction progress = [this](int, double done, double total) {
        const auto d = static_cast<std::int64_t>(done), t = static_cast<std::int64_t>(total);
        postToMainThread([this, d, t] { onProgressStep(d, t); });
    };
    const auto pause = [this](DWORD ms) { return downloadClient1_.pause(ms); };
    utility::TransferFailure failure = fetch.byCurl(job.url, progress, pause);
    const bool fetched = failure.ok();
    common::writeLog("QMDownloaderModel::_threadDownloadPlayerByIE", __LINE__, L"download player by curl end. ret :%d",
                     fetched ? 1 : 0);
    ready = fetched && acceptDownloadedInstaller(fetch, refused);
    if (refused && fetch.continued() && !stopping_) {
        common::writeLog("QMDownloaderModel::_threadDownloadPlayerByIE", __LINE__,
                         L"continued installer refused, fetching it whole");
        fetch.restart();
        refused = false;
        failure = fetch.byCurl(job.url, progress, pause);
        ready = failure.ok() && acceptDownloadedInstaller(fetch, refused);
    }
    if (!ready) {
        const utility::FailureCause cause = refused        ? utility::FailureCause::kVerification
                                            : !failure.ok() ? failure.cause
                                                            : utility::FailureCause::kOther;
        lastDownloadFailure_ = static_cast<int>(cause);
        logFailureCause(cause);
        // What arrived waits under the partial name for the next run, and only when it
        // can be continued (or is whole and only failed to take its name).
        fetch.giveUp();
    }
    if (stopping_) return DownloadOutcome::kNone;
    return ready ? DownloadOutcome::kReady : DownloadOutcome::kFailed;
}

bool QMDownloaderModel::acceptDownloadedInstaller(utility::FileFetch& fetch, bool& refused) {
    // Checked under the partial name: a run that ends meanwhile leaves a whole file that
    // the next run finds complete, never an unchecked file under the installer's name.
    refused = !checkInstallerSignature(fetch.partial());
    if (refused) {
        fetch.discard();
        return false;
    }
    return fetch.finish();
}

bool QMDownloaderModel::_downloadByUrl(const std::wstring& path) {
    DownloadJob job = takeDownloadJob();
    job.installer = path;
    utility::FileFetch fetch(path, partialInstallerPath(job));
    fetch.begin(job.url);
    bool refused = false;
    return downloadByWebClient(job, fetch) && acceptDownloadedInstaller(fetch, refused);
}

bool QMDownloaderModel::downloadByWebClient(const DownloadJob& job, utility::FileFetch& fetch) {
    lastProgressTick_ = 0;
    common::writeLog("QMDownloaderModel::_downloadByUrl", __LINE__, L"start download player playerurl is %s",
                     job.url.c_str());
    if (fetch.byWebClient(downloadClient1_, job.url, this).ok()) {
        sendAnalyticsEvent(L"download_ie_qq_sucess", openid_);
    } else {
        common::writeLog("QMDownloaderModel::_downloadByUrl", __LINE__, L"download 1 error");
        common::writeLog("QMDownloaderModel::_downloadByUrl", __LINE__, L"start download player 2 playerurl is %s",
                         job.spareUrl.c_str());
        sendAnalyticsEvent(L"download_ie_error_qq", openid_);
        const utility::TransferFailure failure = fetch.byWebClient(downloadClient2_, job.spareUrl, this);
        if (!failure.ok()) {
            common::writeLog("QMDownloaderModel::_downloadByUrl", __LINE__, L"download 2 error");
            sendAnalyticsEvent(L"download_ie_error2", openid_);
            lastDownloadFailure_ = static_cast<int>(failure.cause);
            return false;
        }
        sendAnalyticsEvent(L"download_ie_2_sucess", openid_);
    }
    // The whole file takes the installer's name once it has passed its check.
    common::writeLog("QMDownloaderModel::_downloadByUrl", __LINE__, L"download file success file = %s",
                     job.installer.c_str());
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
