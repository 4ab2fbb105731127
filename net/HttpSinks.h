// The two sinks of CHttpClient: the body into a string, or into a file with progress.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "net/CHttpClient.h"
#include "net/ResumableFile.h"

namespace utility {

class CHttpDownload2MemSink : public CHttpClient::IHttpClientSink {
public:
    CHttpDownload2MemSink(std::string& target, const WorkerThread* cancellation)
        : target_(target), cancellation_(cancellation) {}
    void onHttpError(int, DWORD) override {}
    bool onHttpRecvHeader(std::int64_t contentLength, int status) override;
    bool onHttpRecvData(const char* data, int length) override;
    void onHttpComplete() override {}

private:
    std::string& target_;
    const WorkerThread* cancellation_;
};

// The body into a file. Bytes an earlier try left (with their resume record) are
// continued: the request asks for the rest, and the progress sink sees the whole file's
// figures.
class CHttpDownload2FileSink : public CHttpClient::IHttpClientSink {
public:
    static constexpr int kNoError = 9999;
    static constexpr int kStatusRejected = -1;
    static constexpr int kFileNotCreated = -2;
    static constexpr std::int64_t kUnknownTotal = 10485760;  // assumed when no size is sent

    CHttpDownload2FileSink(std::wstring path, const WorkerThread* cancellation, IHttpDownloadSink* progress,
                           const DownloadOptions& options = DownloadOptions());
    void onHttpError(int stage, DWORD error) override;
    bool onHttpRecvHeader(std::int64_t contentLength, int status) override;
    bool onHttpRecvData(const char* data, int length) override;
    void onHttpComplete() override { file_.close(); }
    // The transfer succeeded: the file is whole and its resume record goes.
    void completed() { file_.completed(); }
    // Every byte of the file arrived (a part that ended early is not a whole file).
    bool whole() const { return file_.isWhole(); }
    std::wstring extraRequestHeaders() override;
    void onHttpHead(const HttpResponseHead& head) override { head_ = head; }

    int errorCode() const { return errorCode_; }
    int errorDetail() const { return errorDetail_; }
    std::int64_t received() const { return received_; }
    std::int64_t total() const { return total_; }
    const TransferFailure& failure() const { return failure_; }
    std::int64_t newBytes() const { return file_.newBytes(); }

private:
    ResumableFile file_;
    const WorkerThread* cancellation_;
    IHttpDownloadSink* progress_;
    HttpResponseHead head_;
    bool complete_ = false;  // the range asked for nothing more: the file is whole
    std::int64_t received_ = 0;
    std::int64_t total_ = 0;
    int errorCode_ = kNoError;
    int errorDetail_ = 0;
    TransferFailure failure_;
};

}  // namespace utility
