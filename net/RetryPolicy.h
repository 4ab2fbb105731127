// Patience inside one download attempt: a transient failure is tried again after an
// exponentially growing pause with full jitter (or the server's Retry-After), a few
// times, the pauses together bounded to about a minute. A try that brought a useful
// amount of new bytes starts the growth again (the link works, it only breaks now and
// then); a server that breaks after a few bytes each time does not, and no attempt makes
// more than a dozen connections.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

#include "net/TransferFailure.h"

namespace utility {

struct RetryLimits {
    int tries = 4;               // tries in a row without progress
    int mostTries = 12;          // tries of one attempt in all, progress or not
    std::int64_t progressBytes = 65536;  // fewer new bytes than this are no progress
    DWORD firstPauseMs = 1000;   // ceiling of the first pause; doubles each time
    DWORD longestPauseMs = 20000;
    DWORD totalPauseMs = 60000;  // all pauses of one attempt together
};

class RetryPolicy {
public:
    // random(n) gives a number in [0, n]; the default draws from the system's generator.
    explicit RetryPolicy(RetryLimits limits = {}, std::function<DWORD(DWORD)> random = nullptr);

    // After a failed try: true with the pause before the next one, false when the
    // failure is final or the attempt's patience is used up.
    [[nodiscard]] bool nextPause(const TransferFailure& failure, DWORD& pauseMs);
    DWORD pausedMs() const { return pausedMs_; }

private:
    RetryLimits limits_;
    std::function<DWORD(DWORD)> random_;
    int triesWithoutProgress_ = 0;
    int tries_ = 0;
    DWORD pausedMs_ = 0;
};

// Runs tryOnce until it succeeds or the policy gives up; pause(ms) returns false when the
// transfer was cancelled meanwhile. The last try's failure is returned (ok() on success).
[[nodiscard]] TransferFailure retryTransfer(RetryPolicy& policy, const std::function<TransferFailure()>& tryOnce,
                                            const std::function<bool(DWORD)>& pause);

}  // namespace utility
