"""Page-turn benchmark: a branded executable against the plain QtPdf view (zarqenta-plainview),
and evince where it is installed, on a generated 2000-page document with text on every page.

    python3 tools/bench/pages_bench.py --build build/release --xvfb [--turns 12]
        [--long-turns 200] [--zooms 100,400,800] [--no-evince] [--no-ink | --no-memory]

Per program:

- key to ink: for Page Down and Page Up at 100 %, 400 % and 800 %, the time from the key press
  (sent through XTest, the instant after the request is flushed) to the first frame of the window
  that shows the new page's mark. Every page carries a black square at its top left corner,
  where the view shows a page turned to at any of these zooms, on the left on odd pages and on
  the right on even ones; the pixels of each are found once per zoom from the settled frames of
  two pages. The window is read by XGetImage of the marks' box, as fast as it answers (well under
  a millisecond here), and "first frame" counts the turns whose first changed frame already
  showed the mark (a page that shows white first shows it in a later one). Before each turn the
  program is left to finish its renders, as a reader who reads the page does. A zoom is reached
  by Ctrl+Plus, in the viewer's own steps (10 % in the plain window), and the viewer's view is
  then scrolled back to the pages' left edge.
- memory: VmRSS once the document shows and the program is idle; after 200 page turns (Page
  Down, 60 ms apart) once the program is idle (0.5 s quiet), and again 1.5 s later, past the
  view's one-second settle; after as many Page Up back to the first page, past the settle too.
  Each figure's anonymous, file-backed and shared parts are listed under the table.

The document is written once to BUILD/bench-cache. The branded executable is made from
zarqenta-bench, as bench.py makes it; the programs are started by bench.py's Program.
"""

import argparse
import ctypes
import ctypes.util
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, HERE)
import bench  # noqa: E402  (its helpers: Program, brand, the X server, the tables' cells)
from bench import Failed, MIB, note, cell, ratio  # noqa: E402

PAGES = 2000
ZOOMS = (100, 400, 800)
KEYS = (("Page Down", "Next", 1), ("Page Up", "Prior", -1))
TURN_GAP = 0.06  # seconds between the long read's turns
SETTLE = 1.5  # seconds, past the view's one-second settle after its last render

# The marks, in points from the page's top left corner: a 24-point square, at 6 points from the
# left on odd pages and 40 on even ones, 6 from the top (inside what the view shows of a page at
# 800 %: about 70 x 48 points of it).
MARK_SIDE = 24
MARK_TOP = 6
MARK_LEFT = {1: 6, 0: 40}


def branded_zoom_clicks(zoom):
    """The Ctrl+Plus presses that take the viewer from 100 % to `zoom`: its steps grow with the
    zoom (10 up to 150 %, 25 to 300 %, 50 to 500 %, 100 above); None when none lands on it."""
    percent, clicks = 100, 0
    while percent < zoom:
        percent += 10 if percent < 150 else 25 if percent < 300 else 50 if percent < 500 else 100
        clicks += 1
    return clicks if percent == zoom else None


# ---------------------------------------------------------------------------------------------
# The document.

def pages_pdf(path, pages):
    """A PDF of `pages` letter pages: the mark, the page's number in large type and 44 lines of
    12-point text that name the page."""
    objects = []

    def add(body):
        objects.append(body)
        return len(objects)

    catalog = add(None)
    tree = add(None)
    font = add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    kids = []
    for n in range(1, pages + 1):
        left = MARK_LEFT[n % 2]
        draw = [b"0 g %d %d %d %d re f" % (left, 792 - MARK_TOP - MARK_SIDE, MARK_SIDE, MARK_SIDE),
                b"BT /F1 36 Tf 120 730 Td (Page %d) Tj ET" % n]
        for line in range(44):
            draw.append(b"BT /F1 12 Tf 72 %d Td (Page %d, line %d: the quick brown fox jumps "
                        b"over the lazy dog, and the text goes on to the margin.) Tj ET"
                        % (690 - 14 * line, n, line + 1))
        data = b"\n".join(draw) + b"\n"
        content = add(b"<< /Length %d >>\nstream\n" % len(data) + data + b"\nendstream")
        kids.append(add(b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] "
                        b"/Resources << /Font << /F1 %d 0 R >> >> /Contents %d 0 R >>"
                        % (tree, font, content)))
    objects[catalog - 1] = b"<< /Type /Catalog /Pages %d 0 R >>" % tree
    objects[tree - 1] = (b"<< /Type /Pages /Count %d /Kids [" % len(kids)
                         + b" ".join(b"%d 0 R" % k for k in kids) + b"] >>")
    bench.write_pdf(path, objects, catalog)

