#include "platform/SystemRandom.h"

#include <ntsecapi.h>

#include <cstdint>

namespace utility {

DWORD systemRandomUpTo(DWORD ceiling) {
    DWORD bits = 0;
    // RtlGenRandom (advapi32, present since Windows XP) is the generator CryptGenRandom uses.
    if (!RtlGenRandom(&bits, sizeof bits)) {
        bits = GetTickCount() * 2654435761u ^ GetCurrentThreadId() * 40503u;
    }
    if (ceiling == 0xFFFFFFFFu) return bits;
    // Scaled rather than taken modulo: the bias is at most ceiling / 2^32.
    return static_cast<DWORD>((static_cast<std::uint64_t>(bits) * (static_cast<std::uint64_t>(ceiling) + 1)) >> 32);
}

}  // namespace utility
