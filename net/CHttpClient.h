// The WinInet HTTP client: blocking GETs into memory or into a file, each received piece
// handed to a sink. Another thread may cancel a client; a cancelled client stays cancelled.
// WinInet runs in its asynchronous mode underneath, so that a cancel also ends a read that
// is waiting for a stalled server.
#pragma once

#include <windows.h>
#include <wininet.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "net/DownloadOptions.h"
#include "net/HttpResponseHead.h"
#include "net/TransferFailure.h"
#include "platform/OwnedHandle.h"
#include "platform/WorkerThread.h"

namespace utility {

class InternetAsync;

class CHttpDownloader {
public:
    // Told of every chunk of a file download; false stops the transfer.
    class IHttpDownloadSink {
    public:
        virtual bool onDownloadProgress(const char* data, int length, std::int64_t received,
                                        std::int64_t total) = 0;

    protected:
        ~IHttpDownloadSink() = default;
    };
};

using IHttpDownloadSink = CHttpDownloader::IHttpDownloadSink;

class CHttpClient {
public:
    // Stages of a transfer that can fail, as passed to onHttpError.
    enum Stage : int {
        kStageOpen = 0,     // InternetOpenW
        kStageCrackUrl = 1, // InternetCrackUrlW
        kStageConnect = 2,  // InternetConnectW
        kStageRequest = 6,  // HttpOpenRequestW or HttpSendRequestW
        kStageStatus = 7,   // reading the status code
    };

    class IHttpClientSink {
    public:
        virtual void onHttpError(int stage, DWORD error) = 0;
        // contentLength is -1 when the server sent none. false stops the transfer.
        virtual bool onHttpRecvHeader(std::int64_t contentLength, int status) = 0;
        virtual bool onHttpRecvData(const char* data, int length) = 0;
        virtual void onHttpComplete() = 0;
        // Header lines the request adds ("Name: value\r\n" each), e.g. a range.
        virtual std::wstring extraRequestHeaders() { return {}; }
        // The whole response head, just before onHttpRecvHeader.
        virtual void onHttpHead(const HttpResponseHead&) {}

    protected:
        ~IHttpClientSink() = default;
    };

    CHttpClient();
    ~CHttpClient();
    CHttpClient(const CHttpClient&) = delete;
    CHttpClient& operator=(const CHttpClient&) = delete;

    // GET into `answer` (appended to). True only for a 2xx status and the whole body.
    [[nodiscard]] bool get(std::string& answer, const std::wstring& url);
    // GET into the file at `path`; `progress` may be null. One try: bytes an earlier try
    // left with their resume record are continued with a range request, and a failure
    // leaves what arrived (with its record) for the next try.
    [[nodiscard]] bool download(const std::wstring& url, const std::wstring& path,
                                IHttpDownloadSink* progress);
    [[nodiscard]] bool download(const std::wstring& url, const std::wstring& path,
                                IHttpDownloadSink* progress, const DownloadOptions& options);
    // Why the last download failed (ok() after a success), with the bytes it added.
    const TransferFailure& lastFailure() const { return lastFailure_; }
    // Waits between tries; false at once when the client is cancelled.
    [[nodiscard]] bool pause(DWORD milliseconds);
    // First error of the last download as (code, detail): (-1, status) for a rejected
    // status, (-2, Windows error) for a file that cannot be created, (stage, Windows error)
    // for a WinInet failure; (9999, 0) when nothing failed.
    int lastDownloadError() const { return lastErrorCode_; }
    int lastDownloadErrorDetail() const { return lastErrorDetail_; }

    // From any thread: refuses all further data and closes the session handle, which makes
    // a blocked WinInet call return.
    void cancel();

private:
    bool transfer(const std::wstring& url, IHttpClientSink& sink);
    bool receive(HINTERNET request, InternetAsync& async, IHttpClientSink& sink);
    void failWith(const TransferFailure& failure);
    void closeInternet();

    std::atomic<HINTERNET> internet_{nullptr};
    std::wstring host_;
    INTERNET_PORT port_ = 0;
    std::wstring object_;
    std::wstring headers_;
    bool secure_ = false;
    IHttpClientSink* sink_ = nullptr;
    WorkerThread cancellation_;  // never started; only its stop flag is used
    OwnedHandle cancelEvent_;    // set by cancel, never reset: ends any wait on WinInet
    int lastErrorCode_ = 9999;
    int lastErrorDetail_ = 0;
    DownloadOptions options_;            // of the running transfer
    TransferFailure transferFailure_;    // what the transfer itself saw (read errors, stalls)
    TransferFailure lastFailure_;
};

}  // namespace utility
