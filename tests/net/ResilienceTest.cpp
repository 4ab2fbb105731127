// Downloads on a bad network: the fault matrix through both clients against the test
// service, and the pieces behind it (response heads, the retry policy, the rate).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "Testbed.h"
#include "Transfer.h"
#include "net/FileFetch.h"
#include "net/HttpResponseHead.h"
#include "net/PatientDownload.h"
#include "net/ResumableFile.h"
#include "net/RetryPolicy.h"
#include "net/TransferRate.h"
#include "support/FileBytes.h"
#include "platform/UFile.h"
#include "support/TempDir.h"

namespace {

using transfer_test::fileSize;
using transfer_test::generated;
using utility::DownloadOptions;
using utility::FailureCause;
using utility::TransferFailure;

TEST(HttpResponseHead, ReadsStatusSizesRangeValidatorsAndRetryAfter) {
    utility::HttpResponseHead head;
    for (const char* line : {"HTTP/1.1 302 Found", "Location: /x", "ETag: \"redirect\"", "HTTP/1.1 206 Partial Content",
                             "content-length: 900", "Content-Range: bytes 100-999/5000000000", "ETag: \"g-1\"",
                             "Last-Modified: Mon, 01 Jan 2024 00:00:00 GMT", "Retry-After: 7", "X-Other: 1"}) {
        head.addLine(std::string(line) + "\r\n");
    }
    EXPECT_EQ(head.status, 206);
    EXPECT_EQ(head.contentLength, 900);
    EXPECT_EQ(head.rangeStart, 100);
    EXPECT_EQ(head.rangeEnd, 999);
    EXPECT_EQ(head.fileSize(), 5000000000LL);  // above 4 GiB
    EXPECT_EQ(head.etag, "\"g-1\"");            // the redirect's head was forgotten
    EXPECT_EQ(head.lastModified, "Mon, 01 Jan 2024 00:00:00 GMT");
    EXPECT_EQ(head.retryAfterSeconds, 7);

    utility::HttpResponseHead refused;
    for (const char* line : {"HTTP/1.1 416 Range Not Satisfiable", "Content-Range: bytes */1000",
                             "Content-Length: x12", "Retry-After: Wed, 21 Oct 2015 07:28:00 GMT",
                             "ETag: \"a\"\nsize=1", "Last-Modified: x\r\nsize=1"}) {
        refused.addLine(line);
    }
    EXPECT_EQ(refused.fileSize(), 1000);
    EXPECT_EQ(refused.rangeStart, -1);
    EXPECT_EQ(refused.contentLength, -1);
    EXPECT_EQ(refused.retryAfterSeconds, 0);  // a date in the past: at once
    // A validator with a line break would add a line to the resume record.
    EXPECT_EQ(refused.etag, "");
    EXPECT_EQ(refused.lastModified, "");

    // A date counts from the answer's own Date, whatever the local clock says and in
    // whichever order the two lines come.
    const std::vector<std::vector<const char*>> orders = {
        {"Date: Mon, 01 Jan 2024 00:00:00 GMT", "Retry-After: Mon, 01 Jan 2024 00:00:30 GMT"},
        {"Retry-After: Mon, 01 Jan 2024 00:00:30 GMT", "Date: Mon, 01 Jan 2024 00:00:00 GMT"},
    };
    for (const auto& lines : orders) {
        utility::HttpResponseHead busy;
        busy.addLine("HTTP/1.1 503 Service Unavailable");
        for (const char* line : lines) busy.addLine(line);
        EXPECT_EQ(busy.retryAfterSeconds, 30) << lines[0];
    }
}

TEST(RetryPolicy, TriesTransientFailuresAgainWithGrowingJitteredPausesWithinAMinute) {
    auto failure = [](FailureCause cause, bool transient, std::int64_t newBytes = 0, int retryAfter = -1) {
        TransferFailure f;
        f.cause = cause;
        f.transient = transient;
        f.newBytes = newBytes;
        f.retryAfterSeconds = retryAfter;
        return f;
    };
    std::vector<DWORD> ceilings;
    utility::RetryPolicy policy({}, [&ceilings](DWORD ceiling) {
        ceilings.push_back(ceiling);
        return ceiling / 2;
    });
    DWORD pause = 0;
    // Final failures are never tried again.
    for (FailureCause cause : {FailureCause::kServerRefused, FailureCause::kCertificate, FailureCause::kDiskFull}) {
        EXPECT_FALSE(policy.nextPause(failure(cause, false), pause));
    }
    EXPECT_FALSE(policy.nextPause(TransferFailure(), pause));
    // Three tries more without progress: ceilings 1 s, 2 s, then the attempt ends.
    ASSERT_TRUE(policy.nextPause(failure(FailureCause::kServerFailing, true), pause));
    EXPECT_EQ(pause, 500u);
    ASSERT_TRUE(policy.nextPause(failure(FailureCause::kNoNetwork, true), pause));
    EXPECT_EQ(pause, 1000u);
    // A try that brought bytes starts the growth again; Retry-After is taken as asked.
    ASSERT_TRUE(policy.nextPause(failure(FailureCause::kServerFailing, true, 100000), pause));
    EXPECT_EQ(pause, 500u);
    ASSERT_TRUE(policy.nextPause(failure(FailureCause::kServerFailing, true, 0, 3), pause));
    EXPECT_EQ(pause, 3000u);
    EXPECT_EQ(ceilings, (std::vector<DWORD>{1000, 2000, 1000}));
    ASSERT_TRUE(policy.nextPause(failure(FailureCause::kStalled, true), pause));
    EXPECT_FALSE(policy.nextPause(failure(FailureCause::kStalled, true), pause));
    EXPECT_EQ(policy.pausedMs(), 500u + 1000u + 500u + 3000u + 2000u);

    // A Retry-After beyond the minute, or pauses that would pass it, end the attempt.
    utility::RetryLimits unbounded;
    unbounded.mostTries = 1000;
    utility::RetryPolicy patient(unbounded, [](DWORD ceiling) { return ceiling; });
    EXPECT_FALSE(patient.nextPause(failure(FailureCause::kServerFailing, true, 0, 61), pause));
    DWORD total = 0;
    while (patient.nextPause(failure(FailureCause::kServerFailing, true, 100000), pause)) total += pause;
    EXPECT_EQ(total, 60000u);
    int tries = 1;

    // A server that breaks after a few bytes every time: those bytes are no progress,
    // so the attempt ends after 1 + 2 + 4 s instead of reconnecting for a minute.
    utility::RetryPolicy breaking({}, [](DWORD ceiling) { return ceiling; });
    total = 0;
    tries = 1;
    while (breaking.nextPause(failure(FailureCause::kServerFailing, true, 500), pause)) total += pause, ++tries;
    EXPECT_EQ(total, 7000u);
    EXPECT_EQ(tries, 4);
    // Real progress each time still ends after a dozen connections.
    utility::RetryPolicy quick({}, [](DWORD) { return 0u; });
    tries = 1;
    while (quick.nextPause(failure(FailureCause::kServerFailing, true, 100000), pause)) ++tries;
    EXPECT_EQ(tries, 12);

    // The status table: later for 408, 429, 502-504; final for the rest.
    for (int status : {408, 429, 502, 503, 504}) EXPECT_TRUE(utility::failureFromStatus(status, -1).transient) << status;
    for (int status : {400, 403, 404, 500, 501}) EXPECT_FALSE(utility::failureFromStatus(status, -1).transient) << status;
}

TEST(TransferRate, SmoothsTheSpeedAndSaysWhatIsLeftInTheUsersLanguage) {
    utility::TransferRate rate;
    rate.add(0, 1000);
    EXPECT_EQ(rate.bytesPerSecond(), 0.0);
    EXPECT_EQ(rate.secondsLeft(100), -1);
    rate.add(1000000, 2000);  // 1 MB/s
    EXPECT_DOUBLE_EQ(rate.bytesPerSecond(), 1000000.0);
    rate.add(1000000, 3000);  // one silent second pulls it down, but not to zero
    EXPECT_GT(rate.bytesPerSecond(), 700000.0);
    EXPECT_LT(rate.bytesPerSecond(), 900000.0);
    for (DWORD t = 4000; t <= 30000; t += 1000) rate.add(1000000 + (t - 3000) * 2000, t);
    EXPECT_NEAR(rate.bytesPerSecond(), 2000000.0, 20000.0);  // settles on the new speed
    EXPECT_NEAR(static_cast<double>(rate.secondsLeft(55000000 + 120000000)), 60.0, 1.0);
    rate.add(0, 31000);  // started over
    EXPECT_EQ(rate.bytesPerSecond(), 0.0);

    EXPECT_EQ(utility::transferRateText(2516582.4, 80, L"en_US"), L"2.4 MB/s, 1 min 20 s left");
    EXPECT_EQ(utility::transferRateText(2516582.4, 80, L"fr"), L"2.4 MB/s, 1 min 20 s left");
    EXPECT_EQ(utility::transferRateText(512000, 3725, L"zh_CN"), L"500 KB/s，剩余 1 小时 2 分");
    EXPECT_EQ(utility::transferRateText(512000, -1, L"zh_CN"), L"500 KB/s");
    EXPECT_EQ(utility::transferRateText(0, 10, L"en_US"), L"");
}

// ---- the fault matrix ----

constexpr std::size_t kSize = 1000000;
const std::string kPath = "/gen/1000000";

struct Client {
    const char* name;
    // One try, no patience: how a row leaves bytes from "an earlier run".
    std::function<bool(const std::string& url, const std::wstring& path)> once;
    std::function<TransferFailure(const std::string& url, const std::wstring& path, const DownloadOptions&)> patient;
};

std::vector<Client> clients() {
    static utility::CHttpClient http;
    return {
        {"wininet", [](const std::string& url, const std::wstring& path) { return http.download(testbed::wide(url), path, nullptr); },
         [](const std::string& url, const std::wstring& path, const DownloadOptions& options) {
             return utility::patientDownload(http, testbed::wide(url), path, nullptr, options);
         }},
        {"libcurl", [](const std::string& url, const std::wstring& path) { return ZKCurlDownloader().downloadFile(path, url); },
         [](const std::string& url, const std::wstring& path, const DownloadOptions& options) {
             return utility::patientCurlDownload(path, url, nullptr, [](DWORD ms) { Sleep(ms); return true; }, options);
         }},
    };
}

struct Row {
    const char* name;
    const char* earlierRule;  // a single try under this rule leaves bytes first
    const char* rule;         // then the patient download meets this one
    bool wrongHost;
    std::int64_t quota;
    FailureCause cause;
    std::size_t requests;     // requests of the patient download
    std::int64_t firstRange;  // the first request's range start: -1 none, -2 any kept amount
    std::int64_t breakAt;     // where the service broke the body (-1: nowhere)
};

const Row kRows[] = {
    {"reset at 10 %", nullptr, R"({"path":"/gen/1000000","reset_after":100000,"times":1})", false, -1,
     FailureCause::kNone, 2, -1, 100000},
    {"reset at 50 %", nullptr, R"({"path":"/gen/1000000","reset_after":500000,"times":1})", false, -1,
     FailureCause::kNone, 2, -1, 500000},
    {"reset at 95 %", nullptr, R"({"path":"/gen/1000000","reset_after":950000,"times":1})", false, -1,
     FailureCause::kNone, 2, -1, 950000},
    {"stall", nullptr, R"({"path":"/gen/1000000","stall_after":300000,"stall_seconds":20,"times":1})", false, -1,
     FailureCause::kNone, 2, -1, 300000},
    {"503 then 200 after Retry-After", nullptr, R"({"path":"/gen/1000000","status":503,"retry_after":1,"times":1})",
     false, -1, FailureCause::kNone, 2, -1, -1},
    {"404 is not tried again", nullptr, R"({"path":"/gen/1000000","status":404})", false, -1,
     FailureCause::kServerRefused, 1, -1, -1},
    {"server ignores the range", R"({"path":"/gen/1000000","reset_after":400000,"times":1})",
     R"({"path":"/gen/1000000","ignore_range":true})", false, -1, FailureCause::kNone, 1, -2, -1},
    {"validator changed", R"({"path":"/gen/1000000","reset_after":400000,"times":1})",
     R"({"path":"/gen/1000000","etag":"\"changed\""})", false, -1, FailureCause::kNone, 1, -2, -1},
    {"refused certificate", nullptr, nullptr, true, -1, FailureCause::kCertificate, 0, -1, -1},
    {"disk too small for the announced size", nullptr, nullptr, false, 600000, FailureCause::kDiskFull, 1, -1, -1},
    {"disk fills during a transfer of unknown size", nullptr, R"({"path":"/gen/1000000","no_length":true})", false,
     600000, FailureCause::kDiskFull, 1, -1, -1},
    {".tmp of an earlier run continued", R"({"path":"/gen/1000000","reset_after":700000,"times":1})", nullptr, false,
     -1, FailureCause::kNone, 1, -2, -1},
};

