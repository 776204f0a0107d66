"""The end-to-end cases: real branded executables, driven under an X server as a person would.

    python3 cases.py --brand B --viewer V --sample S --splash-page P --artifacts DIR [--xvfb] CASE

Each case prints what it does and fails with the first thing that is not as a person expects.
Screenshots of every step are kept under DIR/CASE/.
"""

import argparse
import os
import re
import struct
import sys
import time
import traceback

sys.dont_write_bytecode = True  # keep the source tree clean

import harness as h  # noqa: E402
import xlib  # noqa: E402
from harness import TWIPS, CaseFailure, check, log  # noqa: E402

# ---------------------------------------------------------------------------------------------
# The windows' designs, in twips: the viewer and the start-up (splash) window.

VIEWER_CLIENT = (11910, 8205)
PIC_FILE = (220, 120, 11430, 7395)
BUTTON_TOP, BUTTON_SIZE = 7680, (1215, 375)
BUTTON_LEFT = {"Previous Page": 3000, "Next Page": 4755, "Zoom In": 6525, "Zoom Out": 8280}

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


class Viewer:
    """The viewer window of one program, with its controls where the layout puts them."""

    def __init__(self, session, app, window, caption):
        self.session, self.app, self.window, self.caption = session, app, window, caption

    def client(self):
        g = h.geometry(self.window)
        return g["WIDTH"], g["HEIGHT"]

    def factors(self):
        w, hh = self.client()
        return factor(w, VIEWER_CLIENT[0]), factor(hh, VIEWER_CLIENT[1])

    def control_rect(self, left, top, width, height):
        xf, yf = self.factors()
        return (px(scaled(xf, left)), px(scaled(yf, top)),
                px(scaled(xf, width)), px(scaled(yf, height)))

    def pdf_rect(self, inset=4):
        x, y, w, hh = self.control_rect(*PIC_FILE)
        return x + inset, y + inset, w - 2 * inset, hh - 2 * inset

    def button_center(self, caption):
        x, y, w, hh = self.control_rect(BUTTON_LEFT[caption], BUTTON_TOP, *BUTTON_SIZE)
        return x + w // 2, y + hh // 2

    def shot(self, label):
        return self.session.shot(self.window, label)

    def pdf_area(self, image):
        return image.crop(*self.pdf_rect())

    def click(self, caption):
        log(f"click {caption!r}")
        h.click(self.window, *self.button_center(caption))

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


# Phrases of the bundled sample's body text, page by page, as a reader finds them.
SAMPLE_TEXT = {1: "sample document", 2: "its number in large type", 4: "This is the last page"}


def expect_page(area, number, where):
    h.expect_text(area, SAMPLE_TEXT[number], f"{where} (page {number} of the sample)")


def print_bands(area):
    """Row runs holding dark print (the heading is the tallest), as (start, end)."""
    return h.runs(area.rows_with(area.dark_mask(), minimum=2))


def tallest_band(area):
    bands = print_bands(area)
    check(bands, "no print found in the document area")
    return max(e - s for s, e in bands)


def open_viewer(session, app, caption):
    window = app.wait_window(caption)
    log(f"viewer window {window} titled {caption!r}")
    return Viewer(session, app, window, caption)


def expect_working_copy(session, name, document):
    path = session.working_copy(name)
    check(os.path.isfile(path), f"no working copy at {path}")
    with open(path, "rb") as f, open(document, "rb") as g:
        check(f.read() == g.read(), "the working copy differs from the document")


def expect_no_working_copy(session, why):
    files = session.working_files()
    check(not files, f"{why}: the working-copy folder still holds {files}")


def brand_args(caption, working, *more):
    return ["--caption", caption, "--working-name", working, *more]


# ---------------------------------------------------------------------------------------------
# Cases.

