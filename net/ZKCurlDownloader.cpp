/*
 * Runs blocking libcurl transfers that put a response either into a growing heap block or into a
 * resumable file. The two memory operations share setCommonOptions and performIntoAnswer, and
 * their write callbacks append to a MemoryBlock. downloadFile wires one FileTransfer into the
 * header, write and progress callbacks, so readHeader decides from the final response head whether
 * the body is written, whether the file was already whole, or whether the answer is refused,
 * before writeFile sees any byte. Each call creates and frees its own easy handle and header list
 * through unique_ptr deleters, and a cancel flag is polled from the progress callbacks.
 */
#include "net/ZKCurlDownloader.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "net/CurlCallback.h"
#include "net/CurlPeerCheck.h"
#include "net/HttpResponseHead.h"
#include "net/ResumableFile.h"
#include "platform/Log.h"
#include "platform/TextCodec.h"

namespace {

// Connection limit for the two memory operations; downloadFile sets its own connect limit from the
// stall window, and only when it has one.
constexpr long kConnectTimeoutMs = 8000;
// Whole-request limit of downloadMemory, covering connect and body; a slower answer ends with
// CURLE_OPERATION_TIMEDOUT.
constexpr long kMemoryTimeoutMs = 8000;
constexpr long kPostTimeoutMs = 10000;  // a server that accepts and then stalls ends here
// Applied through CURLOPT_MAX_RECV_SPEED_LARGE, so libcurl paces its reads to stay under it.
constexpr curl_off_t kFileSpeedCap = 20971520;  // 20 MiB per second
// Redirect hops downloadFile follows; one more ends with CURLE_TOO_MANY_REDIRECTS, which
// failureFromCurl maps to kServerRefused.
constexpr long kFileMaxRedirects = 5;
// First line of the header list downloadMemory builds; the caller's lines follow it.
constexpr char kFormType[] = "Content-Type: application/x-www-form-urlencoded";
// First line of the header list postRequest builds.
constexpr char kJsonType[] = "Content-Type:application/json;charset=UTF-8";

// Lets EasyHandle free the easy handle on every return path of the three operations.
struct EasyDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

// Returns the content type followed by each caller line, in order. If any append fails, the whole
// list is freed and a null list comes back, so the request goes out with no custom headers rather
// than with part of them.
HeaderList buildHeaders(const char* contentType, const std::list<std::string>& headers) {
    curl_slist* list = curl_slist_append(nullptr, contentType);
    for (const std::string& line : headers) {
        if (!list) break;
        curl_slist* longer = curl_slist_append(list, line.c_str());
        if (!longer) {
            curl_slist_free_all(list);
            list = nullptr;
            break;
        }
        list = longer;
    }
    return HeaderList(list);
}

// The growing answer of the memory operations.
struct MemoryBlock {
    // Grown with realloc and freed by the destructor; stays null when no body call arrives, which
    // performIntoAnswer turns into an empty answer.
    char* data = nullptr;
    std::size_t size = 0;
    // Name used in the out-of-memory log entry; each write callback sets it before appending.
    const char* function = "";
    // Optional; when set, performIntoAnswer installs memoryProgressCallback to poll it.
    const std::atomic<bool>* cancel = nullptr;
    ~MemoryBlock() { std::free(data); }
};

// Grows the block by exactly the chunk and copies it in. An overflowing size*count or size+bytes
// saturates to SIZE_MAX, which is handled as an allocation failure; returning 0 instead of the
// chunk length makes libcurl end the transfer with a write error. A zero-length total still asks
// realloc for one byte, so realloc is never called with size 0.
std::size_t appendToBlock(char* chunk, std::size_t size, std::size_t count, void* userdata) noexcept {
    auto* block = static_cast<MemoryBlock*>(userdata);
    std::size_t bytes = size * count;
    // Example with a 64-bit size_t: size 2 and count 2^63 wrap to 0, and 0 / 2^63 != 2 flags it.
    if (count != 0 && bytes / count != size) bytes = std::numeric_limits<std::size_t>::max();
    std::size_t wanted = block->size + bytes;
    // Unsigned wrap check: a sum smaller than the old size means the addition overflowed.
    if (wanted < block->size) wanted = std::numeric_limits<std::size_t>::max();
    char* grown = wanted == std::numeric_limits<std::size_t>::max()
                      ? nullptr
                      : static_cast<char*>(std::realloc(block->data, wanted == 0 ? 1 : wanted));
    if (!grown) {
        common::writeLog(block->function, __LINE__, L"not enough memory error %d", GetLastError());
        return 0;
    }
    // Assigned only after realloc succeeds; on failure the old block stays owned and the
    // destructor frees it.
    block->data = grown;
    std::memcpy(block->data + block->size, chunk, bytes);
    block->size += bytes;
    return bytes;
}

// The two memory writers differ only in the name they log under.
std::size_t WriteMemoryCallback(char* chunk, std::size_t size, std::size_t count, void* userdata) noexcept {
    static_cast<MemoryBlock*>(userdata)->function = "WriteMemoryCallback";
    return appendToBlock(chunk, size, count, userdata);
}

std::size_t WriteMemoryCallbackPost(char* chunk, std::size_t size, std::size_t count, void* userdata) noexcept {
    static_cast<MemoryBlock*>(userdata)->function = "WriteMemoryCallbackPost";
    return appendToBlock(chunk, size, count, userdata);
}

// One file download: the target, the head of the answer as it arrives, and what the
// head decided.
struct FileTransfer {
    // The file receives the disk quota from the options; the throttle takes over the progress
    // function.
    FileTransfer(const std::wstring& path, const utility::DownloadOptions& options, ZKCurlDownloader::ProgressFunction progress)
        : file(path, options.diskQuota), throttle(std::move(progress)) {}
    utility::ResumableFile file;
    utility::HttpResponseHead head;
    bool writing = false;   // the head said: this body is (part of) the file
    bool complete = false;  // the head said: the file was whole already
    // Set by readHeader or by the file when they end the transfer themselves; when not ok(),
    // downloadFile reports it instead of mapping the CURLcode.
    utility::TransferFailure failure;
    CurlProgressThrottle throttle;
    // Polled in progressCallback; null means the transfer cannot be cancelled.
    const std::atomic<bool>* cancel = nullptr;
};

// Ends of a head decide what the body is; the heads of redirects that are followed and
// of interim answers are only read.
std::size_t readHeader(char* line, std::size_t size, std::size_t count, void* userdata) {
    // libcurl passes each header line separately, including the blank line that ends a head;
    // non-blank lines are only recorded, and the blank line triggers the decision below.
    auto* transfer = static_cast<FileTransfer*>(userdata);
    const std::size_t bytes = size * count;
    const std::string text(line, bytes);
    if (text != "\r\n" && text != "\n") {
        transfer->head.addLine(text);
        return bytes;
    }
    const int status = transfer->head.status;
    // Example: a followed 302 and then a 206 return here once, for the 302, and the 206 head is
    // the one that decides.
    if (status < 200 || (status >= 300 && status <= 399)) return bytes;
    // A 416 goes on to file.start together with 2xx, whose answer may be kComplete; writeFile then
    // discards the 416 body.
    const bool accepted = (status >= 200 && status <= 299) || status == 416;
    if (!accepted) {
        transfer->failure = utility::failureFromStatus(status, transfer->head.retryAfterSeconds);
        common::writeLog("ZKCurlDownloader::downloadFile", __LINE__, L"download refused, status %d", status);
        // Returning less than the line length makes libcurl abort with a write error; failure
        // already holds the status-based cause, which downloadFile prefers to the CURLcode.
        return 0;
    }
    // The file compares the head with its resume state and fills failure itself when it refuses.
    switch (transfer->file.start(transfer->head, transfer->failure)) {
        case utility::ResumableFile::Start::kWrite:
            transfer->writing = true;
            return bytes;
        case utility::ResumableFile::Start::kComplete:
            transfer->complete = true;
            return bytes;
        case utility::ResumableFile::Start::kRefused:
            break;
    }
    return 0;
}

// The noexcept entry handed to libcurl; answerCurl receives 0 as its fallback answer, the value
// that aborts the transfer.
std::size_t headerCallback(char* line, std::size_t size, std::size_t count, void* userdata) noexcept {
    return utility::answerCurl("ZKCurlDownloader::downloadFile", std::size_t{0},
                               [&] { return readHeader(line, size, count, userdata); });
}

std::size_t writeFile(char* chunk, std::size_t size, std::size_t count, void* userdata) {
    auto* transfer = static_cast<FileTransfer*>(userdata);
    const std::size_t bytes = size * count;
    // An overflowing size*count ends the transfer rather than writing a wrapped count.
    if (count != 0 && bytes / count != size) return 0;
    if (transfer->complete) return bytes;  // the body of a 416 is not part of the file
    // No accepted head decided this body, so there is nowhere to put it: returning 0 aborts.
    if (!transfer->writing) return 0;
    // A failed file write fills failure and aborts the transfer.
    return transfer->file.write(chunk, bytes, transfer->failure) ? bytes : 0;
}

std::size_t writeFileCallback(char* chunk, std::size_t size, std::size_t count, void* userdata) noexcept {
    return utility::answerCurl("ZKCurlDownloader::downloadFile", std::size_t{0},
                               [&] { return writeFile(chunk, size, count, userdata); });
}

int memoryProgressCallback(void* userdata, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept {
    const auto* block = static_cast<MemoryBlock*>(userdata);
    // Nonzero makes libcurl stop with CURLE_ABORTED_BY_CALLBACK, which failureFromCurl reports as
    // kCancelled.
    return block->cancel != nullptr && block->cancel->load() ? 1 : 0;
}

int progressCallback(void* userdata, curl_off_t total, curl_off_t downloaded, curl_off_t, curl_off_t) noexcept {
    auto* transfer = static_cast<FileTransfer*>(userdata);
    // Cancel is checked outside answerCurl, so it applies even if reporting fails.
    if (transfer->cancel != nullptr && transfer->cancel->load()) return 1;
    // The whole file's figures: what an earlier try kept counts as done.
    const curl_off_t kept = transfer->writing ? transfer->file.offset() : 0;
    // Example: 4,000 bytes kept from an earlier try and a 6,000-byte ranged answer with 1,500
    // received report 10,000 total and 5,500 done. answerCurl gets 1 as fallback, the value that
    // aborts the transfer.
    return utility::answerCurl("ZKCurlDownloader::downloadFile", 1, [&] {
        // total is 0 while libcurl does not know the length; passing 0.0 makes the throttle skip
        // the report.
        transfer->throttle.onProgress(total > 0 ? static_cast<double>(total + kept) : 0.0,
                                      static_cast<double>(downloaded + kept), GetTickCount());
        return 0;
    });
}

// Keeps the raw code in systemError and marks only network, timeout and server-side codes
// transient; certificate, cancel, redirect, protocol and other causes stay non-transient.
utility::TransferFailure failureFromCurl(CURLcode code, const utility::PeerCheck& check) {
    utility::TransferFailure failure;
    failure.systemError = static_cast<std::uint32_t>(code);
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
            failure.cause = utility::FailureCause::kNoNetwork;
            failure.transient = true;
            break;
        case CURLE_OPERATION_TIMEDOUT:
            failure.cause = utility::FailureCause::kStalled;
            failure.transient = true;
            break;
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            failure.cause = utility::FailureCause::kServerFailing;
            failure.transient = true;
            break;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
            failure.cause = utility::FailureCause::kCertificate;
            break;
        case CURLE_ABORTED_BY_CALLBACK:
            // Either the peer check refused the certificate or the transfer was cancelled.
            failure.cause = check.refused ? utility::FailureCause::kCertificate : utility::FailureCause::kCancelled;
            break;
        case CURLE_TOO_MANY_REDIRECTS:
        case CURLE_UNSUPPORTED_PROTOCOL:
            failure.cause = utility::FailureCause::kServerRefused;
            break;
        default:
            failure.cause = utility::FailureCause::kOther;
            break;
    }
    return failure;
}

// The options every operation sets: redirects followed, the peer verified, no connection
// kept for later, no signals.
void setCommonOptions(CURL* curl, const std::string& url, utility::PeerCheck& check) {
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Registers the peer check on the handle; check is read again after perform (failureFromCurl
    // looks at refused), so each caller keeps it on its stack beside the handle.
    utility::requireVerifiedPeer(curl, url, check);
    // Each handle serves one request and is then cleaned up, so no connection is kept.
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    // Without NOSIGNAL libcurl may use signals for name-resolution timeouts, which does not mix
    // with transfers on several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
}

// Shared tail of the two memory operations.
bool performIntoAnswer(CURL* curl, MemoryBlock& block, std::string& answer, const char* function) {
    // Without a cancel flag no progress callback is installed and libcurl's progress stays off.
    if (block.cancel != nullptr) {
        // A flag already set fails before any connection is made.
        if (block.cancel->load()) {
            common::writeLog(function, __LINE__, L"curl download error %s", L"cancelled");
            return false;
        }
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, memoryProgressCallback);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &block);
    }
    const CURLcode code = curl_easy_perform(curl);
    if (code != CURLE_OK) {
        common::writeLog(function, __LINE__, L"curl download error %s",
                         codec::fromAnsi(curl_easy_strerror(code)).c_str());
        return false;
    }
    common::writeLog(function, __LINE__, L"curl download sucess %d", static_cast<int>(block.size));
    // data is null when no body call arrived, giving an empty answer; on every failure above,
    // answer is left untouched.
    answer.assign(block.data ? block.data : "", block.size);
    return true;
}

}  // namespace

