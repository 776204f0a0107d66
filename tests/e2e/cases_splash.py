"""The cases of the splash window: its size and place, the bundled page, its frame under a
window manager, sizes asked for that are too small or too large for it, "Click Here To
Continue" to the viewer, and the process that shows the page: gone after Continue, ending with
the viewer, and its loss told to the reader."""

import os
import re
import signal
import sys
import time

sys.dont_write_bytecode = True  # keep the source tree clean

import harness as h  # noqa: E402
import images  # noqa: E402
import processes  # noqa: E402
import xserver  # noqa: E402
import xwindows  # noqa: E402
from harness import TWIPS, case, check, log  # noqa: E402
from windows import (CONTINUE, FAILED, PIC_SPLASH, VIEWER_CLIENT, bundled_splash,  # noqa: E402
                     click_middle, expect_failure_box, expect_no_working_copy, next_window, px,
                     running_viewer, splash_button)

SPLASH_SIZE = (640, 480)


def ORANGE(r, g, b):  # noqa: N802 (a colour)
    """The bundled page's picture colour, #f2a900."""
    return abs(r - 0xf2) < 16 and abs(g - 0xa9) < 16 and b < 40


def splash_options(size=SPLASH_SIZE):
    """The brand options of a splash window of this size showing the bundled page."""
    return bundled_splash(*size)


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
    images.expect_text(image.crop(bx - 10, by - 2, bw + 20, bh + 4), CONTINUE, "splash button")
    click_middle(splash, rect, CONTINUE)


def page_area(size=SPLASH_SIZE):
    """The page area of a splash window of this size: picSplash at (360, 360) twips, W - 800 by
    H - 1500."""
    W, H = size[0] * TWIPS, size[1] * TWIPS
    return px(PIC_SPLASH[0]), px(PIC_SPLASH[1]), px(W - 800), px(H - 1500)


def page_shown(splash, area):
    """The bundled page in the page area: mostly its blue (#294f99), with its white text."""
    image = images.Image.of_window(splash)
    page = image.crop(*area)
    blue = page.count(lambda r, g, b: abs(r - 0x29) < 12 and abs(g - 0x4f) < 12
                      and abs(b - 0x99) < 12)
    white = page.count(lambda r, g, b: r > 240 and g > 240 and b > 240)
    n = page.width * page.height
    return (image, blue / n, white / n) if blue > 0.7 * n and white > 0.005 * n else None


def web_process_of(app):
    """The process that shows the viewer's web page: the viewer's one child that is its own
    program started again (the web engine's helpers are its children)."""
    own = os.path.basename(app.exe)
    found = [pid for pid, words in processes.descendants(app.pid)
             if words and words[0] == own and processes.process_status(pid)]
    check(len(found) == 1, f"the viewer runs {len(found)} processes of its own program: "
          f"{processes.descendants(app.pid)}")
    return found[0]


def expect_no_processes_left(app, when, timeout=10):
    """Nothing runs under the viewer any longer (the web engine's helpers among them)."""
    try:
        h.wait_for("the processes under the viewer to end",
                   lambda: not processes.descendants(app.pid), timeout=timeout, interval=0.2)
    except h.CaseFailure:
        left = [" ".join(words[:2]) or "(ended, not reaped)" for _, words in
                processes.descendants(app.pid)]
        raise h.CaseFailure(f"{when}: the viewer still has processes under it: {left}")


def processes_under(app):
    """Every process under the viewer now, by number and start, to know them after its end."""
    return [(pid, processes.process_status(pid)) for pid, _ in processes.descendants(app.pid)]


def expect_all_ended(under, when, timeout=10):
    """None of the processes `under` (processes_under) runs any longer."""
    def still_there():
        return [pid for pid, status in under
                if status and (processes.process_status(pid) or (None, None))[1] == status[1]
                and not processes.process_ended(pid)]
    h.wait_for_value(lambda: not still_there(), timeout)
    check(not still_there(), f"{when}: processes of the run stayed: {still_there()}")


