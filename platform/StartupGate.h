// Work that can wait until the program's first frame is on the screen (the configuration
// fetch, whose TLS start-up is the heaviest thing a worker does early) waits at this gate,
// so that it neither competes with the window's start-up for the processor nor holds its
// memory before the window is up. The toolkit opens the gate after the first frame; a
// run that shows no window opens it itself, and a waiter never waits past its cap.
#pragma once

#include <windows.h>

#include <functional>

namespace utility {

void openStartupGate();

// Returns when the gate is open or after capMs at the latest; true when it was opened.
bool waitForStartupGate(DWORD capMs);

// Runs work when the gate opens (on the thread that opens it), or from this thread's
// message loop once capMs have passed, whichever comes first; at once when the gate is
// open already. No thread waits meanwhile: under Wine every thread holds about 1 MB of
// its stack resident, so workers that start only after the frame keep it out of the
// window's start. Call it from a thread that runs a message loop (the UI thread).
void afterStartupGate(DWORD capMs, std::function<void()> work);

}  // namespace utility
