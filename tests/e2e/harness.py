"""Harness for the end-to-end tests: real branded executables under an X server (Xvfb).

A case makes its branded executables with the real zarqenta-brand from the built viewer, runs
each as a separate process in a private environment (its own HOME; its own XDG_RUNTIME_DIR,
which holds the working copies, each in a folder named by its file's identity, and in a folder
of their own the instance locks; its own XDG_CACHE_HOME, where copies go when the runtime
folder has no room; and a PATH whose `xdg-open` only records its arguments), and drives it as
a person would: xdotool for keys and clicks, screenshots read back as pixels, and OCR
(tesseract) for the texts of dialogs and buttons.

Standard library only. Needs: Xvfb and xauth, xdotool, xwininfo (x11-utils), ImageMagick's
import/convert, tesseract, for the window-manager cases openbox and wmctrl, and qpdf for the
documents with a password of their own.
"""

import collections
import difflib
import os
import random
import re
import shutil
import signal
import statistics
import subprocess
import tempfile
import time

import xlib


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
            "readelf": "binutils"}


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


# ---------------------------------------------------------------------------------------------
# Images.

class Image:
    """An RGB screenshot, 3 bytes a pixel, rows top to bottom."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, bytes(data)
        check(len(self.data) == width * height * 3, "screenshot has the wrong length")

    @classmethod
    def from_ppm(cls, blob):
        # P6 header: magic, width, height, maxval, each followed by white space.
        fields = []
        pos = 0
        while len(fields) < 4:
            while blob[pos:pos + 1].isspace():
                pos += 1
            if blob[pos:pos + 1] == b"#":
                pos = blob.index(b"\n", pos) + 1
                continue
            end = pos
            while not blob[end:end + 1].isspace():
                end += 1
            fields.append(blob[pos:end])
            pos = end
        pos += 1
        check(fields[0] == b"P6" and fields[3] == b"255", "unexpected screenshot format")
        return cls(int(fields[1]), int(fields[2]), blob[pos:])

    @classmethod
    def of_window(cls, window):
        blob = run(["import", "-window", str(window), "-depth", "8", "ppm:-"]).stdout
        return cls.from_ppm(blob)

    def save(self, path):
        header = f"P6\n{self.width} {self.height}\n255\n".encode()
        run(["convert", "ppm:-", path], input=header + self.data)

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return self.data[i], self.data[i + 1], self.data[i + 2]

    def crop(self, x, y, w, h):
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(self.width, x + w), min(self.height, y + h)
        rows = [self.data[(r * self.width + x0) * 3:(r * self.width + x1) * 3]
                for r in range(y0, y1)]
        return Image(max(0, x1 - x0), max(0, y1 - y0), b"".join(rows))

    def luma(self):
        d = self.data
        return bytes((d[i] * 299 + d[i + 1] * 587 + d[i + 2] * 114) // 1000
                     for i in range(0, len(d), 3))

    def mask(self, predicate):
        """One bool a pixel, row-major: predicate(r, g, b)."""
        d = self.data
        return [predicate(d[i], d[i + 1], d[i + 2]) for i in range(0, len(d), 3)]

    def count(self, predicate):
        return sum(self.mask(predicate))

    def dark_mask(self, limit=100):
        return [v < limit for v in self.luma()]

    def rows_with(self, mask, minimum=1):
        w = self.width
        return [sum(mask[r * w:(r + 1) * w]) >= minimum for r in range(self.height)]

    def columns_with(self, mask, minimum=1):
        w, h = self.width, self.height
        return [sum(mask[r * w + c] for r in range(h)) >= minimum for c in range(w)]

    def colours(self):
        d = self.data
        return {d[i:i + 3] for i in range(0, len(d), 3)}

    def row(self, y):
        return self.data[y * self.width * 3:(y + 1) * self.width * 3]

    def difference(self, other, tolerance=24):
        """The fraction of pixels whose channels differ by more than tolerance."""
        if (self.width, self.height) != (other.width, other.height):
            return 1.0
        changed = 0
        for y in range(self.height):
            a, b = self.row(y), other.row(y)
            if a == b:
                continue
            for i in range(0, len(a), 3):
                if (abs(a[i] - b[i]) > tolerance or abs(a[i + 1] - b[i + 1]) > tolerance
                        or abs(a[i + 2] - b[i + 2]) > tolerance):
                    changed += 1
        return changed / max(1, self.width * self.height)

    def same_view(self, other, max_shift=12):
        """How much of this image's printed rows the other shows, allowing for a vertical shift
        of up to max_shift pixels (a page scrolled a little): 1.0 is the same picture."""
        if self.width != other.width:
            return 0.0
        # Rows with print on them; the edges, where the view's margins are, do not count.
        edge = min(30, self.width // 4)

        def printed(y):
            row = self.row(y)
            return len({row[i:i + 3] for i in range(edge * 3, (self.width - edge) * 3, 3)}) > 1
        content = [y for y in range(self.height) if printed(y)]
        if not content:
            return 1.0 if self.data == other.data else 0.0
        best = 0.0
        for dy in range(-max_shift, max_shift + 1):
            rows = [y for y in content if 0 <= y + dy < other.height]
            if len(rows) < 0.8 * len(content):
                continue
            same = sum(self.row(y) == other.row(y + dy) for y in rows)
            best = max(best, same / len(content))
        return best


def runs(flags, gap=0):
    """Maximal runs of true values as (start, end exclusive), merging runs closer than gap."""
    result = []
    start = None
    for i, f in enumerate(flags + [False]):
        if f and start is None:
            start = i
        elif not f and start is not None:
            if result and start - result[-1][1] <= gap:
                result[-1] = (result[-1][0], i)
            else:
                result.append((start, i))
            start = None
    return result


# ---------------------------------------------------------------------------------------------
# Text as a person reads it: OCR of a screenshot.

def read_text(image, scale=4):
    """The text tesseract reads in the image, whitespace collapsed to single blanks."""
    need_tool("tesseract")
    header = f"P6\n{image.width} {image.height}\n255\n".encode()
    png = run(["convert", "ppm:-", "-resize", f"{scale * 100}%", "-colorspace", "Gray",
               "png:-"], input=header + image.data).stdout
    out = run(["tesseract", "stdin", "stdout", "--psm", "11"], input=png).stdout
    return " ".join(out.decode(errors="replace").split())


# A line of text read back: the top of its tallest letters, its letters' height, its words, and
# the bottom of its lowest letters.
Line = collections.namedtuple("Line", "top height text bottom")


def read_lines(image, scale=4):
    """The lines of text tesseract reads in the image, top to bottom, each with its top and
    height in the image's pixels, so that a blank line between two paragraphs shows as a gap."""
    need_tool("tesseract")
    header = f"P6\n{image.width} {image.height}\n255\n".encode()
    png = run(["convert", "ppm:-", "-resize", f"{scale * 100}%", "-colorspace", "Gray",
               "png:-"], input=header + image.data).stdout
    out = run(["tesseract", "stdin", "stdout", "--psm", "4", "tsv"], input=png).stdout
    lines = collections.OrderedDict()
    for row in out.decode(errors="replace").splitlines()[1:]:
        fields = row.split("\t")
        # level, page, block, paragraph, line, word, left, top, width, height, conf, text
        if len(fields) < 12 or fields[0] != "5" or not fields[11].strip():
            continue
        word = (int(fields[7]) / scale, int(fields[9]) / scale, fields[11].strip())
        lines.setdefault(tuple(fields[2:5]), []).append(word)
    found = []
    for words in lines.values():
        # A picture read as a "word" beside the text (an icon) stands much taller than the
        # letters and is left out; the line's top is that of its tallest letters.
        height = statistics.median(w[1] for w in words)
        words = [w for w in words if w[1] <= 1.8 * height]
        found.append(Line(min(w[0] for w in words), height, " ".join(w[2] for w in words),
                          max(w[0] + w[1] for w in words)))
    return sorted(found, key=lambda line: line.top)


