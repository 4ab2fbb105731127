#!/usr/bin/env bash
# demo.sh: builds the installer against the local testbed and runs its road under Wine:
# the requests the test service saw, the files written, the command lines the stand-in
# emulator programs received; then starts the installer itself with a channel file name
# and shows its log. Wine, the display and the test service run in a private namespace
# (scripts/private-ns), in the prefix of scripts/wine-run (VELMAROK_WINE_HOME).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
if [ -z "${VELMAROK_PRIVATE_NS:-}" ]; then
  # qemu-user arrives with the host packages: ask which build to test only after them.
  scripts/install-host-packages.sh
  export VELMAROK_TEST_ARCH=${VELMAROK_TEST_ARCH:-$(scripts/test-arch)}
  scripts/build.sh
  # The run's Wine, display and test service live in a namespace of their own.
  exec scripts/private-ns "$0" "$@"
fi
testdir=build/$(scripts/test-arch)-testbed
scripts/wine-run --prepare
trap 'scripts/wine-run --stop' EXIT

echo "== the installer's road without windows: model, test service, stand-in emulator programs"
testbed/standins/road-demo.sh "$testdir"

demo=$root/build/demo
mkdir -p "$demo"
name=zkplayer9_com.orbx.velm.gw_402764_demo_1.exe
cp "$testdir/core/downloader.exe" "$demo/$name"

export WINEPREFIX=${VELMAROK_WINE_HOME:-$root/build/wine}/prefix64
appdata=$(find "$WINEPREFIX/drive_c/users" -maxdepth 3 -type d -path '*AppData/Roaming' | head -n1)
log=$appdata/downloader/downloader.log
before=0; [ -f "$log" ] && before=$(stat -c %s "$log")

echo "== the installer itself: $name under Wine"
set +e
scripts/wine-run "$demo/$name" 'name=Velmarok|package=com.orbx.velm.gw|apkurl=https://127.0.0.1:18443/apk/velmarok.apk'
rc=$?
set -e
echo "== exit code $rc"
echo "== what it logged ($log)"
tail -c +"$((before + 1))" "$log" | tr -d '\r'
