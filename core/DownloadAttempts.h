// One download attempt with patience: transient failures are tried again after a pause
// (net/RetryPolicy), bytes already fetched are continued. The attempts themselves, their
// order and their addresses are the download's business (ModelDownload.cpp).
#pragma once

#include <functional>
#include <string>

#include "net/CHttpClient.h"
#include "net/DownloadOptions.h"
#include "net/TransferFailure.h"
#include "net/ZKCurlDownloader.h"

namespace download_attempt {

[[nodiscard]] utility::TransferFailure byWinInet(utility::CHttpClient& client, const std::wstring& url,
                                                 const std::wstring& path, utility::IHttpDownloadSink* progress,
                                                 const utility::DownloadOptions& options = utility::DownloadOptions());

// pause(ms) waits between tries and returns false when the download was cancelled.
[[nodiscard]] utility::TransferFailure byCurl(const std::wstring& path, const std::string& url,
                                              const ZKCurlDownloader::ProgressFunction& progress,
                                              const std::function<bool(DWORD)>& pause,
                                              const utility::DownloadOptions& options = utility::DownloadOptions());

}  // namespace download_attempt