@case(timeout=120)
def case_splash(session):
    """The splash window: configured size, the bundled page, and Continue to the viewer."""
    caption, working = "E2E splash", "e2e-splash.pdf"
    with running_viewer(session, "Splash", caption, working, *splash_options(),
                        opens=False) as program:
        app = program.app
        splash = app.wait_window(caption)
        g = xwindows.geometry(splash)
        sw, sh = SPLASH_SIZE
        check((g["WIDTH"], g["HEIGHT"]) == SPLASH_SIZE,
              f"the splash window is {g['WIDTH']}x{g['HEIGHT']}, configured {sw}x{sh}")
        screen_w, screen_h = xwindows.screen_size()
        check(abs(g["X"] - (screen_w - sw) // 2) <= 1 and abs(g["Y"] - (screen_h - sh) // 2) <= 1,
              f"the splash window is not centred: at {g['X']},{g['Y']}")

        area = page_area()
        image, blue, white = h.wait_for("the splash page to be shown",
                                        lambda: page_shown(splash, area), timeout=30,
                                        interval=0.3)
        # The page's picture, carried in the file beside it: its colour, #f2a900.
        page = h.wait_for("the page's picture", lambda: (lambda img: img if img.count(
            ORANGE) > 0.01 * img.width * img.height else None)(
            images.Image.of_window(splash).crop(*area)), timeout=15, interval=0.3)
        session.shot(splash, "splash")
        log(f"splash page: {blue:.0%} page colour, {white:.1%} white text, "
            f"{page.count(ORANGE) / (page.width * page.height):.1%} picture")
        images.expect_text(image.crop(*area), "Zarqenta sample", "splash page")
        press_continue(splash, image, SPLASH_SIZE)

        def viewer_only():
            windows = app.windows()
            alone = windows and windows != [splash] and not xwindows.is_viewable(splash)
            return windows[0] if alone else None
        window = h.wait_for("the viewer instead of the splash window", viewer_only)
        check(len(app.windows()) == 1, f"more than one window: {app.windows()}")
        # The web engine went with the page: no process of it, or of anything else the page
        # needed, stays beside the viewer.
        expect_no_processes_left(app, "after Continue")
        check(xwindows.window_name(window) == caption,
              f"the viewer is titled {xwindows.window_name(window)!r}")
        viewer = program.open_viewer("viewer-after-splash", window)
        check(viewer.client() == (px(VIEWER_CLIENT[0]), px(VIEWER_CLIENT[1])),
              f"the viewer's client area is {viewer.client()}")


@case(timeout=120)
def case_splash_web_process_killed(session):
    """The process that shows the splash page killed while the page is shown: the reader is
    told that the welcome page can't be shown, as when the web engine can't be started, and
    after OK the run ends with status 1, leaving no working copy and no process behind."""
    caption, working = "E2E splash killed", "e2e-splash-killed.pdf"
    exe = session.brand("SplashKilled", "--caption", caption, "--working-name", working,
                        *splash_options())
    app = session.start(exe)
    splash = app.wait_window(caption)
    h.wait_for("the splash page to be shown", lambda: page_shown(splash, page_area()),
               timeout=30, interval=0.3)
    check(session.working_copies(working), "no working copy while the splash is shown")
    web = web_process_of(app)
    under = processes_under(app)
    log(f"kill the web process {web}; under the viewer: {[pid for pid, _ in under]}")
    os.kill(web, signal.SIGKILL)
    _, box = next_window(app, ["Zarqenta"], "after the web process was killed")
    expect_failure_box(session, box, "The welcome page of this file can't be shown. Ask its "
                       "publisher for a new copy.", "web process killed", number=429)
    xwindows.key(box, "Return")
    rc = app.wait_exit(10)
    check(rc == FAILED, f"the run ended with status {rc}, expected {FAILED}")
    expect_no_working_copy(session, "after the web process was killed")
    expect_all_ended(under, "after the run")


@case(timeout=120)
def case_splash_viewer_killed(session):
    """The viewer killed while its splash page is shown: the process that shows the page, and
    the web engine's helpers, end with it."""
    caption, working = "E2E splash viewer killed", "e2e-splash-viewer-killed.pdf"
    exe = session.brand("SplashViewerKilled", "--caption", caption, "--working-name", working,
                        *splash_options())
    app = session.start(exe)
    splash = app.wait_window(caption)
    h.wait_for("the splash page to be shown", lambda: page_shown(splash, page_area()),
               timeout=30, interval=0.3)
    under = processes_under(app)
    check(len(under) > 1, f"no web process with its helpers under the viewer: {under}")
    app.signal(signal.SIGKILL)
    app.wait_exit(10)
    expect_all_ended(under, "after the viewer was killed")


@case(timeout=120)
def case_splash_in_the_viewer(session):
    """Where the application may be on Wayland, which can't embed another process's window,
    the viewer shows the page with the web engine in its own process: the page shows, the web
    engine's helpers are the viewer's own children, and Continue leads to the viewer."""
    session.env["QT_QPA_PLATFORM"] = "wayland;xcb"  # no Wayland here: Qt goes on to X11
    caption, working = "E2E splash in the viewer", "e2e-splash-in-the-viewer.pdf"
    with running_viewer(session, "SplashInViewer", caption, working, *splash_options(),
                        opens=False) as program:
        app = program.app
        splash = app.wait_window(caption)
        image, _, _ = h.wait_for("the splash page to be shown",
                                 lambda: page_shown(splash, page_area()), timeout=30,
                                 interval=0.3)
        session.shot(splash, "splash-in-the-viewer")
        children = [words[0] for _, words in processes.descendants(app.pid) if words]
        check(children and set(children) == {"QtWebEngineProcess"},
              f"the viewer's helpers are not the web engine's alone: {children}")
        press_continue(splash, image, SPLASH_SIZE)
        program.open_viewer("viewer-after-splash-in-the-viewer")


@case(timeout=120)
def case_splash_window_manager(session):
    """Under a window manager: the configured size is the outer size, frame included, and the
    splash can be neither closed nor minimized from its title bar; its button still works."""
    wm = xserver.WindowManager(session)
    caption, working = "E2E splash frame", "e2e-splash-frame.pdf"
    with running_viewer(session, "SplashFrame", caption, working, *splash_options(),
                        opens=False, wm=wm) as program:
        app = program.app
        splash = app.wait_window(caption)
        left, right, top, bottom = h.wait_for("the frame", lambda: frame_extents(splash))
        g = xwindows.geometry(splash)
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
        check(app.running() and xwindows.is_viewable(splash),
              "the splash window was closed or minimized from its title bar")

        press_continue(splash, session.shot(splash, "splash-still-there"), outer)
        program.open_viewer("viewer")
        h.wait_for("the splash window to go", lambda: not xwindows.is_viewable(splash))


SIZE_CASES = [
    # (label, the splash width and height set in pixels)
    ("too small for its button", (50, 50)),
    ("larger than any screen", (100000, 100000)),
]


@case(timeout=120)
def case_splash_sizes(session):
    """A splash size too small to show its button, or far larger than the screen: the window
    is made large enough that "Click Here To Continue" lies wholly inside it beside a page area
    of at least a pixel, and no larger than the screen's available area; its button works."""
    screen_w, screen_h = xwindows.screen_size()  # no window manager: all of it is available
    for n, (label, (width, height)) in enumerate(SIZE_CASES):
        log(f"--- {label}: {width}x{height}")
        caption = f"E2E splash size {n}"
        with running_viewer(session, f"SplashSize{n}", caption, f"e2e-splash-size-{n}.pdf",
                            *splash_options((width, height)), opens=False,
                            where=label) as program:
            splash = program.app.wait_window(caption)
            g = xwindows.geometry(splash)
            w, hh = g["WIDTH"], g["HEIGHT"]
            log(f"{label}: the splash window is {w}x{hh} at {g['X']},{g['Y']}")
            check(w <= screen_w and hh <= screen_h, f"{label}: the splash window is {w}x{hh}, "
                  f"larger than the screen's {screen_w}x{screen_h}")
            check(g["X"] >= 0 and g["Y"] >= 0 and g["X"] + w <= screen_w
                  and g["Y"] + hh <= screen_h, f"{label}: the splash window at {g['X']},"
                  f"{g['Y']} reaches past the screen")
            bx, by, bw, bh = splash_button(w, hh)
            check(bx >= 0 and by >= 0 and bx + bw <= w and by + bh <= hh,
                  f"{label}: the button at {bx},{by} {bw}x{bh} is not wholly inside the "
                  f"{w}x{hh} window")
            page = (px(w * TWIPS - 800), px(hh * TWIPS - 1500))
            check(min(page) >= 1, f"{label}: the page area is {page[0]}x{page[1]} px")
            image = session.shot(splash, f"size-{n}")
            press_continue(splash, image, (w, hh))
            program.open_viewer(f"viewer-{n}")


def click_link_to_browser(session, splash, area, address):
    """Clicks the link that fills the lower half of the page area and checks that its address
    went to the desktop's browser (the stand-in xdg-open), and that the splash window stays."""
    x, y, w, hh = area
    log("click the page's link")
    xwindows.click(splash, x + w // 2, y + hh * 3 // 4)
    h.wait_for("the link to reach the desktop's browser",
               lambda: session.xdg_open_calls() or None, timeout=15)
    check(session.xdg_open_calls() == [[address]],
          f"the browser was given {session.xdg_open_calls()}")
    check(xwindows.is_viewable(splash), "the splash window went away")


REACH_PAGE = """<!doctype html>
<html><body style="margin:0; background:#fff; color:#000; font: bold 30px sans-serif">
<p id="file" style="margin:8px">FILE WAITING</p>
<p id="net" style="margin:8px">NET WAITING</p>
<p id="sock" style="margin:8px">SOCK WAITING</p>
<img src="http://127.0.0.1:{port}/picture.png" alt="">
<a id="link" href="https://example.org/more"
   style="position:fixed; left:0; top:50%; width:100%; height:50%; background:#ccc">more</a>
<script>
function show(id, text) {{ document.getElementById(id).textContent = text; }}
var file = new XMLHttpRequest();
file.onload = function () {{ show("file", "FILE READ"); }};
file.onerror = function () {{ show("file", "FILE REFUSED"); }};
try {{ file.open("GET", "file:///etc/hostname"); file.send(); }}
catch (e) {{ show("file", "FILE REFUSED"); }}
fetch("http://127.0.0.1:{port}/fetch").then(
    function () {{ show("net", "NET REACHED"); }}, function () {{ show("net", "NET REFUSED"); }});
var sock = new WebSocket("ws://127.0.0.1:{port}/socket");
sock.onopen = function () {{ show("sock", "SOCK OPEN"); }};
sock.onerror = function () {{ show("sock", "SOCK REFUSED"); }};
</script></body></html>
"""


@case(timeout=120)
def case_splash_page_reach(session):
    """A splash page reaches neither the reader's files nor the machine's own network, even one
    carried in the file (an address of either is refused as the splash address itself): a file it asks for and requests to loopback come to nothing; its links open in
    the desktop's browser, not in the frame."""
    import http.server
    import threading

    requests = []

    class Recorder(http.server.BaseHTTPRequestHandler):
        def do_GET(self):  # noqa: N802 (the server's name)
            requests.append(self.path)
            self.send_response(200)
            self.send_header("Access-Control-Allow-Origin", "*")
            self.end_headers()

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Recorder)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        page = session.path("reach.html")
        with open(page, "w", encoding="utf-8") as f:
            f.write(REACH_PAGE.format(port=server.server_address[1]))
        caption, working = "E2E reach", "e2e-reach.pdf"
        with running_viewer(session, "Reach", caption, working,
                            "--splash-page", page,
                            "--splash-size", f"{SPLASH_SIZE[0]}x{SPLASH_SIZE[1]}",
                            opens=False) as program:
            splash = program.app.wait_window(caption)
            area = page_area()

            def settled():
                text = images.read_text(images.Image.of_window(splash).crop(*area))
                return text if "WAITING" not in text and "FILE" in text and "NET" in text \
                    and "SOCK" in text else None
            text = h.wait_for("the page to tell what it reached", settled, timeout=30,
                              interval=0.5)
            session.shot(splash, "reach")
            log(f"the page says: {text}")
            check("FILE REFUSED" in text, f"the page read a local file: {text}")
            check("NET REFUSED" in text, f"the page reached loopback: {text}")
            check("SOCK REFUSED" in text, f"the page opened a socket to loopback: {text}")
            check(requests == [], f"loopback was asked for {requests}")

            click_link_to_browser(session, splash, area, "https://example.org/more")
            press_continue(splash, images.Image.of_window(splash), SPLASH_SIZE)
            program.open_viewer("viewer-after-reach")
    finally:
        server.shutdown()


OFFLINE_PAGE = """<!doctype html>
<html><body style="margin:0; background:#fff; color:#000; font: bold 30px sans-serif">
<img src="pictures/mark.svg" width="110" height="110" style="position:fixed; right:8px; top:8px">
<p id="file" style="margin:8px">FILE WAITING</p>
<p id="net" style="margin:8px">NET WAITING</p>
<a id="link" href="https://example.org/offline"
   style="position:fixed; left:0; top:50%; width:100%; height:50%; background:#ccc">more</a>
<script>
function show(id, text) { document.getElementById(id).textContent = text; }
var file = new XMLHttpRequest();
file.onload = function () { show("file", "FILE READ"); };
file.onerror = function () { show("file", "FILE REFUSED"); };
try { file.open("GET", "file:///etc/hostname"); file.send(); }
catch (e) { show("file", "FILE REFUSED"); }
fetch("http://127.0.0.1:9/fetch").then(
    function () { show("net", "NET REACHED"); }, function () { show("net", "NET REFUSED"); });
</script></body></html>
"""

MARK_SVG = """<svg xmlns="http://www.w3.org/2000/svg" width="110" height="110">
<rect width="110" height="110" fill="#f2a900"/></svg>
"""


@case(timeout=120)
def case_splash_embedded_offline(session):
    """A splash page carried in the branded file shows with its picture on a machine with no
    network at all (a network namespace of its own); from there too it reaches none of the
    reader's files, and its link goes to the desktop's browser."""
    h.need_tool("unshare")
    site = session.path("site")
    os.makedirs(os.path.join(site, "pictures"))
    with open(os.path.join(site, "welcome.html"), "w", encoding="utf-8") as f:
        f.write(OFFLINE_PAGE)
    with open(os.path.join(site, "pictures", "mark.svg"), "w", encoding="utf-8") as f:
        f.write(MARK_SVG)
    caption, working = "E2E offline", "e2e-offline.pdf"
    options = ["--splash-page", os.path.join(site, "welcome.html"), "--splash-assets", site,
               "--splash-size", f"{SPLASH_SIZE[0]}x{SPLASH_SIZE[1]}"]
    # Without the network of this machine: only the loopback of the new namespace, and it down.
    with running_viewer(session, "Offline", caption, working, *options, opens=False,
                        wrap=["unshare", "--net"]) as program:
        splash = program.app.wait_window(caption)
        area = page_area()

        def settled():
            image = images.Image.of_window(splash).crop(*area)
            if image.count(ORANGE) < 0.5 * 110 * 110:
                return None
            text = images.read_text(image)
            return text if "WAITING" not in text and "FILE" in text and "NET" in text else None
        text = h.wait_for("the page and its picture", settled, timeout=30, interval=0.5)
        session.shot(splash, "offline")
        log(f"the page says: {text}")
        check("FILE REFUSED" in text, f"the page read a local file: {text}")
        check("NET REFUSED" in text, f"the page reached loopback: {text}")

        click_link_to_browser(session, splash, area, "https://example.org/offline")
        press_continue(splash, images.Image.of_window(splash), SPLASH_SIZE)
        program.open_viewer("viewer-after-offline")


KEYBOARD_PAGE = """<!doctype html>
<html><body style="margin:0; background:#fff; color:#000; font: bold 30px sans-serif">
<p id="one-shown" style="margin:8px">ONE</p>
<p id="two-shown" style="margin:8px">TWO</p>
<p id="at" style="margin:8px">WAITING</p>
<p id="last" style="margin:8px">LAST NONE</p>
<input id="one" style="position:fixed; left:8px; top:220px; width:200px; height:40px;
                       font: 24px sans-serif">
<input id="two" style="position:fixed; left:260px; top:220px; width:200px; height:40px;
                       font: 24px sans-serif">
<script>
function text(id, value) { document.getElementById(id).textContent = value; }
function show() {
  text("one-shown", "ONE " + document.getElementById("one").value);
  text("two-shown", "TWO " + document.getElementById("two").value);
  var at = document.activeElement;
  var where = at && at.id ? at.id.toUpperCase() : "PAGE";
  text("at", "AT " + (document.hasFocus() ? where : "NONE"));
}
function later() { setTimeout(show, 0); }
["input", "focusin", "focusout"].forEach(function (e) { document.addEventListener(e, later); });
window.addEventListener("focus", later);
window.addEventListener("blur", later);
document.addEventListener("keydown", function (e) {
  if (e.key === "Enter" || e.key === "Escape") text("last", "LAST " + e.key.toUpperCase());
});
show();
</script></body></html>
"""


def keys_to_focus(*keys):
    """Keys pressed where the keyboard is now, without moving it (xwindows.key focuses a window)."""
    log(f"key {' '.join(keys)}")
    h.run(["xdotool", "key", "--delay", "60", *keys])


def type_to_focus(text):
    log(f"type {text!r}")
    h.run(["xdotool", "type", "--delay", "40", text])


@case(timeout=150)
def case_splash_keyboard(session):
    """The keyboard in a splash page shown by the web process: a click in a text field lets the
    reader type into it, Enter and Escape reach the page (the window's button has no key of its
    own), Tab goes from field to field and past the last one out of the page to "Click Here To
    Continue", the page showing it has no focus while the button has it, even with the pointer
    over the page; Space on the button then continues to the viewer."""
    page = session.path("keyboard.html")
    with open(page, "w", encoding="utf-8") as f:
        f.write(KEYBOARD_PAGE)
    caption, working = "E2E keyboard", "e2e-keyboard.pdf"
    with running_viewer(session, "Keyboard", caption, working,
                        "--splash-page", page,
                            "--splash-size", f"{SPLASH_SIZE[0]}x{SPLASH_SIZE[1]}",
                        opens=False) as program:
        app = program.app
        splash = app.wait_window(caption)
        web_process_of(app)  # the page is shown by the web process, not in the viewer
        x, y, _, _ = area = page_area()

        def page_says(*wanted, timeout=15):
            def probe():
                text = images.read_text(images.Image.of_window(splash).crop(*area))
                return text if all(images.text_contains(text, s) for s in wanted) else None
            try:
                return h.wait_for(f"the page to say {wanted}", probe, timeout=timeout,
                                  interval=0.4)
            except h.CaseFailure:
                session.shot(splash, "keyboard-failed")
                text = images.read_text(images.Image.of_window(splash).crop(*area))
                raise h.CaseFailure(f"the page does not say {wanted}; it says {text!r}")

        page_says("AT NONE", "LAST NONE", timeout=30)
        log("click the first field")
        xwindows.click(splash, x + 8 + 100, y + 220 + 20)
        page_says("AT ONE")
        type_to_focus("ZEBRA")
        page_says("ONE ZEBRA", "AT ONE")
        keys_to_focus("Return")
        page_says("LAST ENTER")
        keys_to_focus("Escape")
        page_says("LAST ESCAPE")
        check(xwindows.is_viewable(splash) and app.running(),
              "Enter or Escape in the page ended the splash window")

        keys_to_focus("Tab")
        page_says("AT TWO")
        type_to_focus("KITE")
        page_says("ONE ZEBRA", "TWO KITE", "AT TWO")
        session.shot(splash, "keyboard-typed")

        keys_to_focus("Tab")  # past the page's last field: the button
        page_says("AT NONE", "ONE ZEBRA", "TWO KITE")
        session.shot(splash, "keyboard-on-the-button")

        keys_to_focus("space")  # the button has the keyboard: Space presses it

        def viewer_only():
            windows = app.windows()
            alone = windows and windows != [splash] and not xwindows.is_viewable(splash)
            return windows[0] if alone else None
        program.open_viewer("viewer-after-keyboard",
                            h.wait_for("the viewer instead of the splash window", viewer_only))


class LocalListeners:
    """Listeners of this machine that a splash page must never reach: a TCP server that answers
    any request as a web server would (with a web socket's or an event stream's content type
    where asked, and leave to read it from anywhere), a second TCP one for TURN and a UDP one for
    STUN; each records every connection or datagram that comes."""

    def __init__(self):
        import socket
        import threading
        self.seen = []
        self._lock = threading.Lock()
        self._sockets = []
        self.web = self._tcp(socket)
        self.turn = self._tcp(socket)
        udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        udp.bind(("127.0.0.1", 0))
        self._sockets.append(udp)
        self.stun = udp.getsockname()[1]
        self._start(threading, self._datagrams, udp)

    def _tcp(self, socket):
        import threading
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.bind(("127.0.0.1", 0))
        s.listen(16)
        self._sockets.append(s)
        self._start(threading, self._connections, s)
        return s.getsockname()[1]

    @staticmethod
    def _start(threading, loop, sock):
        threading.Thread(target=loop, args=(sock,), daemon=True).start()

    def _record(self, what):
        with self._lock:
            self.seen.append(what)

    def _connections(self, sock):
        port = sock.getsockname()[1]
        while True:
            try:
                conn, peer = sock.accept()
            except OSError:
                return
            conn.settimeout(2)
            try:
                first = conn.recv(200)
            except OSError:
                first = b""
            self._record(f"tcp {port} from {peer}: {first[:60]!r}")
            try:
                conn.sendall(b"HTTP/1.1 200 OK\r\nAccess-Control-Allow-Origin: *\r\n"
                             b"Content-Length: 2\r\n\r\nok")
            except OSError:
                pass
            conn.close()

    def _datagrams(self, sock):
        while True:
            try:
                data, peer = sock.recvfrom(2048)
            except OSError:
                return
            self._record(f"udp {sock.getsockname()[1]} from {peer}: {len(data)} bytes")

    def close(self):
        for s in self._sockets:
            s.close()


def loopback_names():
    """The names of this machine that resolve to loopback: localhost, and the machine's own host
    name (from /etc/hosts, say) when it does; with the reason where it does not."""
    import socket
    names = ["localhost"]
    own = socket.gethostname()
    try:
        address = socket.gethostbyname(own)
    except OSError as e:
        return names, f"the host name {own!r} resolves to nothing ({e})"
    if not address.startswith("127."):
        return names, f"the host name {own!r} resolves to {address}, not to loopback"
    return names + [own], None


# Every way a page reaches a web server, to each of the names, by http and by https (an http one
# from the page's secure scheme may be stopped as mixed content before it goes: the https one
# must then be stopped by its address); WebRTC with STUN and TURN, its interface from the page
# and from a frame made just now, which no script of the program's has run in yet.
REACH_BY_NAME_PAGE = """<!doctype html>
<html><body style="margin:0; background:#fff; color:#000; font: bold 30px sans-serif">
<p id="state" style="margin:8px">WAITING</p>
<p id="rtc" style="margin:8px">RTC WAITING</p>
<script>
var names = {names};
var port = {port};
function url(scheme, name, path) {{ return scheme + "://" + name + ":" + port + "/" + path; }}
names.forEach(function (name) {{
  ["http", "https"].forEach(function (s) {{
    fetch(url(s, name, "fetch")).catch(function () {{}});
    new Image().src = url(s, name, "img");
    try {{ navigator.sendBeacon(url(s, name, "beacon"), "x"); }} catch (e) {{}}
    try {{ new EventSource(url(s, name, "events")); }} catch (e) {{}}
    var link = document.createElement("link");
    link.rel = "prefetch"; link.href = url(s, name, "prefetch");
    document.head.appendChild(link);
  }});
  ["ws", "wss"].forEach(function (s) {{
    try {{ new WebSocket(url(s, name, "socket")); }} catch (e) {{}}
  }});
}});
var frame = document.createElement("iframe");
document.body.appendChild(frame);
var made = [];
[window, frame.contentWindow].forEach(function (w) {{
  var Peer = w.RTCPeerConnection || w.webkitRTCPeerConnection;
  if (!Peer) return;
  try {{
    var servers = [{{urls: "stun:127.0.0.1:{stun}"}}];
    names.concat(["127.0.0.1"]).forEach(function (name) {{
      servers.push({{urls: "turn:" + name + ":{turn}?transport=tcp", username: "u",
                    credential: "p"}});
    }});
    var pc = new Peer({{iceServers: servers, iceTransportPolicy: "all"}});
    pc.createDataChannel("d");
    pc.createOffer().then(function (o) {{ return pc.setLocalDescription(o); }});
    made.push(pc);
  }} catch (e) {{}}
}});
document.getElementById("rtc").textContent = made.length ? "RTC MADE " + made.length : "RTC GONE";
setTimeout(function () {{ document.getElementById("state").textContent = "ALL TRIED"; }}, 4000);
</script></body></html>
"""


@case(timeout=150)
def case_splash_reach_by_name(session):
    """A page carried in the file tries to reach a server of this machine by the names that
    resolve to it (localhost; the machine's own host name where it resolves to loopback), by
    every kind of request a page makes, and by WebRTC (STUN over UDP, TURN over TCP to
    127.0.0.1): the page shows, and no listener of this machine sees a connection or a
    datagram."""
    names, why_not = loopback_names()
    if why_not:
        log(f"only localhost is tried: {why_not}")
    listeners = LocalListeners()
    try:
        page = session.path("reach-by-name.html")
        with open(page, "w", encoding="utf-8") as f:
            f.write(REACH_BY_NAME_PAGE.format(names=repr(names), port=listeners.web,
                                              stun=listeners.stun, turn=listeners.turn))
        caption, working = "E2E reach by name", "e2e-reach-by-name.pdf"
        with running_viewer(session, "ReachByName", caption, working, "--splash-page", page,
                            "--splash-size", f"{SPLASH_SIZE[0]}x{SPLASH_SIZE[1]}",
                            opens=False) as program:
            splash = program.app.wait_window(caption)
            area = page_area()

            def tried():
                text = images.read_text(images.Image.of_window(splash).crop(*area))
                return text if "ALL TRIED" in text and "RTC" in text else None
            text = h.wait_for("the page to have tried everything", tried, timeout=30,
                              interval=0.5)
            session.shot(splash, "reach-by-name")
            log(f"names {names}; the page says: {text}")
            time.sleep(2)  # what the page began has had its time
            check(listeners.seen == [], f"this machine's listeners were reached: "
                  f"{listeners.seen}")
            press_continue(splash, images.Image.of_window(splash), SPLASH_SIZE)
            program.open_viewer("viewer-after-reach-by-name")
    finally:
        listeners.close()


OPENS_PAGE = """<!doctype html>
<html><body style="margin:0; background:#fff; color:#000; font: bold 30px sans-serif">
<p id="state" style="margin:8px">WAITING</p>
<a id="link" href="https://example.org/clicked" target="_blank"
   style="position:fixed; left:0; top:50%; width:100%; height:50%; background:#ccc">more</a>
<script>
var link = document.getElementById("link");
// Unasked: windows, a link of its own clicked by the page, the frame sent elsewhere.
for (var i = 0; i < 5; ++i) window.open("https://example.org/unasked-" + i);
link.click();
var a = document.createElement("a");
a.href = "https://example.org/unasked-link"; a.target = "_blank";
document.body.appendChild(a); a.click();
// On the reader's click: more windows than the one the click gives.
link.addEventListener("click", function () {
  window.open("https://example.org/extra-1");
  window.open("https://example.org/extra-2");
});
setTimeout(function () {
  document.getElementById("state").textContent = "ALL TRIED";
  setTimeout(function () { location.href = "https://example.org/unasked-navigation"; }, 100);
}, 1500);
</script></body></html>
"""


@case(timeout=120)
def case_splash_opens_only_on_click(session):
    """A page opens the desktop's browser only from a click of the reader's in it, one address
    a click: windows it opens unasked, links it clicks itself and its own navigation give the
    browser nothing; a click of the reader's on a link whose handler opens two windows more
    gives it one address."""
    page = session.path("opens.html")
    with open(page, "w", encoding="utf-8") as f:
        f.write(OPENS_PAGE)
    caption, working = "E2E opens", "e2e-opens.pdf"
    with running_viewer(session, "Opens", caption, working, "--splash-page", page,
                        "--splash-size", f"{SPLASH_SIZE[0]}x{SPLASH_SIZE[1]}",
                        opens=False) as program:
        splash = program.app.wait_window(caption)
        x, y, w, hh = area = page_area()
        h.wait_for("the page to have tried", lambda: "ALL TRIED" in images.read_text(
            images.Image.of_window(splash).crop(*area)) or None, timeout=30, interval=0.5)
        time.sleep(1.5)
        check(session.xdg_open_calls() == [],
              f"the browser was given addresses unasked: {session.xdg_open_calls()}")
        log("click the page's link")
        xwindows.click(splash, x + w // 2, y + hh * 3 // 4)
        calls = h.wait_for("the click to reach the desktop's browser",
                           lambda: session.xdg_open_calls() or None, timeout=15)
        time.sleep(1.5)
        calls = session.xdg_open_calls()
        check(len(calls) == 1 and calls[0][0] in ("https://example.org/clicked",
                                                   "https://example.org/extra-1",
                                                   "https://example.org/extra-2"),
              f"one click gave the browser {calls}")
        press_continue(splash, images.Image.of_window(splash), SPLASH_SIZE)
        program.open_viewer("viewer-after-opens")


def own_splash_address(address):
    """Brand options of a splash window whose address is this one, written past the tool's own
    check of it (which refuses what the viewer must refuse too)."""
    return ["--splash", "https://example.invalid/welcome", "--set", f"splashurl=text:{address}",
            "--splash-size", f"{SPLASH_SIZE[0]}x{SPLASH_SIZE[1]}"]


@case(timeout=150)
def case_splash_own_address_off_the_web(session):
    """A file whose own splash address is a file of this machine or an address of it is
    refused with the reason; one whose splash address is a name that resolves to this machine
    (its own host name, where it does) shows no page from there: the server never sees it."""
    listeners = LocalListeners()
    try:
        refused = [("a file", "file:///etc/passwd"),
                   ("loopback", f"http://127.0.0.1:{listeners.web}/welcome")]
        for n, (label, address) in enumerate(refused):
            log(f"--- {label}: {address}")
            with running_viewer(session, f"OwnAddress{n}", f"E2E own address {n}",
                                f"e2e-own-address-{n}.pdf", *own_splash_address(address),
                                opens=False,
                                where=label) as program:
                box = program.app.wait_window("Zarqenta")
                expect_failure_box(session, box, "This file asks to show its welcome page from "
                                   "a place that is not on the public web (named below), such "
                                   "as this computer or your own network. Zarqenta does not "
                                   "open it. Ask the file's publisher for a new copy.",
                                   f"own-address-{n}", number=321)
                program.refuse(box, FAILED)

        names, why_not = loopback_names()
        if why_not:
            log(f"no splash address by the host name: {why_not}")
        else:
            address = f"http://{names[1]}:{listeners.web}/welcome"
            log(f"--- the host name: {address}")
            caption = "E2E own address by name"
            with running_viewer(session, "OwnAddressByName", caption, "e2e-own-name.pdf",
                                *own_splash_address(address), opens=False) as program:
                splash = program.app.wait_window(caption)
                time.sleep(5)  # the page's time to load, were it let
                session.shot(splash, "own-address-by-name")
                press_continue(splash, images.Image.of_window(splash), SPLASH_SIZE)
                program.open_viewer("viewer-after-own-name")
        check(listeners.seen == [], f"this machine's server was reached: {listeners.seen}")
    finally:
        listeners.close()


def public_web_reachable():
    """Whether this machine reaches the public web (a name resolved, a connection made), with
    the reason where it does not."""
    import socket
    try:
        socket.create_connection(("example.org", 443), timeout=5).close()
    except OSError as e:
        return f"example.org:443 can't be reached from here ({e})"
    return None


PUBLIC_PAGE = """<!doctype html>
<html><body style="margin:0; background:#fff; color:#000; font: bold 30px sans-serif">
<p id="public" style="margin:8px">PUBLIC WAITING</p>
<script>
fetch("https://example.org/", {{mode: "no-cors"}}).then(
    function () {{ document.getElementById("public").textContent = "PUBLIC LOADED"; }},
    function () {{ document.getElementById("public").textContent = "PUBLIC REFUSED"; }});
// A public address that sends the page on to this machine's server.
fetch("https://httpbin.org/redirect-to?url=" +
      encodeURIComponent("https://{own}:{port}/redirected"), {{mode: "no-cors"}})
    .catch(function () {{}});
</script></body></html>
"""


@case(timeout=120)
def case_splash_public_web(session):
    """Where the public web can be reached: a page carried in the file still loads from a
    public address, and a redirect from a public address to this machine is not followed there.
    Skipped where the public web is out of reach."""
    why_not = public_web_reachable()
    if why_not:
        raise h.CaseSkipped(why_not)
    names, _ = loopback_names()
    listeners = LocalListeners()
    try:
        page = session.path("public.html")
        with open(page, "w", encoding="utf-8") as f:
            f.write(PUBLIC_PAGE.format(own=names[-1], port=listeners.web))
        caption = "E2E public web"
        with running_viewer(session, "PublicWeb", caption, "e2e-public.pdf",
                            "--splash-page", page,
                            "--splash-size", f"{SPLASH_SIZE[0]}x{SPLASH_SIZE[1]}",
                            opens=False) as program:
            splash = program.app.wait_window(caption)
            area = page_area()
            text = h.wait_for("the page to load from the public web", lambda: (lambda t: t if
                              "WAITING" not in t and "PUBLIC" in t else None)(images.read_text(
                                  images.Image.of_window(splash).crop(*area))), timeout=40,
                              interval=0.5)
            check("PUBLIC LOADED" in text, f"a public address did not load: {text}")
            time.sleep(5)
            check(listeners.seen == [], f"a redirect reached this machine: {listeners.seen}")
            press_continue(splash, images.Image.of_window(splash), SPLASH_SIZE)
            program.open_viewer("viewer-after-public")
    finally:
        listeners.close()
