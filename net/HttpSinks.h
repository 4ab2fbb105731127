// The two sinks of CHttpClient: the body into a string, or into a file with progress.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "net/CHttpClient.h"
#include "platform/OwnedHandle.h"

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

class CHttpDownload2FileSink : public CHttpClient::IHttpClientSink {
public:
    static constexpr int kNoError = 9999;
    static constexpr int kStatusRejected = -1;
    static constexpr int kFileNotCreated = -2;
    static constexpr std::int64_t kUnknownTotal = 10485760;  // assumed when no size is sent

    CHttpDownload2FileSink(std::wstring path, const WorkerThread* cancellation, IHttpDownloadSink* progress)
        : path_(std::move(path)), cancellation_(cancellation), progress_(progress) {}
    void onHttpError(int stage, DWORD error) override;
    bool onHttpRecvHeader(std::int64_t contentLength, int status) override;
    bool onHttpRecvData(const char* data, int length) override;
    void onHttpComplete() override { file_.reset(); }

    int errorCode() const { return errorCode_; }
    int errorDetail() const { return errorDetail_; }
    std::int64_t received() const { return received_; }
    std::int64_t total() const { return total_; }

private:
    OwnedHandle file_;
    std::wstring path_;
    const WorkerThread* cancellation_;
    IHttpDownloadSink* progress_;
    std::int64_t received_ = 0;
    std::int64_t total_ = 0;
    int errorCode_ = kNoError;
    int errorDetail_ = 0;
};

}  // namespace utility
