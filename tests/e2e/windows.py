"""The program's windows as the end-to-end cases see them.

- The designs in twips (the viewer, the start-up window, the splash layout's button) and where
  the layout puts their controls at a window's current size.
- The viewer window: its document area, its buttons and keys, and when its page has settled.
- A running viewer: running_viewer() brands the bundled sample (or another document), starts
  it and opens the viewer, finding the working copy the program holds open; leaving it closes
  the viewer and checks that the program ended normally and removed its working copy.
- How a run ends: the program's exit statuses, and the next of the windows it may show.
- The message boxes: their icons (critical or not) and the numbered messages of failures, read
  as a person reads them; the checks on the working copy.
"""

import contextlib
import difflib
import os
import re
import sys
import time

sys.dont_write_bytecode = True  # keep the source tree clean

import harness as h  # noqa: E402
import images  # noqa: E402
import xwindows  # noqa: E402
import xlib  # noqa: E402
from harness import TWIPS, check, log  # noqa: E402

# ---------------------------------------------------------------------------------------------
# The windows' designs, in twips: the viewer and the start-up (splash) window. A control is
# (left, top, width, height).

VIEWER_CLIENT = (11910, 8205)
PIC_FILE = (220, 120, 11430, 7395)
BUTTON_TOP, BUTTON_SIZE = 7680, (1215, 375)
BUTTON_LEFT = {"Previous Page": 3000, "Next Page": 4755, "Zoom In": 6525, "Zoom Out": 8280}
BUTTONS = {name: (left, BUTTON_TOP, *BUTTON_SIZE) for name, left in BUTTON_LEFT.items()}

PIC_SPLASH = (360, 360, 1215, 855)
CMD_CLOSE = (240, 1200, 1815, 375)
CONTINUE = "Click Here To Continue"


def px(twips):
    return round(twips / TWIPS)


def factor(current_px, design_twips):
    """The layout's scale factor in percent for a client extent of current_px pixels."""
    return round(current_px * TWIPS * 100.0) // design_twips


def scaled(f, value):
    return int(f * value / 100)


def splash_button(outer_width, outer_height):
    """Where the splash layout puts "Click Here To Continue" in a window of this outer size
    (no scroll bars): top = page-area height + 500, left = browser width / 2 - 600."""
    W, H = outer_width * TWIPS, outer_height * TWIPS
    return px((W - 500) / 2 - 600), px(H - 1500 + 500), px(CMD_CLOSE[2]), px(CMD_CLOSE[3])


