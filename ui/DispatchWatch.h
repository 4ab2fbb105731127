// Times each message the UI thread's message loop dispatches. One that holds the thread
// longer than a frame (16 ms) is logged with what it was: the message, its wParam and
// the class of the window it went to, so that a stall seen from outside (a window that
// answers late) can be traced to its cause in the log. A handler that runs a loop of its
// own (a modal dialog) counts as one long message. UI thread only.
#pragma once

#include <windows.h>

namespace ui {

class DispatchWatch {
public:
    static constexpr double kFrameMs = 16.0;

    DispatchWatch();
    // Around one dispatch.
    void Begin(const MSG& msg);
    void End();
    // The longest dispatch so far, in ms, and the message it was.
    double Longest() const { return m_longestMs; }
    // Logs the longest dispatch; the loop calls it when it ends.
    void Summarize() const;

private:
    LARGE_INTEGER m_frequency{};
    LARGE_INTEGER m_started{};
    MSG m_current{};
    bool m_timing = false;
    double m_longestMs = 0;
    MSG m_longest{};
    wchar_t m_longestClass[64] = {};
};

}  // namespace ui
