// Runs tasks on the UI thread: tasks posted from any thread and repeating timer tasks.
// One per process, created on the UI thread at start-up; its message-only window
// belongs to that thread, so tasks run only while the thread pumps messages.
#pragma once

#include <windows.h>

#include <map>
#include <unordered_map>

#include "platform/Runable.h"

namespace utility {

class MainThreadDispatcher {
public:
    static constexpr UINT kPostMessage = 8888;

    // Creates the process-wide dispatcher on the calling thread (once; later calls
    // return the existing one). Returns null when its window cannot be made.
    static MainThreadDispatcher* install();
    // The process-wide dispatcher; null before install.
    static MainThreadDispatcher* instance();

    // From any thread: runs the task on the UI thread unless its owner is cancelled before
    // the task arrives. Takes the task in every case; returns false (the task released)
    // when it cannot be posted.
    bool post(const void* owner, Runable* task);
    // From any thread: tasks of the owner still waiting are dropped (and released) when
    // they arrive. Tasks posted for the owner afterwards run again.
    void cancel(const void* owner);

    // UI thread only. Runs the task every intervalMs until killTimer; returns the timer
    // id, or 0 on failure. Takes the task in every case.
    UINT_PTR setTimer(UINT intervalMs, Runable* task);
    // UI thread only. Stops the timer and releases its task (after its run, when the task
    // stops its own timer).
    void killTimer(UINT_PTR id);

    HWND window() const { return window_; }
    DWORD threadId() const { return threadId_; }

private:
    struct OwnerState {
        long pending = 0;         // posted tasks still to run; -1 once cancelled
        unsigned generation = 0;  // bumped by cancel: tasks of an older generation are dropped
    };
    struct PostedTask {
        const void* owner;
        unsigned generation;
    };
    struct TimerEntry {
        Runable* task = nullptr;
        int running = 0;      // nested runs in progress
        bool killed = false;  // killed while running: released when the last run returns
    };

    MainThreadDispatcher() = default;
    ~MainThreadDispatcher() = default;
    MainThreadDispatcher(const MainThreadDispatcher&) = delete;
    MainThreadDispatcher& operator=(const MainThreadDispatcher&) = delete;

    bool createWindow();
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void onPosted(const void* owner, Runable* task);
    void onTimer(UINT_PTR id);

    CRITICAL_SECTION lock_;
    HWND window_ = nullptr;
    DWORD threadId_ = 0;
    std::map<UINT_PTR, TimerEntry*> timers_;  // UI thread only
    UINT_PTR lastTimerId_ = 0;
    std::unordered_map<const void*, OwnerState> owners_;      // under lock_
    std::unordered_map<const Runable*, PostedTask> posted_;  // under lock_: tasks in the queue
};

// Null-safe forms for code that may run before start-up created the dispatcher (tests,
// early failures): without a dispatcher the task is released unrun.
bool postToMainThread(const void* owner, Runable* task);
void cancelMainThreadTasks(const void* owner);

}  // namespace utility