def click_middle(window, rect, what):
    """A click in the middle of rect (x, y, width, height) of the window's client area."""
    x, y, w, hh = rect
    log(f"click {what!r}")
    xwindows.click(window, x + w // 2, y + hh // 2)


class DesignedWindow:
    """A window laid out from a design in twips: the layout scales each control by the client
    area's current size over the designed one."""

    design = None  # the client area's designed size in twips, set by each kind of window

    def __init__(self, session, window):
        self.session, self.window = session, window

    def client(self):
        g = xwindows.geometry(self.window)
        return g["WIDTH"], g["HEIGHT"]

    def factors(self):
        w, hh = self.client()
        return factor(w, self.design[0]), factor(hh, self.design[1])

    def control_rect(self, left, top, width, height):
        """Where the layout puts the control of this design geometry, in pixels."""
        xf, yf = self.factors()
        return (px(scaled(xf, left)), px(scaled(yf, top)),
                px(scaled(xf, width)), px(scaled(yf, height)))

    def click_control(self, what, control):
        """Clicks the middle of the control (its design geometry) where the layout puts it."""
        click_middle(self.window, self.control_rect(*control), what)

    def shot(self, label):
        return self.session.shot(self.window, label)


class Viewer(DesignedWindow):
    """The viewer window of one program, with its controls where the layout puts them."""

    design = VIEWER_CLIENT

    def __init__(self, session, app, window, caption):
        super().__init__(session, window)
        self.app, self.caption = app, caption

    def pdf_rect(self, inset=4):
        x, y, w, hh = self.control_rect(*PIC_FILE)
        return x + inset, y + inset, w - 2 * inset, hh - 2 * inset

    def button_center(self, caption):
        x, y, w, hh = self.control_rect(*BUTTONS[caption])
        return x + w // 2, y + hh // 2

    def pdf_area(self, image):
        return image.crop(*self.pdf_rect())

    def click(self, caption):
        self.click_control(caption, BUTTONS[caption])

    def key(self, *keys):
        log(f"key {' '.join(keys)}")
        xwindows.key(self.window, *keys)

    def settled(self, label, accept=lambda area: True, timeout=15):
        """The PDF area once it stops changing and accept() holds, with its screenshot."""
        state = {"last": None}

        def probe():
            image = images.Image.of_window(self.window)
            area = self.pdf_area(image)
            last, state["last"] = state["last"], area
            if last is not None and area.difference(last) < 0.0005 and accept(area):
                return image, area
            time.sleep(0.15)
            return None
        image, area = h.wait_for(f"the document area to settle ({label})", probe, timeout)
        self.session.shot(self.window, label)
        return area

    def step(self, label, action, timeout=15):
        """Does action and returns the document area once it has changed and settled, and the
        page overlay a page change shows for a moment has gone."""
        before = self.pdf_area(images.Image.of_window(self.window))
        action()
        acted = time.monotonic()
        # A page still being rendered shows blank: only a changed, printed page counts. The
        # overlay is looked for while it is opaque; its fade, whose frames a busy machine may
        # leave standing still, is over once its whole time has passed since the action.
        return self.settled(label, lambda a: a.difference(before) > 0.005 and shows_page(a) and
                            not page_overlay_shown(a) and
                            time.monotonic() - acted >= PAGE_OVERLAY_SECONDS, timeout)

    def close(self):
        log("close the viewer window (WM_DELETE_WINDOW)")
        xlib.close(self.window)


# How long the page overlay stays after a page change, its fade included (1.5 s and 0.3 s in
# page_overlay.h), and a little more.
PAGE_OVERLAY_SECONDS = 2.0


def page_overlay_shown(area):
    """Whether the page overlay (a box of dark grey, its text light) stands in the area's bottom
    right corner, where it shows for a moment after the page changes."""
    corner = area.crop(max(0, area.width - 320), max(0, area.height - 64), min(320, area.width),
                       min(64, area.height))
    grey = corner.count(lambda r, g, b: 40 <= r <= 75 and max(r, g, b) - min(r, g, b) < 8)
    return grey > 600


def shows_page(area):
    """A rendered page: mostly page-white with dark print on it."""
    white = area.count(lambda r, g, b: r > 235 and g > 235 and b > 235)
    dark = sum(area.dark_mask())
    n = area.width * area.height
    return white > 0.3 * n and dark > 0.002 * n


# ---------------------------------------------------------------------------------------------
# How a run ends, and the windows it shows on the way.

# The exit statuses of the program.
CLOSED, FAILED, REFUSED, ALREADY_RUNNING = 0, 1, 2, 3

# An exit address the desktop would be handed on a normal close.
EXIT_ADDRESS = "http://example.invalid/after-closing"


def expect_no_address_opened(session):
    """No exit address was handed to the desktop."""
    time.sleep(2)  # a handler started as the program ended would have written by now
    check(session.xdg_open_calls() == [],
          f"an exit address was opened: {session.xdg_open_calls()}")


def next_window(app, titles, where, timeout=20):
    """The first window of the program titled one of titles to be shown, as (title, window);
    the program's end before it fails the case."""
    def probe():
        if not app.running():
            raise h.CaseFailure(f"{where}: the program ended ({app.popen.returncode}) instead "
                                f"of showing {' or '.join(titles)}; stderr:\n{app.stderr()}")
        for window in app.windows(names):
            title = xwindows.window_name(window)
            if title in titles:
                return title, window
        return None
    names = "^(" + "|".join(re.escape(t) for t in titles) + ")$"
    found = h.wait_for(f"{where}: a window titled {' or '.join(titles)}", probe, timeout)
    time.sleep(0.2)
    return found


# ---------------------------------------------------------------------------------------------
# Message boxes.

# What a start that cannot go on says first (the reader's words; the number follows).
DAMAGED = ("This file is damaged or incomplete. Download it again or ask its publisher for a new "
           "copy.")
CANT_OPEN = "The document in this file can't be opened: "
NOT_A_PDF = CANT_OPEN + ("it is not a PDF document, or it is damaged. Ask its publisher for a new "
                         "copy.")


def critical_icon_pixels(image):
    """The pixels in the red of the critical icon."""
    return image.count(lambda r, g, b: r > 180 and g < 80 and b < 80)


def expect_critical_icon(image, what):
    check(critical_icon_pixels(image) > 50, f"{what} has no critical (red) icon")


def expect_information_icon(image, what):
    check(critical_icon_pixels(image) < 20,
          f"{what} carries a critical icon, expected the information icon")


def _plain(text):
    return " ".join(text.replace("\u2019", "'").replace("\u2018", "'").split())


def expect_numbered_message(image, words, where, number=None):
    """A message as a person reads it: the paragraph `words` and nothing before or beside it,
    a blank line, then "Error <n>: <description>" (n is number, when given). Returns n."""
    lines = images.read_lines(image)
    texts = [_plain(line.text) for line in lines]
    numbered = [i for i, t in enumerate(texts) if re.match(r"Error\s*\d+\s*[:;]", t)]
    check(numbered, f"{where}: no line 'Error <n>: ...' under the message; read {texts}")
    i = numbered[-1]
    found = re.match(r"Error\s*(\d+)\s*[:;]\s*(.*)", texts[i])
    above = " ".join(texts[:i])
    likeness = difflib.SequenceMatcher(None, above, words).ratio()
    check(likeness >= 0.9, f"{where}: the message reads {above!r} ({likeness:.0%} alike), "
          f"expected {words!r}")
    check(found.group(2).strip(), f"{where}: 'Error {found.group(1)}' has no description")
    check(number is None or int(found.group(1)) == number,
          f"{where}: the message gives error {found.group(1)}, expected {number}")
    # The blank line: the number stands further below the paragraph than its lines stand apart.
    # Measured between the lines' tops and between their bottoms, the larger counting: a line
    # without tall letters (or without letters that reach below it) reads as nearer.
    check(i > 0, f"{where}: nothing above the error number")

    def spacing(edge):
        pitches = [edge(b) - edge(a) for a, b in zip(lines[:i - 1], lines[1:i])]
        pitch = min(pitches) if pitches else 1.25 * max(line.height for line in lines[:i])
        return edge(lines[i]) - edge(lines[i - 1]), pitch
    gap, pitch = max((spacing(lambda line: line.top), spacing(lambda line: line.bottom)),
                     key=lambda s: s[0] / s[1])
    check(gap >= 1.6 * pitch, f"{where}: no blank line above the error number (it stands "
          f"{gap:.0f} px below the text's last line, whose lines are {pitch:.0f} px apart)")
    log(f"{where}: {above!r} / {texts[i]!r}")
    return int(found.group(1))


def expect_failure_box(session, box, words, label, number=None):
    """The one message box of a failure: titled "Zarqenta", the critical icon, the text
    `words`, a blank line and the error number (number, when given). Returns the number."""
    check(xwindows.window_name(box) == "Zarqenta", f"{label}: the box is titled "
          f"{xwindows.window_name(box)!r}")
    image = session.shot(box, label)
    expect_critical_icon(image, label)
    return expect_numbered_message(image, words, label, number)


# ---------------------------------------------------------------------------------------------
# Working copies.

def expect_working_copy(path, document):
    check(path is not None and os.path.isfile(path), f"no working copy at {path}")
    with open(path, "rb") as f, open(document, "rb") as g:
        check(f.read() == g.read(), f"the working copy {path} differs from the document")


def expect_no_working_copy(session, why):
    files = session.working_files()
    check(not files, f"{why}: the working folders still hold {files}")


def expect_nothing_written(session, why):
    """Not even a file's identity folder was made."""
    folders = session.identity_folders()
    check(not folders, f"{why}: the working folders hold {folders}")


def identity_of(copy):
    """The identity a working copy's folder is named by."""
    return os.path.basename(os.path.dirname(copy))


# ---------------------------------------------------------------------------------------------
# A branded program from its start to its end.

def bundled_splash(width, height):
    """The brand options of a splash window of width x height pixels showing the splash page
    that comes with the program, carried in the branded file with its folder. The size is
    written as settings (--set), which take sizes --splash-size refuses."""
    page = os.path.abspath(h.Config.splash_page)
    return ["--splash-page", page, "--splash-assets", os.path.dirname(page),
            "--set", f"splashwidth=text:{width}", "--set", f"splashheight=text:{height}"]


def brand_sample(session, output, caption, working, *options, document=None):
    """A branded executable of the bundled sample (or of document) with this caption and
    working-copy name."""
    return session.brand(output, "--caption", caption, "--working-name", working, *options,
                         document=document)


class Program:
    """One start of a branded executable whose viewer shows the bundled sample (or document).

    As a context manager, leaving it without a failure ends the program as a person would:
    closes the viewer (through the window manager when one is given), which must end the
    process with status 0 and remove the working copy. A program that refused to open (refuse)
    has ended already; one that neither refused nor opened its viewer fails the case."""

    def __init__(self, session, exe, app, caption, working, wm=None, where=None,
                 document=None):
        self.session, self.exe, self.app = session, exe, app
        self.caption, self.working, self.wm = caption, working, wm
        self.document = document or h.Config.sample
        self.where = where  # what the case is trying, for its messages
        self.prefix = f"{where}: " if where else ""
        self.viewer = None
        self.page = None  # the viewer's first page as shown, once it is open
        self.copy = None  # the working copy the program holds, once the viewer is open
        self.refused = False

    def open_viewer(self, label, window=None):
        """The viewer window (the one given, or the one titled with the caption once it is
        shown), after its first page has settled; keeps that page as self.page and the working
        copy the program holds open, a copy of the document, as self.copy."""
        if window is None:
            window = self.app.wait_window(self.caption)
        log(f"viewer window {window} titled {self.caption!r}")
        self.viewer = Viewer(self.session, self.app, window, self.caption)
        self.page = self.viewer.settled(label, shows_page)
        self.copy = self.session.held_copy(self.app.pid, self.working)
        expect_working_copy(self.copy, self.document)
        return self.viewer

    def refuse(self, box, status):
        """The program refused to open with this message box: the viewer is not shown, and
        after OK the program ends with this status, leaving no working copy."""
        check(not self.app.windows("^" + re.escape(self.caption) + "$"),
              f"{self.prefix}the viewer opened anyway")
        xwindows.key(box, "Return")
        rc = self.app.wait_exit(5)
        check(rc == status, f"{self.prefix}the program ended with status {rc} after the "
              f"refusal, expected {status}")
        expect_no_working_copy(self.session, self.where or "after the refusal")
        self.refused = True

    def __enter__(self):
        return self

    def __exit__(self, kind, value, trace):
        if kind is not None or self.refused:
            return
        check(self.viewer is not None, f"{self.prefix}the viewer never opened")
        if self.wm:
            log("close through the window manager")
            self.wm.close(self.viewer.window)
        else:
            self.viewer.close()
        try:
            rc = self.app.wait_exit()
        except h.CaseFailure as e:
            shown = [(w, xwindows.window_name(w)) for w in self.app.windows()]
            raise h.CaseFailure(f"{self.prefix}after the close: {e}; it shows {shown}")
        check(rc == CLOSED, f"{self.prefix}the viewer ended with status {rc}, not normally")
        check(not os.path.exists(self.copy),
              f"{self.prefix}the working copy is still there after the viewer closed")


@contextlib.contextmanager
def running_viewer(session, output, caption, working, *options, opens=True,
                   first_page="first-page", prepare=None, wm=None, where=None, document=None,
                   wrap=()):
    """Brands the sample (or document) as output (caption, working-copy name and further brand
    options), calls prepare(exe) when given, starts it (through wrap, see Session.start) and,
    when it opens the viewer by itself, waits for the viewer's first page; yields the Program and
    ends it on leaving (see Program)."""
    exe = brand_sample(session, output, caption, working, *options, document=document)
    if prepare:
        prepare(exe)
    with Program(session, exe, session.start(exe, wrap=wrap), caption, working, wm, where,
                 document) as program:
        if opens:
            program.open_viewer(first_page)
        yield program
