// Unpredictable numbers from the system's generator, for jitter and the like where the
// C++ library's random_device would bring its whole device machinery into the program.
#pragma once

#include <windows.h>

namespace utility {

// A number in [0, ceiling]. Falls back to the tick count and thread id (mixed) when the
// system's generator refuses, which it does not do in practice.
[[nodiscard]] DWORD systemRandomUpTo(DWORD ceiling);

}  // namespace utility
