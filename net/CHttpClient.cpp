/*
 * Runs GET requests through WinInet in asynchronous mode. transfer opens a session, cracks the
 * URL, connects and sends, then hands the request to receive. receive reads the status and head,
 * then passes each piece to the sink until the body ends, fails, stalls or is refused. cancel may
 * run on another thread: it raises the stop flag, sets the manual-reset event and closes the
 * session held in the atomic internet_, so a waiting call returns. failWith keeps only a
 * transfer's first failure, and download turns the sink's and the transfer's failures into
 * lastFailure_.
 */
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

// Manual reset, not signalled at first. Nothing ever resets it once cancel sets it, so every later
// pause and WinInet wait ends at once.
CHttpClient::CHttpClient() : cancelEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

CHttpClient::~CHttpClient() { closeInternet(); }

void CHttpClient::closeInternet() {
    // cancel() may race with the transfer's own clean-up; only one of them closes.
    if (HINTERNET handle = internet_.exchange(nullptr)) InternetCloseHandle(handle);
}

void CHttpClient::cancel() {
    // The flag is raised before the handle is closed. transfer checks the flag right after storing
    // a new handle, so a cancel that finds no handle stored yet still ends that transfer.
    cancellation_.requestStop();
    if (cancelEvent_) SetEvent(cancelEvent_.get());
    closeInternet();
    cancellation_.stop(2000);
}

bool CHttpClient::get(std::string& answer, const std::wstring& url) {
    CHttpDownload2MemSink sink(answer, &cancellation_);
    // Each get starts from default options, so a limit set by an earlier download does not carry
    // over.
    options_ = DownloadOptions();
    options_.stallMs = INFINITE;  // answers into memory keep their callers' own limits
    return transfer(url, sink);
}

bool CHttpClient::download(const std::wstring& url, const std::wstring& path, IHttpDownloadSink* progress) {
    return download(url, path, progress, DownloadOptions());
}

bool CHttpClient::download(const std::wstring& url, const std::wstring& path, IHttpDownloadSink* progress,
                           const DownloadOptions& options) {
    options_ = options;
    CHttpDownload2FileSink sink(path, &cancellation_, progress, options);
    bool ok = transfer(url, sink);
    sink.onHttpComplete();
    // The transfer can succeed while the sink lacks the whole file. That case is recorded as a
    // transient server failure; failWith keeps any failure the transfer already recorded instead.
    if (ok && !sink.whole()) {
        // The answer ended before the file did (a part without a length, cut short).
        common::writeLog("utility::CHttpClient::download", __LINE__, L"answer ended before the file, %s kept",
                         path.c_str());
        TransferFailure cut;
        cut.cause = FailureCause::kServerFailing;
        cut.transient = true;
        failWith(cut);
        ok = false;
    }
    if (ok) sink.completed();
    lastErrorCode_ = sink.errorCode();
    lastErrorDetail_ = sink.errorDetail();
    // Order of causes: a requested cancel wins, then the sink's own failure, then what transfer
    // saw, and kOther last. The reset first means a success leaves lastFailure_ ok() with only
    // newBytes filled in.
    lastFailure_ = TransferFailure();
    if (!ok) {
        if (cancellation_.isStopRequested()) {
            lastFailure_.cause = FailureCause::kCancelled;
        } else if (!sink.failure().ok()) {
            lastFailure_ = sink.failure();
        } else if (!transferFailure_.ok()) {
            lastFailure_ = transferFailure_;
        } else {
            lastFailure_.cause = FailureCause::kOther;
        }
    }
    lastFailure_.newBytes = sink.newBytes();
    return ok;
}

// pause is true only when the whole time passed without a cancel. With the event, a cancel wakes
// the wait at once, the result is WAIT_OBJECT_0, and pause returns false. Without the event, it
// sleeps the full time and only then checks the flag.
bool CHttpClient::pause(DWORD milliseconds) {
    if (cancellation_.isStopRequested()) return false;
    if (!cancelEvent_) {
        Sleep(milliseconds);
        return !cancellation_.isStopRequested();
    }
    return WaitForSingleObject(cancelEvent_.get(), milliseconds) == WAIT_TIMEOUT;
}

void CHttpClient::failWith(const TransferFailure& failure) {
    // Only the first failure of a transfer is kept; transfer clears it at the start.
    if (transferFailure_.ok()) transferFailure_ = failure;
}

bool CHttpClient::transfer(const std::wstring& url, IHttpClientSink& sink) {
    sink_ = &sink;
    transferFailure_ = TransferFailure();
    closeInternet();
    // In async mode, calls complete through InternetAsync, so a failed attach counts as a failed
    // open. The handle is closed here because it is not yet stored in internet_.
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

    // The buffer holds 256 characters and the length given is 255, which leaves room for the
    // terminator. A nonzero path length with no buffer makes InternetCrackUrlW point into url
    // instead of copying.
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
    // The copy runs from that pointer to the end of url, so a query string goes into object_ along
    // with the path.
    object_ = parts.lpszUrlPath ? std::wstring(parts.lpszUrlPath) : std::wstring();
    headers_ = kRequestHeaders;
    const std::wstring extra = sink.extraRequestHeaders();
    if (!extra.empty()) headers_ += L"\r\n" + extra;
    secure_ = _wcsnicmp(url.c_str(), L"https://", 8) == 0;

    bool ok = false;
    {
        // Declared before the connection and request handles, so it is destroyed after both of
        // them have closed.
        InternetAsync async;
        async.setCancelEvent(cancelEvent_.get());
        async.setWaitLimit(options_.stallMs);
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
                // Only send and read failures pass through failWith here. Failures at open,
                // connect or HttpOpenRequestW reach download as kOther, unless the sink recorded a
                // failure of its own.
                failWith(failureFromWinInet(error));
                sink.onHttpError(kStageRequest, error);
            } else {
                ok = receive(request.get(), async, sink);
            }
        }
    }
    closeInternet();
    return ok;
}

