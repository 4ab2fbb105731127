#!/usr/bin/env bash
# build.sh: installs what is missing, builds the dependencies and the project.
#   build/i686-production   the shipped installer (32-bit, production services)
#   build/ARCH-testbed      tests, benchmarks and the installer against the local testbed
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/install-host-packages.sh
arch=$(scripts/test-arch)
scripts/build-deps.sh i686
[ "$arch" = i686 ] || scripts/build-deps.sh "$arch"

configure() {  # dir toolchain-arch variant tests
  local dir=$1 tarch=$2 variant=$3 tests=$4
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="cmake/toolchain-$tarch.cmake" \
      -DVELMAROK_VARIANT="$variant" -DVELMAROK_BUILD_TESTS="$tests" >/dev/null
  fi
}

configure build/i686-production i686 production OFF
cmake --build build/i686-production --target downloader

testdir=build/$arch-testbed
configure "$testdir" "$arch" testbed ON
cmake --build "$testdir"
