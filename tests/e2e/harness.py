"""Harness for the end-to-end tests: real branded executables under an X server (Xvfb).

A case makes its branded executables with the real zarqenta-brand from the built viewer, runs
each as a separate process in a private environment (its own HOME, its own XDG_RUNTIME_DIR,
which holds the working copies and, in a folder of their own, the instance locks, and a PATH
whose `xdg-open` only records its arguments), and drives it as a person would: xdotool for
keys and clicks, screenshots read back as pixels, and OCR (tesseract) for the texts of dialogs
and buttons.

Standard library only. Needs: Xvfb and xauth, xdotool, xwininfo (x11-utils), ImageMagick's
import/convert, tesseract, and for the window-manager cases openbox and wmctrl.
"""

import collections
import difflib
import os
import re
import select
import shutil
import signal
import subprocess
import tempfile
import time


HERE = os.path.dirname(os.path.abspath(__file__))

# Twips per device-independent pixel.
TWIPS = 15


class CaseFailure(AssertionError):
    pass


def check(condition, message):
    if not condition:
        raise CaseFailure(message)


def log(message):
    print(f"[{time.strftime('%H:%M:%S')}] {message}", flush=True)


# The Debian package of each outside tool, for the message when one is missing.
PACKAGES = {"Xvfb": "xvfb", "xauth": "xauth", "xdotool": "xdotool", "xwininfo": "x11-utils",
            "xprop": "x11-utils", "import": "imagemagick", "convert": "imagemagick",
            "tesseract": "tesseract-ocr", "openbox": "openbox", "wmctrl": "wmctrl",
            "flock": "util-linux", "timeout": "coreutils"}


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


