#!/usr/bin/env bash
# Fetches and builds the third-party libraries for the 32-bit Windows build, once,
# into a cache outside the work tree (VELMAROK_DEPS, default ~/.cache/velmarok-deps).
# Each library has a stamp; a finished one is never rebuilt. Nothing lands in the repo.
set -euo pipefail

# Usage: build-deps.sh [i686|x86_64]   (default i686, the shipped architecture)
#        build-deps.sh --source PACKAGE  (unpacks a Debian source package into the cache
#                                         once and prints its folder; the native fuzz
#                                         build takes the LZMA SDK from there)
arch=${1:-i686}
source_only=
if [ "$arch" = --source ]; then source_only=${2:?deps: --source needs a package}; arch=i686; fi
case "$arch" in i686|x86_64) ;; *) echo "deps: unknown arch $arch" >&2; exit 2;; esac
triplet=$arch-w64-mingw32
root=$(cd "$(dirname "$0")/.." && pwd)
deps=${VELMAROK_DEPS:-$HOME/.cache/velmarok-deps}
prefix=$deps/$arch
src=$deps/src
mkdir -p "$prefix/include" "$prefix/lib" "$src"
# One build of an architecture's libraries at a time: work trees and runs share the cache.
exec 7>"$deps/.lock-$arch"
flock 7
toolchain=$root/cmake/toolchain-$arch.cmake
jobs=$(nproc)

log() { printf 'deps: %s\n' "$*"; }

# Debian source package into $src/<name>; prints the unpacked folder.
fetch_source() {
  local pkg=$1
  local dir
  dir=$(find "$src" -maxdepth 1 -type d -name "${pkg}-*" | head -n1)
  if [ -z "$dir" ]; then
    exec 9>"$src/.lock-$pkg"; flock 9
    dir=$(find "$src" -maxdepth 1 -type d -name "${pkg}-*" | head -n1)
  fi
  if [ -z "$dir" ]; then
    (cd "$src" && apt-get source -qq "$pkg" >/dev/null 2>&1) || {
      echo "deps: apt-get source $pkg failed (is there a deb-src entry?)" >&2; exit 1; }
    dir=$(find "$src" -maxdepth 1 -type d -name "${pkg}-*" | head -n1)
  fi
  printf '%s\n' "$dir"
}

if [ -n "$source_only" ]; then fetch_source "$source_only"; exit 0; fi

done_stamp() { [ -f "$prefix/.stamp-$1" ]; }
mark_done() { touch "$prefix/.stamp-$1"; }

# Header-only libraries are taken from the Debian -dev packages through links.
if ! done_stamp headers; then
  ln -sfn /usr/include/rapidjson "$prefix/include/rapidjson"
  ln -sfn /usr/include/stb "$prefix/include/stb"
  [ -f /usr/include/rapidjson/document.h ] && [ -f /usr/include/stb/stb_image.h ] || {
    echo "deps: rapidjson-dev or libstb-dev missing" >&2; exit 1; }
  mark_done headers
fi

