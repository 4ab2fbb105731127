#!/usr/bin/env python3
"""The shipped program's size and its largest parts.

    size_report.py EXE LINK_MAP [SKIN_ARCHIVE]

Prints the file size, the PE sections, and what the link map says each library (and each
of our own libraries' members) adds to the image: code, read-only data, data and exception
tables; the skin archive is the bulk of the resources. The goal counts the program before
the display-scaling pictures ("@2x" files): the skin is packed again without them, with
the same packer and list as the build (its folder's skin-files.txt and skin-stage), and
the program's size less the difference is set against the goal."""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
from collections import defaultdict

GOAL = 1310720  # 1.25 MiB, before the display-scaling images


def sections(exe):
    data = open(exe, "rb").read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    count = struct.unpack_from("<H", data, pe + 6)[0]
    optional = struct.unpack_from("<H", data, pe + 20)[0]
    table = pe + 24 + optional
    out = []
    for i in range(count):
        name, vsize, _, raw = struct.unpack_from("<8sIII", data, table + 40 * i)
        out.append((name.rstrip(b"\0").decode(), raw, vsize))
    return out


LINE = re.compile(r"^ (\.[\w.$]+)?\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+(\S.*)$")


def origin(path):
    path = path.strip()
    m = re.match(r"(.*?)\((.*)\)$", path)
    archive, member = (m.group(1), m.group(2)) if m else (path, "")
    base = os.path.basename(archive)
    ours = {"libui.a": "ui", "libcore.a": "core", "libnet.a": "net", "libplatform.a": "platform",
            "libwindows.a": "windows"}
    if base in ours:
        return "ours: " + ours[base], "%s/%s" % (ours[base], re.sub(r"\.(cpp|c)\.obj$", r".\1", member))
    if base.endswith(".obj") or base.endswith(".o") and "CMakeFiles" in archive:
        return "ours: executable", base.replace(".cpp.obj", ".cpp")
    groups = [("libcurl", "libcurl"), ("liblzmasdk", "LZMA SDK (7z reader)"), ("libstdc++", "libstdc++"),
              ("libsupc++", "libstdc++"), ("libgcc", "libgcc"), ("libmingwex", "mingw runtime"),
              ("libmingw32", "mingw runtime"), ("libmsvcrt", "msvcrt import and helpers"),
              ("libwinpthread", "winpthread"), ("libpthread", "winpthread"), ("crt", "mingw runtime"), ("_delay", "delay-import stubs")]
    for key, name in groups:
        if key in base:
            return name, "%s(%s)" % (base, member) if member else base
    if base.startswith("lib") and base.endswith(".a"):
        return "Windows import libraries", base
    return "other", base


def parts(map_path):
    by_group = defaultdict(int)
    by_member = defaultdict(int)
    pending = None
    placed = False  # the sections the linker kept are listed after this heading
    for raw in open(map_path, errors="replace"):
        line = raw.rstrip("\n")
        if not placed:
            placed = line.startswith("Linker script and memory map")
            continue
        if line.startswith(" .") and len(line.split()) == 1:
            pending = line.strip()
            continue
        m = LINE.match(line)
        name = m.group(1) if m and m.group(1) else pending if m else None
        pending = None
        if not m or not name:
            continue
        if not re.match(r"\.(text|rdata|data|xdata|pdata|eh_frame|gcc_except_table|ctors|dtors|tls|CRT)", name):
            continue
        size = int(m.group(2), 16)
        if size == 0:
            continue
        group, member = origin(m.group(3))
        by_group[group] += size
        by_member[member] += size
    return by_group, by_member


def scaling_pictures_share(skin):
    """Bytes the "@2x" pictures add to the packed skin, or None when it cannot be told."""
    generated = os.path.dirname(os.path.abspath(skin))
    build = os.path.dirname(generated)
    listing, stage = os.path.join(generated, "skin-files.txt"), os.path.join(build, "skin-stage")
    packer = shutil.which("7zz")
    if not (os.path.isfile(listing) and os.path.isdir(stage) and packer):
        return None
    names = [n for n in open(listing, encoding="utf-8").read().splitlines() if n]
    work = tempfile.mkdtemp(prefix="skin-without-2x.")
    try:
        without = os.path.join(work, "list.txt")
        with open(without, "w", encoding="utf-8") as out:
            out.writelines(n + "\n" for n in names if "@2x." not in os.path.basename(n))
        archive = os.path.join(work, "skin.7z")
        script = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "scripts", "pack-skin.sh")
        subprocess.run([script, packer, stage, archive, "without-2x", without], check=True, stdout=subprocess.DEVNULL)
        return os.path.getsize(skin) - os.path.getsize(archive)
    except (OSError, subprocess.CalledProcessError):
        return None
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    exe, map_path = sys.argv[1], sys.argv[2]
    skin = sys.argv[3] if len(sys.argv) > 3 else None
    size = os.path.getsize(exe)
    print("shipped program %s: %d bytes (%.2f MiB)" % (os.path.relpath(exe), size, size / 1048576))
    share = scaling_pictures_share(skin) if skin and os.path.isfile(skin) else None
    if share is not None:
        print("shipped program before the display-scaling pictures: %d bytes (%.2f MiB; the @2x pictures add %d)"
              "   (goal <= %d bytes)" % (size - share, (size - share) / 1048576, share, GOAL))
    else:
        print("shipped program before the display-scaling pictures: not told (no skin list or 7zz)   (goal <= %d bytes)"
              % GOAL)
    print("  sections (bytes in the file): " + ", ".join("%s %d" % (n, raw) for n, raw, _ in sections(exe)))
    if skin and os.path.isfile(skin):
        print("  skin archive in the resources: %d bytes" % os.path.getsize(skin))
    if os.path.isfile(map_path):
        by_group, by_member = parts(map_path)
        print("  the image by origin (code, read-only data, data, exception tables; before alignment):")
        for group, n in sorted(by_group.items(), key=lambda kv: -kv[1]):
            print("    %-32s %8d" % (group, n))
        print("  largest single parts:")
        for member, n in sorted(by_member.items(), key=lambda kv: -kv[1])[:15]:
            print("    %-56s %8d" % (member, n))
    else:
        print("  no link map at %s" % map_path)


if __name__ == "__main__":
    main()
