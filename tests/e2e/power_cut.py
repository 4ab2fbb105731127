"""The power-cut road: the installer is ended from outside (its process killed, as a power
cut would end it) at one stage of its road, then started again under the same launch
name. The second run must complete the road with what the first one left: a download
continues from the bytes kept (both runs together fetch at most 1.05 x the file), no
partial file stays, and "data.ini" and the desktop shortcut are whole and single.

Stages: config, webclient, libcurl, verify, installer, settings, gamestep. The download
stages run in make test; scripts/power-cut-matrix.sh runs them all.
"""
import configparser
import glob
import os
import time

from road_checks import INSTALLER_PATHS, RoadFailure, check, poll

STAGES = ["config", "webclient", "libcurl", "verify", "installer", "settings", "gamestep"]
DOWNLOAD_STAGES = {"webclient": "installer", "libcurl": "installer", "gamestep": "package"}
RATE = 160 * 1024  # slow enough to be cut in the middle


def _partials(road, pattern="*.tmp"):
    return glob.glob(os.path.join(road.install_dir, pattern))


def _leftovers(road):
    found = []
    for pattern in ("*.tmp", "*.resume", "*.curl"):
        found += [os.path.basename(p) for p in _partials(road, pattern)]
    return found


# Bytes a killed run may have read but not written to disk: one read buffer of either
# client, counted as fetched all the same.
IN_FLIGHT = 65536


def _kept(road, pattern):
    sizes = [os.path.getsize(p) for p in _partials(road, pattern)]
    return max(sizes) if sizes else 0


def _asked(requests, paths, size):
    """Body bytes the requests asked for: the rest after a range's start, else all."""
    total = 0
    for request in requests:
        if request["method"] != "GET" or request["path"] not in paths:
            continue
        ranged = dict((k.lower(), v) for k, v in request["headers"]).get("range", "")
        start = int(ranged[6:].split("-")[0]) if ranged.startswith("bytes=") else 0
        total += max(size - start, 0)
    return total


def _kill(road, what):
    road.say("power cut: %s" % what)
    road.process.kill()  # our own child, by its pid
    road.process.wait()
    road.output.close()


def _arm(road, stage, size):
    """Rules and files that hold the first run at the stage long enough to cut it."""
    tb = road.testbed
    if stage == "config":
        tb.rule("/dud/properties", delay_ms=20000)
    elif stage == "webclient":
        for path in INSTALLER_PATHS:
            tb.rule(path, rate=RATE)
    elif stage == "libcurl":
        # Both web-client attempts (the url, the spare url: the same address here) are
        # refused; libcurl then fetches, slowly.
        for path in INSTALLER_PATHS:
            tb.rule(path, status=404, body="gone", times=2, then={"rate": RATE})
    elif stage == "installer":
        os.makedirs(road.install_dir, exist_ok=True)
        with open(os.path.join(road.install_dir, "standin.control"), "w") as f:
            f.write("run_ms=15000\n")
    elif stage == "settings":
        for path in ("/img/launch_h.png", "/img/launch_v.png", "/img/velmarok.ico"):
            tb.rule(path, delay_ms=20000)
    elif stage == "gamestep":
        tb.rule(road.scenario.game_package, rate=RATE)


def _disarm(road, stage):
    tb = road.testbed
    paths = {"config": ["/dud/properties"], "webclient": INSTALLER_PATHS, "libcurl": INSTALLER_PATHS,
             "settings": ["/img/launch_h.png", "/img/launch_v.png", "/img/velmarok.ico"],
             "gamestep": [road.scenario.game_package]}.get(stage, [])
    for path in paths:
        tb.rule(path)  # a rule with the path alone is forgotten
    control = os.path.join(road.install_dir, "standin.control")
    if os.path.exists(control):
        os.remove(control)


