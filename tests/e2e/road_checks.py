"""Waiting and checking for the roads of installer_road.py."""
import time

# The installer addresses a download may take (configuration answer, variant properties,
# fixed installer): a rule on each slows or refuses the download whichever is chosen.
INSTALLER_PATHS = [
    "/cdn/velmarok/308796ccff3ba14a13b635ea7febd055.exe",
    "/download/release/zkplayer9_setup.exe",
    "/download/release/zkinst9.0.exe",
]


# Waits stretch by this factor when a person does the clicking.
time_scale = 1


class RoadFailure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise RoadFailure(what)


def poll(what, predicate, limit, step=0.25):
    """predicate's first true value within limit seconds; RoadFailure naming what
    was awaited otherwise."""
    limit *= time_scale
    deadline = time.monotonic() + limit
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise RoadFailure("waited %d s for %s" % (limit, what))
        time.sleep(step)


def winpath(path):
    return "Z:" + path.replace("/", "\\")
