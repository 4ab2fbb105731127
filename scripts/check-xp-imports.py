#!/usr/bin/env python3
"""check-xp-imports.py TRIPLET EXE KERNEL32_LIST

Fails when the exe imports at load time a function that Windows XP lacks: the loader
there refuses the whole program, so it could not even tell the user to upgrade.
kernel32 is judged against a list of functions checked to exist on XP (one per line, "#"
starts a comment); the other system DLLs against names known to have come with Vista or
later. Delay-loaded imports are not judged: they bind on first call."""
import subprocess
import sys

# Newer functions of the other DLLs the program imports, as found in their documentation.
NEWER = {
    "ws2_32": {"inet_pton", "inet_ntop", "InetPtonW", "InetNtopW", "WSAPoll", "GetAddrInfoExW", "GetAddrInfoExA",
               "WSAConnectByNameW", "WSAConnectByNameA", "WSASendMsg", "FreeAddrInfoEx", "FreeAddrInfoExW"},
    "user32": {"SetProcessDPIAware", "IsProcessDPIAware", "GetDpiForWindow", "GetDpiForSystem",
               "SetProcessDpiAwarenessContext", "AdjustWindowRectExForDpi", "GetSystemMetricsForDpi",
               "ChangeWindowMessageFilter", "ChangeWindowMessageFilterEx", "AddClipboardFormatListener",
               "ShutdownBlockReasonCreate", "ShutdownBlockReasonDestroy", "SetThreadDpiAwarenessContext",
               "LogicalToPhysicalPoint", "PhysicalToLogicalPoint", "RegisterPowerSettingNotification",
               "GetWindowDisplayAffinity", "SetWindowDisplayAffinity", "EnableNonClientDpiScaling"},
    "gdi32": {"D3DKMTOpenAdapterFromHdc", "GetFontUnicodeRanges2"},
    "shell32": {"SHGetKnownFolderPath", "SHSetKnownFolderPath", "SHCreateItemFromParsingName",
                "SHGetKnownFolderIDList", "SHGetStockIconInfo", "SHOpenFolderAndSelectItems2",
                "SHEvaluateSystemCommandTemplate", "SHGetPropertyStoreForWindow"},
    "advapi32": {"RegGetValueW", "RegGetValueA", "RegDeleteTreeW", "RegDeleteTreeA", "RegSetKeyValueW",
                 "RegDeleteKeyExW", "RegDeleteKeyExA", "RegCopyTreeW", "RegLoadMUIStringW", "RegDeleteKeyValueW",
                 "CreateProcessWithTokenW", "EventRegister", "EventWrite", "EventUnregister",
                 "GetTokenInformationEx", "RegOpenKeyTransactedW", "RegCreateKeyTransactedW"},
    "ole32": {"CoGetApartmentType", "CoDisconnectContext"},
    "shlwapi": {"PathCchCombine", "PathCchAppend"},
}


def load_time_imports(triplet, exe):
    out = subprocess.run([triplet + "-objdump", "-p", exe], check=True, capture_output=True, text=True).stdout
    imports, dll, inside = [], None, False
    for line in out.splitlines():
        if line.startswith("The Import Tables"):
            inside = True
        elif line.startswith("The Delay Import") or line.startswith("The Export Tables"):
            inside = False
        if not inside:
            continue
        if "DLL Name:" in line:
            dll = line.split("DLL Name:")[1].strip().lower()
            dll = dll[:-4] if dll.endswith(".dll") else dll
            continue
        fields = line.split()
        if dll and len(fields) == 3 and all(c in "0123456789abcdef" for c in fields[0]) and fields[1].isdigit():
            imports.append((dll, fields[2]))
    return imports


def main():
    triplet, exe, listing = sys.argv[1:4]
    allowed = set()
    for line in open(listing, encoding="utf-8"):
        name = line.split("#", 1)[0].strip()
        if name:
            allowed.add(name)
    imports = load_time_imports(triplet, exe)
    bad = []
    for dll, name in imports:
        if dll == "kernel32" and name not in allowed:
            bad.append("%s!%s: not in %s, the kernel32 functions known on Windows XP" % (dll, name, listing))
        elif name in NEWER.get(dll, ()) or (dll == "msvcrt" and name.endswith("_s")):
            bad.append("%s!%s: came with a later Windows than XP" % (dll, name))
    for line in bad:
        print("load-time import Windows XP lacks: " + line, file=sys.stderr)
    if bad:
        print("look such a function up at run time (platform/VistaCalls) or delay-load its DLL", file=sys.stderr)
        return 1
    kernel = sum(1 for dll, _ in imports if dll == "kernel32")
    print("load-time imports of %s available on Windows XP: %d, %d of them kernel32" % (exe.split("/")[-1], len(imports), kernel))
    return 0


if __name__ == "__main__":
    sys.exit(main())