def cached_pages_document(cache):
    path = os.path.join(cache, f"pages-{PAGES}.pdf")
    if not os.path.exists(path):
        note(f"writing a {PAGES}-page document to {path} (once; later runs reuse it)")
        part = path + ".part"
        pages_pdf(part, PAGES)
        os.replace(part, path)
    return path


# ---------------------------------------------------------------------------------------------
# The screen, through libX11 and libXtst.

class Screen:
    """One connection to the X server: frames of a window's box, and keys through XTest."""

    def __init__(self):
        x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x11.XGetImage.restype = ctypes.c_void_p
        x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                  ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x11.XDestroyImage = None  # a macro; the image's own function is called instead
        x11.XFree.argtypes = [ctypes.c_void_p]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XStringToKeysym.restype = ctypes.c_ulong
        x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                           ctypes.c_ulong]
        self.x11, self.xtst = x11, xtst
        self.dpy = x11.XOpenDisplay(None)
        if not self.dpy:
            raise RuntimeError("cannot open the X display")

    class _XImage(ctypes.Structure):
        _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int),
                    ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
                    ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                    ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                    ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                    ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                    ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong),
                    ("blue_mask", ctypes.c_ulong), ("obdata", ctypes.c_void_p),
                    ("create_image", ctypes.c_void_p),
                    ("destroy_image", ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p))]

    def frame(self, window, box):
        """The box (x, y, w, h) of the window as bytes of 32-bit pixels, row after row."""
        x, y, w, h = box
        pointer = self.x11.XGetImage(self.dpy, window, x, y, w, h, 0xFFFFFFFF, 2)  # ZPixmap
        if not pointer:
            raise Failed("XGetImage gave no image (the window is gone or unmapped)")
        image = self._XImage.from_address(pointer)
        stride = image.bytes_per_line
        data = ctypes.string_at(image.data, stride * h)
        image.destroy_image(pointer)
        if stride != 4 * w:
            data = b"".join(data[r * stride:r * stride + 4 * w] for r in range(h))
        return data

    def key(self, name):
        """Presses and releases the key; the instant after the press reached the server."""
        code = self.x11.XKeysymToKeycode(self.dpy, self.x11.XStringToKeysym(name.encode()))
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 1, 0)
        self.x11.XSync(self.dpy, 0)
        sent = time.monotonic()
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 0, 0)
        self.x11.XFlush(self.dpy)
        return sent

    def close(self):
        self.x11.XCloseDisplay(self.dpy)


def luminance(frame, i):
    b, g, r = frame[i], frame[i + 1], frame[i + 2]
    return (r * 299 + g * 587 + b * 114) // 1000


def geometry(window):
    values = dict(line.split("=", 1) for line in subprocess.run(
        ["xdotool", "getwindowgeometry", "--shell", str(window)], capture_output=True,
        text=True, check=True).stdout.split())
    return int(values["WIDTH"]), int(values["HEIGHT"])


# ---------------------------------------------------------------------------------------------
# One program.

def settle(screen, program, window, box, quiet=0.3, timeout=60.0):
    """The window's frame once the program is idle and the frame has not changed for `quiet`
    seconds."""
    program.idle("a page turn")
    deadline = time.monotonic() + timeout
    last, since = screen.frame(window, box), time.monotonic()
    while time.monotonic() < deadline:
        time.sleep(0.02)
        now = screen.frame(window, box)
        if now != last:
            last, since = now, time.monotonic()
        elif time.monotonic() - since >= quiet:
            return last
    program.fail("its window kept changing")


