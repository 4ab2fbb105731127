"""What the installer must have done at the end of the install road, per scenario: the
test service's files (testbed/scenarios/default), a configuration answer changed for the
scenario, and what the road then checks."""
import glob
import json
import os
import re

from road_checks import INSTALLER_PATHS, check, poll, winpath

HERE = os.path.dirname(os.path.abspath(__file__))


class Scenario:
    def __init__(self, hand_over, standin_lines, files, events, log_lines, shortcuts, configuration=None,
                 game_package=None):
        self.hand_over = hand_over            # qmplayer.exe's argument text at the end
        self.standin_lines = standin_lines    # regular expressions of program and arguments, in order
        self.files = files                    # relative to the install folder
        self.events = events                  # collection events, each at least once
        self.log_lines = log_lines            # texts the log shows, in this order
        self.shortcuts = shortcuts            # on the prefix's desktop
        # Members of the configuration answer's "data" that this scenario changes (None
        # removes one); the service answers with the changed text.
        self.configuration = configuration or {}
        self.game_package = game_package      # the service path the game step fetches, if any

    def configuration_answer(self, base):
        """The changed configuration answer, or None when the scenario keeps the service's."""
        if not self.configuration:
            return None
        path = os.path.join(os.path.dirname(os.path.dirname(HERE)), "testbed", "scenarios", "default", "dud",
                            "properties")
        answer = json.loads(open(path, encoding="utf-8").read().replace("{{BASE}}", base))
        for name, value in self.configuration.items():
            if value is None:
                answer["data"].pop(name, None)
            else:
                answer["data"][name] = value
        return json.dumps(answer, ensure_ascii=False)

    def check_install(self, road):
        journal = road.testbed.journal()
        config = [r for r in journal if r["path"] == "/dud/properties"]
        check(config and "openid=402764" in config[0]["query"] and "packageName=com.orbx.velm.gw" in config[0]["query"],
              "configuration request missing or without openid/package: %s" % [r["query"] for r in config])
        check(any(r["path"] in INSTALLER_PATHS and r["method"] == "GET" for r in journal),
              "the installer file was never requested")
        keys = [key for key, _ in road.testbed.events()]
        for event in self.events:
            check(event in keys, "event %s not reported (got %s)" % (event, keys))
        road.say("journal: %d requests; events %s" % (len(journal), ", ".join(dict.fromkeys(keys))))

        for name in self.files:
            paths = glob.glob(os.path.join(road.install_dir, name))
            check(paths and all(os.path.getsize(p) > 0 for p in paths), "file %s missing or empty" % name)
        ini = open(os.path.join(road.install_dir, "data", "data.ini"), encoding="utf-8", errors="replace").read()
        check("[setting]" in ini, "data.ini has no [setting] section")
        for name in self.shortcuts:
            check(os.path.isfile(os.path.join(road.prefix.desktop, name)), "no desktop shortcut %s" % name)
        road.say("files: %s" % ", ".join(self.files + self.shortcuts))

        journal_file = os.path.join(road.install_dir, "standin-journal.txt")

        def standin_lines():
            if not os.path.isfile(journal_file):
                return []
            return [line.split("\t", 1) for line in
                    open(journal_file, encoding="utf-8").read().replace("\r", "").splitlines() if line]
        # The emulator is started, not awaited: its line may come after the installer ended.
        poll("the emulator stand-in to start", lambda: ["qmplayer.exe", self.hand_over] in
             [[line[0].lower()] + line[1:] for line in standin_lines()], 60)
        lines = standin_lines()
        folder = re.escape(winpath(road.install_dir))
        expected = [(program, pattern.replace("{FOLDER}", folder)) for program, pattern in self.standin_lines]
        at = 0
        for program, pattern in expected:
            while at < len(lines) and not (re.fullmatch(program, lines[at][0].lower()) and
                                           re.fullmatch(pattern, lines[at][1] if len(lines[at]) > 1 else "")):
                at += 1
            check(at < len(lines), "stand-in line %s %s not found in order; lines: %s" % (program, pattern, lines))
            at += 1
        check(lines[-1][0].lower() == "qmplayer.exe" and lines[-1][1] == self.hand_over,
              "the emulator was last started with %r, not %r" % (lines[-1], self.hand_over))
        for line in lines:
            road.say("stand-in: %s" % "  ".join(line))

        log = road.log()
        at = 0
        for text in self.log_lines:
            found = log.find(text, at)
            check(found >= 0, "log line %r missing (or out of order)" % text)
            at = found + len(text)
        road.say("log: %s" % " -> ".join(self.log_lines))


SCENARIOS = {
    # One game package with a game id: the emulator gets the game by argument.
    "default": Scenario(
        hand_over="apk=|show=true|package=com.orbx.velm.gw|downloadgameid=402764",
        standin_lines=[
            (r"zkinst_.+\.exe", r'-silence -downloader -openid=402764 -path="{FOLDER}\\?"'),
            (r"qmplayer\.exe", r"apk=.*"),
        ],
        files=["zkinst_*.exe", "qmplayer.exe", "dazadavav.exe", "data/data.ini", "data/launch_1920.jpg",
               "data/launch_1080.jpg", "data/Velmarok.ico"],
        events=["start_download", "start_install", "complete_install", "call_dud"],
        log_lines=["start run", "uiInit end", "player, create main window...", "downoad player cache 1",
                   "install player param", "runPlayer"],
        shortcuts=[],  # made by the game step, which a game id hands to the emulator
    ),
    # The same game without a game id: the installer fetches the package itself, sets the
    # resolution, installs it through the console program, makes the desktop shortcut and
    # starts the emulator with the package.
    "gamestep": Scenario(
        configuration={"gameid": None},
        game_package="/apk/velmarok.apk",
        hand_over="package=com.orbx.velm.gw",
        standin_lines=[
            (r"zkinst_.+\.exe", r'-silence -downloader -openid=402764 -path="{FOLDER}\\?"'),
            (r"dazadavav\.exe", r"modify --index 0 --resolution 1920x1080"),
            (r"dazadavav\.exe", r'installapk --index 0 --filename "{FOLDER}\\Velmarok\.apk" --wait --hide'
             r"\tsize=2097152\tsha256=[0-9a-f]{64}"),  # the whole package was there to install
            (r"qmplayer\.exe", r"package=com\.orbx\.velm\.gw"),
        ],
        files=["zkinst_*.exe", "qmplayer.exe", "dazadavav.exe", "data/data.ini", "Velmarok.apk"],
        events=["start_download", "start_install", "complete_install", "call_dud"],
        log_lines=["start run", "uiInit end", "player, create main window...", "downoad player cache 1",
                   "install player param", "setup resolution 1920x1080", "start create shortcut", "runPlayer"],
        shortcuts=["Velmarok.lnk"],
    ),
}
