/*
 * Queues usage events under a critical section and sends them from a worker thread as one
 * pretty-printed JSON array per batch. report and reportWith only append to the queue; the thread
 * wakes on notify, on stop or every five minutes, takes the whole queue through takeBatch and
 * posts it through send with a timestamp and MD5-based signature header. init must run before
 * notify can wake anything, and stop lets a final batch leave before cancelling the request on its
 * way.
 */
#include "net/ZKReporter.h"

#include <objbase.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <cstdio>
#include <ctime>

#include "BuildSettings.h"
#include "net/Md5.h"
#include "net/ZKCurlDownloader.h"
#include "platform/Log.h"
#include "platform/TextCodec.h"

namespace {

constexpr DWORD kIdleWaitMs = 300000;  // queued events leave at least every five minutes
// The last batch gets a second to leave; then its request is ended and the thread is
// given a moment to return from libcurl.
constexpr DWORD kStopWaitMs = 1000;
// Passed to thread_.stop once cancel_ has been set.
constexpr DWORD kCancelWaitMs = 1500;
// Bodies no longer than this count as empty; an empty queue pretty-prints as "[]".
constexpr std::size_t kEmptyBodyBytes = 5;
constexpr char kInstallerVersion[] = "3.0";
constexpr char kUploadPath[] = "/collection/biz/upload";

std::string defaultUploadUrl() { return codec::toUtf8(settings::kCollectionService) + kUploadPath; }

ReportJsonValue jsonString(const std::string& text, rapidjson::CrtAllocator& allocator) {
    // The allocator-taking constructor copies text, so the std::string may be gone before the
    // value is serialised.
    return ReportJsonValue(text.data(), static_cast<rapidjson::SizeType>(text.size()), allocator);
}

}  // namespace

ZKReporter::ZKReporter() : ZKReporter(defaultUploadUrl()) {}

ZKReporter::ZKReporter(std::string uploadUrl) : uploadUrl_(std::move(uploadUrl)) {
    // Initialised here and deleted in the destructor, after stop.
    InitializeCriticalSection(&lock_);
}

ZKReporter::~ZKReporter() {
    // stop comes first so the thread is asked to finish before the lock it uses is deleted.
    stop();
    DeleteCriticalSection(&lock_);
}

ZKReporter& ZKReporter::instance() {
    static ZKReporter reporter;
    return reporter;
}

void ZKReporter::init(const std::wstring& openid, const std::wstring& deviceId) {
    openid_ = openid;
    deviceId_ = deviceId;
    // Auto-reset and unsignalled: each SetEvent releases one wait and then resets itself.
    wakeEvent_.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    Runable* task = makeMemberFuncRunable(this, &ZKReporter::_threadReport);
    // If the thread cannot start, the task is released here and queued events stay queued.
    if (!thread_.start(task)) task->release();
}

void ZKReporter::init(const std::wstring& openid, DeviceIdSource deviceId) {
    // Stored before the thread starts; the thread reads and clears it on its first run.
    deviceIdSource_ = std::move(deviceId);
    init(openid, std::wstring());
}

void ZKReporter::report(const std::wstring& key, PropertiesFunction properties) {
    ReportEvent event;
    event.key = key;
    // Example: 12 seconds become 12000, always a whole number of seconds.
    event.time = static_cast<std::int64_t>(_time64(nullptr)) * 1000;
    event.properties = std::move(properties);
    // The event is built before the lock, so the lock covers only the push.
    EnterCriticalSection(&lock_);
    queue_.push_back(std::move(event));
    LeaveCriticalSection(&lock_);
}

void ZKReporter::reportWith(const std::wstring& key, const char* name, const std::wstring& value) {
    // Name and value are copied into the lambda, value as UTF-8, so the caller's pointer and
    // string need not outlive the call.
    report(key, [member = std::string(name), text = codec::toUtf8(value)](ReportJsonValue& properties,
                                                                            rapidjson::CrtAllocator& allocator) {
        properties.AddMember(jsonString(member, allocator), jsonString(text, allocator), allocator);
    });
}

void ZKReporter::notify() {
    // Before init there is no event, so this does nothing and queued events wait.
    if (wakeEvent_) SetEvent(wakeEvent_.get());
}

void ZKReporter::stop() {
    // Set before the wake so the thread, finding nothing left to send, returns.
    stop_ = true;
    notify();
    thread_.requestStop();
    const DWORD started = GetTickCount();
    while (thread_.isRunning() && GetTickCount() - started < kStopWaitMs) Sleep(10);
    // The downloader in send polls this flag from its progress callback and aborts the request.
    cancel_ = true;
    thread_.stop(kCancelWaitMs);
}

std::wstring ZKReporter::createGuidString() {
    GUID guid = {};
    if (FAILED(CoCreateGuid(&guid))) return {};
    wchar_t text[64] = {};
    // 64 wide characters leave ample room for the 36-character result.
    swprintf(text, 64, L"%08X_%04X_%04x_%02X%02X_%02X%02X%02X%02X%02X%02X", static_cast<unsigned>(guid.Data1),
             guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4],
             guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return text;
}