def text_contains(text, wanted, ratio=0.88):
    """Whether the OCR text holds wanted, allowing a misread letter or two in a long phrase."""
    if wanted in text:
        return True
    n = len(wanted)
    for size in (n - 1, n, n + 1):
        for start in range(0, max(1, len(text) - size + 1)):
            if difflib.SequenceMatcher(None, text[start:start + size], wanted).ratio() >= ratio:
                return True
    return False


def expect_text(image, wanted, where):
    text = read_text(image)
    check(text_contains(text, wanted), f"{where}: expected the text {wanted!r}, read {text!r}")
    return text


# ---------------------------------------------------------------------------------------------
# Windows.

def visible_windows(name_regex=""):
    result = run(["xdotool", "search", "--onlyvisible", "--name", name_regex], check_rc=False)
    return [int(w) for w in result.stdout.split()]


def window_pid(window):
    result = run(["xdotool", "getwindowpid", str(window)], check_rc=False)
    return int(result.stdout) if result.returncode == 0 and result.stdout.strip() else None


def window_name(window):
    result = run(["xdotool", "getwindowname", str(window)], check_rc=False)
    return result.stdout.decode(errors="replace").rstrip("\n") if result.returncode == 0 else None


def geometry(window):
    """Position on the screen and client size: dict with X, Y, WIDTH, HEIGHT."""
    out = run(["xdotool", "getwindowgeometry", "--shell", str(window)]).stdout.decode()
    return {k: int(v) for k, v in (line.split("=") for line in out.split()) if k != "SCREEN"}


