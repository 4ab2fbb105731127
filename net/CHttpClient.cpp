#include "net/CHttpClient.h"

#include <cwchar>
#include <memory>

#include "net/HttpSinks.h"
#include "net/InternetAsync.h"
#include "platform/Log.h"

namespace utility {

namespace {

constexpr wchar_t kRequestHeaders[] = L"Content-Type: application/x-www-form-urlencoded";
// Always from the server, never into the cache. Certificate errors, a name mismatch
// included, fail the request: the peer must be the host the URL names.
constexpr DWORD kRequestFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | 0x80 | 0x1;

struct InternetHandleDeleter {
    void operator()(void* handle) const { InternetCloseHandle(static_cast<HINTERNET>(handle)); }
};
using InternetHandle = std::unique_ptr<void, InternetHandleDeleter>;

}  // namespace

CHttpClient::CHttpClient() : cancelEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

CHttpClient::~CHttpClient() { closeInternet(); }

void CHttpClient::closeInternet() {
    // cancel() may race with the transfer's own clean-up; only one of them closes.
    if (HINTERNET handle = internet_.exchange(nullptr)) InternetCloseHandle(handle);
}

void CHttpClient::cancel() {
    cancellation_.requestStop();
    if (cancelEvent_) SetEvent(cancelEvent_.get());
    closeInternet();
    cancellation_.stop(2000);
}

bool CHttpClient::get(std::string& answer, const std::wstring& url) {
    CHttpDownload2MemSink sink(answer, &cancellation_);
    return transfer(url, sink);
}

bool CHttpClient::download(const std::wstring& url, const std::wstring& path, IHttpDownloadSink* progress) {
    CHttpDownload2FileSink sink(path, &cancellation_, progress);
    const bool ok = transfer(url, sink);
    sink.onHttpComplete();
    lastErrorCode_ = sink.errorCode();
    lastErrorDetail_ = sink.errorDetail();
    return ok;
}

bool CHttpClient::transfer(const std::wstring& url, IHttpClientSink& sink) {
    sink_ = &sink;
    closeInternet();
    HINTERNET internet = InternetOpenW(L"", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, INTERNET_FLAG_ASYNC);
    if (!internet || !InternetAsync::attach(internet)) {
        const DWORD error = GetLastError();
        if (internet) InternetCloseHandle(internet);
        sink.onHttpError(kStageOpen, error);
        return false;
    }
    internet_.store(internet);
    if (cancellation_.isStopRequested()) {
        // A cancel that ran before the handle was stored must still end this transfer.
        closeInternet();
    }

    wchar_t hostName[256] = {};
    URL_COMPONENTSW parts = {};
    parts.dwStructSize = sizeof(parts);
    parts.lpszHostName = hostName;
    parts.dwHostNameLength = 255;
    parts.dwUrlPathLength = 1;  // ask for a pointer into the URL
    if (!InternetCrackUrlW(url.c_str(), 0, 0, &parts)) {
        sink.onHttpError(kStageCrackUrl, GetLastError());
        closeInternet();
        return false;
    }
    host_.assign(hostName);
    port_ = parts.nPort;
    object_ = parts.lpszUrlPath ? std::wstring(parts.lpszUrlPath) : std::wstring();
    headers_ = kRequestHeaders;
    secure_ = _wcsnicmp(url.c_str(), L"https://", 8) == 0;

    bool ok = false;
    {
        InternetAsync async;
        async.setCancelEvent(cancelEvent_.get());
        InternetHandle connection(InternetConnectW(internet, host_.c_str(), port_, nullptr, nullptr,
                                                   INTERNET_SERVICE_HTTP, 0, async.context()));
        if (!connection) {
            sink.onHttpError(kStageConnect, GetLastError());
        } else {
            const wchar_t* acceptTypes[] = {L"*/*", nullptr};
            const DWORD flags = kRequestFlags | (secure_ ? INTERNET_FLAG_SECURE : 0);
            InternetHandle request(HttpOpenRequestW(connection.get(), L"GET", object_.c_str(), L"HTTP/1.1", nullptr,
                                                    acceptTypes, flags, async.context()));
            DWORD error = 0;
            if (!request) {
                sink.onHttpError(kStageRequest, GetLastError());
            } else if (!async.send(request.get(), headers_.c_str(), error)) {
                sink.onHttpError(kStageRequest, error);
            } else {
                ok = receive(request.get(), async, sink);
            }
        }
    }
    closeInternet();
    return ok;
}

bool CHttpClient::receive(HINTERNET request, InternetAsync& async, IHttpClientSink& sink) {
    DWORD status = 0;
    DWORD size = sizeof(status);
    if (!HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr)) {
        sink.onHttpError(kStageStatus, GetLastError());
        return false;
    }
    DWORD length = 0;
    size = sizeof(length);
    std::int64_t contentLength = -1;
    if (HttpQueryInfoW(request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &length, &size, nullptr)) {
        contentLength = length;
    }
    if (!sink.onHttpRecvHeader(contentLength, static_cast<int>(status))) return false;
    std::int64_t received = 0;
    for (;;) {
        DWORD read = 0;
        DWORD error = 0;
        if (!async.read(request, read, error)) return false;
        if (read == 0) {
            // A connection cut short of the announced size is a failed read, even where
            // WinInet reports it as the end of the body.
            if (contentLength >= 0 && received < contentLength) return false;
            sink.onHttpComplete();
            return true;
        }
        received += read;
        if (!sink.onHttpRecvData(async.buffer(), static_cast<int>(read))) return false;
    }
}

}  // namespace utility