class Marks:
    """The pixels of the two marks in a window at one zoom, found from settled frames of an odd
    and an even page: those black on one and light on the other."""

    def __init__(self, odd, even, width):
        self.odd, self.even = [], []
        stride = 4 * width
        # Inside a solid square: dark 4 pixels round, where text, whose strokes are thinner,
        # is not (the page numbers differ from page to page too).
        around = [dy * stride + dx * 4 for dy in (-4, 0, 4) for dx in (-4, 0, 4)]
        for i in range(4 * stride, len(odd) - 4 * stride, 4):
            if i % stride < 16 or i % stride >= stride - 16:
                continue
            a, b = luminance(odd, i), luminance(even, i)
            if a < 60 and b > 200:
                if all(luminance(odd, i + d) < 60 and luminance(even, i + d) > 200
                       for d in around):
                    self.odd.append(i)
            elif b < 60 and a > 200:
                if all(luminance(even, i + d) < 60 and luminance(odd, i + d) > 200
                       for d in around):
                    self.even.append(i)
        if len(self.odd) < 50 or len(self.even) < 50:
            if os.environ.get("ZQ_PAGES_BENCH_FRAMES"):
                for name, frame in (("odd", odd), ("even", even)):
                    with open(os.path.join(os.environ["ZQ_PAGES_BENCH_FRAMES"],
                                           f"{name}-{width}.bgra"), "wb") as f:
                        f.write(frame)
            raise Failed(f"the page marks are not in view ({len(self.odd)} and "
                         f"{len(self.even)} pixels found)")
        # Every eighth pixel is enough to tell a mark drawn from one not.
        self.odd, self.even = self.odd[::8], self.even[::8]

    def dark(self, frame, page):
        """The share of the page's mark that is dark in the frame."""
        pixels = self.odd if page % 2 == 1 else self.even
        return sum(1 for i in pixels if luminance(frame, i) < 100) / len(pixels)

    def shows(self, frame, page):
        return self.dark(frame, page) >= 0.9


def key_to_ink(screen, program, window, box, marks, key, page, timeout=10.0):
    """(ms from the key to the first frame that shows `page`'s mark, whether the first frame that
    changed showed it)."""
    before = screen.frame(window, box)
    sent = screen.key(key)
    first_changed = None
    deadline = sent + timeout
    while time.monotonic() < deadline:
        frame = screen.frame(window, box)
        at = time.monotonic()
        if frame == before:
            continue
        shows = marks.shows(frame, page)
        if first_changed is None:
            first_changed = shows
        if shows:
            return (at - sent) * 1000, first_changed
    if os.environ.get("ZQ_PAGES_BENCH_FRAMES"):
        with open(os.path.join(os.environ["ZQ_PAGES_BENCH_FRAMES"], f"late-{page}.bgra"),
                  "wb") as f:
            f.write(frame)
    program.fail(f"page {page} did not show within {timeout:.0f} s of {key} (marks dark: "
                 f"{marks.dark(frame, 1):.2f} odd, {marks.dark(frame, 0):.2f} even, the frame "
                 f"{'unchanged' if frame == before else 'changed'})")


def turn(screen, program, window, box, key, page, timeout=10.0):
    """Sends the key and waits until `page` is settled in the window."""
    screen.key(key)
    return settle(screen, program, window, box, timeout=timeout)


class Driver:
    """How a program is started and driven: its command, its zoom keys, its page keys."""

    def __init__(self, kind, command, zoom_keys=None, page_keys=None, env=None):
        self.kind = kind
        self.command = command
        self.zoom_keys = zoom_keys  # function percent -> xdotool keys from 100 %; None: 100 % only
        self.page_keys = page_keys or {name: key for name, key, _ in KEYS}
        self.env = env or {}


def memory(result, what, program):
    """VmRSS into result["rss"][what], and its anonymous and file-backed parts into
    result["parts"][what] (KiB)."""
    result["rss"][what] = program.status()["VmRSS"]
    parts = {}
    with open(f"/proc/{program.proc.pid}/status") as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in ("RssAnon", "RssFile", "RssShmem"):
                parts[key] = int(rest.split()[0])
    result.setdefault("parts", {})[what] = parts


def start(driver, work, runtime_base, timeout):
    program = bench.Program(driver.command, work, runtime_base, timeout)
    if driver.kind == "evince":
        program.find_window()  # evince writes no first-paint line
    else:
        program.first_paint()
        program.find_window()
    program.idle("the first paint")
    return program