def is_viewable(window):
    result = run(["xwininfo", "-id", str(window)], check_rc=False)
    return result.returncode == 0 and b"IsViewable" in result.stdout


def focus(window):
    run(["xdotool", "windowfocus", "--sync", str(window)])
    time.sleep(0.15)


def click(window, x, y):
    """A left click at (x, y) of the window's client area, through the X test extension."""
    run(["xdotool", "mousemove", "--window", str(window), str(int(x)), str(int(y))])
    time.sleep(0.1)
    run(["xdotool", "click", "1"])
    time.sleep(0.1)


def key(window, *keys):
    focus(window)
    run(["xdotool", "key", "--delay", "60", *keys])


def type_text(window, text):
    focus(window)
    run(["xdotool", "type", "--delay", "40", text])


def screen_size():
    out = run(["xdotool", "getdisplaygeometry"]).stdout.split()
    return int(out[0]), int(out[1])


def active_window():
    """The window the window manager has made active (_NET_ACTIVE_WINDOW), or None."""
    result = run(["xdotool", "getactivewindow"], check_rc=False)
    return int(result.stdout) if result.returncode == 0 and result.stdout.strip() else None


# ---------------------------------------------------------------------------------------------
# An X server of the case's own.

class VirtualDisplay:
    """An Xvfb for one case, with its own authorization cookie, on a display number of its own
    (drawn at random, the lock file deciding between two cases that draw the same), so any
    number of cases can start at the same moment (xvfb-run -a can race there). The server never
    resets between clients. Sets DISPLAY and XAUTHORITY for everything the case starts."""

    SCREEN = "1280x1024x24"
    TRIES = 3

    def __init__(self, screen=None):
        need_tool("Xvfb", "xauth")
        self.screen = screen or self.SCREEN
        self.folder = tempfile.mkdtemp(prefix="zq-e2e-x-")
        self.auth = os.path.join(self.folder, "Xauthority")
        self.cookie = os.urandom(16).hex()
        # The server takes every cookie in its file, whatever display the entry names.
        run(["xauth", "-q", "-f", self.auth, "add", ":0", "MIT-MAGIC-COOKIE-1", self.cookie])
        os.environ["XAUTHORITY"] = self.auth
        for attempt in range(1, self.TRIES + 1):
            self._start()
            # A server of another case that is going away just then can leave the new one on
            # its display number unreachable; such a server is given up for a fresh one.
            if wait_for_value(lambda: xlib.can_connect(self.display), 2.0):
                break
            log(f"X server {self.display} does not answer (try {attempt} of {self.TRIES})")
            self._stop()
        else:
            raise RuntimeError(f"no X server that answers after {self.TRIES} tries")
        os.environ["DISPLAY"] = self.display

    def _start(self):
        # A display number drawn at random from a wide range, not the lowest free one: a server
        # of another case that is going away can still remove the socket file of the number it
        # had, and so cut off a new server that took that number at once. The lock file tells
        # a number in use; a server that loses the race for it ends at once and the next
        # number is drawn.
        for _ in range(20):
            number = random.randrange(100, 30000)
            if os.path.exists(f"/tmp/.X{number}-lock"):
                continue
            self.proc = subprocess.Popen(
                ["Xvfb", f":{number}", "-noreset", "-screen", "0", self.screen, "-nolisten",
                 "tcp", "-auth", self.auth], stdout=subprocess.DEVNULL,
                stderr=open(os.path.join(self.folder, "Xvfb.log"), "ab"), start_new_session=True)
            self.display = f":{number}"
            if wait_for_value(lambda: self.proc.poll() is not None or
                              (self._holds_lock(number) and
                               os.path.exists(f"/tmp/.X11-unix/X{number}")), 20.0) and \
                    self.proc.poll() is None:
                break
            self._stop()
        else:
            raise RuntimeError("Xvfb did not start: " + open(os.path.join(
                self.folder, "Xvfb.log"), errors="replace").read()[-2000:])
        run(["xauth", "-q", "-f", self.auth, "add", self.display, "MIT-MAGIC-COOKIE-1",
             self.cookie])

    def _holds_lock(self, number):
        """Whether the display's lock file names this case's server."""
        try:
            with open(f"/tmp/.X{number}-lock") as f:
                return f.read().strip() == str(self.proc.pid)
        except OSError:
            return False

    def _stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()

    def close(self):
        self._stop()
        shutil.rmtree(self.folder, ignore_errors=True)


