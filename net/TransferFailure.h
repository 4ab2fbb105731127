// Why a transfer failed, in the few kinds the installer acts on: whether to try again,
// and what to tell the user. Both HTTP clients describe their failures this way.
#pragma once

#include <windows.h>

#include <cstdint>

namespace utility {

enum class FailureCause : int {
    kNone = 0,
    kNoNetwork = 1,      // no route, name not resolved, connection refused
    kCertificate = 2,    // the peer's certificate was refused: someone in between
    kServerRefused = 3,  // the server said no (404, 403, ...) or sent us elsewhere
    kServerFailing = 4,  // 5xx, a reset or a body cut short
    kDiskFull = 5,
    kStalled = 6,        // nothing useful arrived for too long
    kVerification = 7,   // the file came but is not the publisher's
    kCancelled = 8,
    kOther = 9,
};

struct TransferFailure {
    FailureCause cause = FailureCause::kNone;
    bool transient = false;            // worth another try after a pause
    int status = 0;                    // HTTP status when the server answered
    std::uint32_t systemError = 0;     // WinInet/Windows error or libcurl code
    int retryAfterSeconds = -1;        // the server's Retry-After, -1 when none
    std::int64_t newBytes = 0;         // bytes this try added to the file

    bool ok() const { return cause == FailureCause::kNone; }
};

// The short English name written to the log ("no_network", "disk_full", ...).
const wchar_t* failureCauseName(FailureCause cause);

// An HTTP status that ends a transfer: 408, 429, 502, 503 and 504 say "later" and are
// tried again; every other refusal is final.
[[nodiscard]] TransferFailure failureFromStatus(int status, int retryAfterSeconds);
// A failed WinInet or Windows call.
[[nodiscard]] TransferFailure failureFromWinInet(DWORD error);

}  // namespace utility
