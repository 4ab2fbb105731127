/*
 * post, which may run on any thread, records the task in posted_ and its owner's generation under
 * lock_, then posts kPostMessage to a message-only window. windowProc, running on the thread that
 * created that window, passes the message to onPosted. onPosted runs the task only if cancel has
 * not changed the owner's generation since the post, and releases the task either way. Timers live
 * in timers_ and are used only on the UI thread. Each TimerEntry counts the runs in progress, so a
 * timer killed during its own run is freed after that run returns.
 */
#include "platform/MainThreadDispatcher.h"

#include <mutex>

#include "platform/Log.h"

namespace utility {
namespace {

// Set only after the window exists; instance() reads it without the mutex.
MainThreadDispatcher* g_dispatcher = nullptr;
std::mutex g_installMutex;

class Lock {
public:
    explicit Lock(CRITICAL_SECTION& cs) : cs_(cs) { EnterCriticalSection(&cs_); }
    ~Lock() { LeaveCriticalSection(&cs_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    CRITICAL_SECTION& cs_;
};

}  // namespace

MainThreadDispatcher* MainThreadDispatcher::install() {
    std::lock_guard<std::mutex> guard(g_installMutex);
    if (g_dispatcher != nullptr) return g_dispatcher;
    // Lives for the whole process: tasks may still be in flight at exit.
    auto* dispatcher = new MainThreadDispatcher();
    InitializeCriticalSection(&dispatcher->lock_);
    // On failure, both steps are undone and g_dispatcher stays null, so a later install tries
    // again.
    if (!dispatcher->createWindow()) {
        DeleteCriticalSection(&dispatcher->lock_);
        delete dispatcher;
        return nullptr;
    }
    g_dispatcher = dispatcher;
    return g_dispatcher;
}

MainThreadDispatcher* MainThreadDispatcher::instance() { return g_dispatcher; }

bool MainThreadDispatcher::createWindow() {
    // Parented to HWND_MESSAGE, this STATIC window is never shown but receives posted messages,
    // and it belongs to the calling thread.
    HWND hwnd = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    if (hwnd == nullptr) {
        common::writeLog("utility::MainThreadDispatcher::createWindow", __LINE__, L"CreateWindowExW failed, error:%d",
                         static_cast<int>(GetLastError()));
        return false;
    }
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // Replacing the window procedure means that messages other than the two handled ones go to
    // DefWindowProcW, not to the STATIC class's own procedure.
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MainThreadDispatcher::windowProc));
    window_ = hwnd;
    // setTimer and killTimer compare the caller's thread against this id.
    threadId_ = GetCurrentThreadId();
    return true;
}

bool MainThreadDispatcher::post(const void* owner, Runable* task) {
    if (task == nullptr) return false;
    DWORD error = 0;
    {
        Lock lock(lock_);
        // operator[] creates the state of a new owner with pending 0 and generation 0.
        OwnerState& state = owners_[owner];
        ++state.pending;
        // The entry is made before the message is posted, and onPosted takes the same lock, so the
        // UI thread never sees the message without its entry.
        posted_[task] = PostedTask{owner, state.generation};
        if (PostMessageW(window_, kPostMessage, reinterpret_cast<WPARAM>(owner), reinterpret_cast<LPARAM>(task))) {
            return true;
        }
        // The queue refused it (full, or the window is gone): nothing will ever run or free
        // this task, so it is done here.
        error = GetLastError();
        posted_.erase(task);
        --state.pending;
    }
    common::writeLog("utility::MainThreadDispatcher::post", __LINE__, L"PostMessageW failed, error:%d",
                     static_cast<int>(error));
    task->release();
    return false;
}

void MainThreadDispatcher::cancel(const void* owner) {
    Lock lock(lock_);
    auto it = owners_.find(owner);
    if (it == owners_.end()) return;
    // Unknown owners are ignored. Raising the generation is what makes tasks already in the queue
    // stale.
    it->second.pending = -1;
    ++it->second.generation;
}

void MainThreadDispatcher::onPosted(const void* owner, Runable* task) {
    bool runIt = false;
    {
        Lock lock(lock_);
        auto posted = posted_.find(task);
        // Only tasks that post() queued are touched: a stray 8888 from elsewhere carries no
        // task of ours.
        if (posted == posted_.end() || posted->second.owner != owner) return;
        auto state = owners_.find(owner);
        // For example, a task posted at generation 0 finds generation 1 after a cancel and is
        // dropped; a task posted after the cancel records 1 and runs.
        if (state != owners_.end() && state->second.generation == posted->second.generation) {
            runIt = true;
            --state->second.pending;
        }
        posted_.erase(posted);
    }
    // The task runs outside the lock, so other threads can post or cancel meanwhile; a cancel made
    // during the run does not stop it.
    if (runIt) task->run();
    task->release();
}

UINT_PTR MainThreadDispatcher::setTimer(UINT intervalMs, Runable* task) {
    if (task == nullptr) return 0;
    // timers_ has no lock, so a call from another thread is refused and, as promised, the task is
    // released.
    if (GetCurrentThreadId() != threadId_) {
        common::writeLog("utility::MainThreadDispatcher::setTimer", __LINE__, L"called off the UI thread");
        task->release();
        return 0;
    }
    // Ids count up from 1, so 0 is kept free to signal failure.
    const UINT_PTR id = ++lastTimerId_;
    if (SetTimer(window_, id, intervalMs, nullptr) == 0) {
        common::writeLog("utility::MainThreadDispatcher::setTimer", __LINE__, L"SetTimer failed, error:%d",
                         static_cast<int>(GetLastError()));
        task->release();
        return 0;
    }
    // WM_TIMER is handled on this same thread, so it cannot arrive before the entry is stored.
    auto* entry = new TimerEntry();
    entry->task = task;
    timers_[id] = entry;
    return id;
}

void MainThreadDispatcher::killTimer(UINT_PTR id) {
    if (GetCurrentThreadId() != threadId_) {
        common::writeLog("utility::MainThreadDispatcher::killTimer", __LINE__, L"called off the UI thread");
        return;
    }
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    TimerEntry* entry = it->second;
    timers_.erase(it);
    // A WM_TIMER that was already queued finds no entry in onTimer and is ignored.
    KillTimer(window_, id);
    if (entry->running > 0) {
        entry->killed = true;  // onTimer frees it once the run that stopped it returns
        return;
    }
    entry->task->release();
    delete entry;
}

void MainThreadDispatcher::onTimer(UINT_PTR id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    TimerEntry* entry = it->second;
    // The entry stays allocated while running > 0, even if the task calls killTimer from inside
    // its own run.
    ++entry->running;
    entry->task->run();
    // killTimer has already removed the entry from the map, so it is freed here exactly once.
    if (--entry->running == 0 && entry->killed) {
        entry->task->release();
        delete entry;
    }
}

LRESULT CALLBACK MainThreadDispatcher::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<MainThreadDispatcher*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self != nullptr) {
        if (message == kPostMessage) {
            self->onPosted(reinterpret_cast<const void*>(wParam), reinterpret_cast<Runable*>(lParam));
            return 0;
        }
        if (message == WM_TIMER) {
            self->onTimer(static_cast<UINT_PTR>(wParam));
            return 0;
        }
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

bool postToMainThread(const void* owner, Runable* task) {
    if (MainThreadDispatcher* dispatcher = MainThreadDispatcher::instance()) return dispatcher->post(owner, task);
    // Without a dispatcher the task is released here, which keeps the rule that the call always
    // takes the task.
    if (task != nullptr) task->release();
    return false;
}

void cancelMainThreadTasks(const void* owner) {
    if (MainThreadDispatcher* dispatcher = MainThreadDispatcher::instance()) dispatcher->cancel(owner);
}

}  // namespace utility
