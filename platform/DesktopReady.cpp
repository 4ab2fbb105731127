/*
 * Makes one desktop-window call on a worker thread and lets the caller wait for it up to a cap,
 * timing the wait.
 */
#include "platform/DesktopReady.h"

#include "platform/LapClock.h"
#include "platform/Log.h"

namespace utility {

void DesktopReady::begin() {
    if (asker_.hasThread()) return;
    Runable* task = makeFunctionRunable([] { (void)::GetDesktopWindow(); });
    // A task the worker did not start is released here.
    if (!asker_.start(task)) task->release();
}

double DesktopReady::wait(DWORD capMs) {
    if (!asker_.hasThread()) return 0.0;
    LapClock clock;
    if (!asker_.stop(capMs)) {
        common::writeLog("utility::DesktopReady::wait", __LINE__, L"no desktop within %u ms",
                         static_cast<unsigned>(capMs));
    }
    return clock.lap();
}

}  // namespace utility
