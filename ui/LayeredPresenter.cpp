/*
 * Runs a layered window's presents on a worker thread that shares one Shared record with the
 * window's thread under its mutex. HandFrame copies the changed rows of the back buffer into the
 * shared buffer and queues the changed rectangle. The worker takes that rectangle, marks itself
 * busy, presents outside the lock and posts UIMSG_PRESENTED. m_stale tracks what the shared buffer
 * lacks and m_unshown what the screen lacks; failed and dropped rectangles flow back into
 * m_unshown, so that Quiesce can hand them to a present on the window's thread.
 */
#include "ui/LayeredPresenter.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "platform/Log.h"
#include "platform/Runable.h"
#include "ui/UIEvents.h"

namespace ui {

namespace {

template <typename Fn>
Fn user32Function(const char* name) {
    // Null when user32 is not loaded or lacks the export, so callers test the pointer before
    // calling it.
    HMODULE user32 = ::GetModuleHandleW(L"User32.dll");
    return user32 ? reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(user32, name))) : nullptr;
}

bool systemPresent(HWND window, HDC frame, const RECT& changed, BYTE opacity) {
    const auto indirect = updateLayeredWindowIndirectFn();
    const auto update = updateLayeredWindowFn();
    POINT origin{0, 0};
    // The constant opacity is combined with the frame's per-pixel alpha.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, opacity, AC_SRC_ALPHA};
    if (indirect != nullptr) {
        // No screen DC: the window's own belongs to its thread.
        UPDATELAYEREDWINDOWINFO info{};
        info.cbSize = sizeof(info);
        info.hdcSrc = frame;
        info.pptSrc = &origin;
        info.pblend = &blend;
        info.dwFlags = ULW_ALPHA;
        info.prcDirty = &changed;
        if (indirect(window, &info)) return true;
    }
    // The plain call takes no changed rectangle, so it shows the whole frame; the answer is false
    // when neither export exists.
    return update != nullptr && update(window, nullptr, nullptr, nullptr, frame, &origin, 0, &blend, ULW_ALPHA);
}

// Copies the rows of r from one 32-bit canvas to another of the same size.
void copyRect(const MemoryCanvas& from, MemoryCanvas& to, RECT r) {
    const RECT bounds{0, 0, from.width(), from.height()};
    // Clipping to the canvas keeps every row inside both buffers, and one offset serves both
    // because their sizes match.
    if (!::IntersectRect(&r, &r, &bounds)) return;
    const size_t stride = static_cast<size_t>(from.width()) * 4;
    const size_t bytes = static_cast<size_t>(r.right - r.left) * 4;
    for (LONG y = r.top; y < r.bottom; ++y) {
        const size_t offset = static_cast<size_t>(y) * stride + static_cast<size_t>(r.left) * 4;
        std::memcpy(to.bits() + offset, from.bits() + offset, bytes);
    }
}

void unite(RECT& into, const RECT& r) { ::UnionRect(&into, &into, &r); }

}  // namespace

UpdateLayeredWindowFn updateLayeredWindowFn() {
    static const UpdateLayeredWindowFn fn = user32Function<UpdateLayeredWindowFn>("UpdateLayeredWindow");
    return fn;
}

UpdateLayeredWindowIndirectFn updateLayeredWindowIndirectFn() {
    static const UpdateLayeredWindowIndirectFn fn =
        user32Function<UpdateLayeredWindowIndirectFn>("UpdateLayeredWindowIndirect");
    return fn;
}

// What the window's thread and the present thread share; the thread holds it until it
// ends, so the buffer it presents outlives a window that stopped waiting for it.
struct LayeredPresenter::Shared {
    std::mutex lock;
    std::condition_variable changed;
    HWND window = nullptr;
    PresentFn present;
    MemoryCanvas buffer;  // written by the window's thread only while no present runs
    bool stop = false;
    bool busy = false;    // a present runs
    bool queued = false;  // a frame is handed and not begun
    RECT queuedRect{};
    BYTE opacity = 255;
    RECT failedRect{};
    unsigned presents = 0;
    unsigned failures = 0;
};

class LayeredPresenter::PresentTask : public Runable {
public:
    explicit PresentTask(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}

