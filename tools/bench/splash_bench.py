"""Splash benchmark: how soon the splash page shows, and what memory the web engine holds during
the splash and after it.

The bundled sample is branded with its splash page carried in the file (640 x 480), as
scripts/run.sh brands it, and from the same document a file without a splash, the peer for the
memory after Continue. With --baseline-viewer, the same files are branded a second time from
that viewer (the zarqenta of another build, an earlier commit say), and every round starts
each viewer once, which goes first alternating.

    python3 tools/bench/splash_bench.py --build build/release --xvfb [--rounds 9]
        [--baseline-viewer OTHER/build/release/src/platform/zarqenta]

Per start of the splash file:
- painted: wall time from spawning the branded executable to the first capture of the screen
  in which the page area is at least 70 % the page's blue and 0.5 % white (its text), captured
  every 5 ms or so;
- the RSS (VmRSS) of the viewer and of every process under it, 2 s after the page painted;
- the same 3 s after a click on "Click Here To Continue".
The file without a splash is started three times, and its viewer's RSS taken 4 s after the
start (the middle figure of the three is given). Runs under the current X display, or with
--xvfb on an X server of its own (1280 x 1024, no window manager).
"""

import argparse
import ctypes
import ctypes.util
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))
import processes  # noqa: E402
import xserver  # noqa: E402

SCREEN = (1280, 1024)
SPLASH = (640, 480)
# In a 640 x 480 splash window: the page area (picSplash at 360, 360 twips, W - 800 by
# H - 1500) and the middle of its button.
AREA = (24, 24, 587, 380)
BUTTON = (324, 425)
BLUE = (0x29, 0x4f, 0x99)  # the bundled page's background
SAMPLE_STEP = 7  # every 7th pixel of the page area is looked at


