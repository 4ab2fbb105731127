/*
 * Checks `ZKReporter` against the test service's upload endpoint. `report` queues events, which
 * may come before `init`. `notify` wakes the reporter's own thread to POST the whole queue as one
 * JSON array. `stop` sends whatever is still queued and then ends the thread. `init` supplies the
 * openid and either a device id or a function the reporter thread calls once to obtain it, and
 * every event carries both among its fixed properties. Each POST carries a millisecond timestamp
 * header and a signature derived from an MD5 over the secret and that timestamp.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <rapidjson/document.h>

#include <atomic>
#include <chrono>
#include <regex>
#include <set>
#include <string>
#include <thread>

#include "BuildSettings.h"
#include "Testbed.h"
#include "net/Md5.h"
#include "net/ZKReporter.h"

namespace {

const std::string kUploadPath = "/collection/biz/upload";

// Polls every 100 ms until at least `count` uploads are journaled or the timeout passes. It then
// returns whatever has arrived, which may be fewer, so callers assert the size.
std::vector<testbed::Request> waitForUploads(std::size_t count, int timeoutMs = 10000) {
    std::vector<testbed::Request> uploads;
    for (int waited = 0; waited < timeoutMs; waited += 100) {
        uploads = testbed::requestsTo(kUploadPath);
        if (uploads.size() >= count) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return uploads;
}

class Reporter : public ::testing::Test {
protected:
    void SetUp() override {
        testbed::reset();
        // COM is initialized in the multithreaded apartment around each test, the same way the
        // standalone GUID test brackets `createGuidString`.
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    }
    void TearDown() override { CoUninitialize(); }
    // The reporter is built in the member initializer, which runs before `SetUp`, so its address
    // comes from `base()` before the service is reset.
    ZKReporter reporter_{testbed::base() + kUploadPath};
};

TEST_F(Reporter, OneNotifySendsTheQueueAsOneSignedBatchInOrder) {
    // The non-ASCII character in the openid must come back as UTF-8 in the JSON.
    reporter_.init(L"openid-Ω1", L"2-0123456789abcdef0123456789abcdef");
    reporter_.report(L"start_download");
    reporter_.report(L"call_dud", [](ReportJsonValue& properties, rapidjson::CrtAllocator& allocator) {
        properties.AddMember("page", "启动", allocator);
    });
    reporter_.report(L"user_cancel");
    reporter_.notify();
    const auto uploads = waitForUploads(1);
    // The pause leaves time for a stray second POST to show up before the count is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // room for a wrong second POST
    reporter_.stop();
    ASSERT_EQ(testbed::requestsTo(kUploadPath).size(), 1u);
    const testbed::Request& post = uploads[0];
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.header("Content-Type"), "application/json;charset=UTF-8");

    const std::string timestamp = post.header("timestamp");
    ASSERT_FALSE(timestamp.empty());
    const std::string digest = utility::Md5::hex(settings::kReportSecret + timestamp + "3072");
    // The signature is the last 8 hex digits, starting at index 24 of the 32, of the MD5 over the
    // secret, the timestamp and a suffix. The suffix is "3072" for this three-event batch and
    // "2048" for the two-event batch below.
    EXPECT_EQ(post.header("signature"), digest.substr(24));
    const long long sentAt = std::stoll(timestamp);
    const long long now = static_cast<long long>(_time64(nullptr)) * 1000;
    // The timestamp header is in milliseconds and must be within a minute of the local clock.
    EXPECT_LT(std::llabs(now - sentAt), 60000);

    // The body is pretty-printed, with each array element indented by four spaces.
    EXPECT_NE(post.body.find("\n    {"), std::string::npos) << "pretty-printed, four blanks";
    rapidjson::Document body;
    body.Parse(post.body.c_str(), post.body.size());
    ASSERT_TRUE(body.IsArray()) << post.body;
    ASSERT_EQ(body.Size(), 3u);
    const char* keys[] = {"start_download", "call_dud", "user_cancel"};
    // The third GUID group is lower case while the others are upper case, and underscores replace
    // the dashes.
    const std::regex guid("[0-9A-F]{8}_[0-9A-F]{4}_[0-9a-f]{4}_[0-9A-F]{4}_[0-9A-F]{12}");
    std::set<std::string> ids;
    for (rapidjson::SizeType i = 0; i < 3; ++i) {
        const auto& event = body[i];
        auto member = event.MemberBegin();
        // The members must appear in exactly this order, not merely be present.
        for (const char* name : {"appId", "eventId", "eventKey", "timestamp", "properties"}) {
            ASSERT_NE(member, event.MemberEnd());
            EXPECT_STREQ(member->name.GetString(), name);
            ++member;
        }
        EXPECT_EQ(event["appId"].GetInt(), 1);
        EXPECT_STREQ(event["eventKey"].GetString(), keys[i]);
        EXPECT_TRUE(std::regex_match(event["eventId"].GetString(), guid)) << event["eventId"].GetString();
        ids.insert(event["eventId"].GetString());
        // Event timestamps are whole seconds expressed in milliseconds, and none is later than the
        // batch's send time.
        EXPECT_EQ(event["timestamp"].GetInt64() % 1000, 0);
        EXPECT_LE(event["timestamp"].GetInt64(), sentAt);
        const auto& properties = event["properties"];
        auto property = properties.MemberBegin();
        // The fixed properties come first, in this order. `dud_mac` and `device_id` both repeat
        // the device id given to `init`.
        const std::pair<const char*, const char*> fixed[] = {
            {"dud_version", "3.0"},
            {"dud_mac", "2-0123456789abcdef0123456789abcdef"},
            {"device_id", "2-0123456789abcdef0123456789abcdef"},
            {"openid", u8"openid-Ω1"}};
        for (const auto& [name, value] : fixed) {
            ASSERT_NE(property, properties.MemberEnd());
            EXPECT_STREQ(property->name.GetString(), name);
            EXPECT_STREQ(property->value.GetString(), value);
            ++property;
        }
        // Only the second event gets the extra "page" property from its callback, after the four
        // fixed ones.
        EXPECT_EQ(properties.MemberCount(), i == 1 ? 5u : 4u);
    }
    EXPECT_STREQ(body[1]["properties"]["page"].GetString(), u8"启动");
    EXPECT_EQ(ids.size(), 3u);
}

TEST_F(Reporter, AOneParameterEventAddsItsTextAsUtf8AfterTheRunsOwnProperties) {
    reporter_.init(L"openid", L"device");
    reporter_.reportWith(L"complete_install", "failure_reason", L"安装超时 \"180s\"");
    // No `notify` is needed here, because `stop` alone sends the queued event.
    reporter_.stop();
    const auto uploads = testbed::requestsTo(kUploadPath);
    ASSERT_EQ(uploads.size(), 1u);
    rapidjson::Document body;
    body.Parse(uploads[0].body.c_str());
    ASSERT_TRUE(body.IsArray() && body.Size() == 1u) << uploads[0].body;
    EXPECT_STREQ(body[0]["eventKey"].GetString(), "complete_install");
    const auto& properties = body[0]["properties"];
    ASSERT_EQ(properties.MemberCount(), 5u);
    // The parameter's property comes last, after the four fixed ones, with the wide text converted
    // to UTF-8, quotes included.
    const auto last = properties.MemberEnd() - 1;
    EXPECT_STREQ(last->name.GetString(), "failure_reason");
    EXPECT_STREQ(last->value.GetString(), u8"安装超时 \"180s\"");
}

// The device id can be worked out on the reporter's own thread (its adapter query loads
// network libraries the caller's start has no use for): asked once, before the first
// batch, which carries it.
TEST_F(Reporter, ADeviceIdSourceIsAskedOnceOnTheReportersThreadAndEveryBatchCarriesIt) {
    std::atomic<int> asked{0};
    std::atomic<DWORD> askedOn{0};
    // The source records how often and on which thread it runs, to show it is called once and not
    // on the test thread.
    reporter_.init(L"openid", [&] {
        ++asked;
        askedOn = GetCurrentThreadId();
        return std::wstring(L"2-from-the-source");
    });
    reporter_.report(L"first");
    reporter_.notify();
    // The first upload must have arrived before the second event is queued, so the two events
    // travel in separate POSTs.
    ASSERT_EQ(waitForUploads(1).size(), 1u);
    reporter_.report(L"second");
    reporter_.stop();
    const auto uploads = testbed::requestsTo(kUploadPath);
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(asked.load(), 1);
    EXPECT_NE(askedOn.load(), 0u);
    EXPECT_NE(askedOn.load(), GetCurrentThreadId());
    for (const testbed::Request& upload : uploads) {
        rapidjson::Document body;
        body.Parse(upload.body.c_str());
        ASSERT_TRUE(body.IsArray() && body.Size() == 1u) << upload.body;
        EXPECT_STREQ(body[0]["properties"]["device_id"].GetString(), "2-from-the-source");
        EXPECT_STREQ(body[0]["properties"]["dud_mac"].GetString(), "2-from-the-source");
    }
}

TEST_F(Reporter, NotifyWithAnEmptyQueueSendsNothing) {
    reporter_.init(L"openid", L"device");
    reporter_.notify();
    // The 1.5 s wait gives an empty-queue wake-up time to send something wrongly before `stop`.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    reporter_.stop();
    EXPECT_TRUE(testbed::requestsTo(kUploadPath).empty());
}

TEST_F(Reporter, StopSendsWhatIsQueuedIncludingEventsFromBeforeInit) {
    reporter_.report(L"before_init");
    // An event queued before `init` stays in the queue and goes out in the same batch as later
    // ones, in queue order.
    reporter_.init(L"openid", L"device");
    reporter_.report(L"start_install");
    reporter_.stop();
    const auto uploads = testbed::requestsTo(kUploadPath);
    ASSERT_EQ(uploads.size(), 1u);
    rapidjson::Document body;
    body.Parse(uploads[0].body.c_str());
    ASSERT_TRUE(body.IsArray());
    ASSERT_EQ(body.Size(), 2u);
    EXPECT_STREQ(body[0]["eventKey"].GetString(), "before_init");
    EXPECT_STREQ(body[1]["eventKey"].GetString(), "start_install");
    const std::string digest = utility::Md5::hex(settings::kReportSecret + uploads[0].header("timestamp") + "2048");
    EXPECT_EQ(uploads[0].header("signature"), digest.substr(24));
}

TEST_F(Reporter, EventsQueuedWhileABatchIsOnItsWayLeaveAtStop) {
    // Only the first POST is held for 600 ms. An event queued while it waits must go out in a
    // second POST at `stop` and not be lost.
    testbed::rule(R"({"path":"/collection/biz/upload","delay_ms":600,"times":1})");
    reporter_.init(L"openid", L"device");
    reporter_.report(L"first");
    reporter_.notify();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the first POST is now waiting
    reporter_.report(L"second");
    reporter_.stop();
    const auto uploads = testbed::requestsTo(kUploadPath);
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_NE(uploads[1].body.find("\"second\""), std::string::npos);
}

TEST_F(Reporter, StopEndsAPostThatDoesNotAnswerWithinAboutASecond) {
    // The window is gone by then; the process must not linger on a silent endpoint.
    testbed::rule(R"({"path":"/collection/biz/upload","delay_ms":20000})");
    reporter_.init(L"openid", L"device");
    reporter_.report(L"user_cancel");
    reporter_.notify();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto before = std::chrono::steady_clock::now();
    reporter_.stop();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - before);
    EXPECT_LT(took.count(), 3000);
    EXPECT_EQ(testbed::requestsTo(kUploadPath).size(), 1u);
}

TEST(ReporterGuid, FormatsUpperCaseGroupsWithALowerCaseThirdJoinedByUnderscores) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const std::wstring id = ZKReporter::createGuidString();
    CoUninitialize();
    EXPECT_TRUE(std::regex_match(id, std::wregex(L"[0-9A-F]{8}_[0-9A-F]{4}_[0-9a-f]{4}_[0-9A-F]{4}_[0-9A-F]{12}")))
        << id;
    // Two calls must produce different ids.
    EXPECT_NE(id, ZKReporter::createGuidString());
}

}  // namespace