# ---------------------------------------------------------------------------------------------
# A window manager, for the cases that need real maximize and frames.

class WindowManager:
    def __init__(self, session):
        need_tool("openbox", "wmctrl")
        self.proc = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                                     stderr=open(session.path("openbox.log"), "wb"),
                                     env=session.env, start_new_session=True)
        session.others.append(self.proc)
        wait_for("the window manager", lambda: run(["wmctrl", "-m"], check_rc=False)
                 .returncode == 0, timeout=10)

    def maximize(self, window):
        run(["wmctrl", "-i", "-r", str(window), "-b", "add,maximized_vert,maximized_horz"])

    def restore(self, window):
        run(["wmctrl", "-i", "-r", str(window), "-b", "remove,maximized_vert,maximized_horz"])

    def close(self, window):
        run(["wmctrl", "-i", "-c", str(window)])


# ---------------------------------------------------------------------------------------------
# A case's private environment and the programs it runs.

XDG_OPEN_STAND_IN = """#!/bin/sh
# Stand-in for the desktop's default handler: records each call, one argument a line.
{
  echo "call $#"
  for a in "$@"; do printf 'arg %s\\n' "$a"; done
} >> "$ZQ_E2E_XDG_OPEN_LOG"
"""


# A file's identity, the name of its folder among the working folders.
IDENTITY = re.compile(r"^[0-9a-f]{32}$")


