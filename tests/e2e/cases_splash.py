"""The cases of the splash window: its size and place, the bundled page, its frame under a
window manager, and "Click Here To Continue" to the viewer."""

import os
import re
import sys
import time

sys.dont_write_bytecode = True  # keep the source tree clean

import harness as h  # noqa: E402
from harness import TWIPS, case, check, log  # noqa: E402
from windows import (CONTINUE, PIC_SPLASH, VIEWER_CLIENT, click_middle, px,  # noqa: E402
                     running_viewer, splash_button)

SPLASH_SIZE = (640, 480)


def splash_options():
    """The brand options of a splash window of SPLASH_SIZE showing the bundled page."""
    url = "file://" + os.path.abspath(h.Config.splash_page)
    return ["--splash", url, "--splash-size", f"{SPLASH_SIZE[0]}x{SPLASH_SIZE[1]}"]


def frame_extents(window):
    """(left, right, top, bottom) of the window manager's frame."""
    out = h.run(["xprop", "-id", str(window), "_NET_FRAME_EXTENTS"]).stdout.decode()
    numbers = re.findall(r"\d+", out.split("=", 1)[-1]) if "=" in out else []
    check(len(numbers) == 4, f"the window manager gives no frame extents: {out.strip()}")
    return tuple(int(n) for n in numbers)


def press_continue(splash, image, outer):
    """Reads "Click Here To Continue" in the screenshot where the splash layout puts it for
    this outer size, and clicks it."""
    rect = splash_button(*outer)
    bx, by, bw, bh = rect
    h.expect_text(image.crop(bx - 10, by - 2, bw + 20, bh + 4), CONTINUE, "splash button")
    click_middle(splash, rect, CONTINUE)


@case(timeout=120)
def case_splash(session):
    """The splash window: configured size, the bundled page, and Continue to the viewer."""
    caption, working = "E2E splash", "e2e-splash.pdf"
    with running_viewer(session, "Splash", caption, working, *splash_options(),
                        opens=False) as program:
        app = program.app
        splash = app.wait_window(caption)
        g = h.geometry(splash)
        sw, sh = SPLASH_SIZE
        check((g["WIDTH"], g["HEIGHT"]) == SPLASH_SIZE,
              f"the splash window is {g['WIDTH']}x{g['HEIGHT']}, configured {sw}x{sh}")
        screen_w, screen_h = h.screen_size()
        check(abs(g["X"] - (screen_w - sw) // 2) <= 1 and abs(g["Y"] - (screen_h - sh) // 2) <= 1,
              f"the splash window is not centred: at {g['X']},{g['Y']}")

        # The page area: picSplash at (360, 360) twips, W - 800 by H - 1500.
        W, H = sw * TWIPS, sh * TWIPS
        area = (px(PIC_SPLASH[0]), px(PIC_SPLASH[1]), px(W - 800), px(H - 1500))

        def page_blue():
            image = h.Image.of_window(splash)
            page = image.crop(*area)
            # The bundled page's background, #294f99.
            blue = page.count(lambda r, g, b: abs(r - 0x29) < 12 and abs(g - 0x4f) < 12
                              and abs(b - 0x99) < 12)
            white = page.count(lambda r, g, b: r > 240 and g > 240 and b > 240)
            n = page.width * page.height
            return (image, blue / n, white / n) if blue > 0.7 * n and white > 0.005 * n \
                else None
        image, blue, white = h.wait_for("the splash page to be shown", page_blue, timeout=30,
                                        interval=0.3)
        session.shot(splash, "splash")
        log(f"splash page: {blue:.0%} page colour, {white:.1%} white text")
        h.expect_text(image.crop(*area), "Zarqenta sample", "splash page")
        press_continue(splash, image, SPLASH_SIZE)

        def viewer_only():
            windows = app.windows()
            return windows[0] if windows and windows != [splash] and not h.is_viewable(splash) \
                else None
        window = h.wait_for("the viewer instead of the splash window", viewer_only)
        check(len(app.windows()) == 1, f"more than one window: {app.windows()}")
        check(h.window_name(window) == caption,
              f"the viewer is titled {h.window_name(window)!r}")
        viewer = program.open_viewer("viewer-after-splash", window)
        check(viewer.client() == (px(VIEWER_CLIENT[0]), px(VIEWER_CLIENT[1])),
              f"the viewer's client area is {viewer.client()}")


@case(timeout=120)
def case_splash_window_manager(session):
    """Under a window manager: the configured size is the outer size, frame included, and the
    splash can be neither closed nor minimized from its title bar; its button still works."""
    wm = h.WindowManager(session)
    caption, working = "E2E splash frame", "e2e-splash-frame.pdf"
    with running_viewer(session, "SplashFrame", caption, working, *splash_options(),
                        opens=False, wm=wm) as program:
        app = program.app
        splash = app.wait_window(caption)
        left, right, top, bottom = h.wait_for("the frame", lambda: frame_extents(splash))
        g = h.geometry(splash)
        outer = (g["WIDTH"] + left + right, g["HEIGHT"] + top + bottom)
        log(f"client {g['WIDTH']}x{g['HEIGHT']}, frame {left},{right},{top},{bottom}")
        check(top > 0, "the window manager gave the splash window no title bar")
        check(outer == SPLASH_SIZE, f"the splash window's outer size is {outer[0]}x{outer[1]}, "
              f"configured {SPLASH_SIZE[0]}x{SPLASH_SIZE[1]}")
        session.shot(splash, "splash-framed")

        log("close and minimize from the title bar")
        wm.close(splash)
        h.run(["xdotool", "windowminimize", str(splash)])
        time.sleep(1.5)
        check(app.running() and h.is_viewable(splash),
              "the splash window was closed or minimized from its title bar")

        press_continue(splash, session.shot(splash, "splash-still-there"), outer)
        program.open_viewer("viewer")
        h.wait_for("the splash window to go", lambda: not h.is_viewable(splash))
