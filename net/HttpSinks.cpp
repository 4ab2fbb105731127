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

void CHttpDownload2FileSink::onHttpError(int stage, DWORD error) {
    file_.reset();
    common::writeLog("utility::CHttpDownload2FileSink::onHttpError", __LINE__, L"onHttpErro %d, %d", stage,
                     static_cast<int>(error));
    if (errorCode_ == kNoError) {
        errorCode_ = stage;
        errorDetail_ = static_cast<int>(error);
    }
}

bool CHttpDownload2FileSink::onHttpRecvHeader(std::int64_t contentLength, int status) {
    if (status < 200 || status > 299) {
        common::writeLog("utility::CHttpDownload2FileSink::onHttpRecvHeader", __LINE__, L"onHttpErro status = %d",
                         status);
        if (errorDetail_ == 0) {
            errorCode_ = kStatusRejected;
            errorDetail_ = status;
        }
        return false;
    }
    total_ = contentLength > 0 ? contentLength : kUnknownTotal;
    received_ = 0;
    file_.reset(CreateFileW(path_.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file_) {
        const DWORD error = GetLastError();
        common::writeLog("utility::CHttpDownload2FileSink::onHttpRecvHeader", __LINE__,
                         L"onHttpErro create file error  %d", static_cast<int>(error));
        errorCode_ = kFileNotCreated;
        errorDetail_ = static_cast<int>(error);
        return false;
    }
    return true;
}

bool CHttpDownload2FileSink::onHttpRecvData(const char* data, int length) {
    if (cancellation_ && cancellation_->isStopRequested()) return false;
    received_ += length;
    if (progress_ && !progress_->onDownloadProgress(data, length, received_, total_)) return false;
    DWORD written = 0;
    return file_ && WriteFile(file_.get(), data, static_cast<DWORD>(length), &written, nullptr) &&
           written == static_cast<DWORD>(length);
}

}  // namespace utility