TEST(FaultMatrix, EachFaultThroughBothClients) {
    for (const Client& client : clients()) {
        for (const Row& row : kRows) {
            SCOPED_TRACE(std::string(client.name) + ": " + row.name);
            testbed::reset();
            testing_support::TempDir dir;
            const std::wstring target = dir.file(L"zkinst.exe.tmp");
            const std::string url = (row.wrongHost ? testbed::wrongHostBase() : testbed::base()) + kPath;
            std::int64_t kept = 0;
            if (row.earlierRule) {
                testbed::rule(row.earlierRule);
                EXPECT_FALSE(client.once(url, target));
                kept = fileSize(target);
                ASSERT_GT(kept, 0);
                EXPECT_TRUE(utility::ResumableFile::isResumable(target));
                testbed::reset();
            }
            if (row.rule) testbed::rule(row.rule);
            DownloadOptions options;
            // Long enough that a slow TLS handshake on a loaded machine (32-bit code runs
            // emulated here) is not taken for a stall; the stall row stalls for 20 s.
            options.stallMs = 8000;
            options.diskQuota = row.quota;
            const TransferFailure result = client.patient(url, target, options);

            EXPECT_EQ(result.cause, row.cause) << utility::failureCauseName(result.cause);
            std::vector<testbed::Request> requests;
            for (auto& request : testbed::journal()) {
                if (!request.method.empty()) requests.push_back(std::move(request));
            }
            ASSERT_EQ(requests.size(), row.requests);
            if (row.cause == FailureCause::kNone) {
                EXPECT_TRUE(testing_support::readFile(target) == generated(kSize)) << fileSize(target);
                EXPECT_EQ(fileSize(utility::ResumableFile::recordPath(target)), -1);  // no leftover record
            }
            if (row.requests == 0) continue;
            const std::string firstRange = requests.front().header("Range");
            if (row.firstRange == -2) {
                EXPECT_EQ(firstRange, "bytes=" + std::to_string(kept) + "-");
            } else {
                EXPECT_EQ(firstRange, "");
            }
            if (row.breakAt >= 0) {
                // The next request continues within 64 KiB of where the body broke: what
                // had arrived was kept, not fetched again.
                const std::string range = requests.back().header("Range");
                ASSERT_EQ(range.compare(0, 6, "bytes="), 0) << range;
                const std::int64_t from = std::stoll(range.substr(6));
                EXPECT_LE(from, row.breakAt);
                EXPECT_GE(from, row.breakAt - 65536);
            }
            if (row.cause == FailureCause::kDiskFull) {
                // Kept for a later resume when the transfer filled the disk; nothing
                // written when the size said beforehand that it would not fit.
                EXPECT_EQ(std::max<std::int64_t>(fileSize(target), 0), row.rule ? row.quota : 0);
            }
        }
    }
}