def _cut(road, stage, size, package_size):
    """Waits for the stage, then ends the process."""
    if stage == "config":
        road.wait_log("the configuration request", "start get player url")
        _kill(road, "during the configuration")
        return
    road.click("installnowbtn")
    road.wait_log("the install button's work", "downoad player cache")
    if stage in ("webclient", "libcurl"):
        if stage == "libcurl":
            road.wait_log("libcurl's attempt", "download player by curl", limit=300)
        poll("a third of the installer", lambda: any(os.path.getsize(p) >= size // 3 for p in _partials(road)), 300)
        _kill(road, "during the %s download (%d bytes kept)" % (stage, max(os.path.getsize(p) for p in _partials(road))))
    elif stage == "verify":
        road.wait_log("the downloaded installer", "download file success file", limit=300)
        _kill(road, "while the installer is checked")
    elif stage == "installer":
        road.wait_log("the installer's run", "install player wait", limit=300)
        _kill(road, "while the installer runs")
    elif stage == "settings":
        road.wait_log("the settings", "start save config", limit=400)
        _kill(road, "while the settings and pictures are written")
    elif stage == "gamestep":
        poll("a third of the game package",
             lambda: any(os.path.getsize(p) >= package_size // 3 for p in _partials(road, "*.apk.tmp")), 400)
        _kill(road, "during the game package download")


def road_powercut(road):
    stage = road.args.stage
    check(stage in STAGES, "unknown stage %s" % stage)
    installer = os.path.join(road.build, "standins", "standin_installer.exe")
    size = os.path.getsize(installer)
    package_size = 2097152
    _arm(road, stage, size)
    road.start()
    _cut(road, stage, size, package_size)
    kind = DOWNLOAD_STAGES.get(stage)
    kept = _kept(road, "*.apk.tmp" if kind == "package" else "zkinst_*.tmp")
    first_requests = len(road.testbed.journal())
    _disarm(road, stage)
    if stage == "installer":
        time.sleep(16)  # the orphaned installer ends on its own, as after a real cut it would not run at all

    # The same launch name again; its log lines are awaited, not the first run's.
    road.say("second run")
    road.log_offset = road.prefix.log_size()
    road.start()
    road.click("installnowbtn")
    road.wait_log("the install button's work", "downoad player cache")
    code = road.finish(600)
    check(code == 0, "second run: exit code %d" % code)
    # Fetched over both runs: what the first run had written when it was cut (plus one
    # read buffer it may have lost), and what the second run asked the service for. The
    # service's own count of bytes written to sockets is shown too: it also holds what
    # sat in the kernel's buffers of the killed run's connection.
    second = road.testbed.journal()[first_requests:]
    road.say("bytes written by the service per path over both runs: %s" % road.testbed.sent())
    if kind:
        paths, whole = (INSTALLER_PATHS, size) if kind == "installer" else ([road.scenario.game_package], package_size)
        asked = _asked(second, paths, whole)
        total = kept + IN_FLIGHT + asked
        check(total <= 1.05 * whole, "%s fetched %d bytes over both runs (kept %d, asked again %d), file %d (%.3f x)" %
              (kind, total, kept, asked, whole, total / whole))
        road.say("%s bytes over both runs: %d kept + %d in flight + %d asked again = %d of %d (%.3f x)" %
                 (kind, kept, IN_FLIGHT, asked, total, whole, total / whole))
    left = _leftovers(road)
    check(not left, "partial files left: %s" % left)
    ini_path = os.path.join(road.install_dir, "data", "data.ini")
    text = open(ini_path, encoding="utf-8", errors="replace").read()
    check(text.count("[setting]") == 1, "data.ini has %d [setting] sections" % text.count("[setting]"))
    parser = configparser.ConfigParser(strict=True, interpolation=None)
    try:
        parser.read_string(text)
    except configparser.Error as error:
        raise RoadFailure("data.ini is not whole: %s" % error)
    for name in road.scenario.shortcuts:
        found = glob.glob(os.path.join(road.prefix.desktop, os.path.splitext(name)[0] + "*.lnk"))
        check(len(found) == 1, "desktop shortcuts %s: %s" % (name, found))
    installers = glob.glob(os.path.join(road.install_dir, "zkinst_*.exe"))
    road.say("install folder: %s" % sorted(os.listdir(road.install_dir)))
    check(installers, "no installer in the install folder")
    road.say("stage %s: the second run completed, nothing partial left" % stage)
