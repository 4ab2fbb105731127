// Memory at named points of start-up and of the install road, for the benchmarks: with
// the environment variable VELMAROK_MEMORY_MARKS set, each mark logs the process's
// working set and private bytes; otherwise a mark costs one flag test.
#pragma once

namespace utility {

void memoryMark(const wchar_t* point);

}  // namespace utility
