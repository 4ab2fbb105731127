# Shared part of the mingw-w64 toolchains; the arch files set VELMAROK_TRIPLET first.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER   ${VELMAROK_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELMAROK_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER  ${VELMAROK_TRIPLET}-windres)
set(CMAKE_AR           ${VELMAROK_TRIPLET}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB       ${VELMAROK_TRIPLET}-ranlib CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${VELMAROK_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows programs (tests, benchmarks) run through the project's Wine harness.
get_filename_component(_velmarok_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${_velmarok_root}/scripts/wine-run")
