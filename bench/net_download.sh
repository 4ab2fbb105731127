#!/usr/bin/env bash
# Download throughput on loopback: the WinInet client and the libcurl file download
# (under Wine) against the testbed service, beside the host's own curl on the same file,
# as ratios. The libcurl file download is capped at 20 MiB/s by design; its figure is
# also given against that cap. The peak working set shows that no download buffers the
# file in memory.
#   bench/net_download.sh TEST_BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?test build dir}" && pwd)
exe=$build/bench/net/net_download_bench.exe
[ -f "$exe" ] || cmake --build "$build" --target net_download_bench >/dev/null
command -v curl >/dev/null || apt-get install -y curl >/dev/null

port=${VELMAROK_BENCH_PORT:-18743}
pki=$root/build/pki
big=$((1024 * 1024 * 1024))        # 1 GiB for WinInet and the host's curl
capped=$((256 * 1024 * 1024))      # 256 MiB for the capped libcurl download (about 13 s)
work=$(mktemp -d "$root/build/net-bench.XXXXXX")
pidfile=$work/service.pid
cleanup() { python3 "$root/testbed/service" stop --pidfile "$pidfile" || true; rm -rf "$work"; }
trap cleanup EXIT
python3 "$root/testbed/service" start --port "$port" --pki "$pki" --pidfile "$pidfile" --log "$work/service.log" >/dev/null

base=https://127.0.0.1:$port
winpath() { printf 'Z:%s' "$(printf '%s' "$1" | tr '/' '\\')"; }

native() {   # bytes -> seconds
  curl -s --cacert "$pki/ca.crt" -o "$work/native.bin" -w '%{time_total}' "$base/gen/$1"
  rm -f "$work/native.bin"
}
run_wine() {   # client bytes -> "client bytes seconds peak"
  "$root/scripts/wine-run" "$exe" "$1" "$base/gen/$2" "$(winpath "$work/$1.bin")" | tr -d '\r'
}
mibs() { python3 -c "print('%.1f' % ($1 / 1048576 / $2))"; }

native_big=$(native $big)
native_capped=$(native $capped)
read -r _ wi_bytes wi_secs wi_peak < <(run_wine wininet $big)
read -r _ cu_bytes cu_secs cu_peak < <(run_wine curl $capped)

native_big_rate=$(mibs $big "$native_big")
native_capped_rate=$(mibs $capped "$native_capped")
wi_rate=$(mibs "$wi_bytes" "$wi_secs")
cu_rate=$(mibs "$cu_bytes" "$cu_secs")
printf '%-34s %12s %9s %10s %14s\n' "download (loopback, TLS)" bytes seconds "MiB/s" "peak WS MiB"
printf '%-34s %12d %9.2f %10s %14s\n' "host curl, 1 GiB" $big "$native_big" "$native_big_rate" "-"
printf '%-34s %12d %9.2f %10s %14.1f\n' "CHttpClient::download, 1 GiB" "$wi_bytes" "$wi_secs" "$wi_rate" \
  "$(python3 -c "print($wi_peak / 1048576)")"
printf '%-34s %12d %9.2f %10s %14s\n' "host curl, 256 MiB" $capped "$native_capped" "$native_capped_rate" "-"
printf '%-34s %12d %9.2f %10s %14.1f\n' "ZKCurlDownloader::downloadFile" "$cu_bytes" "$cu_secs" "$cu_rate" \
  "$(python3 -c "print($cu_peak / 1048576)")"
python3 - "$wi_rate" "$native_big_rate" "$cu_rate" "$native_capped_rate" <<'PY'
import sys
wi, nb, cu, nc = map(float, sys.argv[1:])
print("ratio CHttpClient / host curl:            %.2f" % (wi / nb))
print("ratio ZKCurlDownloader / host curl:       %.2f  (capped by design)" % (cu / nc))
print("ratio ZKCurlDownloader / 20 MiB/s cap:    %.2f" % (cu / 20.0))
PY
