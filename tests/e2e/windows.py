"""The program's windows as the end-to-end cases see them.

- The designs in twips (the viewer, the start-up window, the splash layout's button) and where
  the layout puts their controls at a window's current size.
- The viewer window: its document area, its buttons and keys, and when its page has settled.
- A running viewer: running_viewer() brands the bundled sample, starts it and opens the viewer;
  leaving it closes the viewer and checks that the program ended normally and removed its
  working copy.
- The message boxes' icons (critical or not) and the checks on the working copy.
"""

import contextlib
import os
import re
import sys
import time

sys.dont_write_bytecode = True  # keep the source tree clean

import harness as h  # noqa: E402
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

START_CLIENT = (2085, 1680)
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
    h.click(window, x + w // 2, y + hh // 2)


class DesignedWindow:
    """A window laid out from a design in twips: the layout scales each control by the client
    area's current size over the designed one."""

    design = None  # the client area's designed size in twips, set by each kind of window

    def __init__(self, session, window):
        self.session, self.window = session, window

    def client(self):
        g = h.geometry(self.window)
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


class StartupWindow(DesignedWindow):
    """The start-up window: a page area and "Click Here To Continue"."""

    design = START_CLIENT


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
        h.key(self.window, *keys)

    def settled(self, label, accept=lambda area: True, timeout=15):
        """The PDF area once it stops changing and accept() holds, with its screenshot."""
        state = {"last": None}

        def probe():
            image = h.Image.of_window(self.window)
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
        """Does action and returns the document area once it has changed and settled."""
        before = self.pdf_area(h.Image.of_window(self.window))
        action()
        # A page still being rendered shows blank: only a changed, printed page counts.
        return self.settled(label, lambda a: a.difference(before) > 0.005 and shows_page(a),
                            timeout)

    def close(self):
        log("close the viewer window (WM_DELETE_WINDOW)")
        xlib.close(self.window)


def shows_page(area):
    """A rendered page: mostly page-white with dark print on it."""
    white = area.count(lambda r, g, b: r > 235 and g > 235 and b > 235)
    dark = sum(area.dark_mask())
    n = area.width * area.height
    return white > 0.3 * n and dark > 0.002 * n


# ---------------------------------------------------------------------------------------------
# Message boxes.

def critical_icon_pixels(image):
    """The pixels in the red of the critical icon."""
    return image.count(lambda r, g, b: r > 180 and g < 80 and b < 80)


def expect_critical_icon(image, what):
    check(critical_icon_pixels(image) > 50, f"{what} has no critical (red) icon")


def expect_information_icon(image, what):
    check(critical_icon_pixels(image) < 20,
          f"{what} carries a critical icon, expected the information icon")


# ---------------------------------------------------------------------------------------------
# Working copies.

def expect_working_copy(session, name, document):
    path = session.working_copy(name)
    check(os.path.isfile(path), f"no working copy at {path}")
    with open(path, "rb") as f, open(document, "rb") as g:
        check(f.read() == g.read(), "the working copy differs from the document")


def expect_no_working_copy(session, why):
    files = session.working_files()
    check(not files, f"{why}: the working-copy folder still holds {files}")


# ---------------------------------------------------------------------------------------------
# A branded program from its start to its end.

def brand_sample(session, output, caption, working, *options):
    """A branded executable of the bundled sample with this caption and working-copy name."""
    return session.brand(output, "--caption", caption, "--working-name", working, *options)


class Program:
    """One start of a branded executable whose viewer shows the bundled sample.

    As a context manager, leaving it without a failure ends the program as a person would:
    closes the viewer (through the window manager when one is given), which must end the
    process with status 0 and remove the working copy. A program that refused to open (refuse)
    has ended already; one that neither refused nor opened its viewer fails the case."""

    def __init__(self, session, exe, app, caption, working, wm=None, where=None):
        self.session, self.exe, self.app = session, exe, app
        self.caption, self.working, self.wm = caption, working, wm
        self.where = where  # what the case is trying, for its messages
        self.prefix = f"{where}: " if where else ""
        self.viewer = None
        self.page = None  # the viewer's first page as shown, once it is open
        self.refused = False

    @property
    def working_copy(self):
        return self.session.working_copy(self.working)

    def open_viewer(self, label, window=None):
        """The viewer window (the one given, or the one titled with the caption once it is
        shown), after its first page has settled; keeps that page as self.page."""
        if window is None:
            window = self.app.wait_window(self.caption)
        log(f"viewer window {window} titled {self.caption!r}")
        self.viewer = Viewer(self.session, self.app, window, self.caption)
        self.page = self.viewer.settled(label, shows_page)
        return self.viewer

    def refuse(self, box):
        """The program refused to open with this message box: the viewer is not shown, and
        after OK the program ends leaving no working copy."""
        check(not self.app.windows("^" + re.escape(self.caption) + "$"),
              f"{self.prefix}the viewer opened anyway")
        h.key(box, "Return")
        self.app.wait_exit(5)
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
        rc = self.app.wait_exit()
        check(rc == 0, f"{self.prefix}the viewer ended with status {rc}, not normally")
        check(not os.path.exists(self.working_copy),
              f"{self.prefix}the working copy is still there after the viewer closed")


@contextlib.contextmanager
def running_viewer(session, output, caption, working, *options, opens=True,
                   first_page="first-page", prepare=None, wm=None, where=None):
    """Brands the sample as output (caption, working-copy name and further brand options),
    calls prepare(exe) when given, starts it and, when it opens the viewer by itself, waits
    for the viewer's first page; yields the Program and ends it on leaving (see Program)."""
    exe = brand_sample(session, output, caption, working, *options)
    if prepare:
        prepare(exe)
    with Program(session, exe, session.start(exe), caption, working, wm, where) as program:
        if opens:
            program.open_viewer(first_page)
        yield program
