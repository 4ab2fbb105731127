#!/usr/bin/env bash
# demo.sh: the real installer, as a user gets it, against the local testbed: the testbed
# build copied under a launch name runs under Wine, talks to the local test service and
# hands over to the stand-in emulator programs. With no display of the user's own it
# clicks through the road itself (tests/e2e/installer_road.py, the driver of the
# end-to-end tests) and prints each step as it happens: pages shown, requests, files,
# command lines. The pages' screenshots and a contact sheet are left in build/demo/.
#   DEMO_INTERACTIVE=1 (with DISPLAY set)  the installer opens on that display and the
#                                          clicking is left to the person
# Wine, the display and the test service run in a private namespace (scripts/private-ns).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
if [ -z "${VELMAROK_PRIVATE_NS:-}" ]; then
  # qemu-user arrives with the host packages: ask which build to test only after them.
  scripts/install-host-packages.sh
  export VELMAROK_TEST_ARCH=${VELMAROK_TEST_ARCH:-$(scripts/test-arch)}
  scripts/build.sh
  if [ "${DEMO_INTERACTIVE:-}" = 1 ] && [ -n "${DISPLAY:-}" ]; then
    # The person's display: its socket goes along into the namespace.
    export VELMAROK_HOST_X11=1 VELMAROK_DISPLAY=${DISPLAY#*:}
    VELMAROK_DISPLAY=${VELMAROK_DISPLAY%%.*}
  fi
  exec scripts/private-ns "$0" "$@"
fi
testdir=build/$(scripts/test-arch)-testbed
demo=$root/build/demo
rm -rf "$demo"
mkdir -p "$demo"
scripts/wine-run --prepare
trap 'scripts/wine-run --stop' EXIT

mode=(--narrate)
if [ -n "${VELMAROK_HOST_X11:-}" ]; then
  echo "== the installer opens on your display :$VELMAROK_DISPLAY; click through it yourself"
  mode+=(--interactive)
fi
echo "== the installer itself under its launch name, against the local test service"
set +e
python3 tests/e2e/installer_road.py "$testdir" install --scenario gamestep --work "$demo/run" --shots "$demo" "${mode[@]}"
status=$?
set -e
rc=$(cat "$demo/run/exit-code" 2>/dev/null || echo "none")

echo "== requests the test service saw"
python3 - "$demo/run/requests.jsonl" <<'PY'
import json, sys
try:
    lines = open(sys.argv[1], encoding="utf-8").read().splitlines()
except OSError:
    lines = []
for line in lines:
    r = json.loads(line)
    query = "?" + r["query"] if r["query"] else ""
    print("  %-4s %s%s  (%d bytes)" % (r["method"], r["path"], query, r["body_size"]))
PY
echo "== what it logged"
tr -d '\r' < "$demo/run/downloader.log" 2>/dev/null | sed 's/^/  /' || true

shots=("$demo"/*.png)
if [ -e "${shots[0]}" ]; then
  /usr/bin/montage -label '%t' "${shots[@]}" -background '#6b7080' -fill white -font DejaVu-Sans -pointsize 12 \
    -tile 3x -geometry '480x300>+8+8' "$demo/contact-sheet.png"
  echo "== screenshots: $demo (contact sheet: $demo/contact-sheet.png)"
fi
echo "== installer exit code: $rc"
exit "$status"
