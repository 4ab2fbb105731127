#include "platform/CachedDriveProbe.h"

#include <cwctype>
#include <utility>

namespace helper {
namespace disk {

CachedDriveProbe::CachedDriveProbe(DriveProbe& source, ULONGLONG freshMs, std::function<ULONGLONG()> clock)
    : source_(source), freshMs_(freshMs), clock_(clock ? std::move(clock) : [] { return GetTickCount64(); }) {}

// "c:\" and "C:\" are one volume; a root is known by its first length characters.
std::wstring CachedDriveProbe::key(const std::wstring& name, size_t length) {
    std::wstring k = name.substr(0, length);
    for (wchar_t& c : k) c = static_cast<wchar_t>(std::towupper(c));
    return k;
}

bool CachedDriveProbe::fresh(ULONGLONG at) const { return clock_() - at < freshMs_; }

std::vector<std::wstring> CachedDriveProbe::fixedDrives() {
    std::lock_guard<std::mutex> hold(lock_);
    if (!drivesKnown_ || !fresh(drivesAt_)) {
        drives_ = source_.fixedDrives();
        drivesAt_ = clock_();
        // No fixed drive at all is far likelier a probe that failed for a moment (a
        // volume manager slow to answer) than the truth: asked again next time rather
        // than refusing every folder, and proposing none, for the next five seconds.
        drivesKnown_ = !drives_.empty();
    }
    return drives_;
}

bool CachedDriveProbe::freeBytes(const std::wstring& root, unsigned long long& bytes) {
    std::lock_guard<std::mutex> hold(lock_);
    Free& entry = free_[key(root, 3)];
    if (entry.at == 0 || !fresh(entry.at)) {
        entry.known = source_.freeBytes(root, entry.bytes);
        entry.at = clock_();
        if (entry.at == 0) entry.at = 1;  // 0 stands for never asked
    }
    if (entry.known) bytes = entry.bytes;
    return entry.known;
}

bool CachedDriveProbe::fileSystem(const std::wstring& root, std::wstring& name) {
    std::lock_guard<std::mutex> hold(lock_);
    const std::wstring k = key(root, 3);
    auto known = fileSystems_.find(k);
    if (known == fileSystems_.end()) {
        std::wstring read;
        if (!source_.fileSystem(root, read)) return false;
        known = fileSystems_.emplace(k, read).first;
    }
    name = known->second;
    return true;
}

bool CachedDriveProbe::isSSD(const std::wstring& drive) { return trim(drive) == Trim::kSupported; }

DriveProbe::Trim CachedDriveProbe::trim(const std::wstring& drive) {
    std::lock_guard<std::mutex> hold(lock_);
    const std::wstring k = key(drive, 2);
    auto known = ssd_.find(k);
    if (known == ssd_.end()) known = ssd_.emplace(k, TrimAnswer{source_.trim(drive), false}).first;
    if (!known->second.told && GetCurrentThreadId() != prefetchThread_) {
        known->second.told = true;
        tellTrim(known->second.answer);
    }
    return known->second.answer;
}

void CachedDriveProbe::prefetch(const std::function<void(DriveProbe&)>& questions) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        prefetchThread_ = GetCurrentThreadId();
    }
    questions(*this);
    std::lock_guard<std::mutex> hold(lock_);
    prefetchThread_ = 0;
}

}  // namespace disk
}  // namespace helper
