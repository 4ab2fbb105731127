#!/usr/bin/env python3
"""make-icon.py SVG OUT.ico: renders the SVG at the usual icon sizes (rsvg-convert) and
packs the PNG images into one .ico file."""
import struct
import subprocess
import sys

svg, out = sys.argv[1], sys.argv[2]
sizes = [16, 24, 32, 48, 64, 256]
images = [subprocess.run(["rsvg-convert", "-w", str(s), "-h", str(s), svg],
                         check=True, capture_output=True).stdout for s in sizes]
header = struct.pack("<HHH", 0, 1, len(sizes))
offset = 6 + 16 * len(sizes)
entries = b""
for size, data in zip(sizes, images):
    dim = 0 if size >= 256 else size
    entries += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
    offset += len(data)
with open(out, "wb") as f:
    f.write(header + entries + b"".join(images))
