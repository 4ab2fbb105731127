// Runs one task on a thread of its own. The owner joins it with a time limit; a thread
// that overruns the limit is never cut off (a thread ended from outside can leave a lock
// or a library's state broken for the rest of the process): it is left to end on its own
// and frees its task itself when it does.
#pragma once

#include <windows.h>

#include <atomic>

#include "platform/Runable.h"

namespace utility {

class WorkerThread {
public:
    WorkerThread() = default;
    // Releases a finished task; a task still running is left to its thread.
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Takes the task and runs it on a new thread. Returns false while a thread is still
    // held (started and not yet ended by stop) or when the thread cannot be started; the
    // task then stays with the caller.
    [[nodiscard]] bool start(Runable* task);

    // The task polls this through its owner to end early.
    void requestStop() { stopRequested_.store(true, std::memory_order_relaxed); }
    bool isStopRequested() const { return stopRequested_.load(std::memory_order_relaxed); }

    // Waits up to timeoutMs for the thread and lets it go. True when it ended (its task is
    // released); false when it still runs: it is left to end on its own, and whatever its
    // task uses must stay alive until then. Refused from the worker thread itself, which
    // can neither wait for nor free its own running task.
    bool stop(DWORD timeoutMs);

    // Whether a thread is held (started and not yet stopped).
    bool hasThread() const { return thread_ != nullptr; }
    // Whether the held thread is still running its task.
    bool isRunning() const { return thread_ != nullptr && WaitForSingleObject(thread_, 0) == WAIT_TIMEOUT; }

private:
    // Shared by the owner and the thread; the last of the two to let go frees the task.
    struct Run {
        Runable* task = nullptr;
        std::atomic<int> holders{2};
    };
    static unsigned __stdcall threadMain(void* run);
    static void letGo(Run* run);

    Run* run_ = nullptr;
    HANDLE thread_ = nullptr;
    DWORD threadId_ = 0;
    std::atomic<bool> stopRequested_{false};
};

}  // namespace utility
