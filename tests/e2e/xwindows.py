"""The windows on the X screen as xdotool and xwininfo see them: which there are, whose, where,
and the keys, typing and clicks a person would send them.
"""

import re
import time

from harness import check, log, run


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


def active_window():
    """The window the window manager has made active (_NET_ACTIVE_WINDOW), or None."""
    result = run(["xdotool", "getactivewindow"], check_rc=False)
    return int(result.stdout) if result.returncode == 0 and result.stdout.strip() else None


def frame_extents(window):
    """(left, right, top, bottom) of the window manager's frame."""
    out = run(["xprop", "-id", str(window), "_NET_FRAME_EXTENTS"]).stdout.decode()
    numbers = re.findall(r"\d+", out.split("=", 1)[-1]) if "=" in out else []
    check(len(numbers) == 4, f"the window manager gives no frame extents: {out.strip()}")
    return tuple(int(n) for n in numbers)


def outer_geometry(window):
    """The frame's place and the outer size (x, y, width, height), from the client's place as
    the X server has it (xdotool's counts the frame twice) and the frame's extents."""
    left, right, top, bottom = frame_extents(window)
    info = run(["xwininfo", "-id", str(window)]).stdout.decode()
    x, y, w, hh = (int(re.search(rf"{name}:\s+(-?\d+)", info).group(1)) for name in
                   ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))
    return x - left, y - top, w + left + right, hh + top + bottom


def expect_centred(window, what):
    """The window's frame in the middle of the screen, to a few pixels."""
    x, y, w, hh = outer_geometry(window)
    sw, sh = screen_size()
    log(f"{what}: outer {w}x{hh} at {x},{y} on {sw}x{sh}")
    check(abs(x - (sw - w) // 2) <= 3 and abs(y - (sh - hh) // 2) <= 3,
          f"{what} is not centred: outer {w}x{hh} at {x},{y} on {sw}x{sh}")
