// The game step's worker: fetches and installs the game packages, then has the window
// start the game.
#include "windows/GameStep.h"

#include <utility>

#include "core/QMDownloaderModel.h"
#include "core/SafeValues.h"
#include "core/VerifiedStart.h"
#include "net/FileFetch.h"
#include "net/ZKCurlDownloader.h"
#include "platform/ByteUnits.h"
#include "platform/ComApartment.h"
#include "platform/File.h"
#include "platform/Log.h"
#include "platform/MainThreadDispatcher.h"
#include "platform/Process.h"
#include "platform/TextCodec.h"
#include "platform/UFile.h"
#include "windows/QMDownloaderMainFrame.h"

namespace {

constexpr DWORD kInstallLimitMs = 120000;
constexpr DWORD kBeforeInstallMs = 500;
// A libcurl download this small is taken for an error page rather than a package.
constexpr long long kSmallestCurlPackage = utility::kMiB;
// The web client's progress reaches the window at most once a second (and always at the end).
constexpr ULONGLONG kProgressReportMs = 1000;

std::wstring inFolder(const std::wstring& folder, const std::wstring& name) {
    if (folder.empty() || folder.back() == L'\\') return folder + name;
    return folder + L"\\" + name;
}

std::wstring consoleProgram(const std::wstring& folder) { return inFolder(folder, L"dazadavav.exe"); }

void refuse(const GameApkInfo& game, const wchar_t* why) {
    common::writeLog("GameStep::acceptedGames", __LINE__, L"game package refused, %s: name [%s] package [%s] resolution [%s]",
                     why, game.name.c_str(), game.package.c_str(), game.resolution.c_str());
}

}  // namespace

GameStep::GameStep(QMDownloaderMainFrame* frame, const void* dispatcherKey, std::wstring installDir,
                   std::vector<GameApkInfo> games)
    : frame_(frame), dispatcherKey_(dispatcherKey), installDir_(std::move(installDir)), games_(std::move(games)) {}

std::vector<GameApkInfo> GameStep::acceptedGames(const std::vector<GameApkInfo>& games) {
    std::vector<GameApkInfo> accepted;
    for (const GameApkInfo& game : games) {
        if (!game.package.empty() && !safe::isAndroidPackage(game.package)) {
            refuse(game, L"not a package name");
            continue;
        }
        if (!game.resolution.empty() && !safe::isResolution(game.resolution)) {
            refuse(game, L"not a resolution");
            continue;
        }
        std::wstring file = safe::toFileName(game.name);
        if (file.empty() && safe::isFileName(game.package)) file = game.package;
        if (file.empty()) {
            refuse(game, L"no file name");
            continue;
        }
        accepted.push_back(game);
        accepted.back().name = file;
    }
    return accepted;
}

std::wstring GameStep::packageFile(const std::wstring& folder, const GameApkInfo& game) {
    return inFolder(folder, game.name + (game.xapk ? L".xapk" : L".apk"));
}

void GameStep::setResolution(const std::wstring& folder, const std::wstring& resolution, HANDLE stop) {
    if (resolution.empty()) return;
    (void)verified::execute(consoleProgram(folder), L"modify --index 0 --resolution " + resolution, false, INFINITE,
                            stop);
}

void GameStep::_threadDownloadApk() {
    const std::vector<GameApkInfo> games = acceptedGames(games_);
    const int count = static_cast<int>(games.size());
    std::wstring resolution;
    std::vector<bool> fetched;
    for (const GameApkInfo& game : games) {
        if (!post([count](QMDownloaderMainFrame& frame) { frame.nextGamePackage(count); })) return;
        if (!game.resolution.empty()) resolution = game.resolution;
        fetched.push_back(fetch(game, packageFile(installDir_, game)));
    }
    if (!attached()) return;
    if (!resolution.empty()) {
        common::writeLog("GameStep::_threadDownloadApk", __LINE__, L"setup resolution %s", resolution.c_str());
        setResolution(installDir_, resolution, detachedEvent_.get());
    }
    if (!post([](QMDownloaderMainFrame& frame) { frame.showApkInstalling(); })) return;
    Sleep(kBeforeInstallMs);
    std::wstring lastPackage;
    for (std::size_t i = 0; i < games.size(); ++i) {
        const GameApkInfo& game = games[i];
        if (!attached()) return;
        lastPackage = game.package;
        // Whatever lies at the path of a package that did not arrive (an earlier run's
        // file, another version) is not installed in its name.
        if (!fetched[i]) {
            common::writeLog("GameStep::_threadDownloadApk", __LINE__, L"apk not downloaded, not installed: %s",
                             game.name.c_str());
            continue;
        }
        // The result is not examined: a package that failed to download or install
        // does not hold up the others or the start of the emulator.
        // The console program runs with this process's administrator rights: only the
        // maker's signed program is started (verified::execute).
        (void)verified::execute(consoleProgram(installDir_),
                                L"installapk --index 0 --filename \"" + packageFile(installDir_, game) + L"\" --wait --hide",
                                false, kInstallLimitMs, detachedEvent_.get());
    }
    {
        // The shortcut is a shell object: it needs COM on this thread. The model stays
        // alive meanwhile, since the window's close waits for the lock.
        const utility::ComApartment com;
        if (!whileAttached([] {
                if (QMDownloaderModel* model = QMDownloaderModel::instance()) model->createApkShortCut();
            })) {
            return;
        }
    }
    post([lastPackage](QMDownloaderMainFrame& frame) { frame.launchGame(lastPackage); });
}

