#!/usr/bin/env python3
"""repack-png.py PNG...

Deflates each PNG's image data again at zlib's highest level, in place. The rows, their
filters and every other chunk stay as they are, so the pixels are the same bytes; only the
compressed stream gets smaller (the renderer writes zlib's default level). The skin
archive carries these files, so what is saved here is saved in the download."""
import struct
import sys
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"


def chunks(data):
    pos = len(SIGNATURE)
    while pos + 12 <= len(data):
        length, kind = struct.unpack_from(">I4s", data, pos)
        yield kind, data[pos + 8:pos + 8 + length]
        pos += 12 + length


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def repack(path):
    data = open(path, "rb").read()
    if not data.startswith(SIGNATURE):
        sys.exit("repack-png: %s is no PNG" % path)
    parts = list(chunks(data))
    rows = zlib.decompress(b"".join(body for kind, body in parts if kind == b"IDAT"))
    packer = zlib.compressobj(9, zlib.DEFLATED, 15, 9)
    image = packer.compress(rows) + packer.flush()
    if zlib.decompress(image) != rows:
        sys.exit("repack-png: %s did not survive the round trip" % path)
    out = bytearray(SIGNATURE)
    written = False
    for kind, body in parts:
        if kind != b"IDAT":
            out += chunk(kind, body)
        elif not written:
            out += chunk(b"IDAT", image)
            written = True
    if len(out) < len(data):
        open(path, "wb").write(out)


for name in sys.argv[1:]:
    repack(name)
