// Collects the installer's usage events and sends them in batches, one signed JSON POST
// per batch, from a thread of its own. Sending is fire-and-forget: a failed batch is gone.
#pragma once

#include <windows.h>

#include <rapidjson/allocators.h>
#include <rapidjson/document.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <string>

#include "platform/OwnedHandle.h"
#include "platform/WorkerThread.h"

// winbase.h maps the event-log call ReportEvent to ReportEventW; the installer never
// writes to the event log, and the name belongs to the reporter's event record here.
#ifdef ReportEvent
#undef ReportEvent
#endif

using ReportJsonValue = rapidjson::GenericValue<rapidjson::UTF8<>, rapidjson::CrtAllocator>;
// Adds an event's own members to its "properties" object. Runs on the reporter's thread
// under its lock: it must only add members.
using PropertiesFunction = std::function<void(ReportJsonValue&, rapidjson::CrtAllocator&)>;

struct ReportEvent {
    std::wstring key;
    std::int64_t time = 0;  // enqueue time, ms since 1970 UTC, whole seconds
    PropertiesFunction properties;
};

class ZKReporter {
public:
    // The collection endpoint of the build's settings.
    ZKReporter();
    // Another endpoint URL (tests).
    explicit ZKReporter(std::string uploadUrl);
    ~ZKReporter();
    ZKReporter(const ZKReporter&) = delete;
    ZKReporter& operator=(const ZKReporter&) = delete;

    // The process-wide reporter.
    static ZKReporter& instance();

    // Stores the run's ids and starts the sending thread. Events reported earlier wait
    // for the first batch.
    void init(const std::wstring& openid, const std::wstring& deviceId);
    // The same, with the device id worked out first thing on the sending thread: its
    // registry, file and adapter reads stay off the caller's thread. Every batch
    // carries the id.
    using DeviceIdSource = std::function<std::wstring()>;
    void init(const std::wstring& openid, DeviceIdSource deviceId);
    // Queues an event; it leaves with the next batch.
    void report(const std::wstring& key, PropertiesFunction properties = nullptr);
    // Queues an event whose "properties" carry one text more: name = value.
    void reportWith(const std::wstring& key, const char* name, const std::wstring& value);
    // Sends the queued events now.
    void notify();
    // Sends what is queued and ends the thread: the last batch has a second to leave, then
    // its request is ended.
    void stop();

    // "%08X_%04X_%04x_%02X%02X_%02X%02X%02X%02X%02X%02X" of a fresh GUID; empty on failure.
    static std::wstring createGuidString();

private:
    void _threadReport();
    // Takes the queue and writes it as the batch body; returns the number of events.
    std::size_t takeBatch(std::string& body);
    void send(const std::string& body, std::size_t count);

    std::list<ReportEvent> queue_;
    utility::WorkerThread thread_;
    CRITICAL_SECTION lock_;
    utility::OwnedHandle wakeEvent_;
    std::wstring openid_;
    std::wstring deviceId_;  // written before the thread starts or on the thread itself
    DeviceIdSource deviceIdSource_;  // read by the thread once, before its first batch
    std::atomic<bool> stop_{false};
    std::atomic<bool> cancel_{false};  // ends the request on its way
    const std::string uploadUrl_;
};