def wait_for(what, probe, timeout=15.0, interval=0.1):
    """Calls probe until it returns something truthy; fails the case after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise CaseFailure(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


# ---------------------------------------------------------------------------------------------
# The cases, registered by @case in the order they are defined (cases.py runs them).

Case = collections.namedtuple("Case", "name run timeout")
CASES = {}


def case(timeout):
    """Registers the function case_NAME as the case NAME with its time limit in seconds (the
    ctest TIMEOUT of e2e.NAME)."""
    def register(function):
        prefix = "case_"
        if not function.__name__.startswith(prefix):
            raise ValueError(f"a case's function is named {prefix}NAME: {function.__name__}")
        name = function.__name__[len(prefix):]
        if name in CASES:
            raise ValueError(f"two cases are named {name!r}")
        CASES[name] = Case(name, function, timeout)
        return function
    return register


# ---------------------------------------------------------------------------------------------
# Configuration, from the command line of the runner (see cases.py).

class Config:
    brand = None        # zarqenta-brand
    viewer = None       # the built viewer, the image of every branded executable
    sample = None       # the bundled sample PDF
    splash_page = None  # samples/splash.html
    artifacts = None    # where screenshots and logs of a case are kept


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


# ---------------------------------------------------------------------------------------------
# An X server of the case's own.

class VirtualDisplay:
    """An Xvfb for one case, with its own authorization cookie, on a display number that the
    server picks itself (-displayfd), so any number of cases can start at the same moment
    without two of them taking the same display (xvfb-run -a can race there). Sets DISPLAY
    and XAUTHORITY for everything the case starts."""

    def __init__(self, screen="1280x1024x24"):
        need_tool("Xvfb", "xauth")
        self.folder = tempfile.mkdtemp(prefix="zq-e2e-x-")
        self.auth = os.path.join(self.folder, "Xauthority")
        cookie = os.urandom(16).hex()
        # The server takes every cookie in its file, whatever display the entry names.
        run(["xauth", "-q", "-f", self.auth, "add", ":0", "MIT-MAGIC-COOKIE-1", cookie])
        read_end, write_end = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-nolisten", "tcp",
             "-auth", self.auth], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
            stderr=open(os.path.join(self.folder, "Xvfb.log"), "wb"), start_new_session=True)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 20
        try:
            while not number.endswith(b"\n"):
                if time.monotonic() > deadline or self.proc.poll() is not None:
                    raise RuntimeError("Xvfb did not start: " + open(os.path.join(
                        self.folder, "Xvfb.log"), errors="replace").read()[-2000:])
                if select.select([read_end], [], [], 0.2)[0]:
                    chunk = os.read(read_end, 32)
                    if not chunk:
                        raise RuntimeError("Xvfb closed its display pipe")
                    number += chunk
        finally:
            os.close(read_end)
        self.display = f":{int(number)}"
        run(["xauth", "-q", "-f", self.auth, "add", self.display, "MIT-MAGIC-COOKIE-1", cookie])
        os.environ["DISPLAY"] = self.display
        os.environ["XAUTHORITY"] = self.auth

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        shutil.rmtree(self.folder, ignore_errors=True)


# ---------------------------------------------------------------------------------------------
# A window manager, for the cases that need real maximize and frames.

class WindowManager:
    def __init__(self, session):
        need_tool("openbox", "wmctrl")
        self.proc = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                                     stderr=open(session.path("openbox.log"), "wb"),
                                     env=session.env)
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


class Session:
    """One case's folders and processes; everything it started is ended by close()."""

    def __init__(self, name):
        self.name = name
        self.root = tempfile.mkdtemp(prefix=f"zq-e2e-{name}-")
        self.runtime = self.path("run")
        os.mkdir(self.runtime, 0o700)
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
            "XDG_CACHE_HOME": self.path("home", ".cache"),
            "QT_QPA_PLATFORM": "xcb",
            "ZQ_E2E_XDG_OPEN_LOG": self.xdg_open_log,
        })
        self.apps = []
        self.others = []
        self.shots = 0
        self.artifacts = os.path.join(Config.artifacts, name)
        shutil.rmtree(self.artifacts, ignore_errors=True)
        os.makedirs(self.artifacts)

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    @property
    def working_folder(self):
        return os.path.join(self.runtime, "zarqenta")

    def working_copy(self, name):
        return os.path.join(self.working_folder, name)

    def working_files(self):
        """Files in the working-copy folder (the instance locks have a folder of their own)."""
        if not os.path.isdir(self.working_folder):
            return []
        return sorted(os.listdir(self.working_folder))

    def brand(self, output, *options, document=None):
        """Makes a branded executable with zarqenta-brand; returns its path."""
        out = self.path(output)
        cmd = [Config.brand, "build", "--viewer", Config.viewer,
               "--document", document or Config.sample, "--output", out, *options]
        result = run(cmd, check_rc=False)
        check(result.returncode == 0, f"zarqenta-brand failed: {result.stderr.decode().strip()}")
        check(os.access(out, os.X_OK), "the branded executable is not executable")
        return out

    def start(self, exe, limit=120, gate=None):
        """Starts exe; with a gate, the process waits until a file of that path exists and only
        then becomes exe, so that many can be let go at the same moment (open_gate)."""
        app = App(self, exe, limit, gate)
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
            if proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
        for app in self.apps:
            for suffix in ("stdout", "stderr"):
                src = f"{app.log_base}.{suffix}"
                if os.path.exists(src):
                    shutil.copy(src, self.artifacts)
        if os.path.exists(self.xdg_open_log):
            shutil.copy(self.xdg_open_log, self.artifacts)
        shutil.rmtree(self.root, ignore_errors=True)


class App:
    """One start of a branded executable, bounded by `timeout`."""

    def __init__(self, session, exe, limit, gate=None):
        self.session = session
        self.exe = exe
        self.log_base = session.path(f"app{len(session.apps) + 1}-{os.path.basename(exe)}")
        command = [exe]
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
        if self.popen.poll() is None:
            os.killpg(self.popen.pid, signal.SIGTERM)
            try:
                self.popen.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(self.popen.pid, signal.SIGKILL)
                self.popen.wait()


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