namespace {

// The response head as the raw lines WinInet keeps; empty when it cannot be read.
std::string rawHead(HINTERNET request) {
    // First call with no buffer, to learn the size. A size of 0 means there is no head to read.
    DWORD size = 0;
    HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, nullptr, &size, nullptr);
    if (size == 0) return {};
    std::string text(size, '\0');
    if (!HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, text.data(), &size, nullptr)) return {};
    text.resize(size);
    return text;
}

// Content-Length as text: a file of 4 GiB or more does not fit the numeric query.
std::int64_t contentLengthOf(HINTERNET request) {
    wchar_t text[32] = {};
    // The size is in bytes, not characters. The text is accepted only if it is all decimal digits:
    // "1048576" gives 1048576, while "12x" or an empty value gives -1.
    DWORD size = sizeof(text);
    if (!HttpQueryInfoW(request, HTTP_QUERY_CONTENT_LENGTH, text, &size, nullptr)) return -1;
    wchar_t* end = nullptr;
    const long long value = _wcstoi64(text, &end, 10);
    return end != text && *end == 0 && value >= 0 ? value : -1;
}

}  // namespace

bool CHttpClient::receive(HINTERNET request, InternetAsync& async, IHttpClientSink& sink) {
    DWORD status = 0;
    DWORD size = sizeof(status);
    if (!HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr)) {
        sink.onHttpError(kStageStatus, GetLastError());
        return false;
    }
    const std::int64_t contentLength = contentLengthOf(request);
    HttpResponseHead head;
    const std::string lines = rawHead(request);
    // The head is split on CRLF, and the step of 2 skips each separator. Example: "A\r\nB\r\n\r\n"
    // yields "A", "B" and one empty line, then stops at the end of the text.
    for (std::size_t at = 0; at < lines.size();) {
        std::size_t end = lines.find("\r\n", at);
        if (end == std::string::npos) end = lines.size();
        head.addLine(lines.substr(at, end - at));
        at = end + 2;
    }
    head.status = static_cast<int>(status);
    head.contentLength = contentLength;
    sink.onHttpHead(head);
    // A refusal from the sink here ends the transfer before the body; no failure is recorded for
    // it.
    if (!sink.onHttpRecvHeader(contentLength, static_cast<int>(status))) return false;
    std::int64_t received = 0;
    // Too little over the stall window ends the try as surely as nothing at all.
    const std::uint64_t windowFloor = static_cast<std::uint64_t>(options_.minBytesPerSecond) * options_.stallMs / 1000;
    DWORD windowStart = GetTickCount();
    std::uint64_t windowBytes = 0;
    for (;;) {
        DWORD read = 0;
        DWORD error = 0;
        if (!async.read(request, read, error)) {
            TransferFailure failure = failureFromWinInet(error);
            if (error == ERROR_INTERNET_TIMEOUT) {
                common::writeLog("utility::CHttpClient::receive", __LINE__, L"no data for %u ms, transfer ended",
                                 static_cast<unsigned>(options_.stallMs));
            }
            failWith(failure);
            return false;
        }
        if (read == 0) {
            // A connection cut short of the announced size is a failed read, even where
            // WinInet reports it as the end of the body.
            if (contentLength >= 0 && received < contentLength) {
                TransferFailure cut;
                cut.cause = FailureCause::kServerFailing;
                cut.transient = true;
                failWith(cut);
                return false;
            }
            sink.onHttpComplete();
            return true;
        }
        received += read;
        if (!sink.onHttpRecvData(async.buffer(), static_cast<int>(read))) return false;
        // The window is measured only when data arrives; a window that gets no data at all ends
        // through the async wait limit instead. The unsigned difference now - windowStart stays
        // correct when GetTickCount wraps. Example: 20000 bytes in 30000 ms is below 30720, so the
        // try ends as stalled.
        if (options_.stallMs != INFINITE) {
            windowBytes += read;
            const DWORD now = GetTickCount();
            if (now - windowStart >= options_.stallMs) {
                if (windowBytes < windowFloor) {
                    common::writeLog("utility::CHttpClient::receive", __LINE__,
                                     L"%llu bytes in %u ms, transfer ended as stalled",
                                     static_cast<unsigned long long>(windowBytes), static_cast<unsigned>(now - windowStart));
                    TransferFailure stalled;
                    stalled.cause = FailureCause::kStalled;
                    stalled.transient = true;
                    stalled.systemError = ERROR_INTERNET_TIMEOUT;
                    failWith(stalled);
                    return false;
                }
                windowStart = now;
                windowBytes = 0;
            }
        }
    }
}

}  // namespace utility
