#!/usr/bin/env python3
"""Writes a skin-sized folder for the unpack benchmark: about 1.5 MB of PNG images
(already compressed, like real skin art), markup files and a string table.

    make_skin_like.py OUTDIR
"""
import os
import random
import struct
import sys
import zlib


def png(width, height, rng):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    rows = []
    for y in range(height):
        row = bytearray(b"\x00")
        for x in range(width):
            # gradient plus grain: compresses like painted UI art, not like noise
            row += bytes(((x * 3 + rng.randrange(24)) & 255, (y * 2 + rng.randrange(24)) & 255,
                          (x + y + rng.randrange(24)) & 255, 255 if rng.random() < 0.8 else rng.randrange(256)))
        rows.append(bytes(row))
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(b"".join(rows), 9))
            + chunk(b"IEND", b""))


def main():
    out = sys.argv[1]
    rng = random.Random(1500)
    total = 0
    index = 0
    while total < 1_100_000:
        folder = ("common", "main", "loading", "msgbox")[index % 4]
        path = os.path.join(out, folder, "image_%02d.png" % index)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        data = png(60 + rng.randrange(120), 30 + rng.randrange(60), rng)
        with open(path, "wb") as f:
            f.write(data)
        total += len(data)
        index += 1
    for i in range(24):
        lines = ['<?xml version="1.0" encoding="utf-8"?>', '<Window size="720,480" caption="0,0,0,40">']
        for j in range(110):
            lines.append('  <Button name="btn_%d_%d" pos="%d,%d,%d,%d" text="@Button_install_now" '
                         'normalimage="file=\'common/image_%02d.png\' source=\'0,0,80,30\'" tooltip="@minimize_tip"/>'
                         % (i, j, j, j * 2, j + 80, j * 2 + 30, j % 40))
        lines.append("</Window>")
        with open(os.path.join(out, "window_%02d.xml" % i), "w", encoding="utf-8", newline="\r\n") as f:
            f.write("\n".join(lines) + "\n")
    with open(os.path.join(out, "multi_language.tsv"), "w", encoding="utf-8", newline="\r\n") as f:
        f.write("Code\tlanguage_code\t" + "\t".join("l%02d" % c for c in range(19)) + "\n")
        f.write("Language\tlanguage_name\t" + "\t".join("Language %d" % c for c in range(19)) + "\n")
        for r in range(52):
            f.write("Label\tid_%d\t" % r + "\t".join("text %d in language %d" % (r, c) for c in range(19)) + "\n")


if __name__ == "__main__":
    main()
