/*
 * Exercises `CHttpClient` against the local test service reached through `testbed`. That service
 * serves generated bodies under "/gen/N", applies JSON rules that change status, headers, pacing
 * or connection behaviour, and keeps a journal of requests the tests inspect. `get` appends a body
 * to a string, while `download` writes to a file and reports chunks to an `IHttpDownloadSink`.
 * After a download, `lastDownloadError`, `lastDownloadErrorDetail` and `lastFailure` describe the
 * outcome. `ProgressLog` records every progress call and can refuse from a chosen call on, which
 * stops the transfer. The fixture resets the service's rules and journal before each test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Testbed.h"
#include "Transfer.h"
#include "net/CHttpClient.h"
#include "net/HttpSinks.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"

namespace {

using transfer_test::fileSize;
using transfer_test::generated;
using utility::CHttpClient;

// Prefixes the test service's base address and widens the result, because the client takes wide
// URLs.
std::wstring url(const std::string& path) { return testbed::wide(testbed::base() + path); }

// Records what a download reports; can refuse from a given call on.
class ProgressLog : public utility::IHttpDownloadSink {
public:
    bool onDownloadProgress(const char*, int length, std::int64_t received, std::int64_t total) override {
        lengths.push_back(length);
        lastReceived = received;
        totals.push_back(total);
        // The call count is compared after this call has been recorded. With `refuseAt` = 1 the
        // first call returns false; the default of 2^30 never refuses in practice.
        return static_cast<int>(lengths.size()) < refuseAt;
    }
    std::vector<int> lengths;
    std::vector<std::int64_t> totals;
    std::int64_t lastReceived = 0;
    int refuseAt = 1 << 30;
};

class HttpClient : public ::testing::Test {
protected:
    void SetUp() override { testbed::reset(); }
    CHttpClient client_;
    testing_support::TempDir dir_;
};

TEST_F(HttpClient, GetAppendsTheBodyAndSendsPathQueryAndFormType) {
    std::string answer = "prefix:";
    // `get` appends, so the pre-filled "prefix:" must still lead the answer.
    ASSERT_TRUE(client_.get(answer, url("/gen/100000?openid=abc&packageName=com.x")));
    EXPECT_EQ(answer, "prefix:" + generated(100000));
    const auto requests = testbed::requestsTo("/gen/100000");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].query, "openid=abc&packageName=com.x");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[0].header("Accept"), "*/*");
}

TEST_F(HttpClient, UpperCaseSchemeStillUsesTls) {
    std::string answer;
    // The scheme is spelled in capitals. The request only succeeds if the scheme is matched
    // without regard to case and the connection still uses TLS.
    ASSERT_TRUE(client_.get(answer, testbed::wide("HTTPS://127.0.0.1:" + std::to_string(testbed::port()) + "/gen/10")));
    EXPECT_EQ(answer, generated(10));
}

TEST_F(HttpClient, ErrorStatusFailsAndLeavesAnswerAndFileAlone) {
    testbed::rule(R"({"path":"/t/missing","status":404,"body":"gone away"})");
    std::string answer = "unchanged";
    // A failing `get` must not append the error page's body to the answer.
    EXPECT_FALSE(client_.get(answer, url("/t/missing")));
    EXPECT_EQ(answer, "unchanged");

    const std::wstring target = dir_.file(L"missing.bin");
    EXPECT_FALSE(client_.download(url("/t/missing"), target, nullptr));
    // An HTTP status failure is reported as -1, with the status itself as the detail. A file size
    // of -1 means the target was never created.
    EXPECT_EQ(client_.lastDownloadError(), -1);
    EXPECT_EQ(client_.lastDownloadErrorDetail(), 404);
    EXPECT_EQ(fileSize(target), -1);
}

TEST_F(HttpClient, DownloadReportsEveryChunkAndStoresNoError) {
    ProgressLog progress;
    const std::wstring target = dir_.file(L"whole.bin");
    ASSERT_TRUE(client_.download(url("/gen/1000000"), target, &progress));
    EXPECT_EQ(testing_support::readFile(target), generated(1000000));
    EXPECT_EQ(progress.lastReceived, 1000000);
    for (std::int64_t total : progress.totals) EXPECT_EQ(total, 1000000);
    // Chunks handed to the sink never exceed 32768 bytes, whatever the body size.
    for (int length : progress.lengths) EXPECT_LE(length, 32768);
    // After a successful download the error is 9999 and the detail is 0; callers compare against
    // these values, not against -1.
    EXPECT_EQ(client_.lastDownloadError(), 9999);
    EXPECT_EQ(client_.lastDownloadErrorDetail(), 0);
}

