// A drive probe that remembers what another one answered. Asking a volume whether it
// trims, or what its file system is, opens the device and may wait for a sleeping disk
// to spin up; the folder advice asks on the UI thread, so the answers are kept: the
// ones that never change for the life of the process (file system, TRIM) for good, the
// free space and the list of fixed drives for a short while (an empty list not at all), so that one choice of
// folder costs at most one round of questions. Any thread.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Disk.h"

namespace helper {
namespace disk {

class CachedDriveProbe : public DriveProbe {
public:
    // clock answers milliseconds (GetTickCount64 unless given).
    explicit CachedDriveProbe(DriveProbe& source, ULONGLONG freshMs = kFreshMs,
                              std::function<ULONGLONG()> clock = nullptr);

    std::vector<std::wstring> fixedDrives() override;
    bool freeBytes(const std::wstring& root, unsigned long long& bytes) override;
    bool fileSystem(const std::wstring& root, std::wstring& name) override;
    bool isSSD(const std::wstring& drive) override;
    Trim trim(const std::wstring& drive) override;

    // Runs questions against this cache on the calling thread so that their answers are
    // kept for later readers, who find them as if they had asked themselves: a TRIM
    // answer is logged by the first reader, not by the questions.
    void prefetch(const std::function<void(DriveProbe&)>& questions);

    static constexpr ULONGLONG kFreshMs = 5000;

private:
    struct Free {
        bool known = false;
        unsigned long long bytes = 0;
        ULONGLONG at = 0;
    };
    static std::wstring key(const std::wstring& name, size_t length);
    bool fresh(ULONGLONG at) const;

    DriveProbe& source_;
    const ULONGLONG freshMs_;
    std::function<ULONGLONG()> clock_;
    std::mutex lock_;
    bool drivesKnown_ = false;
    ULONGLONG drivesAt_ = 0;
    std::vector<std::wstring> drives_;
    std::map<std::wstring, Free> free_;
    std::map<std::wstring, std::wstring> fileSystems_;  // read ones only: a failure is asked again
    struct TrimAnswer {
        Trim answer = Trim::kNoDevice;
        bool told = false;  // its log line is written
    };
    std::map<std::wstring, TrimAnswer> ssd_;
    DWORD prefetchThread_ = 0;  // the thread whose questions are asked ahead, untold
};

}  // namespace disk
}  // namespace helper
