#!/usr/bin/env bash
# road-demo.sh BUILD_DIR: the installer's road without windows against the local test
# service and the stand-in emulator programs; prints the requests the service saw, the
# files written and the command lines the stand-ins received.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
port=$(sed -n 's/^VELMAROK_TESTBED_PORT:STRING=//p' "$build/CMakeCache.txt")
pki=$(sed -n 's/^VELMAROK_PKI_DIR:PATH=//p' "$build/CMakeCache.txt")
demo=$build/road-demo
rm -rf "$demo"
mkdir -p "$demo/appdata/zkdownloader" "$demo/velmarok"

winpath() { printf 'Z:%s' "$(printf '%s' "$1" | tr '/' '\\')"; }

VELMAROK_TESTBED_INSTALLER=$build/standins/standin_installer.exe \
  python3 "$root/testbed/service" start --port "$port" --pki "${pki:-$root/build/pki}" \
  --pidfile "$demo/service.pid" --journal "$demo/requests.jsonl" --log "$demo/service.log" >/dev/null
trap 'python3 "$root/testbed/service" stop --pidfile "$demo/service.pid" >/dev/null 2>&1 || true' EXIT

name=zkplayer9_com.orbx.velm.gw_402764_demo_1.exe
cp "$build/standins/road_demo.exe" "$demo/$name"
export VELMAROK_DEMO_FOLDER=$(winpath "$demo/velmarok/game")
export VELMAROK_DEMO_APPDATA=$(winpath "$demo/appdata")

echo "== running $name (the road without windows)"
set +e
"$root/scripts/wine-run" "$demo/$name" | tr -d '\r'
rc=${PIPESTATUS[0]}
set -e
echo "== exit code $rc"
echo "== requests the test service saw"
python3 - "$demo/requests.jsonl" <<'PY'
import json, sys
for line in open(sys.argv[1], encoding="utf-8"):
    r = json.loads(line)
    query = "?" + r["query"] if r["query"] else ""
    extra = ""
    if r["method"] == "POST" and r["path"] == "/common/baidu/ocpc":
        extra = "  " + r.get("body", "")
    print("  %-4s %s%s  (%d bytes)%s" % (r["method"], r["path"], query, r["body_size"], extra))
PY
echo "== files written"
(cd "$demo" && find velmarok appdata -type f -printf '  %p  %s bytes\n' | sort)
echo "== data.ini"
tr -d '\r' < "$demo/velmarok/game/data/data.ini" 2>/dev/null | sed 's/^/  /' || echo "  (none)"
echo "== command lines the stand-ins received"
tr -d '\r' < "$demo/velmarok/game/standin-journal.txt" 2>/dev/null | sed 's/^/  /' || echo "  (none)"
exit "$rc"
