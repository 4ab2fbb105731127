/*
 * Tests the libcurl-based downloader against a local test server whose per-path rules set status,
 * body, rate, redirects, mid-body resets, missing length and TLS listeners, and whose journal
 * records the requests it received. Each fixture test resets the server first and gets its own
 * downloader and temporary folder. The tests cover memory downloads, posts and file downloads:
 * what the server receives, how errors, redirects and certificate failures are reported through
 * lastFailure, what is left on disk, and how progress reaches the caller through
 * CurlProgressThrottle.
 */
#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <stdexcept>
#include <string>
#include <vector>

#include "Testbed.h"
#include "Transfer.h"
#include "net/ZKCurlDownloader.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"

namespace {

using transfer_test::fileSize;
using transfer_test::generated;

// gtest builds a new fixture for every test, so curl_ and dir_ never carry state between tests;
// SetUp resets the server so rules from earlier tests do not apply.
class CurlDownloader : public ::testing::Test {
protected:
    void SetUp() override { testbed::reset(); }
    ZKCurlDownloader curl_;
    testing_support::TempDir dir_;
};

// A total of 0 or 0.05 counts as unknown; the first known total reports at once (250 of 1000 is
// 25); later reports need more than 1000 ms since the last, so 6000 is dropped and 6001 gives 60;
// a complete download reports 99 each time.
TEST(CurlProgressThrottle, ReportsAtMostOncePerSecondAndNever100) {
    struct Call {
        double total, downloaded;
        DWORD now;
        int expectedPercent;  // -1: not passed on
    };
    const Call calls[] = {
        {0.0, 500.0, 5000, -1},       // size unknown
        {0.05, 500.0, 5000, -1},      // still "unknown"
        {1000.0, 250.0, 5000, 25},    // first known total: at once
        {1000.0, 400.0, 5400, -1},    // 400 ms later
        {1000.0, 500.0, 6000, -1},    // exactly 1000 ms: not yet
        {1000.0, 600.0, 6001, 60},
        {1000.0, 1000.0, 7500, 99},   // complete: 99, never 100
        {1000.0, 1000.0, 9000, 99},
    };
    std::vector<int> seen;
    CurlProgressThrottle throttle([&seen](int percent, double, double) { seen.push_back(percent); });
    std::vector<int> expected;
    for (const Call& call : calls) {
        throttle.onProgress(call.total, call.downloaded, call.now);
        if (call.expectedPercent >= 0) expected.push_back(call.expectedPercent);
    }
    EXPECT_EQ(seen, expected);

    CurlProgressThrottle empty(nullptr);  // no function: nothing to call, nothing breaks
    empty.onProgress(10.0, 5.0, 5000);
}

// A 404 that carries a body still makes downloadMemory return true, with answer replaced by that
// body.
TEST_F(CurlDownloader, ErrorStatusWithABodyIsASuccessCarryingTheBody) {
    testbed::rule(R"({"path":"/t/missing","status":404,"body":"gone away"})");
    std::string answer = "before";
    ASSERT_TRUE(curl_.downloadMemory(testbed::base() + "/t/missing", answer));
    EXPECT_EQ(answer, "gone away");
}

// The query reaches the server intact, the form content type is sent even on a GET, caller headers
// pass through, and User-Agent arrives empty or absent.
TEST_F(CurlDownloader, MemoryDownloadSendsTheFormTypeAndTheCallersHeaders) {
    std::string answer;
    ASSERT_TRUE(curl_.downloadMemory(testbed::base() + "/gen/70000?q=1", answer, {"X-One: 1", "X-Two: 2"}));
    EXPECT_EQ(answer, generated(70000));
    const auto requests = testbed::requestsTo("/gen/70000");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].query, "q=1");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[0].header("X-One"), "1");
    EXPECT_EQ(requests[0].header("User-Agent"), "");
}

TEST_F(CurlDownloader, PostArrivesAsExactlyTheUtf8BytesSent) {
    // CJK, accented Latin and an emoji give multi-byte and four-byte UTF-8, which the server must
    // receive byte for byte.
    const std::string body = u8R"([{"eventKey":"启动","name":"Velmarök ✓ 🎮"}])";
    std::string answer;
    ASSERT_TRUE(curl_.postRequest(body, answer, testbed::base() + "/collection/biz/upload",
                                  {"timestamp: 1", "signature: abc"}));
    EXPECT_EQ(answer, R"({"code":0,"msg":"ok"})");
    const auto requests = testbed::requestsTo("/collection/biz/upload");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body, body);
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json;charset=UTF-8");
    EXPECT_EQ(requests[0].header("timestamp"), "1");
    EXPECT_EQ(requests[0].header("signature"), "abc");
}