    // The present runs outside the lock, so the window's thread can queue the next rectangle
    // meanwhile; busy keeps it off the buffer until the present ends.
    void run() override {
        Shared& s = *m_shared;
        for (;;) {
            RECT rect{};
            BYTE opacity = 255;
            {
                std::unique_lock<std::mutex> hold(s.lock);
                s.changed.wait(hold, [&s] { return s.stop || s.queued; });
                // Stop wins over a queued frame, which is then not presented.
                if (s.stop) return;
                s.queued = false;
                s.busy = true;
                rect = s.queuedRect;
                opacity = s.opacity;
            }
            const bool ok = s.present(s.window, s.buffer.dc(), rect, opacity);
            const DWORD error = ok ? 0 : ::GetLastError();
            bool stopped = false;
            bool firstFailure = false;
            {
                std::lock_guard<std::mutex> hold(s.lock);
                s.busy = false;
                ++s.presents;
                if (!ok) {
                    // Only the first failure of this thread's share is logged. Each failed
                    // rectangle joins failedRect, so the window's thread shows that part again.
                    firstFailure = ++s.failures == 1;
                    unite(s.failedRect, rect);
                }
                stopped = s.stop;
            }
            s.changed.notify_all();
            if (firstFailure) {
                common::writeLog("ui::LayeredPresenter::PresentTask::run", __LINE__,
                                 L"UpdateLayeredWindow on the present thread failed, err=%u", error);
            }
            // The window hands the frame that waited, or presents a failed one by itself.
            if (!stopped) ::PostMessageW(s.window, UIMSG_PRESENTED, 0, 0);
        }
    }

private:
    std::shared_ptr<Shared> m_shared;
};

void LayeredPresenter::Composed(const RECT& changed) {
    unite(m_stale, changed);
    unite(m_unshown, changed);
}

bool LayeredPresenter::StartThread(HWND window) {
    auto shared = std::make_shared<Shared>();
    shared->window = window;
    // The present function is fixed for the thread's life; a SetPresentFunction after this takes
    // effect only at the next start.
    shared->present = m_present ? m_present : PresentFn(&systemPresent);
    if (!m_thread.start(new PresentTask(shared))) {
        common::writeLog("ui::LayeredPresenter::StartThread", __LINE__, L"no present thread, the window presents");
        // m_shared stays null here, and HandFrame then marks the presenter refused for good.
        return false;
    }
    m_shared = std::move(shared);
    m_window = window;
    return true;
}

LayeredPresenter::Hand LayeredPresenter::HandFrame(HWND window, const MemoryCanvas& canvas, BYTE opacity) {
    if (m_refused || canvas.bits() == nullptr) return Hand::Refused;
    if (m_shared == nullptr && !StartThread(window)) {
        m_refused = true;
        return Hand::Refused;
    }
    // A frame for another window ends the old thread, whose queued rectangle joins m_unshown, and
    // starts a thread for this window.
    if (window != m_window) {
        Stop();
        if (!StartThread(window)) {
            m_refused = true;
            return Hand::Refused;
        }
    }
    // What GDI has still batched for the back buffer lands before its rows are copied.
    ::GdiFlush();
    Shared& s = *m_shared;
    {
        std::lock_guard<std::mutex> hold(s.lock);
        // The frame is not copied now. The caller hands it again once the running present posts
        // UIMSG_PRESENTED, and every change made meanwhile has gathered in m_stale and m_unshown.
        if (s.busy) {
            m_waiting = true;
            return Hand::Waiting;
        }
        // No present runs, and none begins while this thread holds the lock: the buffer is ours.
        unite(m_unshown, s.failedRect);
        // A part that a present failed to show has just joined m_unshown, so it is presented again
        // with this frame.
        s.failedRect = RECT{};
        if (!s.buffer.hasSize(canvas.size())) {
            // A buffer failure refuses only this frame; m_refused stays false, so the next hand
            // tries again.
            if (!s.buffer.create(canvas.dc(), canvas.width(), canvas.height())) {
                s.buffer.reset();
                return Hand::Refused;
            }
            // A new buffer holds nothing of the back buffer, so all of it is stale.
            m_stale = RECT{0, 0, canvas.width(), canvas.height()};
        }
        copyRect(canvas, s.buffer, m_stale);
        m_stale = RECT{};
        m_waiting = false;
        // Nothing on screen changed: the copy is done, but no present is queued.
        if (::IsRectEmpty(&m_unshown)) return Hand::Handed;
        // A frame that was handed and has not begun takes this frame's part too, so both show in
        // one present; for example, queued {0,0,10,10} and {20,20,30,30} give {0,0,30,30}.
        if (s.queued) {
            unite(s.queuedRect, m_unshown);
        } else {
            s.queuedRect = m_unshown;
        }
        s.queued = true;
        s.opacity = opacity;
        m_unshown = RECT{};
    }
    s.changed.notify_all();
    return Hand::Handed;
}

