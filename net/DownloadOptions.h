// How patient a file download is and where it may write: shared by both HTTP clients.
#pragma once

#include <windows.h>

#include <cstdint>

namespace utility {

struct DownloadOptions {
    bool resume = true;                // continue bytes an earlier try left (with their record)
    std::int64_t diskQuota = -1;       // >= 0: room the "drive" has for the file (tests)
    DWORD stallMs = 30000;             // no byte for this long, or too few over it, ends a try
    DWORD minBytesPerSecond = 1024;    // "too few": below this rate over stallMs
};

}  // namespace utility
