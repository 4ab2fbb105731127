/*
 * Runs one download through retryTransfer with a fresh RetryPolicy on default limits, so transient
 * failures are paused and tried again while final ones return at once. Success returns an empty
 * failure, which is ok() and ends the loop.
 */
#include "net/PatientDownload.h"

#include "net/RetryPolicy.h"

namespace utility {

TransferFailure patientDownload(CHttpClient& client, const std::wstring& url, const std::wstring& path,
                                   IHttpDownloadSink* progress, const DownloadOptions& options) {
    RetryPolicy policy;
    return retryTransfer(
        policy,
        [&] {
            if (client.download(url, path, progress, options)) return TransferFailure();
            return client.lastFailure();
        },
        [&client](DWORD ms) { return client.pause(ms); });
}

TransferFailure patientCurlDownload(const std::wstring& path, const std::string& url,
                                const ZKCurlDownloader::ProgressFunction& progress,
                                const std::function<bool(DWORD)>& pause, const DownloadOptions& options,
                                const std::atomic<bool>* cancel) {
    RetryPolicy policy;
    ZKCurlDownloader curl;
    // The one curl downloader and its cancel flag serve every try. The caller's pause function
    // sets the waits, and its false ends the loop as cancelled.
    curl.setCancelFlag(cancel);
    return retryTransfer(
        policy,
        [&] {
            if (curl.downloadFile(path, url, progress, options)) return TransferFailure();
            return curl.lastFailure();
        },
        pause);
}

}  // namespace utility