def measure_program(driver, work, runtime_base, args, timeout):
    """{"ink": {(zoom, key name): [(ms, first)]}, "rss": {"open", "turned", "back"}}."""
    result = {"ink": {}, "rss": {}}
    screen = Screen()
    try:
        for zoom in [] if args.no_ink else args.zooms:
            if zoom != 100 and driver.zoom_keys is None:
                continue
            program = start(driver, work, runtime_base, timeout)
            try:
                window = program.window
                width, height = geometry(window)
                box = (0, 0, width, height)
                bench.xwindows.focus(window)
                if zoom != 100:
                    program.keys(*driver.zoom_keys(zoom))
                # Pages 2 and 3: the first page sits lower, below the view's top margin.
                settle(screen, program, window, box)
                even = turn(screen, program, window, box, driver.page_keys["Page Down"], 2)
                odd = turn(screen, program, window, box, driver.page_keys["Page Down"], 3)
                page = 3
                marks = Marks(odd, even, width)
                for name, _, step in KEYS:
                    samples = result["ink"].setdefault((zoom, name), [])
                    for _ in range(args.turns):
                        page += step
                        samples.append(key_to_ink(screen, program, window, box, marks,
                                                  driver.page_keys[name], page))
                        settle(screen, program, window, box)
            finally:
                program.cleanup()
        if not args.no_memory:
            program = start(driver, work, runtime_base, timeout)
            try:
                bench.xwindows.focus(program.window)
                memory(result, "open", program)
                for _ in range(args.long_turns):
                    screen.key(driver.page_keys["Page Down"])
                    time.sleep(TURN_GAP)
                program.idle("the page turns")
                memory(result, "turned", program)
                # The view lets go of what is out of view and ahead a second after its last
                # render (PdfView::kSettledMs); the plain window has no such step.
                time.sleep(SETTLE)
                program.idle("the settle")
                memory(result, "settled", program)
                for _ in range(args.long_turns):
                    screen.key(driver.page_keys["Page Up"])
                    time.sleep(TURN_GAP)
                program.idle("the turns back")
                time.sleep(SETTLE)  # what is let go once the last paint is over
                program.idle("the settle")
                memory(result, "back", program)
            finally:
                program.cleanup()
    finally:
        screen.close()
    return result


# ---------------------------------------------------------------------------------------------
# evince, driven as far as it can be the same way.

def evince_driver(path, work):
    """evince on the document at 100 %, one page at a time, so that Page Down turns a page; None
    when evince is not installed."""
    if shutil.which("evince") is None:
        return None
    config = tempfile.mkdtemp(prefix="evince-config-", dir=work)
    settings = os.path.join(config, "glib-2.0", "settings")
    os.makedirs(settings)
    with open(os.path.join(settings, "keyfile"), "w") as f:
        f.write("[org/gnome/evince/default]\nsizing-mode='free'\nzoom=1.0\ncontinuous=false\n"
                "show-sidebar=false\n")
    wrapper = os.path.join(config, "evince.sh")
    with open(wrapper, "w") as f:
        f.write("#!/bin/sh\nexport GSETTINGS_BACKEND=keyfile XDG_CONFIG_HOME=%s\n"
                "export NO_AT_BRIDGE=1\nexec evince \"$@\"\n" % config)
    os.chmod(wrapper, 0o755)
    # evince's own zoom steps are not 10 %: only 100 % is measured; "n" and "p" turn a page.
    return Driver("evince", [wrapper, path], page_keys={"Page Down": "n", "Page Up": "p"})


# ---------------------------------------------------------------------------------------------
# The tables.

