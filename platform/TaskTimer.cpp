#include "platform/TaskTimer.h"

#include "platform/MainThreadDispatcher.h"

namespace utility {

bool TaskTimer::start(UINT intervalMs, Runable* task) {
    // A second start would otherwise orphan the first timer, which would then repeat for
    // the rest of the process.
    stop();
    if (task == nullptr) return false;
    MainThreadDispatcher* dispatcher = MainThreadDispatcher::instance();
    if (intervalMs == 0 || dispatcher == nullptr) {
        task->release();
        return false;
    }
    id_ = dispatcher->setTimer(intervalMs, task);
    return id_ != 0;
}

void TaskTimer::stop() {
    if (id_ == 0) return;
    if (MainThreadDispatcher* dispatcher = MainThreadDispatcher::instance()) dispatcher->killTimer(id_);
    id_ = 0;
}

}  // namespace utility
