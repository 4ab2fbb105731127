/*
 * Two CHttpClient sinks. The memory sink appends the body of a 2xx answer to a caller's string.
 * The file sink writes through ResumableFile: it prepares the file when built, asks for the rest
 * of the file through extraRequestHeaders, and lets the response head decide whether to write,
 * treat the file as whole or stop. It keeps the first error both as codes and as a
 * TransferFailure.
 */
#include "net/HttpSinks.h"

#include "platform/Log.h"

namespace utility {

bool CHttpDownload2MemSink::onHttpRecvHeader(std::int64_t, int status) {
    return status >= 200 && status <= 299;
}

bool CHttpDownload2MemSink::onHttpRecvData(const char* data, int length) {
    if (cancellation_ && cancellation_->isStopRequested()) return false;
    target_.append(data, static_cast<std::size_t>(length));
    return true;
}

CHttpDownload2FileSink::CHttpDownload2FileSink(std::wstring path, const WorkerThread* cancellation,
                                               IHttpDownloadSink* progress, const DownloadOptions& options)
    : file_(std::move(path), options.diskQuota), cancellation_(cancellation), progress_(progress) {
    file_.setSource(options.source);
    file_.setKeepRecord(options.keepRecord);
    // The file is prepared here, before the request, so that extraRequestHeaders already knows how
    // many bytes are kept.
    file_.prepare(options.resume);
}

std::wstring CHttpDownload2FileSink::extraRequestHeaders() {
    if (file_.offset() <= 0) return {};
    // With 4096 bytes kept this asks for "bytes=4096-". An If-Range validator lets a file that has
    // changed come back whole instead of as a part.
    std::wstring lines = L"Range: " + std::wstring(L"bytes=") + std::to_wstring(file_.offset()) + L"-";
    const std::string validator = file_.ifRange();
    // Validators are ASCII by their grammar; anything else is not sent.
    bool ascii = !validator.empty();
    for (char c : validator) ascii = ascii && c >= 0x20 && c < 0x7F;
    if (ascii) lines += L"\r\nIf-Range: " + std::wstring(validator.begin(), validator.end());
    return lines;
}

void CHttpDownload2FileSink::onHttpError(int stage, DWORD error) {
    file_.close();
    common::writeLog("utility::CHttpDownload2FileSink::onHttpError", __LINE__, L"onHttpErro %d, %d", stage,
                     static_cast<int>(error));
    // Only the first error's stage and code are kept, and likewise only the first failure.
    if (errorCode_ == kNoError) {
        errorCode_ = stage;
        errorDetail_ = static_cast<int>(error);
    }
    if (failure_.ok()) failure_ = failureFromWinInet(error);
}

bool CHttpDownload2FileSink::onHttpRecvHeader(std::int64_t contentLength, int status) {
    // head_ may already hold the validators, range and Retry-After from onHttpHead; only the
    // status and length are set here.
    head_.status = status;
    head_.contentLength = contentLength;
    // 416 is the answer to a range past the end: the file may be whole already.
    if ((status < 200 || status > 299) && status != 416) {
        common::writeLog("utility::CHttpDownload2FileSink::onHttpRecvHeader", __LINE__, L"onHttpErro status = %d",
                         status);
        if (errorDetail_ == 0) {
            errorCode_ = kStatusRejected;
            errorDetail_ = status;
        }
        if (failure_.ok()) failure_ = failureFromStatus(status, head_.retryAfterSeconds);
        return false;
    }
    TransferFailure failure;
    switch (file_.start(head_, failure)) {
        case ResumableFile::Start::kWrite:
            break;
        case ResumableFile::Start::kComplete:
            complete_ = true;
            file_.completed();
            break;
        case ResumableFile::Start::kRefused:
            // Started over (another file or part was sent), no room, or no file.
            if (failure.cause != FailureCause::kServerFailing && failure.cause != FailureCause::kDiskFull) {
                common::writeLog("utility::CHttpDownload2FileSink::onHttpRecvHeader", __LINE__,
                                 L"onHttpErro create file error  %d", static_cast<int>(failure.systemError));
                errorCode_ = kFileNotCreated;
                errorDetail_ = static_cast<int>(failure.systemError);
            }
            if (failure_.ok()) failure_ = failure;
            return false;
    }
    total_ = file_.total() > 0 ? file_.total() : kUnknownTotal;
    // Counting from the kept bytes makes progress speak of the whole file: with 4000 bytes kept, a
    // first chunk of 1000 reports 5000.
    received_ = file_.size();
    return true;
}

bool CHttpDownload2FileSink::onHttpRecvData(const char* data, int length) {
    if (cancellation_ && cancellation_->isStopRequested()) return false;
    // Returning true lets the transfer end normally while nothing is written.
    if (complete_) return true;  // the body of a 416 is not part of the file
    received_ += length;
    if (progress_ && !progress_->onDownloadProgress(data, length, received_, total_)) return false;
    return file_.write(data, static_cast<std::size_t>(length), failure_);
}

}  // namespace utility
