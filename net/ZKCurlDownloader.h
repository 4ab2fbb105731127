// Blocking HTTP transfers through libcurl: a GET into memory, a JSON POST, a GET into a
// file. Each call owns its easy handle from start to end, so calls may run on several
// threads at once.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <list>
#include <string>

#include "net/DownloadOptions.h"
#include "net/TransferFailure.h"

class ZKCurlDownloader {
public:
    // (percent 0-99, bytes so far, total bytes); runs on the downloading thread.
    using ProgressFunction = std::function<void(int, double, double)>;

    // GET into `answer` (assigned only on success). The HTTP status is not examined: an
    // error page that arrives whole is a success.
    [[nodiscard]] bool downloadMemory(const std::string& url, std::string& answer,
                                      const std::list<std::string>& headers = {});
    // POST `body` (UTF-8 JSON, sent byte for byte); `answer` receives the response body.
    // The whole request is limited to 10 s.
    [[nodiscard]] bool postRequest(const std::string& body, std::string& answer, const std::string& url,
                                   const std::list<std::string>& headers = {});
    // GET into the file at `path`; one try. The file is created or emptied, unless an
    // earlier try left bytes there with their resume record: those are continued with a
    // range request. A refused status fails (its page is not written into the file); a
    // failed transfer leaves what arrived, with its record, for the next try. Progress
    // counts the whole file.
    [[nodiscard]] bool downloadFile(const std::wstring& path, const std::string& url,
                                    ProgressFunction progress = nullptr);
    [[nodiscard]] bool downloadFile(const std::wstring& path, const std::string& url, ProgressFunction progress,
                                    const utility::DownloadOptions& options);
    // Why the last downloadFile failed (ok() after a success), with the bytes it added.
    const utility::TransferFailure& lastFailure() const { return lastFailure_; }
    // A flag another thread sets to end this object's transfers: a running one ends
    // within about a second (at libcurl's next progress call), a later one fails at once.
    // The flag must outlive the transfers.
    void setCancelFlag(const std::atomic<bool>* cancel) { cancel_ = cancel; }
    bool cancelled() const { return cancel_ != nullptr && cancel_->load(); }

private:
    utility::TransferFailure lastFailure_;
    const std::atomic<bool>* cancel_ = nullptr;
};

// Limits the progress reports of a file download: nothing while the size is unknown, at
// most one report per second, and never 100 (completion is the download's result).
class CurlProgressThrottle {
public:
    explicit CurlProgressThrottle(ZKCurlDownloader::ProgressFunction progress)
        : progress_(std::move(progress)) {}
    void onProgress(double total, double downloaded, DWORD now);

private:
    ZKCurlDownloader::ProgressFunction progress_;
    DWORD lastReport_ = 0;
};
