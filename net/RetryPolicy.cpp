/*
 * After each failed try, the code decides whether to wait and for how long, and retryTransfer
 * loops a transfer under that decision. One RetryPolicy counts tries and pauses across every
 * failure it is asked about.
 */
#include "net/RetryPolicy.h"

#include <algorithm>

#include "platform/Log.h"
#include "platform/SystemRandom.h"

namespace utility {

RetryPolicy::RetryPolicy(RetryLimits limits, std::function<DWORD(DWORD)> random)
    : limits_(limits), random_(random ? std::move(random) : std::function<DWORD(DWORD)>(systemRandomUpTo)) {}

bool RetryPolicy::nextPause(const TransferFailure& failure, DWORD& pauseMs) {
    if (failure.ok() || !failure.transient) return false;
    // Enough new bytes set the count of tries without progress back to 1, so the growth of the
    // pauses begins again.
    triesWithoutProgress_ = failure.newBytes >= limits_.progressBytes ? 1 : triesWithoutProgress_ + 1;
    // With the defaults, a fourth try in a row without progress, or a twelfth transient failure in
    // all, ends the attempt.
    if (triesWithoutProgress_ >= limits_.tries || ++tries_ >= limits_.mostTries) return false;
    const DWORD left = limits_.totalPauseMs - std::min(pausedMs_, limits_.totalPauseMs);
    if (left == 0) return false;  // the attempt's patience is used up
    if (failure.retryAfterSeconds >= 0) {
        // The server said when; a wait beyond our patience is not worth starting.
        const std::uint64_t asked = static_cast<std::uint64_t>(failure.retryAfterSeconds) * 1000u;
        if (asked > left) return false;
        pauseMs = static_cast<DWORD>(asked);
    } else {
        // The ceiling doubles from firstPauseMs up to longestPauseMs: 1000, 2000, then 4000 ms
        // with the defaults. The pause is drawn from 0 up to it, then cut to the patience left.
        // The shift is capped at 16 to stay in range.
        const int doublings = std::min(triesWithoutProgress_ - 1, 16);
        const std::uint64_t ceiling =
            std::min<std::uint64_t>(static_cast<std::uint64_t>(limits_.firstPauseMs) << doublings, limits_.longestPauseMs);
        pauseMs = std::min<DWORD>(random_(static_cast<DWORD>(ceiling)), left);
    }
    pausedMs_ += pauseMs;
    return true;
}

TransferFailure retryTransfer(RetryPolicy& policy, const std::function<TransferFailure()>& tryOnce,
                              const std::function<bool(DWORD)>& pause) {
    for (;;) {
        TransferFailure failure = tryOnce();
        DWORD pauseMs = 0;
        if (!policy.nextPause(failure, pauseMs)) return failure;
        common::writeLog("utility::retryTransfer", __LINE__, L"transfer failed (%s, status %d, error %u), again in %u ms",
                         failureCauseName(failure.cause), failure.status, static_cast<unsigned>(failure.systemError),
                         static_cast<unsigned>(pauseMs));
        if (!pause(pauseMs)) {
            // A cancel during the pause returns a plain kCancelled failure, not the last try's
            // failure.
            TransferFailure cancelled;
            cancelled.cause = FailureCause::kCancelled;
            return cancelled;
        }
    }
}

}  // namespace utility
