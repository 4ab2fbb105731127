#!/usr/bin/env python3
"""check-delay-imports.py EXE...

Reads linked PE files (PE32 and PE32+) and fails when an imported function would be
called at a wrong address: a delay-import slot whose first-call target is 0 or lies
outside the image's code, or a load-time import slot left empty while its name entry
is set. The i386 linker once dropped the delay-load stubs of functions reached only
through their __imp_ pointer, leaving zero slots that crash on the first call; this
check makes such a link fail instead of shipping.
"""
import array
import re
import struct
import sys

IMAGE_SCN_CNT_CODE = 0x00000020
IMAGE_SCN_MEM_EXECUTE = 0x20000000
DIR_IMPORT = 1
DIR_DELAY_IMPORT = 13
DLL_STRING = re.compile(rb"[A-Za-z0-9_.-]+\.[Dd][Ll][Ll]\0")


class BadImage(Exception):
    pass


class Image:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise BadImage("no MZ header")
        pe = self.u32(0x3C)
        if data[pe:pe + 4] != b"PE\0\0":
            raise BadImage("no PE signature")
        coff = pe + 4
        sections, opt_size = struct.unpack_from("<2xH12xH", data, coff)
        opt = coff + 20
        magic = self.u16(opt)
        if magic == 0x10B:
            self.ptr_size, self.image_base = 4, self.u32(opt + 28)
            dirs_at = opt + 96
        elif magic == 0x20B:
            self.ptr_size, self.image_base = 8, self.u64(opt + 24)
            dirs_at = opt + 112
        else:
            raise BadImage("unknown optional header magic %#x" % magic)
        self.kind = "PE32" if self.ptr_size == 4 else "PE32+"
        self.size_of_image = self.u32(opt + 56)
        dir_count = self.u32(dirs_at - 4)
        self.dirs = [struct.unpack_from("<II", data, dirs_at + 8 * i) for i in range(min(dir_count, 16))]
        self.sections = []
        at = opt + opt_size
        for i in range(sections):
            name, vsize, va, raw_size, raw_ptr = struct.unpack_from("<8sIIII", data, at + 40 * i)
            flags = self.u32(at + 40 * i + 36)
            self.sections.append((name.rstrip(b"\0").decode("ascii", "replace"), va, max(vsize, raw_size),
                                  raw_ptr, raw_size, flags))

    def u16(self, off):
        return struct.unpack_from("<H", self.data, off)[0]

    def u32(self, off):
        return struct.unpack_from("<I", self.data, off)[0]

    def u64(self, off):
        return struct.unpack_from("<Q", self.data, off)[0]

    def section_of(self, rva):
        for s in self.sections:
            if s[1] <= rva < s[1] + s[2]:
                return s
        return None

    def offset(self, rva):
        s = self.section_of(rva)
        if s is None or rva - s[1] >= s[4]:
            raise BadImage("RVA %#x is not backed by the file" % rva)
        return s[3] + rva - s[1]

    def ptr(self, rva):
        off = self.offset(rva)
        return self.u32(off) if self.ptr_size == 4 else self.u64(off)

    def cstr(self, rva):
        off = self.offset(rva)
        end = self.data.index(b"\0", off)
        return self.data[off:end].decode("ascii", "replace")

    def is_code(self, rva):
        s = self.section_of(rva)
        return s is not None and bool(s[5] & (IMAGE_SCN_CNT_CODE | IMAGE_SCN_MEM_EXECUTE))

    def import_name(self, entry):
        ordinal_flag = 1 << (self.ptr_size * 8 - 1)
        if entry & ordinal_flag:
            return "#%d" % (entry & 0xFFFF)
        return self.cstr(entry + 2)


