// How patient a file download is and where it may write: shared by both HTTP clients.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace utility {

struct DownloadOptions {
    bool resume = true;                // continue bytes an earlier try left (with their record)
    std::int64_t diskQuota = -1;       // >= 0: room the "drive" has for the file (tests)
    DWORD stallMs = 30000;             // no byte for this long, or too few over it, ends a try
    DWORD minBytesPerSecond = 1024;    // "too few": below this rate over stallMs
    std::string source;                // the address the bytes come from, kept in the record:
                                       // bytes of another address are never continued
    bool keepRecord = false;           // a whole file keeps its record (its owner drops it)
};

}  // namespace utility
