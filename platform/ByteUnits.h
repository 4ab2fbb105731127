// Byte counts in binary units, as the program shows and compares them.
#pragma once

#include <cstdint>

namespace utility {

constexpr std::int64_t kKiB = 1024;
constexpr std::int64_t kMiB = 1024 * kKiB;

}  // namespace utility
