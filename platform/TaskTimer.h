// A repeating UI-thread timer that runs a task at every interval until stopped.
#pragma once

#include <windows.h>

#include "platform/Runable.h"

namespace utility {

class TaskTimer {
public:
    TaskTimer() = default;
    ~TaskTimer() { stop(); }
    TaskTimer(const TaskTimer&) = delete;
    TaskTimer& operator=(const TaskTimer&) = delete;

    // UI thread only. Takes the task in every case (released when refused). A timer
    // already running is stopped first. False for interval 0, no task, or no timer.
    bool start(UINT intervalMs, Runable* task);
    void stop();
    bool isRunning() const { return id_ != 0; }
    UINT_PTR id() const { return id_; }

private:
    UINT_PTR id_ = 0;
};

}  // namespace utility
