// Starting the emulator at the end of the run: the signature check of the program and
// the shell's start (or the token start) take longer than a frame, so they run on a
// thread of their own, in a COM apartment of its own. The caller learns on the main
// thread when the emulator has been handed over, or when the wait for it is over: the
// run ends only then, so the start is never cut off by the process ending, yet a start
// that hangs cannot keep the process alive for ever.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/TaskTimer.h"
#include "platform/WorkerThread.h"

class PlayerLaunch {
public:
    // How long the run waits for a hand-over before it ends anyway.
    static constexpr unsigned kHandOverWaitMs = 10000;

    PlayerLaunch() = default;
    ~PlayerLaunch();
    PlayerLaunch(const PlayerLaunch&) = delete;
    PlayerLaunch& operator=(const PlayerLaunch&) = delete;

    // Main thread: starts program with arguments and runs done once, on the main thread
    // (as a task posted under dispatcherKey), when the start has returned or after
    // waitMs. Without a thread for it (none can be made, or an earlier start still runs)
    // the start runs here and now, and done right after it.
    void start(const void* dispatcherKey, const std::wstring& program, const std::wstring& arguments,
               std::function<void()> done, unsigned waitMs = kHandOverWaitMs);

    // Main thread: done never runs any more. Never waits.
    void detach();

private:
    struct Link {
        std::mutex lock;
        bool attached = true;  // under lock
        bool finished = false;  // main thread: done has run
        std::function<void()> done;
    };
    static void finish(const std::shared_ptr<Link>& link);

    std::shared_ptr<Link> link_;
    utility::WorkerThread worker_;
    utility::TaskTimer deadline_;
};
