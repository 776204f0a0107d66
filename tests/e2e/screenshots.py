"""Makes the README's screenshots from the real program: the splash window, the viewer and the
publisher's window.

    python3 tests/e2e/screenshots.py --build build/default --out docs [--xvfb]

Run under an X server, or give --xvfb for one of its own (as scripts/screenshots.sh does).
Brands the bundled sample with the bundled splash page, photographs the splash window, clicks
"Click Here To Continue" and photographs the viewer, then fills the publisher's window with the
same choices, builds and photographs it, each with its window-manager frame when openbox is
installed.
"""

import argparse
import os
import shutil
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # keep the source tree clean

import cases_publisher  # noqa: E402
import harness as h  # noqa: E402
import images  # noqa: E402
import sessions  # noqa: E402
import xserver  # noqa: E402
import xwindows  # noqa: E402
import windows  # noqa: E402


def frame_shot(window, path, framed):
    h.run(["import", *(["-frame"] if framed else []), "-window", str(window), path])
    print(f"wrote {path}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/default")
    parser.add_argument("--out", default="docs")
    parser.add_argument("--xvfb", action="store_true", help="on an X server of its own (Xvfb)")
    args = parser.parse_args()
    args.build = os.path.abspath(args.build)
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
    h.Config.brand = os.path.join(args.build, "tools/brand/zarqenta-brand")
    h.Config.viewer = os.path.join(args.build, "src/platform/zarqenta")
    h.Config.sample = os.path.join(args.build, "samples/sample.pdf")
    h.Config.splash_page = os.path.join(root, "samples/splash/index.html")
    h.Config.artifacts = tempfile.mkdtemp(prefix="zq-shots-")
    os.makedirs(args.out, exist_ok=True)
    display = xserver.VirtualDisplay() if args.xvfb else None
    session = sessions.Session("screenshots")
    try:
        framed = shutil.which("openbox") is not None and shutil.which("wmctrl") is not None
        if framed:
            xserver.WindowManager(session)
        caption = "Zarqenta sample"
        exe = session.brand("Zarqenta-Sample", "--caption", caption,
                            *windows.bundled_splash(640, 480))
        app = session.start(exe)
        splash = app.wait_window(caption)
        h.wait_for("the splash page", lambda: images.Image.of_window(splash).crop(
            40, 40, 200, 100).count(lambda r, g, b: b > 140 and r < 80) > 10000, timeout=30)
        time.sleep(1.0)
        frame_shot(splash, os.path.join(args.out, "splash.png"), framed)
        windows.click_middle(splash, windows.splash_button(640, 480), windows.CONTINUE)
        window = h.wait_for("the viewer", lambda: [w for w in app.windows() if w != splash])[0]
        viewer = windows.Viewer(session, app, window, caption)
        viewer.settled("viewer", windows.shows_page)
        frame_shot(window, os.path.join(args.out, "viewer.png"), framed)
        viewer.close()
        app.wait_exit()

        # The publisher's window, having built the same file with a password.
        with cases_publisher.publisher(session) as publisher:
            publisher.fill("d", os.path.abspath(h.Config.sample))
            publisher.fill("c", caption)
            publisher.keys("alt+s", "End")  # a page carried in the file
            publisher.fill("h", os.path.abspath(h.Config.splash_page))
            publisher.fill("l", cases_publisher.splash_folder())
            publisher.fill("z", "640")
            publisher.keys("Tab", "ctrl+a")
            xwindows.type_text(publisher.window, "480")
            publisher.keys("alt+w")
            publisher.fill("t", cases_publisher.PASSWORD)
            publisher.fill("m", cases_publisher.PASSWORD)
            publisher.fill("v", session.path("Zarqenta-Sample.zq"))
            publisher.keys("alt+b")
            publisher.wait_text("Built.", "built", timeout=120)
            time.sleep(1.0)
            frame_shot(publisher.window, os.path.join(args.out, "publisher.png"), framed)
    finally:
        session.close()
        shutil.rmtree(h.Config.artifacts, ignore_errors=True)
        if display:
            display.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
