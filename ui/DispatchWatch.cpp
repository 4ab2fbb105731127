/*
 * Times each message the UI thread dispatches, between Begin and End. End turns the
 * performance-counter ticks into milliseconds and logs a dispatch that took longer than the limit.
 * The limit is FrameSteps::Threshold when FrameSteps is on, else kFrameMs. End also keeps the
 * longest dispatch so far together with its window class, and Summarize logs that record. End
 * without a Begin before it does nothing.
 */
#include "ui/DispatchWatch.h"

#include <cwchar>

#include "platform/Log.h"
#include "ui/FrameSteps.h"

namespace ui {

DispatchWatch::DispatchWatch() { ::QueryPerformanceFrequency(&m_frequency); }

void DispatchWatch::Begin(const MSG& msg) {
    m_timing = true;
    m_current = msg;
    ::QueryPerformanceCounter(&m_started);
}

void DispatchWatch::End() {
    if (!m_timing) return;
    m_timing = false;
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    // For example, 48000 ticks at a frequency of 10,000,000 give 4.8 ms.
    const double ms =
        static_cast<double>(now.QuadPart - m_started.QuadPart) * 1000.0 / static_cast<double>(m_frequency.QuadPart);
    const double logged = FrameSteps::On() ? FrameSteps::Threshold() : kFrameMs;
    // A dispatch that is neither logged nor a new longest skips the class lookup.
    if (ms <= logged && ms <= m_longestMs) return;
    wchar_t windowClass[64] = {};
    // A null hwnd means a thread message. A failed lookup means the window is no longer there, for
    // example because the dispatch destroyed it.
    if (m_current.hwnd == nullptr || ::GetClassNameW(m_current.hwnd, windowClass, 64) == 0) {
        std::wcscpy(windowClass, m_current.hwnd == nullptr ? L"(thread)" : L"(gone)");
    }
    if (ms > m_longestMs) {
        m_longestMs = ms;
        m_longest = m_current;
        std::wcscpy(m_longestClass, windowClass);
    }
    if (ms > logged) {
        common::writeLog("ui::DispatchWatch::End", __LINE__, L"UI thread busy %.1f ms: message 0x%04x wParam 0x%x to %s",
                         ms, m_current.message, static_cast<unsigned>(m_current.wParam), windowClass);
    }
}

void DispatchWatch::Summarize() const {
    common::writeLog("ui::DispatchWatch::Summarize", __LINE__,
                     L"UI thread longest message %.1f ms: message 0x%04x wParam 0x%x to %s", m_longestMs,
                     m_longest.message, static_cast<unsigned>(m_longest.wParam), m_longestClass);
}

}  // namespace ui