def case_viewer(session):
    """No splash: caption, first page, paging and zoom by the buttons, close."""
    caption, working = "E2E viewer", "e2e-viewer.pdf"
    exe = session.brand("Viewer", *brand_args(caption, working))
    app = session.start(exe)
    viewer = open_viewer(session, app, caption)

    check(len(app.windows()) == 1, f"more than the viewer is shown: {app.windows()}")
    w, hh = viewer.client()
    check((w, hh) == (px(VIEWER_CLIENT[0]), px(VIEWER_CLIENT[1])),
          f"viewer client area is {w}x{hh}, designed {px(VIEWER_CLIENT[0])}x"
          f"{px(VIEWER_CLIENT[1])}")
    expect_working_copy(session, working, h.Config.sample)

    page1 = viewer.settled("first-page", shows_page)
    expect_page(page1, 1, "first page")
    log(f"first page shown; print bands {print_bands(page1)}")
    image = viewer.shot("buttons")
    bar = image.crop(0, px(BUTTON_TOP) - 4, image.width, px(BUTTON_SIZE[1]) + 8)
    for caption_text in BUTTON_LEFT:
        h.expect_text(bar, caption_text, "button row")

    page2 = viewer.step("next-page", lambda: viewer.click("Next Page"))
    check(page2.same_view(page1) < 0.5, "Next Page shows the first page again")
    expect_page(page2, 2, "after Next Page")

    back = viewer.step("previous-page", lambda: viewer.click("Previous Page"))
    check(back.same_view(page1) > 0.95, "Previous Page did not bring the first page back "
          f"({back.same_view(page1):.0%} of it is the same)")

    base = tallest_band(back)
    zoomed = viewer.step("zoom-in", lambda: viewer.click("Zoom In"))
    grown = tallest_band(zoomed)
    log(f"heading band {base} px at 100 %, {grown} px after Zoom In")
    check(1.05 <= grown / base <= 1.16, f"Zoom In changed the heading band from {base} to "
          f"{grown} px (expected about 10 % taller)")

    unzoomed = viewer.step("zoom-out", lambda: viewer.click("Zoom Out"))
    check(abs(tallest_band(unzoomed) - base) <= 1, "Zoom Out did not undo Zoom In: heading "
          f"band {tallest_band(unzoomed)} px, was {base} px")

    # Past either end the buttons keep working and the page stays at the first or last.
    last = viewer.step("past-the-end", lambda: [viewer.click("Next Page") for _ in range(6)])
    expect_page(last, 4, "after more Next Page clicks than pages")
    first = viewer.step("before-the-start",
                        lambda: [viewer.click("Previous Page") for _ in range(6)])
    check(first.same_view(page1) > 0.95, "more Previous Page clicks than pages do not end at "
          "the first page")
    check(app.running(), "the viewer ended while paging")

    viewer.close()
    rc = app.wait_exit()
    check(rc == 0, f"the viewer ended with status {rc}")
    check(not os.path.exists(session.working_copy(working)),
          "the working copy is still there after the viewer closed")
    check(session.xdg_open_calls() == [], f"an address was opened: {session.xdg_open_calls()}")


