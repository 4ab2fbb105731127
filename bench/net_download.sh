#!/usr/bin/env bash
# Download throughput on loopback against the testbed service, under Wine.
# Headline: CHttpClient::download against the bare WinInet read loop of the same library,
# same file, same TLS service, same Wine, alternating runs (goal >= 0.95).
# Resilience: a 256 MiB download broken by a reset every 64 MiB, continued by the patient
# attempt: bytes fetched over the file size (goal <= 1.01) and wall time without the
# backoff pauses against an unbroken download in the same run (goal <= 1.2).
# Beside them, for orientation: the host's own curl and the libcurl file download (capped
# at 20 MiB/s by design). The peak working set shows that no download buffers the file.
#   bench/net_download.sh TEST_BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?test build dir}" && pwd)
exe=$build/bench/net/net_download_bench.exe
[ -f "$exe" ] || cmake --build "$build" --target net_download_bench >/dev/null
command -v curl >/dev/null || apt-get install -y curl >/dev/null

port=${VELMAROK_BENCH_PORT:-18743}
pki=$root/build/pki
like=$((512 * 1024 * 1024))        # WinInet: client against the bare loop
broken=$((256 * 1024 * 1024))      # the resilience figures
reset_every=$((64 * 1024 * 1024))
reset_pause_ms=50                  # the service's wait before each reset, so the bytes arrive
capped=$((256 * 1024 * 1024))      # the capped libcurl download (about 13 s)
rounds=${VELMAROK_BENCH_ROUNDS:-5}
work=$(mktemp -d "$root/build/net-bench.XXXXXX")
pidfile=$work/service.pid
cleanup() { python3 "$root/testbed/service" stop --pidfile "$pidfile" || true; rm -rf "$work"; }
trap cleanup EXIT
python3 "$root/testbed/service" start --port "$port" --pki "$pki" --pidfile "$pidfile" --log "$work/service.log" >/dev/null

base=https://127.0.0.1:$port
control=http://127.0.0.1:$((port + 2))
winpath() { printf 'Z:%s' "$(printf '%s' "$1" | tr '/' '\\')"; }
native() {   # bytes -> seconds
  curl -s --cacert "$pki/ca.crt" -o "$work/native.bin" -w '%{time_total}' "$base/gen/$1"
  rm -f "$work/native.bin"
}
run_wine() {   # client bytes -> "client bytes seconds peak fetched paused_ms"
  "$root/scripts/wine-run" "$exe" "$1" "$base/gen/$2" "$(winpath "$work/$1.bin")" | tr -d '\r'
}
mibs() { python3 -c "print('%.1f' % ($1 / 1048576 / $2))"; }

# Like for like, alternating so that a busy moment of the shared machine hits both, and
# in balanced order: odd rounds run the bare loop first, even rounds the client, so that
# neither always meets the warmer file cache or the service's fresher state.
bare_secs=() ours_secs=()
run_bare() { read -r _ _ s _ _ _ < <(run_wine bare $like); bare_secs+=("$s"); }
run_client() {
  read -r _ b s wi_peak _ _ < <(run_wine wininet $like); ours_secs+=("$s")
  [ "$b" = "$like" ] || { echo "CHttpClient download incomplete: $b" >&2; exit 1; }
}
for round in $(seq "$rounds"); do
  if [ $((round % 2)) -eq 1 ]; then run_bare; run_client; else run_client; run_bare; fi
done

# Resilience: unbroken, then a reset every 64 MiB.
read -r _ _ whole_secs _ _ _ < <(run_wine patient $broken)
curl -s -X POST --data "{\"path\":\"/gen/$broken\",\"reset_after\":$reset_every,\"reset_pause_ms\":$reset_pause_ms}" \
  "$control/rule" >/dev/null
read -r _ rb_bytes rb_secs _ rb_fetched rb_paused < <(run_wine patient $broken)
requests=$(curl -s "$control/journal" | python3 -c "import json,sys; print(sum(1 for r in json.load(sys.stdin) if r.get('path') == '/gen/$broken'))")
curl -s -X POST "$control/reset" >/dev/null

native_capped=$(native $capped)
read -r _ cu_bytes cu_secs cu_peak _ _ < <(run_wine curl $capped)

python3 - "$like" "$broken" "$rb_bytes" "$rb_fetched" "$rb_secs" "$rb_paused" "$whole_secs" "$wi_peak" \
  "$capped" "$native_capped" "$cu_bytes" "$cu_secs" "$cu_peak" "${bare_secs[*]}" "${ours_secs[*]}" "$reset_every" "$reset_pause_ms" <<'PY'
import statistics, sys
reset_pause = int(sys.argv.pop()) / 1000.0
reset_every = int(sys.argv.pop())
(like, broken, rb_bytes, rb_fetched, rb_secs, rb_paused, whole_secs, wi_peak,
 capped, native_capped, cu_bytes, cu_secs, cu_peak, bare, ours) = sys.argv[1:]
like, broken, rb_bytes, rb_fetched = int(like), int(broken), int(rb_bytes), int(rb_fetched)
bare = [float(x) for x in bare.split()]
ours = [float(x) for x in ours.split()]
mib = lambda n, s: n / 1048576 / s
print("CHttpClient::download against the bare WinInet loop, %d MiB, %d rounds, order alternating (MiB/s):" % (like >> 20, len(bare)))
for i, (b, o) in enumerate(zip(bare, ours)):
    print("  round %d (%s first): bare %7.1f  client %7.1f  ratio %.2f"
          % (i + 1, "bare" if i % 2 == 0 else "client", mib(like, b), mib(like, o), b / o))
print("  client peak working set: %.1f MiB" % (int(wi_peak) / 1048576))
print("ratio CHttpClient / bare WinInet loop (median):  %.2f   (goal >= 0.95)" % statistics.median(b / o for b, o in zip(bare, ours)))
wall = float(rb_secs) - int(rb_paused) / 1000.0
print("256 MiB, a reset every 64 MiB: %d bytes on disk, %d fetched, %.1f s (%.1f s of it backoff pauses)"
      % (rb_bytes, rb_fetched, float(rb_secs), int(rb_paused) / 1000.0))
print("ratio bytes fetched / file size:                %.4f (goal <= 1.01)" % (rb_fetched / broken))
print("ratio wall time without pauses / unbroken:      %.2f   (unbroken %.1f s; goal <= 1.2)" % (wall / float(whole_secs), float(whole_secs)))
# The service waits before each reset so that the bytes sent arrive first: a cost of the
# test service, not of the client.
service_wait = reset_pause * ((broken - 1) // reset_every)
print("  the same without the service's own %.2f s wait before its resets: %.2f" % (service_wait, (wall - service_wait) / float(whole_secs)))
print("libcurl file download, %d MiB: %.1f MiB/s (cap 20), host curl %.1f MiB/s, peak working set %.1f MiB"
      % (int(capped) >> 20, mib(int(cu_bytes), float(cu_secs)), mib(int(capped), float(native_capped)), int(cu_peak) / 1048576))
PY
echo "requests the service saw for both 256 MiB downloads: $requests (1 unbroken, then one per break and one to finish)"
