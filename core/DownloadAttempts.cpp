/*
 * Runs a WinInet or curl download inside the shared retry loop. Each attempt yields an empty
 * TransferFailure on success or the downloader's last failure, and retryTransfer decides whether
 * to pause and try again.
 */
#include "core/DownloadAttempts.h"

#include "net/RetryPolicy.h"

namespace download_attempt {

utility::TransferFailure byWinInet(utility::CHttpClient& client, const std::wstring& url, const std::wstring& path,
                                   utility::IHttpDownloadSink* progress, const utility::DownloadOptions& options) {
    // The policy is local, so retry counts start over with every call.
    utility::RetryPolicy policy;
    return utility::retryTransfer(
        policy,
        [&] {
            if (client.download(url, path, progress, options)) return utility::TransferFailure();
            return client.lastFailure();
        },
        [&client](DWORD ms) { return client.pause(ms); });
}

utility::TransferFailure byCurl(const std::wstring& path, const std::string& url,
                                const ZKCurlDownloader::ProgressFunction& progress,
                                const std::function<bool(DWORD)>& pause, const utility::DownloadOptions& options) {
    utility::RetryPolicy policy;
    // One curl downloader serves every try of this call, so a retry reuses the same object.
    ZKCurlDownloader curl;
    return utility::retryTransfer(
        policy,
        [&] {
            if (curl.downloadFile(path, url, progress, options)) return utility::TransferFailure();
            return curl.lastFailure();
        },
        pause);
}

}  // namespace download_attempt