TEST_F(CurlDownloader, FileDownloadWithoutSizeNeverReportsProgressAndSucceeds) {
    // With no length sent, the total stays unknown, so the throttle never reports, yet the file
    // must be complete.
    testbed::rule(R"({"path":"/gen/300000","no_length":true})");
    const std::wstring target = dir_.file(L"nolength.bin");
    int calls = 0;
    ASSERT_TRUE(curl_.downloadFile(target, testbed::base() + "/gen/300000", [&calls](int, double, double) { ++calls; }));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(testing_support::readFile(target), generated(300000));
}

TEST_F(CurlDownloader, SlowFileDownloadReportsBelow100AboutOncePerSecond) {
    // At 200000 bytes a second the file takes about three seconds, so at one report a second two
    // to five reports are expected.
    testbed::rule(R"({"path":"/gen/600000","rate":200000})");  // about three seconds
    const std::wstring target = dir_.file(L"slow.bin");
    std::vector<int> percents;
    ASSERT_TRUE(curl_.downloadFile(target, testbed::base() + "/gen/600000",
                                   [&percents](int percent, double done, double total) {
                                       EXPECT_EQ(total, 600000.0);
                                       EXPECT_LE(done, total);
                                       percents.push_back(percent);
                                   }));
    ASSERT_GE(percents.size(), 2u);
    EXPECT_LE(percents.size(), 5u);
    for (int percent : percents) EXPECT_LT(percent, 100);
    EXPECT_EQ(fileSize(target), 600000);
}

TEST_F(CurlDownloader, ProgressFunctionThatThrowsFailsTheDownloadInsteadOfEndingTheProcess) {
    // libcurl's frames cannot pass an exception: the throw has to stop at the callback.
    testbed::rule(R"({"path":"/gen/300000","rate":1000000})");
    // Both a std::exception and a plain int are thrown, so the callback boundary must stop any
    // type.
    const std::function<void()> throws[] = {[] { throw std::runtime_error("progress failed"); },
                                            [] { throw 7; }};
    for (const auto& fail : throws) {
        const std::wstring target = dir_.file(L"throws.bin");
        EXPECT_FALSE(curl_.downloadFile(target, testbed::base() + "/gen/300000",
                                        [&fail](int, double, double) { fail(); }));
        EXPECT_FALSE(curl_.lastFailure().ok());
    }
    // After the failed downloads the same downloader must still serve a new request.
    std::string answer;
    EXPECT_TRUE(curl_.downloadMemory(testbed::base() + "/gen/10", answer));
    EXPECT_EQ(answer, generated(10));
}

TEST_F(CurlDownloader, RedirectChainsOfFiveAndSixHops) {
    testbed::rule(R"({"path":"/gen/5000","redirects":5})");
    const std::wstring five = dir_.file(L"five.bin");
    EXPECT_TRUE(curl_.downloadFile(five, testbed::base() + "/gen/5000", nullptr));
    EXPECT_EQ(testing_support::readFile(five), generated(5000));

    testbed::rule(R"({"path":"/gen/6000","redirects":6})");
    // The sixth hop fails a file download, while downloadMemory follows the same six-hop chain, so
    // the two calls allow different numbers of redirects.
    EXPECT_FALSE(curl_.downloadFile(dir_.file(L"six.bin"), testbed::base() + "/gen/6000", nullptr));
    std::string answer;
    EXPECT_TRUE(curl_.downloadMemory(testbed::base() + "/gen/6000", answer));
    EXPECT_EQ(answer, generated(6000));
}

