// The speed of a running download and the time it still needs, smoothed so that the
// figures do not jump with every progress report: an exponentially weighted rate whose
// memory is a few seconds. Fed with (bytes so far, time) pairs; a drop in the byte count
// (a download that started over) begins afresh.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace utility {

class TransferRate {
public:
    static constexpr double kMemorySeconds = 5.0;

    void reset();
    void add(std::int64_t done, DWORD nowMs);
    // Bytes per second; 0 until two reports have come.
    double bytesPerSecond() const { return rate_; }
    // Seconds until total at the current rate; -1 when unknown.
    std::int64_t secondsLeft(std::int64_t total) const;

private:
    bool started_ = false;
    bool measured_ = false;
    std::int64_t lastDone_ = 0;
    DWORD lastMs_ = 0;
    double rate_ = 0.0;
};

// "2.4 MB/s, 1 min 20 s left" in the user's language (zh_CN, en_US; others in English).
// An unknown time left shows the speed alone; no speed yet gives an empty text.
std::wstring transferRateText(double bytesPerSecond, std::int64_t secondsLeft, const std::wstring& language);

}  // namespace utility