TEST(FaultMatrix, RetryAfterIsWaitedFor) {
    for (const Client& client : clients()) {
        SCOPED_TRACE(client.name);
        testbed::reset();
        testbed::rule(R"({"path":"/gen/1000","status":503,"retry_after":2,"times":1})");
        testing_support::TempDir dir;
        const auto started = std::chrono::steady_clock::now();
        EXPECT_TRUE(client.patient(testbed::base() + "/gen/1000", dir.file(L"a.bin"), DownloadOptions()).ok());
        EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1900));
    }
}

}  // namespace

namespace {

TEST(FileFetch, AFailedMoveKeepsTheWholeFileForTheNextFetchByEitherClient) {
    // The target's name is taken (a folder sits there): the whole file stays under its
    // partial name with its record, and the next fetch finds it complete (416) instead
    // of fetching it again.
    const std::string kPath = "/gen/300000";
    for (const char* client : {"wininet", "libcurl"}) {
        SCOPED_TRACE(client);
        testbed::reset();
        testing_support::TempDir dir;
        const std::wstring target = dir.file(L"package.apk");
        const std::wstring url = testbed::wide(testbed::base() + kPath);
        utility::CHttpClient http;
        auto fetchOnce = [&](utility::FileFetch& fetch) {
            fetch.begin(url);
            if (std::string(client) == "wininet") return fetch.byWebClient(http, url, nullptr).ok();
            return fetch.byCurl(url, nullptr, [](DWORD) { return true; }).ok();
        };
        ASSERT_TRUE(CreateDirectoryW(target.c_str(), nullptr));
        {
            utility::FileFetch fetch(target, utility::partialPathFor(dir.path(), L"pkg_", url));
            ASSERT_TRUE(fetchOnce(fetch));
            EXPECT_FALSE(fetch.finish());
            EXPECT_EQ(transfer_test::fileSize(fetch.partial()), 300000);
        }
        ASSERT_TRUE(RemoveDirectoryW(target.c_str()));
        utility::FileFetch again(target, utility::partialPathFor(dir.path(), L"pkg_", url));
        ASSERT_TRUE(fetchOnce(again));
        EXPECT_TRUE(again.continued());
        ASSERT_TRUE(again.finish());
        EXPECT_EQ(transfer_test::fileSize(target), 300000);
        const auto asked = testbed::requestsTo(kPath);
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_EQ(asked[1].header("Range"), "bytes=300000-");
        EXPECT_TRUE(utility::ufile::listFiles(dir.path(), L"pkg_*").empty());
    }
}

}  // namespace
