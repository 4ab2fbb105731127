#include "platform/StartupGate.h"

#include <mutex>
#include <utility>
#include <vector>

#include "platform/OwnedHandle.h"

namespace utility {
namespace {

HANDLE gate() {
    // Manual reset: once open it stays open for every later waiter.
    static const OwnedHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    return event.get();
}

struct Pending {
    std::mutex lock;
    std::vector<std::function<void()>> works;
    UINT_PTR capTimer = 0;  // a thread timer of the thread that queued the first work
};

Pending& pending() {
    static Pending* state = new Pending();  // lives until exit: a timer may still name it
    return *state;
}

void runPending() {
    std::vector<std::function<void()>> works;
    {
        std::lock_guard<std::mutex> hold(pending().lock);
        works.swap(pending().works);
    }
    for (std::function<void()>& work : works) work();
}

void CALLBACK capReached(HWND, UINT, UINT_PTR timer, DWORD) {
    // A thread timer repeats: it ends here, on its own thread.
    KillTimer(nullptr, timer);
    {
        std::lock_guard<std::mutex> hold(pending().lock);
        if (pending().capTimer == timer) pending().capTimer = 0;
    }
    runPending();
}

}  // namespace

void openStartupGate() {
    {
        std::lock_guard<std::mutex> hold(pending().lock);
        if (HANDLE event = gate()) SetEvent(event);
    }
    runPending();
}

bool waitForStartupGate(DWORD capMs) {
    HANDLE event = gate();
    return event != nullptr && WaitForSingleObject(event, capMs) == WAIT_OBJECT_0;
}

void afterStartupGate(DWORD capMs, std::function<void()> work) {
    {
        std::lock_guard<std::mutex> hold(pending().lock);
        HANDLE event = gate();
        const bool open = event == nullptr || WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
        if (!open) {
            if (pending().capTimer == 0) pending().capTimer = SetTimer(nullptr, 0, capMs, capReached);
            if (pending().capTimer != 0) {
                pending().works.push_back(std::move(work));
                return;
            }
        }
    }
    work();  // open, or no timer to keep the cap: nothing may wait without one
}

}  // namespace utility