def print_tables(results, args):
    kinds = list(results)
    note("")
    note(f"Key to ink: median ms over {args.turns} turns from the key press to the first frame "
         "that shows the new page; in brackets the turns whose first changed frame showed it. "
         f"Memory: VmRSS at open, after {args.long_turns} page turns (before and after the "
         "view's settle), and back on page 1.")
    note("")
    head = "| measure | " + " | ".join(kinds) + " | branded / plain |"
    note(head)
    note("|---|" + "--:|" * (len(kinds) + 1))
    for zoom in [] if args.no_ink else args.zooms:
        for name, _, _ in KEYS:
            cells, medians = [], {}
            for kind in kinds:
                samples = results[kind]["ink"].get((zoom, name)) if results[kind] else None
                if not samples:
                    cells.append("–")
                    continue
                medians[kind] = statistics.median(s[0] for s in samples)
                first = sum(1 for s in samples if s[1])
                cells.append(f"{medians[kind]:.1f} ({first}/{len(samples)})")
            note(f"| {name} at {zoom} %, ms | " + " | ".join(cells) + " | "
                 + ratio(medians.get("branded"), medians.get("plain")) + " |")
    if not args.no_memory:
        rows = (("open", "RSS at open"),
                ("turned", f"RSS after {args.long_turns} turns, before the settle"),
                ("settled", f"RSS after {args.long_turns} turns, after the settle"),
                ("back", "RSS back on page 1"))
        for what, label in rows:
            values = {k: (results[k]["rss"].get(what) if results[k] else None) for k in kinds}
            note(f"| {label}, MiB | " + " | ".join(cell(values[k], 1, 1024) for k in kinds)
                 + " | " + ratio(values.get("branded"), values.get("plain")) + " |")
        note("")
        note("Anonymous / file-backed / shared memory of each figure, MiB:")
        for kind in kinds:
            parts = results[kind].get("parts", {}) if results[kind] else {}
            note(f"  {kind}: " + ", ".join(
                f"{what} " + "/".join(f"{parts[what].get(key, 0) / 1024:.1f}"
                                      for key in ("RssAnon", "RssFile", "RssShmem"))
                for what, _ in rows if what in parts))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/release")
    parser.add_argument("--cache", help="the generated document; default: BUILD/bench-cache")
    parser.add_argument("--turns", type=int, default=12, help="measured turns a key and zoom")
    parser.add_argument("--long-turns", type=int, default=200, help="turns of the long read")
    parser.add_argument("--zooms", default=",".join(map(str, ZOOMS)))
    parser.add_argument("--no-memory", action="store_true")
    parser.add_argument("--no-ink", action="store_true", help="the memory of the long read only")
    parser.add_argument("--no-evince", action="store_true")
    parser.add_argument("--timeout", type=float, default=120)
    parser.add_argument("--xvfb", action="store_true", help="on an X server of its own (Xvfb)")
    args = parser.parse_args()
    args.zooms = [int(z) for z in args.zooms.split(",")]
    if any(z < 100 or z > 800 or z % 10 or branded_zoom_clicks(z) is None for z in args.zooms):
        sys.exit("--zooms takes percents from 100 to 800 that the viewer's zoom steps land on "
                 "(10 up to 150, 25 to 300, 50 to 500, 100 above)")
    if not args.xvfb and "DISPLAY" not in os.environ:
        sys.exit("no X display: give --xvfb, or run under an X server")
    tool = os.path.join(args.build, "tools/brand/zarqenta-brand")
    viewer = os.path.join(args.build, "src/platform/zarqenta-bench")
    plain = os.path.abspath(os.path.join(args.build, "src/platform/zarqenta-plainview"))
    for path in (tool, viewer, plain):
        if not os.path.exists(path):
            sys.exit(f"missing: {path} (build first)")
    cache = os.path.abspath(args.cache or os.path.join(args.build, "bench-cache"))
    os.makedirs(cache, exist_ok=True)
    doc = cached_pages_document(cache)
    work = tempfile.mkdtemp(prefix="pages-", dir=cache)
    runtime_base = tempfile.mkdtemp(prefix="zq-pages-", dir="/dev/shm"
                                    if os.path.isdir("/dev/shm") else cache)
    display = None
    try:
        display = bench.xserver.VirtualDisplay() if args.xvfb else None
        exe = os.path.join(work, "Pages")
        bench.brand(tool, viewer, doc, exe)
        steps = lambda zoom: ["ctrl+plus"] * ((zoom - 100) // 10)  # noqa: E731
        # The viewer's zoom keeps the place under the middle of the view: the view is scrolled
        # back to the pages' left edge, where the marks are, as the plain window's zoom leaves it.
        branded_steps = lambda zoom: (["ctrl+plus"] * branded_zoom_clicks(zoom)  # noqa: E731
                                      + ["Left"] * (zoom // 4 if zoom > 100 else 0))
        drivers = [Driver("branded", [os.path.abspath(exe)], zoom_keys=branded_steps),
                   Driver("plain", [plain, doc], zoom_keys=steps)]
        evince = None if args.no_evince else evince_driver(doc, work)
        if evince:
            drivers.append(evince)
        elif not args.no_evince:
            note("evince is not installed: its column is left out")
        results = {}
        for driver in drivers:
            began = time.monotonic()
            try:
                results[driver.kind] = measure_program(driver, work, runtime_base, args,
                                                       args.timeout)
                note(f"{driver.kind}: done in {time.monotonic() - began:.0f} s")
            except Failed as e:
                results[driver.kind] = None
                note(f"{driver.kind}: FAILED: {e}")
        print_tables(results, args)
    finally:
        shutil.rmtree(work, ignore_errors=True)
        shutil.rmtree(runtime_base, ignore_errors=True)
        if display:
            display.close()


if __name__ == "__main__":
    main()
