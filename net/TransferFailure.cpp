/*
 * HTTP statuses and WinInet or Windows error codes are mapped onto a few failure causes, each with
 * a transient flag that RetryPolicy::nextPause reads to decide whether to pause and try again.
 * failureCauseName gives the names written to the log.
 */
#include "net/TransferFailure.h"

#include <wininet.h>

namespace utility {

const wchar_t* failureCauseName(FailureCause cause) {
    switch (cause) {
        case FailureCause::kNone: return L"none";
        case FailureCause::kNoNetwork: return L"no_network";
        case FailureCause::kCertificate: return L"certificate_refused";
        case FailureCause::kServerRefused: return L"server_refused";
        case FailureCause::kServerFailing: return L"server_failing";
        case FailureCause::kDiskFull: return L"disk_full";
        case FailureCause::kStalled: return L"stalled";
        case FailureCause::kVerification: return L"verification_failed";
        case FailureCause::kCancelled: return L"cancelled";
        // kOther and any value outside the enum both give "other".
        case FailureCause::kOther: break;
    }
    return L"other";
}

TransferFailure failureFromStatus(int status, int retryAfterSeconds) {
    TransferFailure failure;
    failure.status = status;
    failure.retryAfterSeconds = retryAfterSeconds;
    // A plain 500 is a broken server rather than a busy one: the next address is the
    // better answer, so it is not tried again here.
    const bool later = status == 408 || status == 429 || status == 502 || status == 503 || status == 504;
    // Examples: 503 gives kServerFailing, transient. 500 gives kServerFailing, final. 404, or any
    // other status below 500 outside the list, gives kServerRefused, final. 408 and 429 count as a
    // failing server worth another try.
    failure.cause = status >= 500 || later ? FailureCause::kServerFailing : FailureCause::kServerRefused;
    failure.transient = later;
    return failure;
}

TransferFailure failureFromWinInet(DWORD error) {
    TransferFailure failure;
    // systemError keeps the raw code whatever the cause, for the log line in retryTransfer.
    failure.systemError = error;
    switch (error) {
        case ERROR_INTERNET_NAME_NOT_RESOLVED:
        case ERROR_INTERNET_CANNOT_CONNECT:
        case ERROR_INTERNET_DISCONNECTED:
            // Name resolution, connection and disconnect errors are transient, so the attempt's
            // patience covers a network that comes back.
            failure.cause = FailureCause::kNoNetwork;
            failure.transient = true;
            break;
        case ERROR_INTERNET_TIMEOUT:
            failure.cause = FailureCause::kStalled;
            failure.transient = true;
            break;
        case ERROR_INTERNET_CONNECTION_RESET:
        case ERROR_INTERNET_CONNECTION_ABORTED:
        case ERROR_INTERNET_INCORRECT_HANDLE_STATE:
        case ERROR_HTTP_INVALID_SERVER_RESPONSE:
        case ERROR_INTERNET_FORCE_RETRY:
        // ERROR_HANDLE_EOF, a body cut short, is grouped with resets as a transient server
        // failure.
        case ERROR_HANDLE_EOF:
            failure.cause = FailureCause::kServerFailing;
            failure.transient = true;
            break;
        case ERROR_INTERNET_SEC_CERT_DATE_INVALID:
        case ERROR_INTERNET_SEC_CERT_CN_INVALID:
        case ERROR_INTERNET_INVALID_CA:
        case ERROR_INTERNET_SEC_CERT_ERRORS:
        case ERROR_INTERNET_SEC_CERT_NO_REV:
        case ERROR_INTERNET_SEC_CERT_REV_FAILED:
        case ERROR_INTERNET_SEC_CERT_REVOKED:
        case ERROR_INTERNET_SEC_INVALID_CERT:
        case ERROR_INTERNET_SECURITY_CHANNEL_ERROR:
        case ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR:
            // Certificate and security errors are never marked transient, so nextPause stops at
            // once.
            failure.cause = FailureCause::kCertificate;
            break;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            // A full disk, a cancel and any unknown code stay final as well.
            failure.cause = FailureCause::kDiskFull;
            break;
        case ERROR_CANCELLED:
        case ERROR_INTERNET_OPERATION_CANCELLED:
            failure.cause = FailureCause::kCancelled;
            break;
        default:
            failure.cause = FailureCause::kOther;
            break;
    }
    return failure;
}

}  // namespace utility
