"""Harness for the end-to-end tests: real branded executables under an X server (Xvfb).

A case makes its branded executables with the real zarqenta-brand from the built viewer, runs
each as a separate process in a private environment (its own HOME; its own XDG_RUNTIME_DIR,
which holds the working copies, each in a folder named by its file's identity, and in a folder
of their own the instance locks; its own XDG_CACHE_HOME, where copies go when the runtime
folder has no room; and a PATH whose `xdg-open` only records its arguments), and drives it as
a person would: xdotool for keys and clicks, screenshots read back as pixels, and OCR
(tesseract) for the texts of dialogs and buttons.

This module holds what every other needs: a case's failure and skip, the outside tools and
their commands, waiting, the registry of cases (@case) and the runner's configuration. Beside
it: xserver.py (the case's own X server and a window manager), xwindows.py (the windows on the
screen, keys and clicks), images.py (screenshots as pixels and their text by OCR),
processes.py (a start of a program, and the processes and files seen through /proc) and
sessions.py (a case's private folders and environment, the branded files it makes, and the
end of all it started).

Standard library only. Needs: Xvfb and xauth, xdotool, xwininfo (x11-utils), ImageMagick's
import/convert, tesseract, for the window-manager cases openbox and wmctrl, and qpdf for the
documents with a password of their own.
"""

import collections
import os
import shutil
import subprocess
import time


HERE = os.path.dirname(os.path.abspath(__file__))

# Twips per device-independent pixel.
TWIPS = 15


class CaseFailure(AssertionError):
    pass


class CaseSkipped(Exception):
    """The case cannot run here (it says why); cases.py ends with SKIPPED, which ctest counts as
    a skip, not a pass."""


SKIPPED = 77  # the exit status of a skipped case, ctest's SKIP_RETURN_CODE


def check(condition, message):
    if not condition:
        raise CaseFailure(message)


def log(message):
    print(f"[{time.strftime('%H:%M:%S')}] {message}", flush=True)


# The Debian package of each outside tool, for the message when one is missing.
PACKAGES = {"Xvfb": "xvfb", "xauth": "xauth", "xdotool": "xdotool", "xwininfo": "x11-utils",
            "xprop": "x11-utils", "import": "imagemagick", "convert": "imagemagick",
            "tesseract": "tesseract-ocr", "openbox": "openbox", "wmctrl": "wmctrl",
            "flock": "util-linux", "timeout": "coreutils", "qpdf": "qpdf",
            "mount": "mount", "umount": "mount", "unshare": "util-linux", "cpack": "cmake",
            "dpkg-deb": "dpkg", "dpkg-shlibdeps": "dpkg-dev", "identify": "imagemagick",
            "readelf": "binutils", "lintian": "lintian", "gio": "libglib2.0-bin",
            "update-mime-database": "shared-mime-info", "man": "man-db"}


def need_tool(*names):
    for name in names:
        if shutil.which(name) is None:
            raise CaseFailure(f"{name} is not installed (Debian package "
                              f"{PACKAGES.get(name, name)})")


def run(cmd, timeout=30, check_rc=True, input=None, env=None):
    result = subprocess.run(cmd, capture_output=True, timeout=timeout, input=input, env=env)
    if check_rc and result.returncode != 0:
        raise RuntimeError(f"{cmd!r} failed ({result.returncode}): "
                           f"{result.stderr.decode(errors='replace').strip()}")
    return result


def wait_for_value(probe, timeout, interval=0.1):
    """What probe returns once it is truthy, or None after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(interval)


def wait_for(what, probe, timeout=15.0, interval=0.1):
    """Calls probe until it returns something truthy; fails the case after timeout seconds."""
    value = wait_for_value(probe, timeout, interval)
    if not value:
        raise CaseFailure(f"timed out after {timeout:.0f} s waiting for {what}")
    return value


# ---------------------------------------------------------------------------------------------
# The cases, registered by @case in the order they are defined (cases.py runs them).

Case = collections.namedtuple("Case", "name run timeout screen")
CASES = {}


def case(timeout, screen=None):
    """Registers the function case_NAME as the case NAME with its time limit in seconds (the
    ctest TIMEOUT of e2e.NAME) and, when given, the size of its X server's screen
    ("WIDTHxHEIGHTxDEPTH"; VirtualDisplay's own otherwise)."""
    def register(function):
        prefix = "case_"
        if not function.__name__.startswith(prefix):
            raise ValueError(f"a case's function is named {prefix}NAME: {function.__name__}")
        name = function.__name__[len(prefix):]
        if name in CASES:
            raise ValueError(f"two cases are named {name!r}")
        CASES[name] = Case(name, function, timeout, screen)
        return function
    return register


# ---------------------------------------------------------------------------------------------
# Configuration, from the command line of the runner (see cases.py).

class Config:
    brand = None        # zarqenta-brand
    viewer = None       # the built viewer, the image of every branded executable
    sample = None       # the bundled sample PDF
    splash_page = None  # samples/splash/index.html
    artifacts = None    # where screenshots and logs of a case are kept
    build_dir = None    # the build, which cmake --install installs from
