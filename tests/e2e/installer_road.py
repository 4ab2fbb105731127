#!/usr/bin/env python3
"""The shipped installer driven the way a person drives it: the 32-bit testbed build,
copied under a launch name, started under Wine on the run's display, clicked with X
events (xdotool) at the places its skin puts the controls, against the local test
service and the stand-in emulator programs.

    installer_road.py BUILD_DIR ROAD [--scenario NAME] [--language zh_CN|en_US]
                      [--shots DIR] [--narrate] [--interactive]

Roads:
    install    install button -> download -> installation -> hand-over to the emulator
    cancel     install button, then close during a slowed download and leave through
               the exit box ("btnLeft")
    failed     install button while every installer address answers 404: the
               download-failed page
    oldwindows Wine reports Windows XP to the program: it still starts, shows the
               version notice over the main window, and its button ends the run
    powercut   the process is killed at one --stage of the road and started again under
               the same name: the second run completes with what the first one left
               (power_cut.py)

Every road ends with checks of what the installer did (the service's journal, files,
stand-in command lines, log lines); a failed check exits 1. --shots saves a PNG of every
page shown; --narrate prints each step as it happens; --interactive leaves the clicking
to the person at the display and only reports.

Runs inside scripts/private-ns (the test run's namespace), like every program here.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)

import road_checks  # noqa: E402
from road_checks import INSTALLER_PATHS, RoadFailure, check, poll, winpath  # noqa: E402
from road_scenarios import SCENARIOS  # noqa: E402

LAUNCH_NAME = "zkplayer9_com.orbx.velm.gw_402764_e2e_1.exe"
WINDOW_TITLE = "Velmarok安装程序"
WINDOW_SIZE = (640, 400)
# Centres of the controls the roads click, in window coordinates, from the skin's
# layout: mainframe.xml (root inset 10,8; 40-pixel title bar; pages at 10,48) and
# downloaderbox.xml (436 x 236, centred over the main window; card inset 16,16).
MAIN_CONTROLS = {
    "installnowbtn": (10 + 230 + 80, 48 + 236 + 22),
    "closebtn": (630 - 6 - 16, 8 + 20),
}
EXIT_BOX_SIZE = (436, 236)
NOTICE_SIZE = (436, 266)  # the one- and two-button message boxes
EXIT_BOX_CONTROLS = {
    "btnLeft": (16 + 92 + 50, 16 + 40 + 108 + 16),
    "btnRight": (16 + 92 + 100 + 16 + 50, 16 + 40 + 108 + 16),
}

# The display's DPI as the prefix reports it (tests/at-dpi.sh): the installer is DPI
# aware and lays everything out at that scale, so sizes and places scale with it, rounded
# the way the toolkit rounds (MulDiv).
DPI = int(os.environ.get("VELMAROK_WINE_DPI") or 96)


def scaled(value):
    return (value * DPI + 48) // 96


def scaled_all(table):
    return {name: tuple(scaled(v) for v in point) for name, point in table.items()}


WINDOW_SIZE = tuple(scaled(v) for v in WINDOW_SIZE)
MAIN_CONTROLS = scaled_all(MAIN_CONTROLS)
EXIT_BOX_SIZE = tuple(scaled(v) for v in EXIT_BOX_SIZE)
NOTICE_SIZE = tuple(scaled(v) for v in NOTICE_SIZE)
EXIT_BOX_CONTROLS = scaled_all(EXIT_BOX_CONTROLS)


class Testbed:
    """The local service for one road, with its own journal and rules."""

    def __init__(self, build, work, scenario_dir):
        cache = open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8").read().splitlines()
        values = dict(line.split("=", 1) for line in cache if "=" in line and not line.startswith(("#", "//")))
        self.port = int(values["VELMAROK_TESTBED_PORT:STRING"])
        pki = values.get("VELMAROK_PKI_DIR:PATH") or os.path.join(ROOT, "build", "pki")
        self.pidfile = os.path.join(work, "service.pid")
        env = dict(os.environ, VELMAROK_TESTBED_INSTALLER=os.path.join(build, "standins", "standin_installer.exe"))
        subprocess.run([sys.executable, os.path.join(ROOT, "testbed", "service"), "start", "--port", str(self.port),
                        "--pki", pki, "--scenario", scenario_dir, "--pidfile", self.pidfile,
                        "--journal", os.path.join(work, "requests.jsonl"), "--log", os.path.join(work, "service.log")], env=env, check=True, stdout=subprocess.DEVNULL)

    def stop(self):
        subprocess.run([sys.executable, os.path.join(ROOT, "testbed", "service"), "stop", "--pidfile", self.pidfile],
                       check=False)

    def _control(self, path, body=None):
        url = "http://127.0.0.1:%d%s" % (self.port + 2, path)
        data = None if body is None else json.dumps(body).encode()
        with urllib.request.urlopen(urllib.request.Request(url, data=data), timeout=10) as answer:
            return answer.read()

    def rule(self, path, **members):
        self._control("/rule", dict(members, path=path))

    def journal(self):
        return json.loads(self._control("/journal"))

    def sent(self):
        """Body bytes the service wrote so far, per path."""
        return json.loads(self._control("/sent"))

    def events(self):
        """Every collection event the installer reported: (eventKey, properties)."""
        found = []
        for request in self.journal():
            if request["method"] != "POST" or request["path"] != "/collection/biz/upload":
                continue
            try:
                batch = json.loads(request.get("body", ""))
            except ValueError:
                continue
            for event in batch if isinstance(batch, list) else []:
                found.append((event.get("eventKey"), event.get("properties", {})))
        return found


class Prefix:
    """The parts of the Wine prefix a road reads or leaves: the roaming folder with the
    log and the cache file, the desktop, the game's registry key."""

    def __init__(self):
        home = os.environ.get("VELMAROK_WINE_HOME") or os.path.join(ROOT, "build", "wine")
        self.prefix = os.path.join(home, "prefix64")
        users = os.path.join(self.prefix, "drive_c", "users")
        self.user = next(os.path.join(users, u) for u in sorted(os.listdir(users))
                         if os.path.isdir(os.path.join(users, u, "AppData", "Roaming")) and u != "Public")
        self.roaming = os.path.join(self.user, "AppData", "Roaming")
        self.log = os.path.join(self.roaming, "downloader", "downloader.log")
        self.cache_file = os.path.join(self.roaming, "zkdownloader", "cachepath.data")
        self.desktop = os.path.join(self.user, "Desktop")

    def log_size(self):
        return os.path.getsize(self.log) if os.path.exists(self.log) else 0

    def log_since(self, offset):
        if not os.path.exists(self.log):
            return ""
        with open(self.log, "rb") as f:
            f.seek(offset)
            return f.read().decode("utf-8", "replace").replace("\r", "")

    def reg(self, *args):
        reg = os.path.join(self.prefix, "drive_c", "windows", "system32", "reg.exe")
        return subprocess.run([os.path.join(ROOT, "scripts", "wine-run"), reg, *args], capture_output=True,
                              text=True, errors="replace")

    def set_install_dir(self, folder):
        """An earlier installation's folder, as the registry tells the installer."""
        self.reg("add", r"HKCU\Software\velmarok\game", "/v", "InstallDir", "/t", "REG_SZ", "/d", folder, "/f")

    def forget_install_dir(self):
        self.reg("delete", r"HKCU\Software\velmarok\game", "/v", "InstallDir", "/f")


