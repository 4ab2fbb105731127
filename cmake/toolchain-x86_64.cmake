# The same sources built for 64-bit Windows: used to run the tests on hosts whose
# kernel cannot execute 32-bit code (so 32-bit Wine cannot start there).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VELMAROK_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
