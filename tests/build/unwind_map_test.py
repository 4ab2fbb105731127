#!/usr/bin/env python3
"""unwind_map_test.py LINK_MAP: the 32-bit link of tests/build/unwind_probe.cpp kept the
wide string members the probe calls, each with its unwind entry, dropped the members
nothing calls with their entries, and kept crtend.o's end marker last among the unwind
entries (the unwinder reads them up to it)."""
import re
import sys

WIDE = "_ZNSt7__cxx1112basic_stringIwSt11char_traitsIwESaIwEE"
WIDE_CONST = "_ZNKSt7__cxx1112basic_stringIwSt11char_traitsIwESaIwEE"
CALLED = [WIDE + "7reserveEj", WIDE + "9_M_createERjj"]
NEVER_CALLED = [WIDE_CONST + "16find_last_not_ofEPKwjj", WIDE_CONST + "7compareEjjPKw", WIDE + "6insertEjPKw",
                WIDE_CONST + "5rfindEPKwjj"]

placed, frames_in_order, into_frames = set(), [], False
after_script = False
lines = open(sys.argv[1], errors="replace").read().splitlines()
for i, line in enumerate(lines):
    if not after_script:
        after_script = line.startswith("Linker script and memory map")
        continue
    if re.match(r"^\.\S+", line):
        into_frames = line.startswith(".eh_frame")
    m = re.match(r"^ (\.[\w.$]+)(\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+(\S.*))?$", line)
    if not m:
        continue
    if m.group(2):
        size, origin = int(m.group(3), 16), m.group(4)
    else:
        n = re.match(r"^\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+(\S.*)$", lines[i + 1]) if i + 1 < len(lines) else None
        if not n:
            continue
        size, origin = int(n.group(1), 16), n.group(2)
    if size:
        placed.add(m.group(1))
        if into_frames:
            frames_in_order.append(origin)

failures = []
for name in CALLED:
    for kind in (".text$", ".eh_frame$"):
        if kind + name not in placed:
            failures.append("called member dropped: %s%s" % (kind, name))
for name in NEVER_CALLED:
    if ".text$" + name in placed:
        failures.append("member nothing calls still linked: .text$" + name)
if not frames_in_order or not frames_in_order[-1].endswith("crtend.o"):
    failures.append("the last unwind entries are not crtend.o's (end marker): %s"
                    % (frames_in_order[-1] if frames_in_order else "none"))
for f in failures:
    print("FAIL:", f)
print("unwind map: %d placed sections, %d unwind inputs, %s" % (len(placed), len(frames_in_order),
                                                                "ok" if not failures else "failed"))
sys.exit(1 if failures else 0)