// Skips a near-zero total (unknown size) and any call within 1000 ms of the last report.
// lastReport_ advances even when no progress function is set.
void CurlProgressThrottle::onProgress(double total, double downloaded, DWORD now) {
    if (total > -0.1 && total < 0.1) return;
    // The DWORD subtraction stays right across a GetTickCount wrap: lastReport_ 0xFFFFFF00 and now
    // 0x00000100 give 512 ms, so the call is skipped.
    if (static_cast<DWORD>(now - lastReport_) <= 1000) return;
    lastReport_ = now;
    if (!progress_) return;
    int percent = static_cast<int>(downloaded / total * 100.0);
    // Example: 10,000 of 10,000 bytes gives 100, reported as 99.
    if (percent >= 100) percent = 99;
    progress_(percent, downloaded, total);
}

bool ZKCurlDownloader::downloadMemory(const std::string& url, std::string& answer,
                                      const std::list<std::string>& headers) {
    common::writeLog("ZKCurlDownloader::downloadMemory", __LINE__, L"ZKCurlDownloader::downloadMemory start");
    // Handle, block, header list and check are locals declared before perform, so all of them
    // outlive curl_easy_perform.
    EasyHandle curl(curl_easy_init());
    if (!curl) {
        common::writeLog("ZKCurlDownloader::downloadMemory", __LINE__, L"curl init error");
        return false;
    }
    MemoryBlock block;
    block.cancel = cancel_;
    HeaderList list = buildHeaders(kFormType, headers);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, WriteMemoryCallback);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &block);
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, list.get());
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, kMemoryTimeoutMs);
    utility::PeerCheck check;
    setCommonOptions(curl.get(), url, check);
    return performIntoAnswer(curl.get(), block, answer, "ZKCurlDownloader::downloadMemory");
}

