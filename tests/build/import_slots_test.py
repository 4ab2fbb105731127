#!/usr/bin/env python3
"""import_slots_test.py CHECKER GOOD.exe: the import-slot check passes GOOD.exe and
rejects each copy of it with one slot broken the way a bad link leaves it."""
import os
import runpy
import struct
import sys
import tempfile
import types

checker = types.SimpleNamespace(**runpy.run_path(sys.argv[1]))
good = sys.argv[2]
data = open(good, "rb").read()
img = checker.Image(data)


def first_delay_slot():
    at = checker.find_delay_descriptors(img)[0]
    attrs, _name, _module, iat = struct.unpack_from("<4I", data, img.offset(at))
    return img.offset(iat - (0 if attrs & 1 else img.image_base))


def first_load_slot():
    at = img.dirs[checker.DIR_IMPORT][0]
    _lookup, _stamp, _chain, _name, iat = struct.unpack_from("<5I", data, img.offset(at))
    return img.offset(iat)


fmt = "<I" if img.ptr_size == 4 else "<Q"
cases = [
    ("delay slot 0 (stub dropped by the linker)", first_delay_slot, 0),
    ("delay slot outside the image", first_delay_slot, img.image_base + img.size_of_image + 0x1000),
    ("delay slot on the image header, not code", first_delay_slot, img.image_base),
    ("load-time slot emptied", first_load_slot, 0),
]

failures = []
if not checker.check(good):
    failures.append("the unmodified program was rejected")
with tempfile.TemporaryDirectory() as tmp:
    for label, where, value in cases:
        bad = bytearray(data)
        struct.pack_into(fmt, bad, where(), value)
        path = os.path.join(tmp, "bad.exe")
        with open(path, "wb") as f:
            f.write(bad)
        if checker.check(path):
            failures.append("not rejected: " + label)
for f in failures:
    print("FAIL:", f)
print("%d passed, %d failed" % (len(cases) + 1 - len(failures), len(failures)))
sys.exit(1 if failures else 0)
