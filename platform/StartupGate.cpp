#include "platform/StartupGate.h"

#include "platform/OwnedHandle.h"

namespace utility {
namespace {

HANDLE gate() {
    // Manual reset: once open it stays open for every later waiter.
    static const OwnedHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    return event.get();
}

}  // namespace

void openStartupGate() {
    if (HANDLE event = gate()) SetEvent(event);
}

bool waitForStartupGate(DWORD capMs) {
    HANDLE event = gate();
    return event != nullptr && WaitForSingleObject(event, capMs) == WAIT_OBJECT_0;
}

}  // namespace utility