TEST_F(HttpClient, MissingSizeIsTakenAsTenMebibytes) {
    testbed::rule(R"({"path":"/gen/300000","no_length":true})");
    ProgressLog progress;
    const std::wstring target = dir_.file(L"nolength.bin");
    ASSERT_TRUE(client_.download(url("/gen/300000"), target, &progress));
    ASSERT_FALSE(progress.totals.empty());
    // 10485760 is 10 × 1024 × 1024. It is the total reported on every call when the response has
    // no Content-Length.
    for (std::int64_t total : progress.totals) EXPECT_EQ(total, 10485760);
    EXPECT_EQ(testing_support::readFile(target), generated(300000));
}

// 5000000001 does not fit in 32 bits, so the header's length must be parsed as a 64-bit value to
// match.
TEST_F(HttpClient, LengthAboveFourGibibytesIsReadWhole) {
    ProgressLog progress;
    progress.refuseAt = 1;  // the headers are what matters; stop at the first chunk
    // Slowly: a closed request may read on what is already there before letting go.
    testbed::rule(R"({"path":"/gen/5000000001","rate":200000})");
    utility::DownloadOptions options;
    // A quota of 1 TiB (2^40 bytes) keeps the disk-space check from refusing the 5 GB announced
    // size first.
    options.diskQuota = 1LL << 40;  // the file's room is not this test's question
    EXPECT_FALSE(client_.download(url("/gen/5000000001"), dir_.file(L"huge.bin"), &progress, options));
    ASSERT_EQ(progress.totals.size(), 1u);
    EXPECT_EQ(progress.totals[0], 5000000001LL);
    // A transfer ended by the sink's refusal is reported with the cause `kOther`.
    EXPECT_EQ(client_.lastFailure().cause, utility::FailureCause::kOther);
}

TEST_F(HttpClient, ProgressSinkRefusingTheFirstChunkStopsWithAnEmptyFile) {
    ProgressLog progress;
    progress.refuseAt = 1;
    const std::wstring target = dir_.file(L"refused.bin");
    EXPECT_FALSE(client_.download(url("/gen/500000"), target, &progress));
    EXPECT_EQ(progress.lengths.size(), 1u);
    // The target is created when the headers arrive, but the refused chunk is not written, so it
    // exists with size zero.
    EXPECT_EQ(fileSize(target), 0);
}

TEST_F(HttpClient, ResetInTheMiddleOfTheBodyFailsAndLeavesThePartialFile) {
    testbed::rule(R"({"path":"/gen/2000000","reset_after":600000})");
    const std::wstring target = dir_.file(L"reset.bin");
    EXPECT_FALSE(client_.download(url("/gen/2000000"), target, nullptr));
    const std::int64_t size = fileSize(target);
    EXPECT_GT(size, 0);
    EXPECT_LE(size, 600000);
    // The partial file must be an exact prefix of the generated body, no longer than the point
    // where the service reset the connection.
    EXPECT_EQ(testing_support::readFile(target), generated(static_cast<std::size_t>(size)));
}

