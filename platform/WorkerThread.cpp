#include "platform/WorkerThread.h"

#include <process.h>

#include <cerrno>

#include "platform/Log.h"

namespace utility {
namespace {
constexpr DWORD kTerminateWaitMs = 5000;
}  // namespace

WorkerThread::~WorkerThread() {
    if (thread_ != nullptr) {
        const bool ended = WaitForSingleObject(thread_, 0) == WAIT_OBJECT_0;
        CloseHandle(thread_);
        thread_ = nullptr;
        // A task whose thread still runs cannot be freed under its feet.
        if (!ended) task_ = nullptr;
    }
    if (task_ != nullptr) task_->release();
}

unsigned __stdcall WorkerThread::threadMain(void* task) {
    static_cast<Runable*>(task)->run();
    return 0;
}

bool WorkerThread::start(Runable* task) {
    if (thread_ != nullptr || task == nullptr) return false;
    stopRequested_.store(false, std::memory_order_relaxed);
    unsigned threadId = 0;
    // Suspended until this object records the thread, which the task may already query.
    const uintptr_t handle = _beginthreadex(nullptr, 0, &WorkerThread::threadMain, task, CREATE_SUSPENDED, &threadId);
    if (handle == 0) {
        common::writeLog("utility::WorkerThread::start", __LINE__, L"_beginthreadex failed, errno:%d, error:%d",
                         errno, static_cast<int>(GetLastError()));
        return false;
    }
    task_ = task;
    thread_ = reinterpret_cast<HANDLE>(handle);
    threadId_ = threadId;
    ResumeThread(thread_);
    return true;
}

void WorkerThread::stop(DWORD timeoutMs) {
    if (thread_ != nullptr && threadId_ == GetCurrentThreadId()) {
        common::writeLog("utility::WorkerThread::stop", __LINE__, L"called from its own thread, ignored");
        return;
    }
    if (thread_ != nullptr) {
        if (WaitForSingleObject(thread_, timeoutMs) == WAIT_TIMEOUT) {
            common::writeLog("utility::WorkerThread::stop", __LINE__, L"thread did not end within %d ms, terminating",
                             static_cast<int>(timeoutMs));
            TerminateThread(thread_, 0xFFFFFFFF);
            // Termination is asynchronous; the task may only be freed once the thread is gone.
            if (WaitForSingleObject(thread_, kTerminateWaitMs) != WAIT_OBJECT_0) {
                common::writeLog("utility::WorkerThread::stop", __LINE__, L"thread did not terminate, error:%d",
                                 static_cast<int>(GetLastError()));
                task_ = nullptr;  // still in use: leaked rather than freed under the thread
            }
        }
        CloseHandle(thread_);
        thread_ = nullptr;
        threadId_ = 0;
    }
    if (task_ != nullptr) {
        task_->release();
        task_ = nullptr;
    }
}

}  // namespace utility
