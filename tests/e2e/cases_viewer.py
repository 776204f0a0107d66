"""The cases of the viewer window: its page, its buttons, keys and wheel, the zoom's limits,
its layout when maximized (on an ordinary screen and on a very tall one), and the exit address
handed to the desktop when it closes."""

import os
import sys
import time

sys.dont_write_bytecode = True  # keep the source tree clean

import harness as h  # noqa: E402
import images  # noqa: E402
import xserver  # noqa: E402
import xwindows  # noqa: E402
from harness import TWIPS, case, check, log  # noqa: E402
from windows import (BUTTON_LEFT, BUTTONS, VIEWER_CLIENT, px, running_viewer,  # noqa: E402
                     shows_page)

# Phrases of the bundled sample's body text, page by page, as a reader finds them.
SAMPLE_TEXT = {1: "sample document", 2: "its number in large type", 4: "This is the last page"}


def expect_page(area, number, where):
    images.expect_text(area, SAMPLE_TEXT[number], f"{where} (page {number} of the sample)")


def print_bands(area):
    """Row runs holding dark print (the heading is the tallest), as (start, end)."""
    return images.runs(area.rows_with(area.dark_mask(), minimum=2))


def line_span(area):
    """How far apart the first and the last line of print below the top edge start, and how
    many lines there are: a zoom keeps the middle of the view in place, so the lines near it
    stay in view as the ones cut at the top do not."""
    starts = [start for start, _ in print_bands(area) if start > 8]
    check(len(starts) >= 2, "not two lines of print in the document area")
    return starts[-1] - starts[0], len(starts)


def tallest_band(area):
    bands = print_bands(area)
    check(bands, "no print found in the document area")
    return max(e - s for s, e in bands)


@case(timeout=120)
def case_viewer(session):
    """No splash: caption, first page, paging and zoom by the buttons, close."""
    caption, working = "E2E viewer", "e2e-viewer.pdf"
    with running_viewer(session, "Viewer", caption, working) as program:
        app, viewer, page1 = program.app, program.viewer, program.page
        check(len(app.windows()) == 1, f"more than the viewer is shown: {app.windows()}")
        w, hh = viewer.client()
        check((w, hh) == (px(VIEWER_CLIENT[0]), px(VIEWER_CLIENT[1])),
              f"viewer client area is {w}x{hh}, designed {px(VIEWER_CLIENT[0])}x"
              f"{px(VIEWER_CLIENT[1])}")

        expect_page(page1, 1, "first page")
        log(f"first page shown; print bands {print_bands(page1)}")
        image = viewer.shot("buttons")
        _, top, _, height = viewer.control_rect(*BUTTONS["Previous Page"])
        bar = image.crop(0, top - 4, image.width, height + 8)
        for caption_text in BUTTON_LEFT:
            images.expect_text(bar, caption_text, "button row")

        page2 = viewer.step("next-page", lambda: viewer.click("Next Page"))
        check(page2.same_view(page1) < 0.5, "Next Page shows the first page again")
        expect_page(page2, 2, "after Next Page")

        back = viewer.step("previous-page", lambda: viewer.click("Previous Page"))
        check(back.same_view(page1) > 0.95, "Previous Page did not bring the first page back "
              f"({back.same_view(page1):.0%} of it is the same)")

        base = tallest_band(back)
        (span, lines) = line_span(back)
        zoomed = viewer.step("zoom-in", lambda: viewer.click("Zoom In"))
        (grown, grown_lines) = line_span(zoomed)
        log(f"lines {span} px apart at 100 %, {grown} px after Zoom In")
        check(grown_lines == lines and 1.05 <= grown / span <= 1.16,
              f"Zoom In changed the lines' span from {span} to {grown} px, {lines} lines to "
              f"{grown_lines} (expected about 10 % more, the same lines)")

        unzoomed = viewer.step("zoom-out", lambda: viewer.click("Zoom Out"))
        check(abs(tallest_band(unzoomed) - base) <= 1, "Zoom Out did not undo Zoom In: heading "
              f"band {tallest_band(unzoomed)} px, was {base} px")

        # Past either end the buttons keep working and the page stays at the first or last.
        last = viewer.step("past-the-end", lambda: [viewer.click("Next Page") for _ in range(6)])
        expect_page(last, 4, "after more Next Page clicks than pages")
        first = viewer.step("before-the-start",
                            lambda: [viewer.click("Previous Page") for _ in range(6)])
        check(first.same_view(page1) > 0.95, "more Previous Page clicks than pages do not end "
              "at the first page")
        check(app.running(), "the viewer ended while paging")
    check(session.xdg_open_calls() == [], f"an address was opened: {session.xdg_open_calls()}")