def find_delay_descriptors(img):
    """RVAs of the delay-import descriptors.

    GNU ld leaves the delay-import directory entry empty: the descriptors that dlltool
    emits sit in the code section, one per DLL, and only the helper knows them. They are
    found by their shape: attribute 1 (RVA form), a DLL name, and handle, address and
    name tables inside the image.
    """
    rva, _size = img.dirs[DIR_DELAY_IMPORT] if len(img.dirs) > DIR_DELAY_IMPORT else (0, 0)
    if rva:
        found = []
        while True:
            fields = struct.unpack_from("<8I", img.data, img.offset(rva))
            if fields[1] == 0 and fields[3] == 0:
                return found
            found.append(rva)
            rva += 32
    names = set()
    for _name, va, _vsize, raw_ptr, raw_size, _flags in img.sections:
        for m in DLL_STRING.finditer(img.data, raw_ptr, raw_ptr + raw_size):
            names.add(va + m.start() - raw_ptr)
    found = []
    for _name, va, _vsize, raw_ptr, raw_size, _flags in img.sections:
        words = array.array("I", img.data[raw_ptr:raw_ptr + raw_size - raw_size % 4])
        if sys.byteorder != "little":
            words.byteswap()
        for i in range(len(words) - 8):
            if words[i] != 1 or words[i + 1] not in names:
                continue
            _attrs, _name_rva, module, iat, int_, bound, unload, stamp = words[i:i + 8]
            if all(0 < r < img.size_of_image for r in (module, iat, int_)) and bound == unload == stamp == 0:
                found.append(va + 4 * i)
    return found


def check_delay_imports(img, faults):
    counts = {}
    for at in find_delay_descriptors(img):
        attrs, name, _module, iat, int_, _bound, _unload, _stamp = struct.unpack_from("<8I", img.data, img.offset(at))
        # Attribute bit 0 clear: the old form, where the fields are addresses, not RVAs.
        base = 0 if attrs & 1 else img.image_base
        dll = img.cstr(name - base)
        slots = bad = 0
        i = 0
        while True:
            entry = img.ptr(int_ - base + i * img.ptr_size)
            if entry == 0:
                break
            func = img.import_name(entry - (0 if entry >> (img.ptr_size * 8 - 1) else base))
            target = img.ptr(iat - base + i * img.ptr_size)
            target_rva = target - img.image_base
            if target == 0:
                faults.append("%s!%s: delay-import slot is 0 (the first call jumps to address 0)" % (dll, func))
                bad += 1
            elif not (0 <= target_rva < img.size_of_image) or not img.is_code(target_rva):
                faults.append("%s!%s: delay-import slot %#x points outside the image's code" % (dll, func, target))
                bad += 1
            slots += 1
            i += 1
        counts[dll] = (slots, bad)
    return counts


def check_load_imports(img, faults):
    rva, _size = img.dirs[DIR_IMPORT] if len(img.dirs) > DIR_IMPORT else (0, 0)
    counts = {}
    if not rva:
        return counts
    at = rva
    while True:
        lookup, stamp, _chain, name, iat = struct.unpack_from("<5I", img.data, img.offset(at))
        if name == 0 and iat == 0:
            break
        dll = img.cstr(name)
        lookup = lookup or iat
        slots = bad = 0
        i = 0
        while True:
            entry = img.ptr(lookup + i * img.ptr_size)
            if entry == 0:
                break
            slot = img.ptr(iat + i * img.ptr_size)
            # An unbound slot holds the same name entry until the loader fills it; an empty
            # one is never filled, since the loader stops at the first zero.
            if slot == 0 or (stamp == 0 and slot != entry):
                faults.append("%s!%s: load-time import slot is %#x, not its name entry"
                              % (dll, img.import_name(entry), slot))
                bad += 1
            slots += 1
            i += 1
        counts[dll] = (slots, bad)
        at += 20
    return counts


def check(path):
    with open(path, "rb") as f:
        data = f.read()
    faults = []
    try:
        img = Image(data)
        delayed = check_delay_imports(img, faults)
        loaded = check_load_imports(img, faults)
    except (BadImage, struct.error, ValueError, IndexError) as e:
        print("%s: unreadable PE file: %s" % (path, e), file=sys.stderr)
        return False
    for fault in faults:
        print("%s: %s" % (path, fault), file=sys.stderr)
    summary = " ".join("%s(%d)" % (dll.lower(), n) for dll, (n, _bad) in sorted(delayed.items()))
    print("import slots of %s (%s): %d load-time, delay-loaded %s: %s" % (
        path.rsplit("/", 1)[-1], img.kind, sum(n for n, _ in loaded.values()), summary or "none",
        "ok" if not faults else "%d BAD" % len(faults)))
    return not faults


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip().splitlines()[0], file=sys.stderr)
        return 2
    ok = True
    for path in argv[1:]:
        ok = check(path) and ok
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