def file_key(path):
    try:
        st = os.stat(path)
    except OSError:
        return None
    return st.st_dev, st.st_ino


def open_files(pid):
    """(device, inode) of every file the process has open."""
    folder = f"/proc/{pid}/fd"
    try:
        fds = os.listdir(folder)
    except OSError:
        return set()
    return {key for key in (file_key(os.path.join(folder, fd)) for fd in fds) if key}


def descendants(pid):
    """The processes under pid, its children and theirs, as (pid, command line) pairs: the
    command line's words, the program's file name first."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(parent, []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            try:
                with open(f"/proc/{child}/cmdline", "rb") as f:
                    words = [w.decode(errors="replace") for w in f.read().split(b"\0") if w]
            except OSError:
                continue  # gone meanwhile
            if words:
                words[0] = os.path.basename(words[0])
            found.append((child, words))
            todo.append(child)
    return found


class Session:
    """One case's folders and processes; everything it started is ended by close()."""

    def __init__(self, name):
        self.name = name
        self.root = tempfile.mkdtemp(prefix=f"zq-e2e-{name}-")
        # A desktop's runtime folder is held in memory (/run/user/<uid>), where a decrypted
        # document may go; /dev/shm stands for it when it is there.
        if os.path.isdir("/dev/shm") and os.access("/dev/shm", os.W_OK):
            self.runtime = tempfile.mkdtemp(prefix=f"zq-e2e-{name}-run-", dir="/dev/shm")
        else:
            self.runtime = self.path("run")
            os.mkdir(self.runtime, 0o700)
        self.cache = self.path("home", ".cache")  # not there until the program makes it
        os.mkdir(self.path("home"))
        os.mkdir(self.path("bin"))
        stand_in = self.path("bin", "xdg-open")
        with open(stand_in, "w") as f:
            f.write(XDG_OPEN_STAND_IN)
        os.chmod(stand_in, 0o755)
        self.xdg_open_log = self.path("xdg-open.log")
        keep = ("DISPLAY", "XAUTHORITY", "LANG", "LC_ALL", "TZ", "TMPDIR")
        self.env = {k: os.environ[k] for k in keep if k in os.environ}
        self.env.update({
            "PATH": self.path("bin") + ":/usr/local/bin:/usr/bin:/bin",
            "HOME": self.path("home"),
            "XDG_RUNTIME_DIR": self.runtime,
            "XDG_CONFIG_HOME": self.path("home", ".config"),
            "XDG_CACHE_HOME": self.cache,
            "QT_QPA_PLATFORM": "xcb",
            "ZQ_E2E_XDG_OPEN_LOG": self.xdg_open_log,
        })
        self.apps = []
        self.others = []  # other processes, each started in a session of its own
        self.strays = []  # (pid, start) of processes a program started that outlive it
        self.shots = 0
        self.artifacts = os.path.join(Config.artifacts, name)
        shutil.rmtree(self.artifacts, ignore_errors=True)
        os.makedirs(self.artifacts)

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def working_roots(self):
        """Where working copies go, in the order the program tries them: its folder in the
        runtime folder, then its folder in the cache folder (when the first has no room). Each
        holds a folder per file identity, and that folder the file's working copy."""
        return [os.path.join(self.runtime, "zarqenta"), os.path.join(self.cache, "zarqenta")]

    def identity_folders(self):
        """Every entry of the working roots (each should be a file's identity folder)."""
        return [os.path.join(root, entry) for root in self.working_roots()
                if os.path.isdir(root) for entry in sorted(os.listdir(root))]

    def working_files(self):
        """Every file in the identity folders, as paths, and anything in a working root that is
        not a folder (the instance locks have a folder of their own)."""
        files = []
        for entry in self.identity_folders():
            if os.path.isdir(entry) and not os.path.islink(entry):
                files += [os.path.join(entry, name) for name in sorted(os.listdir(entry))]
            else:
                files.append(entry)
        return files

    def working_copies(self, name):
        """The working copies called name, in whichever identity folders they are."""
        return [path for path in self.working_files() if os.path.basename(path) == name]

    def held_copy(self, pid, name):
        """The working copy called name that process pid holds open: there must be exactly one,
        in a folder named by an identity (32 lower-case hex digits) in a working root."""
        held = open_files(pid)
        found = [path for path in self.working_copies(name) if file_key(path) in held]
        check(len(found) == 1, f"pid {pid} holds {len(found)} working copies called {name!r} "
              f"open; the working folders hold {self.working_files()}")
        folder, root = os.path.dirname(found[0]), os.path.dirname(os.path.dirname(found[0]))
        check(IDENTITY.match(os.path.basename(folder)) and root in self.working_roots(),
              f"the working copy {found[0]} is not in an identity folder of "
              f"{self.working_roots()}")
        return found[0]

    def adopt(self, pid):
        """Ends the process with close(), which a program started and may have left running."""
        status = process_status(pid)
        if status:
            self.strays.append((pid, status[1]))

    def brand(self, output, *options, document=None):
        """Makes a branded executable with zarqenta-brand; returns its path."""
        out = self.path(output)
        cmd = [Config.brand, "build", "--viewer", Config.viewer,
               "--document", document or Config.sample, "--output", out, *options]
        result = run(cmd, check_rc=False)
        check(result.returncode == 0, f"zarqenta-brand failed: {result.stderr.decode().strip()}")
        check(os.access(out, os.X_OK), "the branded executable is not executable")
        return out

    def start(self, exe, limit=120, gate=None, wrap=()):
        """Starts exe; with a gate, the process waits until a file of that path exists and only
        then becomes exe, so that many can be let go at the same moment (open_gate). wrap is a
        command that becomes exe in the same process (unshare, say)."""
        app = App(self, exe, limit, gate, wrap)
        self.apps.append(app)
        return app

    def shot(self, window, label):
        """Screenshot of one window, kept among the case's artifacts."""
        image = Image.of_window(window)
        self.shots += 1
        image.save(os.path.join(self.artifacts, f"{self.shots:02d}-{label}.png"))
        return image

    def xdg_open_calls(self):
        """Each call of the stand-in as the list of its arguments."""
        if not os.path.exists(self.xdg_open_log):
            return []
        calls = []
        for line in open(self.xdg_open_log, encoding="utf-8", errors="replace"):
            line = line.rstrip("\n")
            if line.startswith("call "):
                calls.append([])
            elif line.startswith("arg ") and calls:
                calls[-1].append(line[4:])
        return calls

    def close(self):
        for app in self.apps:
            app.stop()
        for proc in self.others:
            end_process(proc)
        for pid, start in self.strays:
            # Only the very process adopted, not another that has its number by now.
            status = process_status(pid)
            if status and status[1] == start:
                os.kill(pid, signal.SIGKILL)
        for app in self.apps:
            for suffix in ("stdout", "stderr"):
                src = f"{app.log_base}.{suffix}"
                if os.path.exists(src):
                    shutil.copy(src, self.artifacts)
        if os.path.exists(self.xdg_open_log):
            shutil.copy(self.xdg_open_log, self.artifacts)
        shutil.rmtree(self.runtime, ignore_errors=True)
        shutil.rmtree(self.root, ignore_errors=True)