def case_viewer_keys(session):
    """Keys and the wheel do what the buttons do: Page Down / Page Up, Ctrl+Plus / Ctrl+Minus
    and Ctrl+wheel; the wheel alone scrolls."""
    caption, working = "E2E keys", "e2e-keys.pdf"
    exe = session.brand("Keys", *brand_args(caption, working))
    app = session.start(exe)
    viewer = open_viewer(session, app, caption)
    page1 = viewer.settled("first-page", shows_page)
    page2 = viewer.step("next-page", lambda: viewer.click("Next Page"))
    page1 = viewer.step("previous-page", lambda: viewer.click("Previous Page"))
    base = tallest_band(page1)
    grown = tallest_band(viewer.step("zoom-in", lambda: viewer.click("Zoom In")))
    viewer.step("zoom-out", lambda: viewer.click("Zoom Out"))

    def band_after(label, action, want, what):
        area = viewer.step(label, action)
        check(abs(tallest_band(area) - want) <= 1,
              f"{label}: the heading band is {tallest_band(area)} px, {what} gives {want} px")

    by_key = viewer.step("page-down", lambda: viewer.key("Next"))
    check(by_key.same_view(page2) > 0.95,
          f"Page Down shows something else than Next Page ({by_key.same_view(page2):.0%} same)")
    by_key = viewer.step("page-up", lambda: viewer.key("Prior"))
    check(by_key.same_view(page1) > 0.95,
          f"Page Up shows something else than Previous Page ({by_key.same_view(page1):.0%} same)")

    band_after("ctrl-plus", lambda: viewer.key("ctrl+plus"), grown, "Zoom In")
    band_after("ctrl-minus", lambda: viewer.key("ctrl+minus"), base, "Zoom Out")

    x, y, w, hh = viewer.pdf_rect()
    centre = (x + w // 2, y + hh // 2)

    def wheel(button, ctrl):
        def action():
            log(f"{'ctrl+' if ctrl else ''}wheel {'up' if button == 4 else 'down'}")
            h.focus(viewer.window)
            h.run(["xdotool", "mousemove", "--window", str(viewer.window), *map(str, centre)])
            if ctrl:
                h.run(["xdotool", "keydown", "ctrl", "click", str(button), "keyup", "ctrl"])
            else:
                h.run(["xdotool", "click", str(button)])
        return action
    band_after("ctrl-wheel-up", wheel(4, True), grown, "Zoom In")
    band_after("ctrl-wheel-down", wheel(5, True), base, "Zoom Out")
    scrolled = viewer.step("wheel-down", wheel(5, False))
    check(abs(tallest_band(scrolled) - base) <= 1 or tallest_band(scrolled) < base,
          "the wheel alone changed the zoom")
    check(scrolled.same_view(page1, max_shift=0) < 0.5, "the wheel did not scroll the page")

    viewer.close()
    check(app.wait_exit() == 0, "the viewer did not end normally")


def locate_buttons(image, y0, y1):
    """The buttons in the rows y0..y1, left to right, found by their captions' dark print:
    (caption centre x, caption centre y, left edge, right edge) where the edges are the
    buttons' frames left and right of the captions, on the captions' middle row."""
    band = image.crop(0, y0, image.width, y1 - y0)
    mask = band.dark_mask(90)
    columns = h.runs(band.columns_with(mask), gap=12)
    rows = h.runs(band.rows_with(mask))
    check(rows, "no button captions found")
    cy = y0 + (rows[0][0] + rows[-1][1]) // 2

    def frame(x):
        r, g, b = image.pixel(x, cy)
        return 110 <= (r * 299 + g * 587 + b * 114) // 1000 <= 215
    found = []
    for a, b in columns:
        left = next((x for x in range(a - 3, -1, -1) if frame(x)), None)
        right = next((x for x in range(b + 2, image.width) if frame(x)), None)
        found.append(((a + b) / 2, cy, left, right))
    return found


def case_viewer_maximize(session):
    """Under a window manager: maximize scales and moves the controls, restore puts them back."""
    wm = h.WindowManager(session)
    caption, working = "E2E maximize", "e2e-maximize.pdf"
    exe = session.brand("Maximize", *brand_args(caption, working))
    app = session.start(exe)
    viewer = open_viewer(session, app, caption)
    viewer.settled("design-size", shows_page)

    def buttons_at_layout(label):
        image = viewer.shot(label)
        xf, yf = viewer.factors()
        top = px(scaled(yf, BUTTON_TOP))
        height = px(scaled(yf, BUTTON_SIZE[1]))
        found = locate_buttons(image, top - 2, top + height + 2)
        want = [viewer.button_center(c) for c in BUTTON_LEFT]
        log(f"{label}: client {viewer.client()}, factors {xf} x {yf}; buttons at "
            f"{[(round(x), y, left, right) for x, y, left, right in found]}, layout centres "
            f"{want}")
        check(len(found) == 4, f"{label}: found {len(found)} button captions, expected 4")
        for (fx, fy, left, right), (wx, wy), name in zip(found, want, BUTTON_LEFT):
            check(abs(fx - wx) <= 3 and abs(fy - wy) <= 3,
                  f"{label}: {name!r} is centred at ({fx:.0f}, {fy:.0f}), the layout puts it at "
                  f"({wx}, {wy})")
            x, _, w, _ = viewer.control_rect(BUTTON_LEFT[name], BUTTON_TOP, *BUTTON_SIZE)
            check(left is not None and right is not None and abs(left - x) <= 2
                  and abs(right + 1 - left - w) <= 2,
                  f"{label}: {name!r} spans {left}..{right}, the layout gives {x}..{x + w - 1}")
        return found

    def document_area_at_layout(label):
        """The document's picture box, measured where it meets the window's background."""
        image = h.Image.of_window(viewer.window)
        want = viewer.pdf_rect(inset=0)
        background = image.pixel(2, 2)

        def other(p):
            return max(abs(a - b) for a, b in zip(p, background)) > 8
        cy = want[1] + want[3] // 2
        cx = want[0] + want[2] // 2
        xs = [x for x in range(image.width) if other(image.pixel(x, cy))]
        ys = [y for y in range(want[1] + want[3] + 4) if other(image.pixel(cx, y))]
        check(xs and ys, f"{label}: no document area found")
        found = (xs[0], ys[0], xs[-1] + 1 - xs[0], ys[-1] + 1 - ys[0])
        log(f"{label}: document area {found}, layout {want}")
        check(all(abs(a - b) <= 3 for a, b in zip(found, want)),
              f"{label}: the document area is at {found}, the layout puts it at {want}")

    before = buttons_at_layout("before-maximize")
    document_area_at_layout("before-maximize")
    design = viewer.client()
    wm.maximize(viewer.window)
    sw, sh = h.screen_size()
    h.wait_for("the window to be maximized",
               lambda: viewer.client()[0] > sw * 0.9 and viewer.client()[1] > sh * 0.8)
    time.sleep(0.5)
    viewer.settled("maximized", shows_page)
    after = buttons_at_layout("maximized")
    check(after[0][0] > before[0][0] * 1.3, "the buttons did not move with the window")
    document_area_at_layout("maximized")

    wm.restore(viewer.window)
    h.wait_for("the window to be restored", lambda: viewer.client() == design)
    time.sleep(0.5)
    viewer.settled("restored", shows_page)
    restored = buttons_at_layout("restored")
    check(all(abs(a[0] - b[0]) <= 1 for a, b in zip(before, restored)),
          "after restore the buttons are not back at their design places")

    log("close through the window manager")
    wm.close(viewer.window)
    check(app.wait_exit() == 0, "the viewer did not end normally")
    check(not os.path.exists(session.working_copy(working)), "the working copy is left over")


EXIT_CASES = [
    # (label, brand options, the calls the desktop handler should get)
    ("http address", ["--exit-url", "http://example.invalid/bye"],
     [["http://example.invalid/bye"]]),
    ("https address a shell would expand",
     ["--exit-url", "https://example.invalid/p?a=1&b=$HOME;c"],
     [["https://example.invalid/p?a=1&b=$HOME;c"]]),
    ("file address", ["--exit-url", "file:///etc/passwd"], []),
    ("file address set by hand", ["--set", "exiturl=text:file:///etc/passwd",
                                  "--set", "exitscreen=bool:true"], []),
    ("address without Exitscreen", ["--set", "exiturl=text:http://example.invalid/no"], []),
]


def case_exit_url(session):
    """Closing the viewer hands http(s) exit addresses to the desktop, and nothing else."""
    for n, (label, options, expected) in enumerate(EXIT_CASES):
        log(f"--- {label}")
        os.makedirs(session.runtime, exist_ok=True)
        if os.path.exists(session.xdg_open_log):
            os.remove(session.xdg_open_log)
        caption, working = f"E2E exit {n}", f"e2e-exit-{n}.pdf"
        exe = session.brand(f"Exit{n}", *brand_args(caption, working, *options))
        app = session.start(exe)
        viewer = open_viewer(session, app, caption)
        viewer.settled(f"exit-{n}", shows_page)
        viewer.close()
        check(app.wait_exit() == 0, f"{label}: the viewer did not end normally")
        check(not os.path.exists(session.working_copy(working)),
              f"{label}: the working copy is left over")
        if expected:
            h.wait_for("the desktop handler to be called",
                       lambda: len(session.xdg_open_calls()) >= len(expected), timeout=10)
        else:
            time.sleep(2)  # a handler started at close would have written by now
        calls = session.xdg_open_calls()
        check(calls == expected, f"{label}: the desktop handler got {calls}, expected {expected}")


def splash_button(outer_width, outer_height):
    """Where the splash layout puts "Click Here To Continue" in a window of this outer size
    (no scroll bars): top = page-area height + 500, left = browser width / 2 - 600."""
    W, H = outer_width * TWIPS, outer_height * TWIPS
    return px((W - 500) / 2 - 600), px(H - 1500 + 500), px(CMD_CLOSE[2]), px(CMD_CLOSE[3])


def frame_extents(window):
    """(left, right, top, bottom) of the window manager's frame."""
    out = h.run(["xprop", "-id", str(window), "_NET_FRAME_EXTENTS"]).stdout.decode()
    numbers = re.findall(r"\d+", out.split("=", 1)[-1]) if "=" in out else []
    check(len(numbers) == 4, f"the window manager gives no frame extents: {out.strip()}")
    return tuple(int(n) for n in numbers)


def case_splash(session):
    """The splash window: configured size, the bundled page, and Continue to the viewer."""
    caption, working = "E2E splash", "e2e-splash.pdf"
    url = "file://" + os.path.abspath(h.Config.splash_page)
    exe = session.brand("Splash", *brand_args(caption, working, "--splash", url,
                                              "--splash-size", "640x480"))
    app = session.start(exe)
    splash = app.wait_window(caption)
    g = h.geometry(splash)
    check((g["WIDTH"], g["HEIGHT"]) == (640, 480),
          f"the splash window is {g['WIDTH']}x{g['HEIGHT']}, configured 640x480")
    sw, sh = h.screen_size()
    check(abs(g["X"] - (sw - 640) // 2) <= 1 and abs(g["Y"] - (sh - 480) // 2) <= 1,
          f"the splash window is not centred: at {g['X']},{g['Y']}")

    # The page area: picSplash at (360, 360) twips, W - 800 by H - 1500.
    W, H = 640 * TWIPS, 480 * TWIPS
    area = (px(PIC_SPLASH[0]), px(PIC_SPLASH[1]), px(W - 800), px(H - 1500))

    def page_blue():
        image = h.Image.of_window(splash)
        page = image.crop(*area)
        # The bundled page's background, #294f99.
        blue = page.count(lambda r, g, b: abs(r - 0x29) < 12 and abs(g - 0x4f) < 12
                          and abs(b - 0x99) < 12)
        white = page.count(lambda r, g, b: r > 240 and g > 240 and b > 240)
        n = page.width * page.height
        return (image, blue / n, white / n) if blue > 0.7 * n and white > 0.005 * n else None
    image, blue, white = h.wait_for("the splash page to be shown", page_blue, timeout=30,
                                    interval=0.3)
    session.shot(splash, "splash")
    log(f"splash page: {blue:.0%} page colour, {white:.1%} white text")
    h.expect_text(image.crop(*area), "Zarqenta sample", "splash page")

    bx, by, bw, bh = splash_button(640, 480)
    h.expect_text(image.crop(bx - 10, by - 2, bw + 20, bh + 4), CONTINUE, "splash button")
    log(f"click {CONTINUE!r}")
    h.click(splash, bx + bw // 2, by + bh // 2)

    def viewer_only():
        windows = app.windows()
        return windows[0] if windows and windows != [splash] and not h.is_viewable(splash) \
            else None
    window = h.wait_for("the viewer instead of the splash window", viewer_only)
    check(len(app.windows()) == 1, f"more than one window: {app.windows()}")
    check(h.window_name(window) == caption, f"the viewer is titled {h.window_name(window)!r}")
    viewer = Viewer(session, app, window, caption)
    check(viewer.client() == (px(VIEWER_CLIENT[0]), px(VIEWER_CLIENT[1])),
          f"the viewer's client area is {viewer.client()}")
    viewer.settled("viewer-after-splash", shows_page)
    viewer.close()
    check(app.wait_exit() == 0, "the viewer did not end normally")
    check(not os.path.exists(session.working_copy(working)), "the working copy is left over")


def case_splash_window_manager(session):
    """Under a window manager: the configured size is the outer size, frame included, and the
    splash can be neither closed nor minimized from its title bar; its button still works."""
    wm = h.WindowManager(session)
    caption, working = "E2E splash frame", "e2e-splash-frame.pdf"
    url = "file://" + os.path.abspath(h.Config.splash_page)
    exe = session.brand("SplashFrame", *brand_args(caption, working, "--splash", url,
                                                   "--splash-size", "640x480"))
    app = session.start(exe)
    splash = app.wait_window(caption)
    left, right, top, bottom = h.wait_for("the frame", lambda: frame_extents(splash))
    g = h.geometry(splash)
    outer = (g["WIDTH"] + left + right, g["HEIGHT"] + top + bottom)
    log(f"client {g['WIDTH']}x{g['HEIGHT']}, frame {left},{right},{top},{bottom}")
    check(top > 0, "the window manager gave the splash window no title bar")
    check(outer == (640, 480), f"the splash window's outer size is {outer[0]}x{outer[1]}, "
          "configured 640x480")
    session.shot(splash, "splash-framed")

    log("close and minimize from the title bar")
    wm.close(splash)
    h.run(["xdotool", "windowminimize", str(splash)])
    time.sleep(1.5)
    check(app.running() and h.is_viewable(splash),
          "the splash window was closed or minimized from its title bar")

    bx, by, bw, bh = splash_button(*outer)
    image = session.shot(splash, "splash-still-there")
    h.expect_text(image.crop(bx - 10, by - 2, bw + 20, bh + 4), CONTINUE, "splash button")
    h.click(splash, bx + bw // 2, by + bh // 2)
    viewer = open_viewer(session, app, caption)
    h.wait_for("the splash window to go", lambda: not h.is_viewable(splash))
    viewer.settled("viewer", shows_page)
    wm.close(viewer.window)
    check(app.wait_exit() == 0, "the viewer did not end normally")
    check(not os.path.exists(session.working_copy(working)), "the working copy is left over")


PASSWORD = "Open Sesame 7"
PASSWORD_CASES = [
    # (label, what is typed, or None for Cancel, whether the viewer opens)
    ("right password", PASSWORD, True),
    ("other letter case", PASSWORD.lower(), False),
    ("trailing blank", PASSWORD + " ", False),
    ("cancel", None, False),
]


def case_password(session):
    """The password prompt: the right entry opens the viewer, any other refuses and ends."""
    pw_file = session.path("password.txt")
    with open(pw_file, "w") as f:
        f.write(PASSWORD + "\n")
    for n, (label, typed, opens) in enumerate(PASSWORD_CASES):
        log(f"--- {label}")
        caption, working = f"E2E password {n}", f"e2e-password-{n}.pdf"
        exe = session.brand(f"Protected{n}",
                            *brand_args(caption, working, "--password-file", pw_file))
        app = session.start(exe)
        prompt = app.wait_window("Password Required")
        check(not os.path.exists(session.working_copy(working)),
              "the working copy was written before the password was given")
        image = session.shot(prompt, f"prompt-{n}")
        h.expect_text(image, "Enter password:", "password prompt")
        if typed is None:
            h.key(prompt, "Escape")
        else:
            h.type_text(prompt, typed)
            image = session.shot(prompt, f"typed-{n}")
            text = h.read_text(image)
            check("Sesame" not in text and "sesame" not in text,
                  f"the typed password is readable in the prompt: {text!r}")
            h.key(prompt, "Return")
        if opens:
            viewer = open_viewer(session, app, caption)
            viewer.settled(f"viewer-{n}", shows_page)
            expect_working_copy(session, working, h.Config.sample)
            viewer.close()
            check(app.wait_exit() == 0, "the viewer did not end normally")
            continue
        sorry = app.wait_window("Sorry!")
        image = session.shot(sorry, f"sorry-{n}")
        h.expect_text(image, "Invalid Password", "refusal")
        red = image.count(lambda r, g, b: r > 180 and g < 80 and b < 80)
        check(red > 50, "the refusal has no critical (red) icon")
        check(not app.windows("^" + caption + "$"), "the viewer opened anyway")
        h.key(sorry, "Return")
        app.wait_exit(5)
        expect_no_working_copy(session, label)


def expect_already_running(image, whose):
    """The refusal of a second start: its text, under the information icon (no red)."""
    h.expect_text(image, "Exe already running", whose)
    red = image.count(lambda r, g, b: r > 180 and g < 80 and b < 80)
    check(red < 20, f"{whose} carries a critical icon, expected the information icon")


def expect_viewer_untouched_then_close(session, first, viewer, working, before, page, label):
    """The running viewer kept its window, its working copy (same inode, time, size, bytes)
    and its page; closing it then ends it normally and removes the working copy."""
    copy = session.working_copy(working)
    check(first.running(), "the viewer's process ended")
    check(h.is_viewable(viewer.window), "the viewer's window is gone")
    after = os.stat(copy)
    check((after.st_ino, after.st_mtime_ns, after.st_size) ==
          (before.st_ino, before.st_mtime_ns, before.st_size),
          "the other starts touched the working copy")
    expect_working_copy(session, working, h.Config.sample)
    still = viewer.settled(label, shows_page)
    check(still.same_view(page) > 0.95, "the viewer's page changed")
    viewer.close()
    check(first.wait_exit() == 0, "the viewer did not end normally")
    check(not os.path.exists(copy), "the working copy is still there after the viewer closed")


def case_second_instance(session):
    """A second start while the first runs: "Exe already running", and the first is untouched."""
    caption, working = "E2E first", "e2e-first.pdf"
    exe = session.brand("Twice", *brand_args(caption, working))
    first = session.start(exe)
    viewer = open_viewer(session, first, caption)
    page = viewer.settled("first-instance", shows_page)
    copy = session.working_copy(working)
    before = os.stat(copy)

    second = session.start(exe)
    box = second.wait_window("Zarqenta")
    expect_already_running(session.shot(box, "already-running"), "the second start's message")
    check(len(second.windows()) == 1, "the second start shows more than its message")
    h.key(box, "Return")
    second.wait_exit(5)

    expect_viewer_untouched_then_close(session, first, viewer, working, before, page,
                                       "first-after-second")


CROWD = 20


def case_crowd(session):
    """Twenty starts at the same moment: one viewer, nineteen "Exe already running" messages,
    each of which ends its process after OK; the one viewer and its working copy stay."""
    caption, working = "E2E crowd", "e2e-crowd.pdf"
    exe = session.brand("Crowd", *brand_args(caption, working))
    gate = session.path("gate")
    apps = [session.start(exe, gate=gate) for _ in range(CROWD)]
    log(f"{CROWD} processes wait at the gate: {[a.pid for a in apps]}")
    h.open_gate(gate)
    started = time.monotonic()

    def settled():
        """(the app with the viewer, its window, {app: its message box}) once every process
        shows its window; fails at once when one ends early."""
        for app in apps:
            if not app.running():
                raise CaseFailure(f"pid {app.pid} ended ({app.popen.returncode}) before OK; "
                                  f"stderr:\n{app.stderr()}")
        viewers = h.visible_windows("^" + re.escape(caption) + "$")
        boxes = h.visible_windows("^Zarqenta$")
        check(len(viewers) <= 1, f"{len(viewers)} viewer windows are up at once")
        state["shown"] = (len(viewers), len(boxes))
        if len(viewers) != 1 or len(boxes) != CROWD - 1:
            return None
        by_pid = {a.pid: a for a in apps}
        first = by_pid.get(h.window_pid(viewers[0]))
        owners = [by_pid.get(h.window_pid(b)) for b in boxes]
        check(first is not None and None not in owners, "a window of an unknown process")
        check(len(set(owners)) == CROWD - 1 and first not in owners,
              f"the message boxes belong to {[o.pid for o in owners]}, the viewer to "
              f"{first.pid}: expected one box for every process but the viewer's")
        return first, viewers[0], dict(zip(owners, boxes))
    state = {"shown": (0, 0)}
    try:
        first, window, boxes = h.wait_for("one viewer and the messages of the others", settled,
                                          timeout=60, interval=0.25)
    except CaseFailure as e:
        raise CaseFailure(f"{e}; last seen {state['shown'][0]} viewer windows and "
                          f"{state['shown'][1]} message boxes")
    log(f"after {time.monotonic() - started:.1f} s: the viewer of pid {first.pid}, "
        f"{len(boxes)} message boxes")
    viewer = Viewer(session, first, window, caption)
    page = viewer.settled("crowd-viewer", shows_page)
    for app in apps:
        shown = app.windows()
        check(len(shown) == 1, f"pid {app.pid} shows {len(shown)} windows, expected one")
    check(session.working_files() == [working],
          f"the working-copy folder holds {session.working_files()}, expected only {working}")
    expect_working_copy(session, working, h.Config.sample)
    copy = session.working_copy(working)
    before = os.stat(copy)

    # Each box, raised above the others, is read as a person would read it, then answered.
    sizes = set()
    for n, (app, box) in enumerate(boxes.items()):
        h.run(["xdotool", "windowraise", str(box)])
        time.sleep(0.2)
        image = session.shot(box, f"already-running-{n:02d}")
        sizes.add((image.width, image.height))
        expect_already_running(image, f"the message of pid {app.pid}")
        h.key(box, "Return")
    check(len(sizes) == 1, f"the messages differ in size: {sizes}")
    for app in boxes:
        rc = app.wait_exit(10)
        check(rc == 0, f"pid {app.pid} ended with status {rc} after OK")
    log(f"{len(boxes)} processes ended after OK")

    check(h.visible_windows("^Zarqenta$") == [], "a message box is still shown")
    expect_viewer_untouched_then_close(session, first, viewer, working, before, page,
                                       "crowd-viewer-after")


def expect_design_startup_window(session, app, label):
    """The start-up window as designed: caption "Zarqenta", small, no page, its button."""
    size = (px(START_CLIENT[0]), px(START_CLIENT[1]))

    def probe():
        if not app.running():
            raise CaseFailure(f"{label}: the program ended ({app.popen.returncode}) instead of "
                              f"showing the start-up window; stderr:\n{app.stderr()}")
        for window in app.windows("^Zarqenta$"):
            g = h.geometry(window)
            if (g["WIDTH"], g["HEIGHT"]) == size:
                return window
        return None
    try:
        window = h.wait_for("the start-up window", probe, timeout=20)
    except CaseFailure:
        shown = [(w, h.window_name(w), h.geometry(w)) for w in app.windows()]
        raise CaseFailure(f"{label}: no start-up window of {size[0]}x{size[1]} titled "
                          f"'Zarqenta'; shown: {shown}")
    time.sleep(0.3)
    check(app.windows() == [window], f"{label}: more windows than the start-up window: "
          f"{[(w, h.window_name(w)) for w in app.windows()]}")
    image = session.shot(window, label)
    x, y, w, hh = (px(v) for v in CMD_CLOSE)
    h.expect_text(image.crop(x - 8, y - 2, w + 16, hh + 4), "Here To", f"{label} button")
    page = image.crop(*(px(v) for v in PIC_SPLASH))
    check(len(page.crop(2, 2, page.width - 4, page.height - 4).colours()) <= 4,
          f"{label}: the page area is not empty")
    return window


def case_locked_working_copy(session):
    """A working copy held by another process: "File already exist", then the start-up window
    in its design state, whose button still opens the viewer."""
    caption, working = "E2E locked", "e2e-locked.pdf"
    exe = session.brand("Locked", *brand_args(caption, working))
    os.makedirs(session.working_folder, 0o700)
    copy = session.working_copy(working)
    with open(copy, "wb") as f, open(h.Config.sample, "rb") as g:
        f.write(g.read())  # a working copy left from an earlier run, held by someone else
    holder = h.hold_lock(session, copy)

    app = session.start(exe)
    box = app.wait_window("Zarqenta")
    image = session.shot(box, "file-already-exist")
    h.expect_text(image, "File already exist", "locked working copy")
    h.key(box, "Return")
    window = expect_design_startup_window(session, app, "startup-after-lock")

    h.release_lock(holder)
    log(f"click {CONTINUE!r}")
    x, y, w, hh = (px(v) for v in CMD_CLOSE)
    h.click(window, x + w // 2, y + hh // 2)
    viewer = open_viewer(session, app, caption)
    h.wait_for("the start-up window to go", lambda: not h.is_viewable(window))
    viewer.settled("viewer-after-lock", shows_page)
    viewer.close()
    check(app.wait_exit() == 0, "the viewer did not end normally")
    check(not os.path.exists(copy), "the working copy is left over")


def damage_cut_trailing_position(data):
    return data[:-4]


def damage_zero_trailing_position(data):
    return data[:-4] + struct.pack("<i", 0)


def damage_array_type(data):
    p = struct.unpack("<i", data[-4:])[0] - 1
    return data[:p] + struct.pack("<H", 0x2008) + data[p + 2:]


def damage_format_word(data):
    p = struct.unpack("<i", data[-4:])[0] - 1 + 12
    return data[:p] + bytes([data[p] ^ 0xFF]) + data[p + 1:]


def damage_next_offset(data):
    # The first entry's next offset leads far beyond the end of the block.
    p = struct.unpack("<i", data[-4:])[0] - 1 + 12 + 8 + 8
    return data[:p] + struct.pack("<i", 0x40000000) + data[p + 4:]


DAMAGE_CASES = [
    ("trailing position cut off", damage_cut_trailing_position),
    ("trailing position 0", damage_zero_trailing_position),
    ("byte array of the wrong type", damage_array_type),
    ("format word flipped", damage_format_word),
    ("entry leading out of the block", damage_next_offset),
]


def case_damaged_settings(session):
    """A settings block that cannot be read: no message, the start-up window in its design
    state, no working copy; its button leads to the failure report of the viewer's load."""
    for n, (label, damage) in enumerate(DAMAGE_CASES):
        log(f"--- {label}")
        caption, working = f"E2E damaged {n}", f"e2e-damaged-{n}.pdf"
        exe = session.brand(f"Damaged{n}", *brand_args(caption, working))
        with open(exe, "rb") as f:
            data = f.read()
        with open(exe, "wb") as f:
            f.write(damage(data))
        app = session.start(exe)
        window = expect_design_startup_window(session, app, f"damaged-{n}")
        check(not os.path.exists(session.working_copy(working)), "a working copy was written")

        # Its button opens the viewer, whose own reading of the settings fails the same way:
        # nothing catches that, so the failure is reported with its number and the process ends.
        x, y, w, hh = (px(v) for v in CMD_CLOSE)
        h.click(window, x + w // 2, y + hh // 2)
        report = h.wait_for("the failure report", lambda: [
            b for b in app.windows("^Zarqenta$") if b != window] or None)[0]
        image = session.shot(report, f"damaged-{n}-report")
        text = h.read_text(image)
        check(re.search(r"\d{2,}", text), f"the failure report shows no number: {text!r}")
        check(image.count(lambda r, g, b: r > 180 and g < 80 and b < 80) > 50,
              "the failure report has no critical (red) icon")
        check(not app.windows("^" + re.escape(caption) + "$"), "the viewer opened anyway")
        h.key(report, "Return")
        app.wait_exit(5)
        expect_no_working_copy(session, label)


CASES = {
    "viewer": case_viewer,
    "viewer_keys": case_viewer_keys,
    "viewer_maximize": case_viewer_maximize,
    "exit_url": case_exit_url,
    "splash": case_splash,
    "splash_window_manager": case_splash_window_manager,
    "password": case_password,
    "second_instance": case_second_instance,
    "crowd": case_crowd,
    "locked_working_copy": case_locked_working_copy,
    "damaged_settings": case_damaged_settings,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--brand", required=True)
    parser.add_argument("--viewer", required=True)
    parser.add_argument("--sample", required=True)
    parser.add_argument("--splash-page", required=True)
    parser.add_argument("--artifacts", required=True)
    parser.add_argument("--xvfb", action="store_true",
                        help="run the case on an X server of its own (Xvfb)")
    parser.add_argument("case", choices=sorted(CASES))
    args = parser.parse_args()
    h.Config.brand, h.Config.viewer, h.Config.sample = args.brand, args.viewer, args.sample
    h.Config.splash_page, h.Config.artifacts = args.splash_page, args.artifacts
    if not args.xvfb and "DISPLAY" not in os.environ:
        print("no X display: give --xvfb, or run under an X server", file=sys.stderr)
        return 2
    for path in (args.brand, args.viewer, args.sample, args.splash_page):
        if not os.path.exists(path):
            print(f"missing: {path} (build first)", file=sys.stderr)
            return 2
    started = time.monotonic()
    session = display = None
    try:
        h.need_tool("xdotool", "xwininfo", "xprop", "import", "convert", "tesseract", "timeout")
        if args.xvfb:
            display = h.VirtualDisplay()
            log(f"X server {display.display}")
        session = h.Session(args.case)
        CASES[args.case](session)
    except CaseFailure as e:
        print(f"FAILED: {e}")
        for app in session.apps if session else []:
            if app.stderr().strip():
                print(f"--- stderr of {os.path.basename(app.exe)} (pid {app.pid}):\n"
                      f"{app.stderr()[-3000:]}")
        print(f"screenshots and logs: {os.path.join(args.artifacts, args.case)}")
        return 1
    except Exception:
        traceback.print_exc()
        return 1
    finally:
        if session:
            session.close()
        if display:
            display.close()
    log(f"passed in {time.monotonic() - started:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