class Screen:
    """The X display's root window, captured through libX11."""

    def __init__(self):
        lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XDefaultRootWindow.restype = ctypes.c_ulong
        lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        lib.XGetImage.restype = ctypes.POINTER(_XImage)
        lib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                  ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        lib.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
        lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.lib = lib
        self.dpy = lib.XOpenDisplay(None)
        if not self.dpy:
            raise RuntimeError("cannot open the X display")
        self.root = lib.XDefaultRootWindow(self.dpy)

    def capture(self, x, y, w, h):
        """The rectangle's pixels, 4 bytes each (blue, green, red, unused), row after row."""
        image = self.lib.XGetImage(self.dpy, self.root, x, y, w, h, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            return b""
        try:
            img = image.contents
            return ctypes.string_at(img.data, img.bytes_per_line * img.height)
        finally:
            self.lib.XDestroyImage(image)

    def close(self):
        self.lib.XCloseDisplay(self.dpy)


class _XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage, up to those read here.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


def page_painted(screen, origin):
    """Whether the splash window at origin shows the bundled page."""
    ax, ay, aw, ah = AREA
    data = screen.capture(origin[0] + ax, origin[1] + ay, aw, ah)
    if not data:
        return False
    pixels = [data[i:i + 3] for i in range(0, len(data), 4 * SAMPLE_STEP)]
    blue = sum(1 for b, g, r in pixels if abs(r - BLUE[0]) < 12 and abs(g - BLUE[1]) < 12
               and abs(b - BLUE[2]) < 12)
    white = sum(1 for b, g, r in pixels if b > 240 and g > 240 and r > 240)
    return blue > 0.7 * len(pixels) and white > 0.005 * len(pixels)


def rss_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def memory(pid):
    """(the viewer's RSS, [(what, RSS) of each process under it]) in KiB."""
    under = []
    for child, words in processes.descendants(pid):
        kind = next((w for w in words if w.startswith("--type=")), "")
        under.append((f"{words[0] if words else '?'} {kind}".strip(), rss_kib(child)))
    return rss_kib(pid), under


def brand(build, viewer, output, splash):
    command = [os.path.join(build, "tools", "brand", "zarqenta-brand"), "build", "--force",
               "--quiet", "--viewer", viewer, "--document",
               os.path.join(build, "samples", "sample.pdf"), "--output", output,
               "--caption", "Zarqenta sample"]
    if splash:
        page = os.path.join(REPO, "samples", "splash", "index.html")
        command += ["--splash-page", page, "--splash-assets", os.path.dirname(page),
                    "--splash-size", f"{SPLASH[0]}x{SPLASH[1]}"]
    subprocess.run(command, check=True)


def environment(root):
    env = {k: os.environ[k] for k in ("DISPLAY", "XAUTHORITY", "LANG", "TZ") if k in os.environ}
    runtime = os.path.join(root, "run")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    env.update({"PATH": "/usr/local/bin:/usr/bin:/bin", "HOME": os.path.join(root, "home"),
                "XDG_RUNTIME_DIR": runtime, "QT_QPA_PLATFORM": "xcb"})
    return env


def start(exe, root):
    with open(os.path.join(root, "stderr"), "wb") as log:
        return subprocess.Popen([exe], env=environment(root), cwd=root,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=log)


def stderr_of(root):
    with open(os.path.join(root, "stderr"), errors="replace") as f:
        return f.read()[-2000:]


def end(proc):
    """Ends the viewer as the desktop's logout would (SIGTERM), killing it if it stays."""
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def splash_run(screen, exe, root, timeout=60):
    """(painted in s, memory during the splash, memory after Continue) of one start."""
    origin = ((SCREEN[0] - SPLASH[0]) // 2, (SCREEN[1] - SPLASH[1]) // 2)
    began = time.monotonic()
    proc = start(exe, root)
    try:
        painted = None
        while time.monotonic() - began < timeout:
            if proc.poll() is not None:
                raise RuntimeError(f"{exe} ended ({proc.returncode}) before its splash page "
                                   f"showed: {stderr_of(root)}")
            if page_painted(screen, origin):
                painted = time.monotonic() - began
                break
            time.sleep(0.005)
        if painted is None:
            raise RuntimeError(f"{exe} showed no splash page within {timeout} s")
        time.sleep(2.0)
        during = memory(proc.pid)
        subprocess.run(["xdotool", "mousemove", str(origin[0] + BUTTON[0]),
                        str(origin[1] + BUTTON[1]), "click", "1"], check=True)
        time.sleep(3.0)
        after = memory(proc.pid)
        return painted, during, after
    finally:
        end(proc)


def plain_run(exe, root):
    proc = start(exe, root)
    try:
        time.sleep(4.0)
        return memory(proc.pid)
    finally:
        end(proc)


def mib(kib):
    return f"{kib / 1024:.1f}"


def under_text(under):
    return ", ".join(f"{what} {mib(kib)}" for what, kib in under) or "none"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(REPO, "build", "release"),
                        help="the build whose viewer, brand tool and sample are used")
    parser.add_argument("--baseline-viewer", help="a viewer of another build to compare with")
    parser.add_argument("--rounds", type=int, default=9)
    parser.add_argument("--xvfb", action="store_true", help="on an X server of its own")
    args = parser.parse_args()

    display = xserver.VirtualDisplay(f"{SCREEN[0]}x{SCREEN[1]}x24") if args.xvfb else None
    root = tempfile.mkdtemp(prefix="zq-splash-bench-")
    screen = None
    try:
        viewers = {"this build": os.path.join(args.build, "src", "platform", "zarqenta")}
        if args.baseline_viewer:
            viewers["baseline"] = os.path.abspath(args.baseline_viewer)
        files = {}
        for n, (label, viewer) in enumerate(viewers.items()):
            files[label] = (os.path.join(root, f"Splash{n}"), os.path.join(root, f"Plain{n}"))
            brand(args.build, viewer, files[label][0], True)
            brand(args.build, viewer, files[label][1], False)
        screen = Screen()
        for label in viewers:  # one start of each before the rounds
            splash_run(screen, files[label][0], root)
        painted = {label: [] for label in viewers}
        last = {}
        for n in range(args.rounds):
            order = list(viewers) if n % 2 == 0 else list(reversed(viewers))
            for label in order:
                seconds, during, after = splash_run(screen, files[label][0], root)
                painted[label].append(seconds * 1000)
                last[label] = (during, after)
                print(f"round {n + 1}, {label}: painted in {seconds * 1000:.0f} ms; viewer "
                      f"{mib(during[0])} MiB with {len(during[1])} processes under it, after "
                      f"Continue {mib(after[0])} MiB with {len(after[1])}", flush=True)
        plain = {label: sorted((plain_run(files[label][1], root) for _ in range(3)),
                               key=lambda figure: figure[0])[1] for label in viewers}

        print()
        print("| viewer | splash painted, median (min-max) ms | viewer RSS during the splash, "
              "MiB | after Continue, MiB | without a splash, MiB |")
        print("|---|---|---|---|---|")
        for label in viewers:
            ms = painted[label]
            during, after = last[label]
            print(f"| {label} | {statistics.median(ms):.0f} ({min(ms):.0f}-{max(ms):.0f}) | "
                  f"{mib(during[0])} | {mib(after[0])} | {mib(plain[label][0])} |")
        if "baseline" in viewers:
            ratio = statistics.median(painted["this build"]) / statistics.median(
                painted["baseline"])
            print(f"\nsplash painted, this build / baseline (medians): {ratio:.2f}")
        print()
        for label in viewers:
            during, after = last[label]
            print(f"{label}, under the viewer during the splash (MiB): {under_text(during[1])}")
            print(f"{label}, under the viewer after Continue (MiB): {under_text(after[1])}")
    finally:
        if screen:
            screen.close()
        shutil.rmtree(root, ignore_errors=True)
        if display:
            display.close()


if __name__ == "__main__":
    main()