@case(timeout=120)
def case_viewer_keys(session):
    """Keys and the wheel do what the buttons do: Page Down / Page Up, Ctrl+Plus / Ctrl+Minus
    and Ctrl+wheel; the wheel alone scrolls."""
    caption, working = "E2E keys", "e2e-keys.pdf"
    with running_viewer(session, "Keys", caption, working) as program:
        viewer = program.viewer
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
        check(by_key.same_view(page2) > 0.95, "Page Down shows something else than Next Page "
              f"({by_key.same_view(page2):.0%} same)")
        by_key = viewer.step("page-up", lambda: viewer.key("Prior"))
        check(by_key.same_view(page1) > 0.95, "Page Up shows something else than Previous Page "
              f"({by_key.same_view(page1):.0%} same)")

        band_after("ctrl-plus", lambda: viewer.key("ctrl+plus"), grown, "Zoom In")
        band_after("ctrl-minus", lambda: viewer.key("ctrl+minus"), base, "Zoom Out")

        x, y, w, hh = viewer.pdf_rect()
        centre = (x + w // 2, y + hh // 2)

        def wheel(button, ctrl):
            def action():
                log(f"{'ctrl+' if ctrl else ''}wheel {'up' if button == 4 else 'down'}")
                xwindows.focus(viewer.window)
                h.run(["xdotool", "mousemove", "--window", str(viewer.window),
                       *map(str, centre)])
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


def locate_buttons(image, y0, y1):
    """The buttons in the rows y0..y1, left to right, found by their captions' dark print:
    (caption centre x, caption centre y, left edge, right edge) where the edges are the
    buttons' frames left and right of the captions, on the captions' middle row."""
    band = image.crop(0, y0, image.width, y1 - y0)
    mask = band.dark_mask(90)
    columns = images.runs(band.columns_with(mask), gap=12)
    rows = images.runs(band.rows_with(mask))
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


def buttons_at_layout(viewer, label):
    """The four buttons, found in a screenshot, each where the layout puts it for the
    window's current size; returns them as locate_buttons() finds them."""
    image = viewer.shot(label)
    xf, yf = viewer.factors()
    _, top, _, height = viewer.control_rect(*BUTTONS["Previous Page"])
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
        x, _, w, _ = viewer.control_rect(*BUTTONS[name])
        check(left is not None and right is not None and abs(left - x) <= 2
              and abs(right + 1 - left - w) <= 2,
              f"{label}: {name!r} spans {left}..{right}, the layout gives {x}..{x + w - 1}")
    return found


def document_area_at_layout(viewer, label):
    """The document's picture box, measured where it meets the window's background."""
    image = images.Image.of_window(viewer.window)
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


# The largest coordinate in twips a 16-bit number holds, in pixels: a layout that kept its
# coordinates in 16 bits could place nothing below it.
SHORT_LIMIT_PX = 32767 // TWIPS


def maximize_and_restore(session, name, lowest_bottom=0):
    """Under a window manager: maximize scales and moves the controls, restore puts them back.
    The viewer's window must reach down to lowest_bottom pixels before it is maximized."""
    wm = xserver.WindowManager(session)
    caption, working = f"E2E {name}", f"e2e-{name}.pdf"
    with running_viewer(session, name.capitalize(), caption, working, first_page="design-size",
                        wm=wm) as program:
        viewer = program.viewer
        g = xwindows.geometry(viewer.window)
        log(f"screen {xwindows.screen_size()}, viewer at {g['X']},{g['Y']} "
            f"{g['WIDTH']}x{g['HEIGHT']}")
        check(g["Y"] + g["HEIGHT"] >= lowest_bottom, f"the viewer stands at y {g['Y']}, its "
              f"bottom above y {lowest_bottom}")
        before = buttons_at_layout(viewer, "before-maximize")
        document_area_at_layout(viewer, "before-maximize")
        design = viewer.client()
        wm.maximize(viewer.window)
        sw, sh = xwindows.screen_size()
        h.wait_for("the window to be maximized",
                   lambda: viewer.client()[0] > sw * 0.9 and viewer.client()[1] > sh * 0.8)
        time.sleep(0.5)
        viewer.settled("maximized", shows_page)
        after = buttons_at_layout(viewer, "maximized")
        check(after[0][0] > before[0][0] * 1.3, "the buttons did not move with the window")
        document_area_at_layout(viewer, "maximized")

        wm.restore(viewer.window)
        h.wait_for("the window to be restored", lambda: viewer.client() == design)
        time.sleep(0.5)
        viewer.settled("restored", shows_page)
        restored = buttons_at_layout(viewer, "restored")
        check(all(abs(a[0] - b[0]) <= 1 for a, b in zip(before, restored)),
              "after restore the buttons are not back at their design places")
        document_area_at_layout(viewer, "restored")


@case(timeout=120)
def case_viewer_maximize(session):
    """Under a window manager: maximize scales and moves the controls, restore puts them back."""
    maximize_and_restore(session, "maximize")


@case(timeout=120, screen="1600x4640x24")
def case_viewer_tall_screen(session):
    """On a screen far taller than 16-bit twips reach, with the viewer centred below that line:
    maximized, the controls scale with the window down to its foot; restored, they are back."""
    maximize_and_restore(session, "tall", lowest_bottom=SHORT_LIMIT_PX + 1)


@case(timeout=120, screen="1024x560x24")
def case_viewer_small_screen(session):
    """On a screen as short as the viewer's design under a window manager: the window and its
    frame fit the screen, centred, the buttons laid out inside it."""
    wm = xserver.WindowManager(session)
    with running_viewer(session, "Small", "E2E small", "e2e-small.pdf", wm=wm) as program:
        viewer = program.viewer
        h.wait_for("the viewer's frame", lambda: xwindows.frame_extents(viewer.window))
        h.wait_for("the viewer inside the screen",
                   lambda: xwindows.outer_geometry(viewer.window)[3] <= 560)
        x, y, w, hh = xwindows.outer_geometry(viewer.window)
        check(x >= 0 and y >= 0 and x + w <= 1024 and y + hh <= 560,
              f"the viewer's frame at {x},{y} {w}x{hh} leaves the 1024x560 screen")
        xwindows.expect_centred(viewer.window, "the viewer")
        image = viewer.shot("small")
        _, top, _, height = viewer.control_rect(*BUTTONS["Previous Page"])
        check(top + height <= image.height, f"the buttons stand below the client area at {top}")
        bar = image.crop(0, top - 4, image.width, height + 8)
        images.expect_text(bar, "Next Page", "the buttons on the small screen")


def page_width(area):
    """The width in pixels of the widest page shown: the widest run of columns that are page
    white in at least a quarter of the area's rows."""
    white = area.mask(lambda r, g, b: r > 235 and g > 235 and b > 235)
    spans = images.runs(area.columns_with(white, minimum=area.height // 4))
    check(spans, "no page found in the document area")
    return max(end - start for start, end in spans)


# A letter-size page (612 points) at 100 %, in pixels at 96 per inch.
PAGE_WIDTH_100 = 612 * 96 / 72


@case(timeout=120)
def case_zoom_limits(session):
    """Zoom Out more often than there are steps down to 10 % stops there, and the next Zoom In
    shows 20 % at once: the zoom kept never runs past what the view shows."""
    with running_viewer(session, "Zoom", "E2E zoom", "e2e-zoom.pdf") as program:
        viewer = program.viewer

        def changed(label, action, what):
            before = viewer.pdf_area(images.Image.of_window(viewer.window))
            action()
            try:
                return viewer.settled(label, lambda a: a.difference(before) > 0.005)
            except h.CaseFailure as e:
                raise h.CaseFailure(f"{what} did not change the view ({e})")

        def zoom_out_14_times():
            for _ in range(14):
                viewer.click("Zoom Out")
        least = changed("14-zoom-out", zoom_out_14_times, "14 clicks on Zoom Out")
        smallest = page_width(least)
        want = PAGE_WIDTH_100 * 0.10
        log(f"after 14 x Zoom Out the page is {smallest} px wide (10 % is {want:.0f} px)")
        check(abs(smallest - want) <= 0.08 * want + 2, f"after 14 x Zoom Out the page is "
              f"{smallest} px wide, at 10 % it is {want:.0f} px")

        after = changed("zoom-in-from-least", lambda: viewer.click("Zoom In"),
                        "Zoom In after 14 x Zoom Out")
        grown = page_width(after)
        log(f"one Zoom In later the page is {grown} px wide")
        check(1.85 <= grown / smallest <= 2.15, f"one Zoom In from 10 % made the page {grown} px "
              f"wide from {smallest} px, expected 20 % (twice as wide)")


EXIT_CASES = [
    # (label, brand options, the calls the desktop handler should get)
    ("http address", ["--exit-url", "http://example.invalid/bye"],
     [["http://example.invalid/bye"]]),
    ("https address a shell would expand",
     ["--exit-url", "https://example.invalid/p?a=1&b=$HOME;c"],
     [["https://example.invalid/p?a=1&b=$HOME;c"]]),
    # The brand tool's --exit-url takes only web addresses: others are written as settings.
    ("file address", ["--set", "exiturl=text:file:///etc/passwd",
                      "--set", "exitscreen=bool:true"], []),
    ("file address in capitals", ["--set", "exiturl=text:FILE:///etc/passwd",
                                  "--set", "exitscreen=bool:true"], []),
    ("address without Exitscreen", ["--set", "exiturl=text:http://example.invalid/no"], []),
]


@case(timeout=180)
def case_exit_url(session):
    """Closing the viewer hands http(s) exit addresses to the desktop, and nothing else."""
    for n, (label, options, expected) in enumerate(EXIT_CASES):
        log(f"--- {label}")
        os.makedirs(session.runtime, exist_ok=True)
        if os.path.exists(session.xdg_open_log):
            os.remove(session.xdg_open_log)
        with running_viewer(session, f"Exit{n}", f"E2E exit {n}", f"e2e-exit-{n}.pdf",
                            *options, first_page=f"exit-{n}", where=label):
            pass  # the first page shown, leaving closes the viewer
        if expected:
            h.wait_for("the desktop handler to be called",
                       lambda: len(session.xdg_open_calls()) >= len(expected), timeout=10)
        else:
            time.sleep(2)  # a handler started at close would have written by now
        calls = session.xdg_open_calls()
        check(calls == expected, f"{label}: the desktop handler got {calls}, expected {expected}")
