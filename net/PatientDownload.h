// One download attempt with patience, by either client: transient failures are tried
// again after a pause (RetryPolicy), bytes already fetched are continued. Which attempts
// are made, in which order and to which addresses, is the caller's business.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "net/CHttpClient.h"
#include "net/DownloadOptions.h"
#include "net/TransferFailure.h"
#include "net/ZKCurlDownloader.h"

namespace utility {

[[nodiscard]] TransferFailure patientDownload(CHttpClient& client, const std::wstring& url,
                                                 const std::wstring& path, IHttpDownloadSink* progress,
                                                 const DownloadOptions& options = DownloadOptions());

// pause(ms) waits between tries and returns false when the download was cancelled;
// cancel (may be null) ends a running try.
[[nodiscard]] TransferFailure patientCurlDownload(const std::wstring& path, const std::string& url,
                                              const ZKCurlDownloader::ProgressFunction& progress,
                                              const std::function<bool(DWORD)>& pause,
                                              const DownloadOptions& options = DownloadOptions(),
                                              const std::atomic<bool>* cancel = nullptr);

}  // namespace utility
