/*
 * A byte rate is kept as an exponentially weighted average whose weight grows with the time
 * between reports. The rate and a remaining time are also turned into a short display text in
 * Chinese or English.
 */
#include "net/TransferRate.h"

#include <cmath>
#include <cwchar>

#include "platform/ByteUnits.h"

namespace utility {

void TransferRate::reset() { *this = TransferRate(); }

void TransferRate::add(std::int64_t done, DWORD nowMs) {
    // The first report, or a smaller byte count, only sets the baseline, so a rate needs a second
    // report.
    if (!started_ || done < lastDone_) {
        started_ = true;
        measured_ = false;
        rate_ = 0.0;
        lastDone_ = done;
        lastMs_ = nowMs;
        return;
    }
    // Unsigned subtraction keeps the difference right across one wrap of the millisecond counter.
    // A skipped report leaves the baseline, so the next sample spans the whole gap.
    const DWORD elapsedMs = nowMs - lastMs_;
    if (elapsedMs < 100) return;  // too close to the last report to say anything
    const double seconds = elapsedMs / 1000.0;
    const double sample = static_cast<double>(done - lastDone_) / seconds;
    if (!measured_) {
        rate_ = sample;
        measured_ = true;
    } else {
        // The weight follows elapsed time, not the report count. After 1 s it is 1 - e^-0.2, about
        // 0.18, so a rate of 1000 and a sample of 2000 give about 1181.
        const double weight = 1.0 - std::exp(-seconds / kMemorySeconds);
        rate_ += weight * (sample - rate_);
    }
    lastDone_ = done;
    lastMs_ = nowMs;
}

std::int64_t TransferRate::secondsLeft(std::int64_t total) const {
    if (!measured_ || rate_ < 1.0 || total <= 0) return -1;
    const double left = static_cast<double>(total > lastDone_ ? total - lastDone_ : 0) / rate_;
    // E.g. 8,000,000 bytes left at 100,000 B/s give 80 s. Beyond 8.64e6 s, which is 100 days, the
    // time counts as unknown.
    return left > 8.64e6 ? -1 : static_cast<std::int64_t>(std::ceil(left));
}

std::wstring transferRateText(double bytesPerSecond, std::int64_t secondsLeft, const std::wstring& language) {
    if (bytesPerSecond < 1.0) return {};
    const bool chinese = language == L"zh_CN";
    wchar_t speed[32];
    const double kib = bytesPerSecond / kKiB;
    const double mib = bytesPerSecond / kMiB;
    if (mib >= 1.0) {
        std::swprintf(speed, 32, L"%.1f MB/s", mib);
    } else {
        std::swprintf(speed, 32, L"%.0f KB/s", kib < 1.0 ? 1.0 : kib);
    }
    if (secondsLeft < 0) return speed;
    // Hours show with minutes only: 4800 s gives "1 h 20 min left", and 80 s gives "1 min 20 s
    // left".
    const long long hours = secondsLeft / 3600, minutes = secondsLeft / 60 % 60, seconds = secondsLeft % 60;
    wchar_t left[64];
    if (chinese) {
        if (hours > 0) {
            std::swprintf(left, 64, L"剩余 %lld 小时 %lld 分", hours, minutes);
        } else if (minutes > 0) {
            std::swprintf(left, 64, L"剩余 %lld 分 %lld 秒", minutes, seconds);
        } else {
            std::swprintf(left, 64, L"剩余 %lld 秒", seconds);
        }
        return std::wstring(speed) + L"，" + left;
    }
    if (hours > 0) {
        std::swprintf(left, 64, L"%lld h %lld min left", hours, minutes);
    } else if (minutes > 0) {
        std::swprintf(left, 64, L"%lld min %lld s left", minutes, seconds);
    } else {
        std::swprintf(left, 64, L"%lld s left", seconds);
    }
    return std::wstring(speed) + L", " + left;
}

}  // namespace utility
