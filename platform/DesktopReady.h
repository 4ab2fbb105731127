// Under Wine, the first call of a process that needs its desktop window (a window, a
// message-only window, COM's apartment) starts the desktop process when none runs and
// waits for it; on Windows the desktop is always there and the call returns at once.
// Asked for on a thread of its own at entry, that wait overlaps start-up work that needs
// no window (the log, the model, the skin); the UI thread then calls wait() before its
// first window. Only one thread asks meanwhile: two asking at once could each start a
// desktop process.
#pragma once

#include <windows.h>

#include "platform/WorkerThread.h"

namespace utility {

class DesktopReady {
public:
    DesktopReady() = default;
    DesktopReady(const DesktopReady&) = delete;
    DesktopReady& operator=(const DesktopReady&) = delete;

    // Starts asking; without a thread, wait() asks on the caller's thread.
    void begin();
    // Returns once the desktop is there: the ms spent waiting here (0 when it came
    // before). A thread that has not answered within capMs is left to end on its own;
    // the caller's own first window then waits for the desktop itself.
    double wait(DWORD capMs);

private:
    WorkerThread asker_;
};

}  // namespace utility
