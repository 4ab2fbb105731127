#!/usr/bin/env python3
"""Link launcher for the 32-bit MinGW build: --gc-sections that also drops the template
and inline functions nothing calls.

    link-unwind-gc.py COMPILER LINK-ARGUMENTS...

GCC puts each template or inline function's unwind entry into a section of its own
(".eh_frame$NAME", beside ".text$NAME"), but the linker's default script keeps every
".eh_frame*" section, and each entry refers to its function, so every such function of
every object the link takes stays in the program: most of the C++ library's string
classes and our own unused instantiations. The link runs twice:
  1. a probe link whose script keeps only the per-object ".eh_frame" sections, so the
     functions reached from real code are known (the probe's output is thrown away);
  2. the real link, whose script keeps the ".eh_frame$NAME" entries of all other
     functions (those the probe kept, and any whose code section it did not see); the
     dropped entries' functions are then collected.
Every function that stays keeps its unwind entry, so exceptions unwind as before: when
the real link's map shows the code of a dropped entry placed after all (reached only
through something the probe did not keep), the entry goes back in and the link runs
again. The entries keep their input order, and crtend.o's end marker stays last. When
the linker's default script has not the expected ".eh_frame" rule, or the link does not
collect sections, the command runs unchanged."""
import os
import re
import subprocess
import sys
import tempfile

KEEP_ALL_FRAMES = "KEEP(*(.eh_frame*))"
REMOVED = re.compile(r"removing unused section '([^']*)' in file '([^']*)'")
CODE = re.compile(r"^ \.text[\w.]*\$([\w.$]+)")


def default_script(compiler):
    ld = subprocess.run([compiler, "-print-prog-name=ld"], capture_output=True, text=True).stdout.strip()
    if not ld:
        return None
    try:
        text = subprocess.run([ld, "--verbose"], capture_output=True, text=True).stdout
    except OSError:
        return None
    parts = text.split("==================================================")
    return parts[1] if len(parts) >= 3 else None


def collected_frames(stderr):
    """The names of the ".eh_frame$NAME" sections the link collected, and the other lines
    of the linker's error output."""
    frames, other = set(), []
    for line in stderr.splitlines():
        m = REMOVED.search(line)
        if not m:
            other.append(line)
        elif m.group(1).startswith(".eh_frame$"):
            frames.add(re.sub(r"\[[^]]*\]$", "", m.group(1))[len(".eh_frame$"):])
    return frames, other


def code_in_map(path):
    """From a link map: the NAMEs of ".text*$NAME" sections the link placed, and of those
    it dropped (collected, or duplicates of a template's copy placed from another object)."""
    placed, dropped = set(), set()
    into = dropped
    with open(path, errors="replace") as f:
        for line in f:
            if line.startswith("Linker script and memory map"):
                into = placed
            m = CODE.match(line)
            if m:
                into.add(m.group(1))
    return placed, dropped


def without_outputs(args):
    """The link's arguments without the files a probe must not overwrite."""
    out, skip = [], False
    for a in args:
        if skip:
            skip = False
            continue
        if a == "-o":
            skip = True
            continue
        if a.startswith("-Wl,-Map=") or a.startswith("-Wl,--out-implib,"):
            continue
        out.append(a)
    return out


def run(cmd):
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def map_argument(args):
    for a in args:
        if a.startswith("-Wl,-Map="):
            return a[len("-Wl,-Map="):]
    return None


def main():
    cmd = sys.argv[1:]
    script = default_script(cmd[0]) if cmd else None
    gc = any(a == "-Wl,--gc-sections" or a.endswith(",--gc-sections") for a in cmd)
    if not gc or script is None or script.count(KEEP_ALL_FRAMES) != 1:
        os.execvp(cmd[0], cmd)

    with tempfile.TemporaryDirectory(prefix="link-unwind-gc.") as work:
        probe_script, probe_map = os.path.join(work, "probe.x"), os.path.join(work, "probe.map")
        with open(probe_script, "w") as f:
            f.write(script.replace(KEEP_ALL_FRAMES, "KEEP(*(.eh_frame))\n    *(.eh_frame$*)"))
        probe = run(without_outputs(cmd) + ["-o", os.path.join(work, "probe.exe"), "-Wl,-Map=" + probe_map,
                                            "-Wl,-T," + probe_script, "-Wl,--print-gc-sections"])
        if probe.returncode != 0:
            os.execvp(cmd[0], cmd)  # the real link reports the failure as it is
        frames, _ = collected_frames(probe.stderr)
        placed, dropped = code_in_map(probe_map)
        live = frames - (dropped - placed)

        real_script = os.path.join(work, "link.x")
        link_map = map_argument(cmd)
        extra = [] if link_map else ["-Wl,-Map=" + os.path.join(work, "link.map")]
        link_map = link_map or os.path.join(work, "link.map")
        for _ in range(4):
            keep = "".join(" .eh_frame$" + n for n in sorted(live))
            with open(real_script, "w") as f:
                f.write(script.replace(
                    KEEP_ALL_FRAMES,
                    "KEEP(*(EXCLUDE_FILE(*crtend.o) .eh_frame%s))\n    *(.eh_frame$*)\n"
                    "    KEEP(*crtend.o(.eh_frame))" % keep))
            linked = run(cmd + extra + ["-Wl,-T," + real_script, "-Wl,--print-gc-sections"])
            _, other = collected_frames(linked.stderr)
            sys.stdout.write(linked.stdout)
            if linked.returncode != 0:
                sys.stderr.write("\n".join(other) + "\n")
                return linked.returncode
            placed_now, _ = code_in_map(link_map)
            missing = (frames - live) & placed_now
            if not missing:
                if other:
                    sys.stderr.write("\n".join(other) + "\n")
                return 0
            live |= missing
    sys.stderr.write("link-unwind-gc: the kept functions' unwind entries did not settle; linking as is\n")
    os.execvp(cmd[0], cmd)


if __name__ == "__main__":
    sys.exit(main())