class Display:
    """The run's X display: the installer's windows found by title, clicks and pictures."""

    def __init__(self):
        self.env = dict(os.environ, DISPLAY=":%s" % os.environ.get("VELMAROK_DISPLAY", "97"))

    def _xdotool(self, *args):
        done = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True)
        return done.stdout if done.returncode == 0 else ""

    def window(self, title, size=WINDOW_SIZE):
        """(x, y, width, height) of the visible window with that title (and size, unless
        None), or None. The position comes from xwininfo: xdotool's is off for windows
        inside Wine's desktop."""
        for wid in self._xdotool("search", "--onlyvisible", "--name", "^%s$" % title).split():
            rect = self._geometry(wid)
            if size is None or rect[2:] == size:
                return rect
        return None

    def window_of_size(self, size):
        """(x, y, width, height) of a visible window of that size (the message boxes have
        no title), or None."""
        for wid in self._xdotool("search", "--onlyvisible", "--name", "^$").split():
            rect = self._geometry(wid)
            if rect[2:] == size:
                return rect
        return None

    def _geometry(self, wid):
        done = subprocess.run(["xwininfo", "-id", wid], env=self.env, capture_output=True, text=True)
        info = {}
        for line in done.stdout.splitlines():
            key, _, value = line.strip().partition(":")
            if value.strip().lstrip("-").isdigit():
                info[key] = int(value)
        return (info.get("Absolute upper-left X"), info.get("Absolute upper-left Y"), info.get("Width"),
                info.get("Height"))

    def default_button(self, rect):
        """Centre of the orange (default-look) button the area shows, or None: where a
        person sees the button to press."""
        data = self.pixels(rect)
        # P6 header: magic, width, height, maximum value, each followed by one blank.
        fields, at = [], 0
        while len(fields) < 4:
            end = at
            while data[end:end + 1] not in (b" ", b"\n", b"\t", b"\r"):
                end += 1
            if end > at:
                fields.append(data[at:end])
            at = end + 1
        width = int(fields[1])
        step = 3 if int(fields[3]) < 256 else 6  # samples of two bytes, high byte first
        body = data[at:]
        rows = {}
        for i in range(0, len(body) - step + 1, step):
            r, g, b = body[i], body[i + step // 3], body[i + 2 * step // 3]
            if r > 220 and 130 < g < 200 and b < 90:
                rows.setdefault((i // step) // width, []).append((i // step) % width)
        # A button's rows are wide; an orange icon's are not.
        rows = {y: xs for y, xs in rows.items() if len(xs) >= 60}
        if len(rows) < 10:
            return None
        xs = [x for line in rows.values() for x in line]
        return rect[0] + sum(xs) // len(xs), rect[1] + sum(rows) // len(rows)

    def click(self, x, y):
        # Hover first: the skin's buttons take the click where the pointer already is.
        self._xdotool("mousemove", "--sync", str(x), str(y))
        time.sleep(0.2)
        self._xdotool("click", "1")

    def shoot(self, rect, png):
        x, y, w, h = rect
        subprocess.run(["/usr/bin/import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", png],
                       env=self.env, check=True)

    def pixels(self, rect):
        """What the area shows, as raw pixels (to see a page change or the end of painting)."""
        x, y, w, h = rect
        out = subprocess.run(["/usr/bin/import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y),
                              "+repage", "ppm:-"], env=self.env, capture_output=True)
        check(out.returncode == 0 and out.stdout, "no picture of the display: %s" % out.stderr[-300:])
        return out.stdout


class Road:
    """One run of the installer under the launch name, with its checks."""

    def __init__(self, args):
        self.args = args
        self.build = os.path.abspath(args.build)
        self.scenario = SCENARIOS[args.scenario]
        self.work = os.path.abspath(args.work or os.path.join(self.build, "e2e", "%s-%s" % (args.road, args.language)))
        shutil.rmtree(self.work, ignore_errors=True)
        os.makedirs(self.work)
        self.install_dir = os.path.join(self.work, "velmarok", "game")
        self.prefix = None  # made by prepare(), once the prefix exists
        self.log_offset = 0
        self.display = Display()
        self.shots = []
        self.process = None
        self.rect = None
        self.testbed = None

    def say(self, text):
        if self.args.narrate:
            print("  " + text, flush=True)

    # ---- setting up ----
    def prepare(self):
        subprocess.run([os.path.join(ROOT, "scripts", "wine-run"), "--prepare"], check=True,
                       stdout=subprocess.DEVNULL)
        self.prefix = Prefix()
        self.testbed = Testbed(self.build, self.work, os.path.join(ROOT, "testbed", "scenarios", "default"))
        answer = self.scenario.configuration_answer("https://127.0.0.1:%d" % self.testbed.port)
        if answer is not None:
            self.testbed.rule("/dud/properties", status=200, body=answer)
        # No installer from an earlier run may stand in for the download.
        if os.path.exists(self.prefix.cache_file):
            os.remove(self.prefix.cache_file)
        for name in self.scenario.shortcuts:
            path = os.path.join(self.prefix.desktop, name)
            if os.path.exists(path):
                os.remove(path)
        self.prefix.set_install_dir(winpath(self.install_dir))
        self.exe = os.path.join(self.work, LAUNCH_NAME)
        shutil.copy(os.path.join(self.build, "app", "downloader.exe"), self.exe)
        if self.args.language != "zh_CN":
            write_language_override(self.args.language, os.path.join(self.work, "multi_language.tsv"))
        self.log_offset = self.prefix.log_size()

    def start(self, window_size=WINDOW_SIZE):
        self.say("starting %s under Wine" % LAUNCH_NAME)
        self.output = open(os.path.join(self.work, "wine.out"), "wb")
        self.process = subprocess.Popen([os.path.join(ROOT, "scripts", "wine-run"), self.exe],
                                        stdout=self.output, stderr=subprocess.STDOUT)
        self.rect = poll("the main window", lambda: self.display.window(WINDOW_TITLE, window_size) or self._ended(), 180)
        check(self.process.poll() is None, "the installer ended before its window showed")
        self.wait_log("the main window's first page", "load language")
        self.settled()
        self.say("page shown: install (window at %d,%d)" % self.rect[:2])

    def _ended(self):
        return None if self.process.poll() is None else (0, 0, 0, 0)

    def finish(self, limit=240):
        code = poll("the installer to end", lambda: self.process.poll() is not None and [self.process.returncode],
                    limit)[0]
        self.output.close()
        with open(os.path.join(self.work, "exit-code"), "w") as f:
            f.write("%d\n" % code)
        self.say("installer ended with exit code %d" % code)
        return code

    def close(self):
        if self.process is not None and self.process.poll() is None:
            self.process.kill()  # our own child, by its pid
            self.process.wait()
        if self.testbed is not None:
            self.testbed.stop()
        if self.prefix is not None:
            self.prefix.forget_install_dir()
            with open(os.path.join(self.work, "downloader.log"), "w", encoding="utf-8") as f:
                f.write(self.log())

    # ---- watching ----
    def log(self):
        return self.prefix.log_since(self.log_offset) if self.prefix is not None else ""

    def wait_log(self, what, text, limit=120):
        def seen():
            if text in self.log():
                return True
            if self.process.poll() is not None:
                raise RoadFailure("the installer ended (exit %d) before %s" % (self.process.returncode, what))
            return False
        poll(what, seen, limit)

    def settled(self, limit=20):
        """Waits until two pictures of the window a moment apart agree (painting done)."""
        previous = [None]

        def same():
            now = self.display.pixels(self.rect)
            done = now == previous[0]
            previous[0] = now
            return done
        poll("the window to settle", same, limit, step=0.4)

    def shoot(self, name, rect=None):
        if not self.args.shots:
            return
        os.makedirs(self.args.shots, exist_ok=True)
        png = os.path.join(self.args.shots, "%s-%s.png" % (name, self.args.language))
        self.display.shoot(rect or self.rect, png)
        self.shots.append(png)
        self.say("screenshot %s" % png)

    def click(self, where, controls=MAIN_CONTROLS, origin=None):
        x0, y0 = origin or self.rect[:2]
        x, y = controls[where]
        self.say("click %s" % where)
        if self.args.interactive:
            print("  (click \"%s\" yourself)" % where, flush=True)
            return
        self.display.click(x0 + x, y0 + y)

    def exit_box_rect(self):
        x, y, w, h = self.rect
        bw, bh = EXIT_BOX_SIZE
        return x + (w - bw) // 2, y + (h - bh) // 2, bw, bh


def write_language_override(language, path):
    """The skin's table next to the program with the language's column under the code the
    installer asks for ("zh_CN"): the real program then shows that language's texts."""
    rows = open(os.path.join(ROOT, "skin", "multi_language.tsv"), encoding="utf-8").read().split("\r\n")
    header = rows[0].split("\t")
    a, b = header.index("zh_CN"), header.index(language)
    header[a], header[b] = header[b], header[a]
    rows[0] = "\t".join(header)
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write("\r\n".join(rows))


# ---- the roads ----

def road_install(road):
    road.start()
    road.shoot("p0-install")
    if road.args.shots:
        # Slow enough to see the figures and the speed move.
        for path in INSTALLER_PATHS:
            road.testbed.rule(path, rate=48 * 1024)
        if road.scenario.game_package:
            road.testbed.rule(road.scenario.game_package, rate=192 * 1024)
    road.click("installnowbtn")
    road.wait_log("the install button's work", "downoad player cache")
    road.say("page shown: progress (download started)")
    if road.args.shots:
        road.wait_log("the download", "_threadDownloadPlayer by ie")
        time.sleep(4)  # a few progress reports, so that the speed is known
        road.shoot("p2-downloading")
    road.wait_log("the installer to run", "install player param", limit=300)
    road.say("page shown: progress (installing)")
    road.shoot("p2-installing")
    if road.scenario.game_package:
        poll("the game package download",
             lambda: any(r["path"] == road.scenario.game_package for r in road.testbed.journal()), 120)
        road.say("page shown: game package (download started)")
        if road.args.shots:
            time.sleep(3)  # the page's figures are reported once a second
            road.shoot("p3-game-downloading")
    code = road.finish()
    check(code == 0, "exit code %d" % code)
    road.scenario.check_install(road)


def road_cancel(road):
    for path in INSTALLER_PATHS:
        road.testbed.rule(path, rate=8 * 1024)
    road.start()
    road.click("installnowbtn")
    road.wait_log("the download", "_threadDownloadPlayer by ie")
    poll("the installer's request for the installer file",
         lambda: any(r["path"] in INSTALLER_PATHS for r in road.testbed.journal()), 120)
    road.say("download running (slowed by the service)")
    box = road.exit_box_rect()
    before = road.display.pixels(box)
    road.click("closebtn")
    poll("the exit box", lambda: road.display.pixels(box) != before, 30, step=0.4)
    road.settled()
    road.say("exit box shown")
    road.shoot("exit-box", box)
    road.click("btnLeft", EXIT_BOX_CONTROLS, box[:2])
    code = road.finish(120)
    check(code == 0, "exit code %d" % code)
    events = road.testbed.events()
    cancels = [p for key, p in events if key == "user_cancel"]
    check(cancels, "no user_cancel reported; events: %s" % [k for k, _ in events])
    check(cancels[-1].get("cancel_reason") == "downloading",
          "user_cancel reason %r" % cancels[-1].get("cancel_reason"))
    check(not os.path.exists(os.path.join(road.install_dir, "qmplayer.exe")), "the emulator was installed anyway")
    road.say("journal: user_cancel with cancel_reason=downloading")


def road_failed(road):
    for path in INSTALLER_PATHS:
        road.testbed.rule(path, status=404, body="gone")
    road.start()
    road.click("installnowbtn")
    road.wait_log("the download to fail", "download failed, cause", limit=400)
    road.settled()
    road.say("page shown: download failed")
    road.shoot("p6-download-failed")
    road.click("closebtn")
    code = road.finish(120)
    check(code == 0, "exit code %d" % code)
    cancels = [p for key, p in road.testbed.events() if key == "user_cancel"]
    check(cancels and cancels[-1].get("cancel_reason") == "installed",
          "closing the failed page did not report user_cancel/installed")


def road_oldwindows(road):
    # Wine reports Windows XP to this program alone (its launch name), as XP itself would.
    key = "HKCU\\Software\\Wine\\AppDefaults\\" + LAUNCH_NAME
    road.prefix.reg("add", key, "/v", "Version", "/t", "REG_SZ", "/d", "winxp", "/f")
    try:
        road.start(window_size=None)
        notice = poll("the version notice", lambda: road.display.window_of_size(NOTICE_SIZE), 60)
        button = poll("the notice's button", lambda: road.display.default_button(notice), 30, step=0.4)
        road.say("version notice shown")
        road.shoot("version-notice-winxp", notice)
        road.display.click(*button)
        code = road.finish(120)
    finally:
        road.prefix.reg("delete", key, "/f")
    check(code == 0, "exit code %d" % code)
    log = road.log()
    check("load language" in log, "the main window was not built")
    check("downoad player cache" not in log, "the road went on past the version notice")
    road.say("the notice's button ended the run")


from power_cut import STAGES, road_powercut  # noqa: E402

ROADS = {"install": road_install, "cancel": road_cancel, "failed": road_failed, "oldwindows": road_oldwindows,
         "powercut": road_powercut}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build")
    parser.add_argument("road", choices=sorted(ROADS))
    parser.add_argument("--scenario", default="default", choices=sorted(SCENARIOS))
    parser.add_argument("--stage", default="webclient", choices=STAGES, help="powercut: where the first run ends")
    parser.add_argument("--language", default="zh_CN", choices=["zh_CN", "en_US"])
    parser.add_argument("--shots")
    parser.add_argument("--work")
    parser.add_argument("--narrate", action="store_true")
    parser.add_argument("--interactive", action="store_true")
    args = parser.parse_args()
    if args.interactive:
        road_checks.time_scale = 20
    road = Road(args)
    try:
        road.prepare()
        ROADS[args.road](road)
    except RoadFailure as failure:
        print("FAILED (%s road): %s" % (args.road, failure), flush=True)
        tail = road.log()[-3000:]
        if tail:
            print("--- installer log of this run (tail) ---\n" + tail, flush=True)
        if road.rect and road.process and road.process.poll() is None:
            road.display.shoot(road.rect, os.path.join(road.work, "failure.png"))
            print("window at failure: %s" % os.path.join(road.work, "failure.png"))
        return 1
    finally:
        road.close()
    print("%s road passed" % args.road, flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