void LayeredPresenter::CopyAhead(const MemoryCanvas& canvas) {
    if (m_shared == nullptr || canvas.bits() == nullptr) return;
    ::GdiFlush();
    Shared& s = *m_shared;
    std::lock_guard<std::mutex> hold(s.lock);
    // A queued frame must be shown as it was handed, so the buffer is left alone until that
    // present ends; a size change is left to HandFrame, which makes a new buffer.
    if (s.busy || s.queued || !s.buffer.hasSize(canvas.size())) return;
    copyRect(canvas, s.buffer, m_stale);
    m_stale = RECT{};
}

bool LayeredPresenter::TakeFailure() {
    const unsigned failures = Failures();
    // Totals are compared, so several failures since the last call answer true only once: seen 2
    // and now 4 answers true and records 4.
    if (failures == m_seenFailures) return false;
    m_seenFailures = failures;
    return true;
}

RECT LayeredPresenter::Quiesce() {
    m_waiting = false;
    if (m_shared == nullptr) return m_unshown;
    Shared& s = *m_shared;
    std::unique_lock<std::mutex> hold(s.lock);
    // The frame that was handed and has not begun is dropped, and its part goes back to m_unshown
    // for the caller to present.
    if (s.queued) {
        unite(m_unshown, s.queuedRect);
        s.queued = false;
    }
    // The wait is bounded by kWaitMs; on timeout the call goes on and only logs.
    if (!s.changed.wait_for(hold, std::chrono::milliseconds(kWaitMs), [&s] { return !s.busy; })) {
        common::writeLog("ui::LayeredPresenter::Quiesce", __LINE__, L"a present still runs after %u ms",
                         static_cast<unsigned>(kWaitMs));
    }
    unite(m_unshown, s.failedRect);
    s.failedRect = RECT{};
    return m_unshown;
}

void LayeredPresenter::Shown() { m_unshown = RECT{}; }

void LayeredPresenter::Stop() {
    m_waiting = false;
    if (m_shared == nullptr) return;
    {
        std::lock_guard<std::mutex> hold(m_shared->lock);
        if (m_shared->queued) unite(m_unshown, m_shared->queuedRect);
        m_shared->queued = false;
        m_shared->stop = true;
    }
    m_shared->changed.notify_all();
    // The thread ends after the present it runs. One that overruns the wait keeps its
    // share, and the buffer it presents goes with it.
    (void)m_thread.stop(kWaitMs);
    {
        std::lock_guard<std::mutex> hold(m_shared->lock);
        // The ending thread's counts are folded into the totals, so Presents and Failures keep
        // rising across restarts and the comparison in TakeFailure stays valid.
        m_endedPresents += m_shared->presents;
        m_endedFailures += m_shared->failures;
    }
    m_shared.reset();
    m_window = nullptr;
    // The next thread starts with an empty buffer, which HandFrame marks stale as a whole.
    m_stale = RECT{};
}

unsigned LayeredPresenter::Presents() const {
    if (m_shared == nullptr) return m_endedPresents;
    std::lock_guard<std::mutex> hold(m_shared->lock);
    return m_endedPresents + m_shared->presents;
}

unsigned LayeredPresenter::Failures() const {
    if (m_shared == nullptr) return m_endedFailures;
    std::lock_guard<std::mutex> hold(m_shared->lock);
    return m_endedFailures + m_shared->failures;
}

}  // namespace ui
