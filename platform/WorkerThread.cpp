/*
 * The owner and the thread share a heap Run whose holder count starts at 2. Each side calls letGo
 * once, and whichever gets there last releases the task and frees the Run. start creates the
 * thread suspended and resumes it only after run_, thread_ and threadId_ are set. stop waits,
 * closes the handle and lets go of the owner's share.
 */
#include "platform/WorkerThread.h"

#include <process.h>

#include <cerrno>

#include "platform/Log.h"

namespace utility {

WorkerThread::~WorkerThread() {
    // Closing the handle does not end the thread.
    if (thread_ != nullptr) CloseHandle(thread_);
    thread_ = nullptr;
    // A task whose thread still runs is freed by that thread when it ends.
    if (run_ != nullptr) letGo(run_);
}

void WorkerThread::letGo(Run* run) {
    // fetch_sub returns the old count: 2 -> 1 leaves the Run to the other side, and 1 -> 0 means
    // this caller was last. acq_rel makes the task's work visible before it is released.
    if (run->holders.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    if (run->task != nullptr) run->task->release();
    delete run;
}

unsigned __stdcall WorkerThread::threadMain(void* parameter) {
    auto* run = static_cast<Run*>(parameter);
    run->task->run();
    letGo(run);
    return 0;
}

bool WorkerThread::start(Runable* task) {
    if (thread_ != nullptr || task == nullptr) return false;
    stopRequested_.store(false, std::memory_order_relaxed);
    auto* run = new Run;
    run->task = task;
    unsigned threadId = 0;
    // Suspended until this object records the thread, which the task may already query.
    const uintptr_t handle = _beginthreadex(nullptr, 0, &WorkerThread::threadMain, run, CREATE_SUSPENDED, &threadId);
    if (handle == 0) {
        common::writeLog("utility::WorkerThread::start", __LINE__, L"_beginthreadex failed, errno:%d, error:%d",
                         errno, static_cast<int>(GetLastError()));
        run->task = nullptr;  // stays with the caller
        delete run;
        return false;
    }
    run_ = run;
    thread_ = reinterpret_cast<HANDLE>(handle);
    threadId_ = threadId;
    ResumeThread(thread_);
    return true;
}

bool WorkerThread::stop(DWORD timeoutMs) {
    if (thread_ != nullptr && threadId_ == GetCurrentThreadId()) {
        common::writeLog("utility::WorkerThread::stop", __LINE__, L"called from its own thread, ignored");
        return false;
    }
    bool ended = true;
    if (thread_ != nullptr) {
        ended = WaitForSingleObject(thread_, timeoutMs) != WAIT_TIMEOUT;
        if (!ended) {
            common::writeLog("utility::WorkerThread::stop", __LINE__,
                             L"thread did not end within %d ms, left to end on its own", static_cast<int>(timeoutMs));
        }
        CloseHandle(thread_);
        thread_ = nullptr;
        threadId_ = 0;
    }
    if (run_ != nullptr) {
        letGo(run_);
        // Nulled so the destructor does not let go a second time.
        run_ = nullptr;
    }
    return ended;
}

}  // namespace utility