# Built for size: -Os, every function and datum in its own section so the installer's
# link keeps only what it calls, and only the features the installer uses: HTTP and
# HTTPS through Schannel, redirects, ranges, posts, the URL and date parsers. It sets no
# proxy and no credentials, so proxies and HTTP authentication are left out. The date
# parser uses the system C library's sscanf rather than a second scanf engine of mingw's
# own. No unwind tables: nothing in the installer catches an exception that would leave
# one of its callbacks, so without them the process ends at the throw instead of at the
# top of the thread, the same end. Built for the Windows XP API level: above it libcurl
# imports Vista's slim locks, and the loader would refuse the installer on XP before it
# can tell the user to upgrade. The stamp carries the build's kind so that caches
# holding an earlier build rebuild it once.
if ! done_stamp curl-small-xp; then
  log "building libcurl (static, for size, Schannel, HTTP/HTTPS only)"
  s=$(fetch_source curl)
  b=$deps/build-$arch-curl
  rm -rf "$b"
  cmake -S "$s" -B "$b" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=MinSizeRel -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF \
    -DHTTP_ONLY=ON -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_ZLIB=OFF \
    -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF -DUSE_WIN32_IDN=OFF \
    -DCURL_USE_LIBPSL=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_DISABLE_LDAP=ON -DENABLE_UNIX_SOCKETS=OFF \
    -DCURL_DISABLE_ALTSVC=ON -DCURL_DISABLE_COOKIES=ON -DCURL_DISABLE_CRYPTO_AUTH=ON \
    -DCURL_DISABLE_NTLM=ON -DCURL_DISABLE_DOH=ON -DCURL_DISABLE_GETOPTIONS=ON \
    -DCURL_DISABLE_HSTS=ON -DCURL_DISABLE_MIME=ON -DCURL_DISABLE_NETRC=ON \
    -DCURL_DISABLE_PROGRESS_METER=ON -DCURL_DISABLE_LIBCURL_OPTION=ON \
    -DCURL_DISABLE_PROXY=ON -DCURL_DISABLE_HTTP_AUTH=ON -DCURL_TARGET_WINDOWS_VERSION=0x0501 \
    -DCMAKE_C_FLAGS_MINSIZEREL="-Os -DNDEBUG -ffunction-sections -fdata-sections -fno-asynchronous-unwind-tables -fno-unwind-tables -D__USE_MINGW_ANSI_STDIO=0" >/dev/null
  cmake --build "$b" -j "$jobs" >/dev/null
  rm -f "$prefix/lib/libcurl.a"
  cmake --install "$b" >/dev/null
  mark_done curl-small-xp
fi

# The decoders and checksums run at start-up and stay -O2; the archive's header reading
# runs once and is built for size. Every function in its own section, so the installer
# keeps only what it calls. No unwind tables, as for libcurl: what the reader calls back
# (reads, seeks, allocation) never throws. The stamp names the build's kind (see curl
# above).
if ! done_stamp lzma-sections-nounwind; then
  log "building the 7z reader (LZMA SDK C sources from the 7zip package)"
  s=$(fetch_source 7zip)
  b=$deps/build-$arch-lzma
  rm -rf "$b"; mkdir -p "$b" "$prefix/include/lzma-sdk"
  files=(7zArcIn 7zBuf 7zBuf2 7zCrc 7zCrcOpt 7zDec 7zStream 7zAlloc 7zFile Bcj2 Bra Bra86 BraIA64
         CpuArch Delta Lzma2Dec LzmaDec)
  objs=()
  for f in "${files[@]}"; do
    [ -f "$s/C/$f.c" ] || continue
    case "$f" in 7zArcIn|7zBuf|7zBuf2|7zStream|7zAlloc|7zFile) opt=-Os ;; *) opt=-O2 ;; esac
    "$triplet-gcc-posix" "$opt" -ffunction-sections -fno-asynchronous-unwind-tables -fno-unwind-tables \
      -DZ7_PPMD_SUPPORT_OFF \
      -c "$s/C/$f.c" -o "$b/$f.o"
    objs+=("$b/$f.o")
  done
  rm -f "$prefix/lib/liblzmasdk.a"
  "$triplet-ar" rcs "$prefix/lib/liblzmasdk.a" "${objs[@]}"
  cp "$s"/C/*.h "$prefix/include/lzma-sdk/"
  mark_done lzma-sections-nounwind
fi

if ! done_stamp gtest; then
  log "building GoogleTest/GoogleMock for mingw"
  s=$(fetch_source googletest)
  b=$deps/build-$arch-gtest
  rm -rf "$b"
  cmake -S "$s" -B "$b" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -Dgtest_force_shared_crt=OFF -DBUILD_GMOCK=ON >/dev/null
  cmake --build "$b" -j "$jobs" >/dev/null
  cmake --install "$b" >/dev/null
  mark_done gtest
fi

log "ready in $prefix"
