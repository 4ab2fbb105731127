#!/usr/bin/env python3
"""The closing table of scripts/bench.sh: every figure with a goal, read from the run's
own output (sections start with "== name" lines), its goal and whether it is met.
Speed goals are judged on the native build; the emulated figures stand beside them.

    closing_table.py BENCH_OUTPUT

A new figure is one call of row(figure, value, shown, goal, met) in main() (or in
window_rows() for the figures window_bench.py prints per build), with the value read
from its section by find()/findall(); value None prints "not measured"."""
import re
import sys


def sections(text):
    out, name = {}, ""
    for line in text.splitlines():
        line = line.rstrip("\r")
        if line.startswith("== "):
            name = line[3:].strip()
            out.setdefault(name, [])
        else:
            out.setdefault(name, []).append(line)
    return {k: "\n".join(v) for k, v in out.items()}


def find(text, pattern, group=1):
    m = re.search(pattern, text or "")
    return float(m.group(group)) if m else None


def findall(text, pattern):
    return [float(x) for x in re.findall(pattern, text or "")]


rows = []


def row(figure, value, shown, goal, met):
    if value is None:
        rows.append((figure, "not measured", goal, "-"))
    else:
        rows.append((figure, shown, goal, "met" if met else "NOT MET"))


def window_rows(text, where):
    ratio = find(text, r"ratio installer / bare window \(medians\): ([\d.]+)")
    row("launch to first frame / bare window (%s)" % where, ratio, "%.2f" % (ratio or 0), "<= 1.3",
        ratio is not None and ratio <= 1.3)
    bare = re.search(r"first frame, bare:\s+median ([\d.]+) MiB, private ([\d.]+) MiB", text or "")
    ours = re.search(r"first frame, installer:\s+median ([\d.]+) MiB, private ([\d.]+) MiB", text or "")
    if bare and ours:
        over = float(ours.group(2)) - float(bare.group(2))
        row("private bytes at first frame over the bare window (%s)" % where, over,
            "%+.1f MiB (%s against %s)" % (over, ours.group(2), bare.group(2)), "<= +8 MiB", over <= 8)
    else:
        row("private bytes at first frame over the bare window (%s)" % where, None, "", "<= +8 MiB", False)
    peak = find(text, r"peak working set [\d.]+ MiB \(sampled\), ([\d.]+) MiB \(its own peak\)")
    if bare and peak is not None:
        over = peak - float(bare.group(1))
        row("road's peak working set over bare first-frame WS (%s)" % where, over,
            "%+.1f MiB (%.1f against %s)" % (over, peak, bare.group(1)), "<= +12 MiB", over <= 12)
    else:
        row("road's peak working set over bare first-frame WS (%s)" % where, None, "", "<= +12 MiB", False)
    stalls = findall(text, r" max ([\d.]+) ms, [\d.]+ ms after")
    for i, label in enumerate(("emulator download", "game package download", "page switches")):
        value = stalls[i] if i < len(stalls) else None
        row("longest UI stall in 5 runs, %s (%s)" % (label, where), value, "%.1f ms" % (value or 0), "<= 16 ms",
            value is not None and value <= 16)


def main():
    text = open(sys.argv[1], errors="replace").read()
    s = sections(text)
    size = re.search(r"shipped program before the display-scaling pictures: (\d+) bytes", text)
    n = int(size.group(1)) if size else None
    row("shipped program size before the @2x pictures", n, "%d bytes" % (n or 0), "<= 1310720 bytes",
        n is not None and n <= 1310720)
    for name, where in (("bench_ui_paint.exe (x86_64 build)", "native"), ("bench_ui_paint.exe", "i686, emulated")):
        paint = s.get(name)
        v = find(paint, r"full_repaint_main_window_96dpi rounds \d+ median_ms ([\d.]+)")
        worst = find(paint, r"full_repaint_main_window_96dpi .* worst_page_median_ms ([\d.]+)")
        row("full repaint median on the UI thread, main window 640x400 at 96 DPI (%s)" % where, v,
            "%.1f ms (worst page %.1f)" % (v or 0, worst or 0), "<= 8 ms", v is not None and v <= 8)
        v = find(paint, r"to_screen_main_window_96dpi rounds \d+ median_ms ([\d.]+)")
        rows.append(("full repaint until presented, 96 DPI (%s)" % where,
                     "not measured" if v is None else "%.1f ms" % v, "reported", "-"))
        v = find(paint, r"full_repaint_main_window_144dpi rounds \d+ median_ms ([\d.]+)")
        rows.append(("full repaint median, main window at 144 DPI (%s)" % where,
                     "not measured" if v is None else "%.1f ms" % v, "reported", "-"))
        v = find(paint, r"page_switch_frames_max_96dpi (\d+)")
        row("frames per page switch, most (%s)" % where, v, "%d" % (v or 0), "<= 1", v is not None and v <= 1)
    window_rows(s.get("window_bench.sh (x86_64 build)"), "native")
    window_rows(s.get("window_bench.sh"), "i686, emulated")
    for name, where in (("net_download.sh (x86_64 build)", "native"), ("net_download.sh", "i686, emulated")):
        net = s.get(name)
        v = find(net, r"ratio CHttpClient / bare WinInet loop \(median\):\s+([\d.]+)")
        row("web client / bare WinInet loop (%s)" % where, v, "%.2f" % (v or 0), ">= 0.95", v is not None and v >= 0.95)
        v = find(net, r"libcurl file download, \d+ MiB: ([\d.]+) MiB/s")
        row("libcurl file download under its cap (%s)" % where, v, "%.1f MiB/s" % (v or 0), "<= 20 MiB/s",
            v is not None and v <= 20.5)
    for archive, ratio in re.findall(r"^(\S+): ratio UnpackSevenZip / the library in process = ([\d.]+)",
                                     s.get("skin_unpack_bench.sh", ""), re.M):
        rows.append(("unpack %s / the library's own in-process extraction" % archive, ratio, "reported", "-"))
    for title, records, per in re.findall(r"^(burst|paced): .*?(\d+) records written \([^)]*\) = (\d+) records/s",
                                          s.get("bench_log.exe", ""), re.M):
        rows.append(("log records written, %s" % title, "%s (%s/s)" % (records, per), "reported", "-"))

    widths = [max(len(str(r[i])) for r in rows + [("figure", "value", "goal", "met")]) for i in range(4)]
    print("== closing table (speed goals judged natively; emulated figures beside them)")
    print("  ".join(h.ljust(w) for h, w in zip(("figure", "value", "goal", "met"), widths)))
    for r in rows:
        print("  ".join(str(c).ljust(w) for c, w in zip(r, widths)))


if __name__ == "__main__":
    main()
