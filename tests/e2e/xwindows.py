"""The windows on the X screen as xdotool and xwininfo see them: which there are, whose, where,
and the keys, typing and clicks a person would send them.
"""

import time

from harness import run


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
