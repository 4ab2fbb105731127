// The game step's worker: downloads every game package of the list, sets the emulator's
// screen resolution, installs the packages through the emulator's console program,
// creates the desktop shortcut and has the window start the emulator with the game.
//
// The window may close at any moment while the worker runs, and it does not wait for
// it. So the worker reaches the window only through this object, under the lock that
// the window's close (detach) takes too: once detached, nothing more is posted, the
// transfer is cancelled and the worker ends at its next step. Window and worker share
// the object, whichever ends last frees it.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/GameApkInfo.h"
#include "net/CHttpClient.h"
#include "platform/OwnedHandle.h"

class QMDownloaderMainFrame;
namespace utility {
class FileFetch;
}

class GameStep final : public utility::IHttpDownloadSink {
public:
    // installDir and games are copies taken on the main thread; tasks for the window are
    // posted under dispatcherKey.
    GameStep(QMDownloaderMainFrame* frame, const void* dispatcherKey, std::wstring installDir,
             std::vector<GameApkInfo> games);
    GameStep(const GameStep&) = delete;
    GameStep& operator=(const GameStep&) = delete;

    // Worker thread: the whole step, ending in the window's launchGame.
    void _threadDownloadApk();

    // Main thread, when the window goes: no further task is posted for it, the running
    // transfer ends and so does a wait for the console program.
    void detach();

    // Download progress of the web client (worker thread): posted to the window at most
    // once a second and always at the end; a window that is gone stops the transfer.
    bool onDownloadProgress(const char* data, int length, std::int64_t received, std::int64_t total) override;

    // The entries fit to reach a path or a command line: the name made a safe file name
    // (the package stands in for an empty one), the package empty or an Android package,
    // the resolution empty or a resolution. Refused entries are logged and left out.
    static std::vector<GameApkInfo> acceptedGames(const std::vector<GameApkInfo>& games);
    // folder, "\" unless it ends with one, the entry's name, ".xapk" or ".apk".
    static std::wstring packageFile(const std::wstring& folder, const GameApkInfo& game);
    // The console program sets the emulator's screen resolution; nothing for an empty one.
    // The wait has no limit of its own: it ends with the program or when stop is signalled.
    static void setResolution(const std::wstring& folder, const std::wstring& resolution, HANDLE stop = nullptr);

private:
    // Fetches the entry into path + ".tmp" and moves it to path once complete; false
    // when the package is not there to install.
    [[nodiscard]] bool fetch(const GameApkInfo& game, const std::wstring& path);
    // The whole package takes its name; false (logged) when it cannot.
    [[nodiscard]] bool moved(utility::FileFetch& fetch);
    // Runs the task on the main thread with the window; false when the window is gone.
    bool post(std::function<void(QMDownloaderMainFrame&)> task);
    // The same with lock_ already held.
    bool postLocked(std::function<void(QMDownloaderMainFrame&)> task);
    bool attached();
    // Runs work on this thread while the window cannot go; false when it is gone.
    bool whileAttached(const std::function<void()>& work);

    std::mutex lock_;
    QMDownloaderMainFrame* frame_;  // under lock_; null once detached
    const void* dispatcherKey_;
    const std::wstring installDir_;
    const std::vector<GameApkInfo> games_;
    utility::CHttpClient client_;
    std::atomic<bool> detached_{false};  // ends libcurl's transfer
    // Manual reset, signalled by detach: ends the waits for the console program.
    utility::OwnedHandle detachedEvent_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    DWORD lastProgressReport_ = 0;  // tick count (ms), under lock_
};