TEST_F(CurlDownloader, HttpsNeverContinuesInPlainText) {
    // The control port speaks plain HTTP: a redirect there from https is refused.
    const std::string plain = "http://127.0.0.1:" + std::to_string(testbed::port() + 2) + "/health";
    testbed::rule(R"({"path":"/gen/7000","location":")" + plain + R"("})");
    std::string answer = "unchanged";
    EXPECT_FALSE(curl_.downloadMemory(testbed::base() + "/gen/7000", answer));
    EXPECT_EQ(answer, "unchanged");
    // The refusal is reported as kServerRefused, and the target is left empty or absent, which
    // fileSize shows as at most 0.
    EXPECT_FALSE(curl_.downloadFile(dir_.file(L"plain.bin"), testbed::base() + "/gen/7000", nullptr));
    EXPECT_EQ(curl_.lastFailure().cause, utility::FailureCause::kServerRefused);
    EXPECT_LE(fileSize(dir_.file(L"plain.bin")), 0);
    // A plain address stays allowed to redirect.
    EXPECT_TRUE(curl_.downloadMemory(plain, answer));
}

TEST_F(CurlDownloader, ErrorStatusIsNotWrittenIntoTheFile) {
    // The 503 body must not reach the target: the file stays at zero bytes and lastFailure keeps
    // the status, marked transient.
    testbed::rule(R"({"path":"/gen/8000","status":503,"body":"busy, come back later"})");
    const std::wstring target = dir_.file(L"busy.bin");
    EXPECT_FALSE(curl_.downloadFile(target, testbed::base() + "/gen/8000", nullptr));
    EXPECT_EQ(fileSize(target), 0);
    EXPECT_EQ(curl_.lastFailure().status, 503);
    EXPECT_TRUE(curl_.lastFailure().transient);
}

TEST_F(CurlDownloader, ResetInTheMiddleOfTheBodyFailsAndLeavesThePartialFile) {
    // The server drops the connection after 600000 bytes; the file must hold a prefix that matches
    // the generated body byte for byte.
    testbed::rule(R"({"path":"/gen/2000000","reset_after":600000})");
    const std::wstring target = dir_.file(L"reset.bin");
    EXPECT_FALSE(curl_.downloadFile(target, testbed::base() + "/gen/2000000", nullptr));
    const std::int64_t size = fileSize(target);
    EXPECT_GT(size, 0);
    EXPECT_LE(size, 600000);
    EXPECT_EQ(testing_support::readFile(target), generated(static_cast<std::size_t>(size)));

    std::string answer = "unchanged";
    testbed::rule(R"({"path":"/gen/2000000","reset_after":600000})");
    // A memory download that fails leaves answer untouched.
    EXPECT_FALSE(curl_.downloadMemory(testbed::base() + "/gen/2000000", answer));
    EXPECT_EQ(answer, "unchanged");
}

TEST_F(CurlDownloader, FileInAMissingFolderFailsBeforeAnyRequest) {
    // A target whose folder does not exist fails the call before the server sees any request for
    // the path.
    EXPECT_FALSE(curl_.downloadFile(dir_.file(L"no\\such\\folder.bin"), testbed::base() + "/gen/10", nullptr));
    EXPECT_TRUE(testbed::requestsTo("/gen/10").empty());
}

TEST_F(CurlDownloader, PeerMustShowATrustedCertificateForTheHostItNames) {
    // A trusted certificate for another host, then one for this host from an untrusted root.
    for (const bool untrustedRoot : {false, true}) {
        testbed::reset();
        if (untrustedRoot) testbed::untrustedSecondListener();
        std::string answer = "unchanged";
        EXPECT_FALSE(curl_.downloadMemory(testbed::wrongHostBase() + "/gen/10", answer)) << untrustedRoot;
        EXPECT_FALSE(curl_.postRequest("[]", answer, testbed::wrongHostBase() + "/collection/biz/upload"))
            << untrustedRoot;
        EXPECT_FALSE(curl_.downloadFile(dir_.file(L"wrong.bin"), testbed::wrongHostBase() + "/gen/10", nullptr))
            << untrustedRoot;
        EXPECT_EQ(answer, "unchanged");
        // For each of the three calls, no request with a method may have reached the wrong-host
        // listener.
        for (const auto& request : testbed::journal()) {
            if (!request.method.empty()) {
                EXPECT_NE(request.listener, "wrong-host") << request.path << " " << untrustedRoot;
            }
        }
    }

    std::string answer;
    // After the refusals, the same downloader still fetches from the host its certificate names.
    EXPECT_TRUE(curl_.downloadMemory(testbed::base() + "/gen/10", answer));
    EXPECT_EQ(answer, generated(10));
}

}  // namespace
