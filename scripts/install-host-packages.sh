#!/usr/bin/env bash
# Installs what building and testing the installer needs on a Debian 12 machine.
# Idempotent: a second run only checks.
set -euo pipefail

PACKAGES=(
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-tools
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  cmake ninja-build make pkg-config dpkg-dev python3 openssl osslsigncode
  wine wine32:i386 wine64 xvfb x11-utils xdotool imagemagick fonts-wqy-microhei
  7zip rapidjson-dev libstb-dev librsvg2-bin iproute2 util-linux
  clang-14 libclang-rt-14-dev libcurl4-openssl-dev
)
# 32-bit Wine needs a kernel that runs 32-bit code; where it cannot, scripts/private-ns
# runs it through qemu-i386 (user-mode emulation). Bookworm's own qemu 7.2 is far too
# slow to boot a Wine prefix; the backports suite has a current one.
BACKPORTS=(qemu-user)

stamp=/var/lib/velmarok-host-packages.stamp
want=$(printf '%s\n' "${PACKAGES[@]}" backports "${BACKPORTS[@]}" | sha1sum | cut -c1-12)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "install-host-packages: run as root (apt-get needs it)" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi

# Source packages (curl, 7zip, googletest) need deb-src entries.
if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
  cat > /etc/apt/sources.list.d/debian-src.sources <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
fi

if ! grep -rqs '^[^#]*bookworm-backports' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  cat > /etc/apt/sources.list.d/debian-backports.sources <<'BPO'
Types: deb
URIs: http://deb.debian.org/debian
Suites: bookworm-backports
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
BPO
fi

apt-get update -qq
apt-get install -y -qq --no-install-recommends "${PACKAGES[@]}" >/dev/null
apt-get install -y -qq --no-install-recommends -t bookworm-backports "${BACKPORTS[@]}" >/dev/null
echo "$want" > "$stamp"