bool GameStep::fetch(const GameApkInfo& game, const std::wstring& path) {
    utility::FileFetch fetch(path, path + L".tmp");
    fetch.setCancelFlag(&detached_);
    // Bytes an earlier run kept of this address are continued; anything else there goes.
    fetch.begin(game.downloadUrl);
    bool fetched = fetch.byWebClient(client_, game.downloadUrl, this).ok();
    if (!fetched && attached()) fetched = fetch.byWebClient(client_, game.downloadUrl, this).ok();
    if (fetched) return moved(fetch);
    if (!attached()) {
        fetch.giveUp();
        return false;
    }
    common::writeLog("GameStep::fetch", __LINE__, L"download apk by zkcurl");
    const ZKCurlDownloader::ProgressFunction progress = [this](int percent, double, double) {
        post([percent](QMDownloaderMainFrame& frame) { frame.showApkBar(percent); });
    };
    const auto pause = [this](DWORD ms) { return client_.pause(ms); };
    if (!fetch.byCurl(game.downloadUrl, progress, pause).ok()) {
        // Kept only when a later run can continue it.
        fetch.giveUp();
        return false;
    }
    const long long size = utility::ufile::File::sizeOf(fetch.partial());
    if (size < kSmallestCurlPackage) {
        // An error page rather than a package: not installed, and not kept either.
        common::writeLog("GameStep::fetch", __LINE__, L"apk by zkcurl too small (%d bytes), not used",
                         static_cast<int>(size));
        fetch.discard();
        return false;
    }
    return moved(fetch);
}

bool GameStep::moved(utility::FileFetch& fetch) {
    if (fetch.finish()) return true;
    common::writeLog("GameStep::fetch", __LINE__, L"apk not moved %d", static_cast<int>(GetLastError()));
    return false;
}

void GameStep::detach() {
    detached_ = true;
    {
        std::lock_guard<std::mutex> hold(lock_);
        frame_ = nullptr;
    }
    if (detachedEvent_) SetEvent(detachedEvent_.get());
    client_.cancel();
}

bool GameStep::onDownloadProgress(const char*, int, std::int64_t received, std::int64_t total) {
    std::lock_guard<std::mutex> hold(lock_);
    if (frame_ == nullptr) return false;
    const DWORD now = GetTickCount();  // wraps harmlessly: only differences are taken
    if (now - lastProgressReport_ < kProgressReportMs && received < total) return true;
    lastProgressReport_ = now;
    // A report the dispatcher cannot take is only a figure missed: the transfer goes on.
    (void)postLocked([received, total](QMDownloaderMainFrame& frame) { frame.showApkDownloadProgress(received, total); });
    return true;
}

bool GameStep::post(std::function<void(QMDownloaderMainFrame&)> task) {
    std::lock_guard<std::mutex> hold(lock_);
    return postLocked(std::move(task));
}

bool GameStep::postLocked(std::function<void(QMDownloaderMainFrame&)> task) {
    if (frame_ == nullptr) return false;
    QMDownloaderMainFrame* frame = frame_;
    return utility::postToMainThread(dispatcherKey_,
                                     makeFunctionRunable([frame, run = std::move(task)] { run(*frame); }));
}

bool GameStep::attached() {
    std::lock_guard<std::mutex> hold(lock_);
    return frame_ != nullptr;
}

bool GameStep::whileAttached(const std::function<void()>& work) {
    std::lock_guard<std::mutex> hold(lock_);
    if (frame_ == nullptr) return false;
    work();
    return true;
}