bool ZKCurlDownloader::postRequest(const std::string& body, std::string& answer, const std::string& url,
                                   const std::list<std::string>& headers) {
    common::writeLog("ZKCurlDownloader::postRequest", __LINE__, L"ZKCurlDownloader::postRequest start");
    EasyHandle curl(curl_easy_init());
    if (!curl) {
        common::writeLog("ZKCurlDownloader::postRequest", __LINE__, L"curl init error");
        return false;
    }
    MemoryBlock block;
    block.cancel = cancel_;
    HeaderList list = buildHeaders(kJsonType, headers);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, WriteMemoryCallbackPost);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &block);
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, list.get());
    curl_easy_setopt(curl.get(), CURLOPT_POST, 1L);
    // libcurl does not copy POSTFIELDS, so body must stay alive until perform returns; the
    // explicit size also sends any zero bytes inside body.
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    // Whole-request limit, so a server that accepts the request and then stalls still ends this
    // call.
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, kPostTimeoutMs);
    utility::PeerCheck check;
    setCommonOptions(curl.get(), url, check);
    return performIntoAnswer(curl.get(), block, answer, "ZKCurlDownloader::postRequest");
}

bool ZKCurlDownloader::downloadFile(const std::wstring& path, const std::string& url, ProgressFunction progress) {
    return downloadFile(path, url, std::move(progress), utility::DownloadOptions());
}

