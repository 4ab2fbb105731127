// Presents a layered window's frames in place from a thread of the window's own. Under
// Wine the system's present of a layered frame costs 8-30 ms, most of it fixed per call,
// which on the UI thread is a stall on every frame. The UI thread keeps composing into
// its back buffer; a finished frame is copied (only what changed) into the presenter's
// buffer, which the present thread hands to the system. While a present runs the UI
// thread never writes that buffer: the newest frame waits and is handed when the present
// ends (the thread posts UIMSG_PRESENTED to the window), so that frames arriving
// meanwhile collapse into one.
//
// Only in-place presents come here: the window keeps its place and size. Whoever moves,
// resizes, shows, hides or reshapes the window calls Quiesce first and presents on the
// window's thread, so that no frame is shown at a place it was not composed for.
// Everything here but the present itself runs on the window's thread.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>

#include "platform/WorkerThread.h"
#include "ui/Gdi.h"

namespace ui {

// user32's layered presents, looked up when first used so that the program still starts
// on a system without them (the one that takes a changed rectangle came with Vista).
using UpdateLayeredWindowFn = BOOL(WINAPI*)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, BLENDFUNCTION*,
                                            DWORD);
using UpdateLayeredWindowIndirectFn = BOOL(WINAPI*)(HWND, const UPDATELAYEREDWINDOWINFO*);
UpdateLayeredWindowFn updateLayeredWindowFn();
UpdateLayeredWindowIndirectFn updateLayeredWindowIndirectFn();

class LayeredPresenter {
public:
    // Shows the changed part of a frame in the window, in place; false when it failed.
    using PresentFn = std::function<bool(HWND window, HDC frame, const RECT& changed, BYTE opacity)>;
    // How long the window's thread waits for a present that runs, at most.
    static constexpr DWORD kWaitMs = 1000;

    LayeredPresenter() = default;
    ~LayeredPresenter() { Stop(); }
    LayeredPresenter(const LayeredPresenter&) = delete;
    LayeredPresenter& operator=(const LayeredPresenter&) = delete;

    // Another present than the system's (tests); taken when the thread starts.
    void SetPresentFunction(PresentFn present) { m_present = std::move(present); }

    // Every frame composed into the back buffer, whoever presents it: the part it changed.
    void Composed(const RECT& changed);

    enum class Hand {
        Handed,   // the present thread shows it
        Waiting,  // a present runs: the frame is handed on UIMSG_PRESENTED (HandWaiting)
        Refused,  // no present thread: the caller presents the frame itself
    };
    // The frame in canvas (the back buffer) is finished. Starts the thread on first use.
    Hand HandFrame(HWND window, const MemoryCanvas& canvas, BYTE opacity);
    // Between the bands of a frame: copies what the back buffer changed into the present
    // buffer while no present runs or waits to begin, so that the frame's hand-over copies
    // only its last band. Nothing is presented.
    void CopyAhead(const MemoryCanvas& canvas);
    // On UIMSG_PRESENTED: whether a frame waits for the present that ended.
    bool IsWaiting() const { return m_waiting; }
    // Whether a present failed on the thread since last asked: the window's thread then
    // presents by itself (the failed part is in what Quiesce answers).
    bool TakeFailure();

    // The window is about to move, change size, shape or visibility, or to present by
    // itself: a frame handed and not begun is dropped, a frame waiting is kept back and a
    // present that runs is waited for (at most kWaitMs). Answers what the screen lacks of
    // the back buffer; the caller presents it and then calls Shown.
    RECT Quiesce();
    // The caller presented the back buffer by itself, whole or what Quiesce answered.
    void Shown();
    // Quiesce, then ends the thread (waiting at most kWaitMs): nothing is presented after.
    void Stop();

    // Presents that ended on the window's present threads so far, and how many failed.
    unsigned Presents() const;
    unsigned Failures() const;

private:
    struct Shared;
    class PresentTask;
    bool StartThread(HWND window);

    PresentFn m_present;
    std::shared_ptr<Shared> m_shared;  // with the thread
    utility::WorkerThread m_thread;
    bool m_refused = false;  // no thread: frames stay with the caller
    bool m_waiting = false;  // a finished frame waits for the running present
    HWND m_window = nullptr;
    RECT m_stale{};     // where the present buffer differs from the back buffer
    RECT m_unshown{};   // what the screen lacks of the back buffer, not handed to any present
    unsigned m_seenFailures = 0;
    unsigned m_endedPresents = 0;  // by threads already ended
    unsigned m_endedFailures = 0;
};

}  // namespace ui