std::size_t ZKReporter::takeBatch(std::string& body) {
    // Events are built and the queue cleared under one lock hold, so an event reported meanwhile
    // goes to the next batch; serialising happens after the lock is released.
    rapidjson::CrtAllocator allocator;
    ReportJsonValue batch(rapidjson::kArrayType);
    const std::string openid = codec::toUtf8(openid_);
    const std::string deviceId = codec::toUtf8(deviceId_);
    EnterCriticalSection(&lock_);
    const std::size_t count = queue_.size();
    for (const ReportEvent& event : queue_) {
        ReportJsonValue properties(rapidjson::kObjectType);
        // kInstallerVersion is a static array, so a non-copying StringRef is enough.
        properties.AddMember("dud_version", ReportJsonValue(rapidjson::StringRef(kInstallerVersion)), allocator);
        // dud_mac and device_id both carry the device id.
        properties.AddMember("dud_mac", jsonString(deviceId, allocator), allocator);
        properties.AddMember("device_id", jsonString(deviceId, allocator), allocator);
        properties.AddMember("openid", jsonString(openid, allocator), allocator);
        // Each event's own members are added after the common ones.
        if (event.properties) event.properties(properties, allocator);

        ReportJsonValue object(rapidjson::kObjectType);
        object.AddMember("appId", 1, allocator);
        // A fresh GUID each time a batch is built; empty if CoCreateGuid fails.
        object.AddMember("eventId", jsonString(codec::toUtf8(createGuidString()), allocator), allocator);
        object.AddMember("eventKey", jsonString(codec::toUtf8(event.key), allocator), allocator);
        object.AddMember("timestamp", ReportJsonValue(static_cast<int64_t>(event.time)), allocator);
        // rapidjson's AddMember and PushBack move the values, leaving properties and object null.
        object.AddMember("properties", properties, allocator);
        batch.PushBack(object, allocator);
    }
    // Cleared before sending, so a failed post loses these events.
    queue_.clear();
    LeaveCriticalSection(&lock_);

    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    batch.Accept(writer);
    body.assign(buffer.GetString(), buffer.GetSize());
    return count;
}

void ZKReporter::send(const std::string& body, std::size_t count) {
    // Seconds since 1970 times 1000 plus the tick count modulo 1000. Example: 12 seconds and tick
    // 123456 give 12456.
    const long long now = static_cast<long long>(_time64(nullptr)) * 1000 + GetTickCount() % 1000;
    const std::string timestamp = std::to_string(now);
    std::list<std::string> headers;
    headers.push_back("timestamp: " + timestamp);
    // Signed over the secret, the timestamp header value and count times 1024; example: 3 events
    // add "3072".
    const std::string signatureSource =
        std::string(settings::kReportSecret) + timestamp + std::to_string(static_cast<unsigned long long>(count) * 1024);
    const std::string digest = utility::Md5::hex(signatureSource);
    // A digest under 16 characters counts as a failed hash and the batch is dropped, already taken
    // from the queue.
    if (digest.size() < 16) {
        common::writeLog("ZKReporter::_threadReport", __LINE__, L"md5 calc error!!");
        return;
    }
    // Only the last eight characters of the digest go into the header.
    headers.push_back("signature: " + digest.substr(digest.size() - 8));
    common::writeLog("ZKReporter::_threadReport", __LINE__, L"post report quest");
    std::string answer;
    // A fresh downloader per batch, sharing cancel_ so stop can end this request.
    ZKCurlDownloader downloader;
    downloader.setCancelFlag(&cancel_);
    (void)downloader.postRequest(body, answer, uploadUrl_, headers);
    // Logged either way; after a failed post answer is still empty.
    common::writeLog("ZKReporter::_threadReport", __LINE__, L"report ret:%s", codec::fromUtf8(answer).c_str());
}

void ZKReporter::_threadReport() {
    // Runs once on the thread before the first wait, so a slow device id lookup stays off the
    // caller's thread.
    if (deviceIdSource_) {
        deviceId_ = deviceIdSource_();
        deviceIdSource_ = nullptr;
    }
    // A stop that came before this thread ran still lets the queue leave once.
    for (;;) {
        // Once stopping, the event was already signalled: drain without waiting, so that
        // events queued while the previous batch was on its way still leave.
        if (!thread_.isStopRequested()) {
            common::writeLog("ZKReporter::_threadReport", __LINE__, L"waitfor event");
            // Returns on notify, on stop or after kIdleWaitMs; each of these leads to taking a
            // batch.
            WaitForSingleObject(wakeEvent_.get(), kIdleWaitMs);
            common::writeLog("ZKReporter::_threadReport", __LINE__, L"event comming");
        }
        std::string body;
        const std::size_t count = takeBatch(body);
        if (body.size() <= kEmptyBodyBytes) {
            common::writeLog("ZKReporter::_threadReport", __LINE__, L"no body");
            // Returns only when the queue is empty and a stop was requested; otherwise goes back
            // to waiting.
            if (thread_.isStopRequested() || stop_) return;
            continue;
        }
        send(body, count);
    }
}