bool ZKCurlDownloader::downloadFile(const std::wstring& path, const std::string& url, ProgressFunction progress,
                                    const utility::DownloadOptions& options) {
    common::writeLog("ZKCurlDownloader::downloadFile", __LINE__, L"ZKCurlDownloader::downloadfile start");
    // Reset first so that the early init failure below reports kOther, not the previous call's
    // cause.
    lastFailure_ = utility::TransferFailure();
    lastFailure_.cause = utility::FailureCause::kOther;
    EasyHandle curl(curl_easy_init());
    if (!curl) {
        common::writeLog("ZKCurlDownloader::downloadFile", __LINE__, L"curl init error");
        return false;
    }
    // Checked before the file is touched, so a cancelled call leaves an earlier partial file as it
    // was.
    if (cancelled()) {
        lastFailure_.cause = utility::FailureCause::kCancelled;
        common::writeLog("ZKCurlDownloader::downloadFile", __LINE__, L"curl download file error %s", L"cancelled");
        return false;
    }
    FileTransfer transfer(path, options, std::move(progress));
    transfer.cancel = cancel_;
    transfer.file.setSource(options.source);
    transfer.file.setKeepRecord(options.keepRecord);
    // A positive result is the byte to continue from and starts a range request below.
    const std::int64_t offset = transfer.file.prepare(options.resume);
    if (!transfer.file.open()) {
        const DWORD error = GetLastError();
        common::writeLog("ZKCurlDownloader::downloadFile", __LINE__, L"openfile error path : %s. %d", path.c_str(), error);
        // The open error is classified from GetLastError before anything else can overwrite it.
        lastFailure_ = utility::failureFromWinInet(error);
        return false;
    }
    HeaderList list;
    if (offset > 0) {
        // Example: offset 4096 gives the range "4096-", every byte from 4096 to the end. libcurl
        // copies option strings, so the temporary is enough.
        curl_easy_setopt(curl.get(), CURLOPT_RANGE, (std::to_string(offset) + "-").c_str());
        const std::string validator = transfer.file.ifRange();
        // A validator containing CR or LF is dropped, so it cannot add header lines of its own.
        if (!validator.empty() && validator.find_first_of("\r\n") == std::string::npos) {
            // If the append fails the list is null and the request goes out without If-Range.
            list.reset(curl_slist_append(nullptr, ("If-Range: " + validator).c_str()));
            curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, list.get());
        }
    }
    curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, headerCallback);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, static_cast<void*>(&transfer));
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, writeFileCallback);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, static_cast<void*>(&transfer));
    curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, kFileMaxRedirects);
    curl_easy_setopt(curl.get(), CURLOPT_MAX_RECV_SPEED_LARGE, kFileSpeedCap);
    // A download that delivers nothing useful for the stall window ends; without this a
    // silent server would hold the attempt for ever.
    if (options.stallMs != INFINITE) {
        // Example: stallMs 30000 gives 30 s below minBytesPerSecond before libcurl gives up;
        // anything under 1000 ms rounds up to 1 s.
        const long stallSeconds = static_cast<long>(std::max<DWORD>(options.stallMs / 1000, 1));
        curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(options.minBytesPerSecond));
        curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, stallSeconds);
        curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.stallMs));
    }
    // Progress is always on for files, since the callback carries both the reports and the cancel
    // check.
    curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, progressCallback);
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFODATA, &transfer);
    utility::PeerCheck check;
    setCommonOptions(curl.get(), url, check);
    // Files are the fallback when the web client failed, often on networks that cannot
    // reach the authorities' revocation services: an unanswered revocation query must not
    // fail it too. A certificate reported revoked still does; what a file is worth is
    // decided by its signature anyway (the installer) or the emulator (game packages).
    curl_easy_setopt(curl.get(), CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_REVOKE_BEST_EFFORT));
    const CURLcode code = curl_easy_perform(curl.get());
    if (code != CURLE_OK) {
        common::writeLog("ZKCurlDownloader::downloadFile", __LINE__, L"download error %s",
                         codec::fromUtf8(curl_easy_strerror(code)).c_str());
    }
    // Success needs a clean CURLcode and an accepted head; a perform that ended OK without any 2xx
    // or 416 head deciding is a failure.
    bool whole = code == CURLE_OK && (transfer.writing || transfer.complete);
    if (whole && !transfer.file.isWhole()) {
        // The answer ended before the file did (a part without a length, cut short).
        whole = false;
        transfer.failure.cause = utility::FailureCause::kServerFailing;
        transfer.failure.transient = true;
    }
    if (whole) {
        lastFailure_ = utility::TransferFailure();
        // Only a whole file reaches completed(); every other outcome just closes it.
        transfer.file.completed();
    } else {
        transfer.file.close();
        // A cause recorded by the head or the file wins, since their abort shows up in the
        // CURLcode only as a write error.
        lastFailure_ = !transfer.failure.ok() ? transfer.failure : failureFromCurl(code, check);
    }
    // Recorded after success and failure alike, so a caller can see that a failed try still added
    // bytes.
    lastFailure_.newBytes = transfer.file.newBytes();
    if (!whole) {
        common::writeLog("ZKCurlDownloader::downloadFile", __LINE__, L"curl download file error %s",
                         codec::fromAnsi(curl_easy_strerror(code)).c_str());
        return false;
    }
    common::writeLog("ZKCurlDownloader::downloadFile", __LINE__, L"curl download  file sucess");
    return true;
}
