// Runs one task on a thread of its own. The owner joins it with a time limit and
// terminates it when the limit passes.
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

    // Waits up to timeoutMs for the thread, terminates it when it overruns, then
    // releases the task. Refused from the worker thread itself, which can neither wait for
    // nor free its own running task.
    void stop(DWORD timeoutMs);

    // Whether a thread is held (started and not yet stopped).
    bool hasThread() const { return thread_ != nullptr; }
    // Whether the held thread is still running its task.
    bool isRunning() const { return thread_ != nullptr && WaitForSingleObject(thread_, 0) == WAIT_TIMEOUT; }

private:
    static unsigned __stdcall threadMain(void* task);

    Runable* task_ = nullptr;
    HANDLE thread_ = nullptr;
    DWORD threadId_ = 0;
    std::atomic<bool> stopRequested_{false};
};

}  // namespace utility