TEST_F(HttpClient, CancelFromAnotherThreadEndsAStalledDownloadPromptly) {
    testbed::rule(R"({"path":"/gen/5000000","stall_after":200000,"stall_seconds":60})");
    ProgressLog progress;
    const std::wstring target = dir_.file(L"stalled.bin");
    std::atomic<bool> done{false};
    bool result = true;
    std::thread worker([&] {
        result = client_.download(url("/gen/5000000"), target, &progress);
        done = true;
    });
    // Wait until most of what the server sends has arrived and it has gone quiet.
    for (int i = 0; i < 300 && fileSize(target) < 150000; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const bool endedBeforeCancel = done;
    const auto cancelled = std::chrono::steady_clock::now();
    client_.cancel();
    // This waits up to 200 × 50 ms = 10 s after `cancel()`. The stall lasts 60 s, so ending within
    // that window shows the cancel broke the blocked read.
    for (int i = 0; i < 200 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto waited = std::chrono::steady_clock::now() - cancelled;
    const bool endedAfterCancel = done;
    worker.join();
    EXPECT_FALSE(endedBeforeCancel) << "the stall did not hold the download";
    EXPECT_TRUE(endedAfterCancel) << "still blocked 10 s after cancel (the server stalls for 60 s)";
    EXPECT_FALSE(result);
    EXPECT_LT(waited, std::chrono::seconds(10));
    EXPECT_GT(fileSize(target), 0);
    // Nothing past the 200000 bytes sent before the stall can have been written.
    EXPECT_LE(fileSize(target), 200000);

    // The cancel flag is not cleared by the failed download, so the next `get` fails at once as
    // well.
    std::string answer = "unchanged";  // a cancelled client stays cancelled
    EXPECT_FALSE(client_.get(answer, url("/gen/10")));
    EXPECT_EQ(answer, "unchanged");
}

TEST_F(HttpClient, CancelBeforeGetRefusesTheFirstChunk) {
    client_.cancel();
    std::string answer;
    // The answer stays empty, because the first chunk is refused before anything is appended.
    EXPECT_FALSE(client_.get(answer, url("/gen/10")));
    EXPECT_EQ(answer, "");
}

TEST_F(HttpClient, PeerMustShowATrustedCertificateForTheHostItNames) {
    // A trusted certificate for another host, then one for this host from an untrusted root.
    for (const bool untrustedRoot : {false, true}) {
        testbed::reset();
        if (untrustedRoot) testbed::untrustedSecondListener();
        utility::CHttpClient client;
        std::string answer = "unchanged";
        EXPECT_FALSE(client.get(answer, testbed::wide(testbed::wrongHostBase() + "/gen/10"))) << untrustedRoot;
        EXPECT_EQ(answer, "unchanged");
        EXPECT_FALSE(client.download(testbed::wide(testbed::wrongHostBase() + "/gen/10"), dir_.file(L"wrong.bin"),
                                     nullptr))
            << untrustedRoot;
        // A refused certificate is reported at the request stage, with a nonzero detail code.
        EXPECT_EQ(client.lastDownloadError(), CHttpClient::kStageRequest) << untrustedRoot;
        EXPECT_NE(client.lastDownloadErrorDetail(), 0);
        for (const auto& request : testbed::journal()) {
            // Journal entries with no method are connections that never sent a request. Only those
            // may come from the "wrong-host" listener.
            if (!request.method.empty()) {
                EXPECT_NE(request.listener, "wrong-host") << request.path << " " << untrustedRoot;
            }
        }
    }

    std::string answer = "unchanged";
    // The fixture's own client, never pointed at a bad host, still works, so the failures above
    // are tied to the peer and not to lasting client state.
    EXPECT_TRUE(client_.get(answer, url("/gen/10")));
    EXPECT_EQ(answer, "unchanged" + generated(10));
}

TEST(HttpDownload2FileSink, KeepsTheFirstErrorAndRefusesFilesItCannotCreate) {
    testing_support::TempDir dir;
    utility::CHttpDownload2FileSink rejected(dir.file(L"a.bin"), nullptr, nullptr);
    EXPECT_FALSE(rejected.onHttpRecvHeader(100, 503));
    // The sink keeps the first error. The later 404 does not replace the 503 detail.
    EXPECT_FALSE(rejected.onHttpRecvHeader(100, 404));
    EXPECT_EQ(rejected.errorCode(), -1);
    EXPECT_EQ(rejected.errorDetail(), 503);

    utility::CHttpDownload2FileSink uncreatable(dir.file(L"no\\such\\b.bin"), nullptr, nullptr);
    EXPECT_FALSE(uncreatable.onHttpRecvHeader(100, 200));
    // -2 marks a file that could not be created, with the Windows error code as the detail. The
    // missing folders give `ERROR_PATH_NOT_FOUND`.
    EXPECT_EQ(uncreatable.errorCode(), -2);
    EXPECT_EQ(uncreatable.errorDetail(), ERROR_PATH_NOT_FOUND);
}

}  // namespace
