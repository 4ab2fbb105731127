// Times the steps of one piece of work on the performance counter, for log lines that
// say where the time went (start-up's steps, a frame's parts).
#pragma once

#include <windows.h>

namespace utility {

class LapClock {
public:
    LapClock() {
        ::QueryPerformanceFrequency(&frequency_);
        ::QueryPerformanceCounter(&last_);
        start_ = last_;
    }
    // The time since the previous lap (or the start), in ms.
    double lap() {
        LARGE_INTEGER now;
        ::QueryPerformanceCounter(&now);
        const double ms = toMs(now.QuadPart - last_.QuadPart);
        last_ = now;
        return ms;
    }
    // From the start to the last lap, in ms.
    double total() const { return toMs(last_.QuadPart - start_.QuadPart); }

private:
    double toMs(LONGLONG ticks) const {
        return frequency_.QuadPart > 0 ? static_cast<double>(ticks) * 1000.0 / static_cast<double>(frequency_.QuadPart)
                                       : 0.0;
    }
    LARGE_INTEGER frequency_{};
    LARGE_INTEGER start_{};
    LARGE_INTEGER last_{};
};

}  // namespace utility