class App:
    """One start of a branded executable, bounded by `timeout`."""

    def __init__(self, session, exe, limit, gate=None, wrap=()):
        self.session = session
        self.exe = exe
        self.log_base = session.path(f"app{len(session.apps) + 1}-{os.path.basename(exe)}")
        command = [*wrap, exe]
        if gate is not None:
            # The shell waits for the gate, then replaces itself with the program: same pid.
            command = ["sh", "-c", 'while [ ! -e "$1" ]; do sleep 0.01; done; exec "$2"', "sh",
                       gate, exe]
        self.popen = subprocess.Popen(
            ["timeout", "-k", "5", str(limit), *command], env=session.env, cwd=session.root,
            stdin=subprocess.DEVNULL, stdout=open(self.log_base + ".stdout", "wb"),
            stderr=open(self.log_base + ".stderr", "wb"), start_new_session=True)
        self.pid = wait_for("the program to start", self._child_pid, timeout=10, interval=0.02)
        self.started = time.monotonic()

    def _child_pid(self):
        if self.popen.poll() is not None:
            raise CaseFailure(f"{self.exe} ended at once ({self.popen.returncode}); stderr:\n"
                              f"{self.stderr()}")
        try:
            with open(f"/proc/{self.popen.pid}/task/{self.popen.pid}/children") as f:
                children = f.read().split()
            return int(children[0]) if children else None
        except OSError:
            return None

    def stderr(self):
        try:
            return open(self.log_base + ".stderr", encoding="utf-8", errors="replace").read()
        except OSError:
            return ""

    def running(self):
        return self.popen.poll() is None

    def signal(self, sig):
        """Sends the signal to the program itself (not to the time limit around it)."""
        log(f"signal {signal.Signals(sig).name} to pid {self.pid}")
        os.kill(self.pid, sig)

    def windows(self, name_regex=""):
        """The program's visible top-level windows whose name matches."""
        return [w for w in visible_windows(name_regex) if window_pid(w) == self.pid]

    def wait_window(self, title, timeout=20):
        """The one visible window of this program with exactly this title."""
        regex = "^" + re.escape(title) + "$"

        def probe():
            if not self.running():
                raise CaseFailure(f"the program ended ({self.popen.returncode}) before a window "
                                  f"titled {title!r} appeared; stderr:\n{self.stderr()}")
            found = self.windows(regex)
            return found[0] if len(found) == 1 else None
        window = wait_for(f"a window titled {title!r}", probe, timeout)
        time.sleep(0.2)
        return window

    def wait_exit(self, timeout=10):
        """The exit status, once the program has ended by itself within timeout seconds."""
        try:
            rc = self.popen.wait(timeout)
        except subprocess.TimeoutExpired:
            raise CaseFailure(f"the program did not end within {timeout} s")
        check(rc != 124, "the program ran into its time limit")
        return rc

    def stop(self):
        end_process(self.popen)


def end_process(proc):
    """Ends a process the harness started in a session of its own (start_new_session) while it
    runs, and with it everything else in its process group (what it started). Once it has
    ended, its number may be someone else's: nothing is sent."""
    for sig in (signal.SIGTERM, signal.SIGKILL):
        if proc.poll() is not None:
            return
        try:
            os.killpg(proc.pid, sig)
        except ProcessLookupError:
            pass
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            pass


def process_status(pid):
    """(state letter, start time in clock ticks since boot) of a process, or None when no
    process has that number."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return fields[0], int(fields[19])
    except (OSError, IndexError, ValueError):
        return None


def process_ended(pid):
    status = process_status(pid)
    return status is None or status[0] in ("Z", "X")


def open_gate(gate):
    """Lets every program started with this gate go."""
    with open(gate, "w"):
        pass


def hold_lock(session, path):
    """Holds an exclusive flock on path from another process (util-linux flock); returns it."""
    need_tool("flock")
    ready = session.path("lock-held")
    proc = subprocess.Popen(["flock", "-x", "-n", path, "sh", "-c",
                             f"touch '{ready}'; exec sleep 300"], env=session.env,
                            start_new_session=True)
    session.others.append(proc)
    wait_for("the lock to be held", lambda: os.path.exists(ready) or proc.poll() is not None,
             timeout=5)
    check(proc.poll() is None, "flock could not take the lock")
    return proc


def release_lock(proc):
    os.killpg(proc.pid, signal.SIGTERM)
    proc.wait(5)
