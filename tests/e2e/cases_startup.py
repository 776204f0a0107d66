"""The cases of what comes before the viewer: the password prompt, the refusal of a second
start (one at a time and twenty at once), a working copy held by someone else and a settings
block that cannot be read, each leading to its message box or the start-up window."""

import os
import re
import struct
import sys
import time

sys.dont_write_bytecode = True  # keep the source tree clean

import harness as h  # noqa: E402
from harness import CaseFailure, case, check, log  # noqa: E402
from windows import (CMD_CLOSE, CONTINUE, PIC_SPLASH, START_CLIENT, Program,  # noqa: E402
                     StartupWindow, brand_sample, expect_critical_icon,
                     expect_information_icon, expect_working_copy, px, running_viewer,
                     shows_page)

PASSWORD = "Open Sesame 7"
PASSWORD_CASES = [
    # (label, what is typed, or None for Cancel, whether the viewer opens)
    ("right password", PASSWORD, True),
    ("other letter case", PASSWORD.lower(), False),
    ("trailing blank", PASSWORD + " ", False),
    ("cancel", None, False),
]


@case(timeout=180)
def case_password(session):
    """The password prompt: the right entry opens the viewer, any other refuses and ends."""
    pw_file = session.path("password.txt")
    with open(pw_file, "w") as f:
        f.write(PASSWORD + "\n")
    for n, (label, typed, opens) in enumerate(PASSWORD_CASES):
        log(f"--- {label}")
        working = f"e2e-password-{n}.pdf"
        with running_viewer(session, f"Protected{n}", f"E2E password {n}", working,
                            "--password-file", pw_file, opens=False, where=label) as program:
            prompt = program.app.wait_window("Password Required")
            check(not os.path.exists(program.working_copy),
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
                program.open_viewer(f"viewer-{n}")
                expect_working_copy(session, working, h.Config.sample)
            else:
                sorry = program.app.wait_window("Sorry!")
                image = session.shot(sorry, f"sorry-{n}")
                h.expect_text(image, "Invalid Password", "refusal")
                expect_critical_icon(image, "the refusal")
                program.refuse(sorry)


def expect_already_running(image, whose):
    """The refusal of a second start: its text, under the information icon (no red)."""
    h.expect_text(image, "Exe already running", whose)
    expect_information_icon(image, whose)


def working_copy_stat(program):
    """What shows that a working copy was rewritten: its inode, time and size."""
    s = os.stat(program.working_copy)
    return s.st_ino, s.st_mtime_ns, s.st_size


def expect_untouched(program, before, label):
    """The running viewer kept its window, its working copy (same inode, time, size, bytes; as
    working_copy_stat() gave before) and its first page."""
    check(program.app.running(), "the viewer's process ended")
    check(h.is_viewable(program.viewer.window), "the viewer's window is gone")
    check(working_copy_stat(program) == before, "the other starts touched the working copy")
    expect_working_copy(program.session, program.working, h.Config.sample)
    still = program.viewer.settled(label, shows_page)
    check(still.same_view(program.page) > 0.95, "the viewer's page changed")


@case(timeout=120)
def case_second_instance(session):
    """A second start while the first runs: "Exe already running", and the first is untouched."""
    with running_viewer(session, "Twice", "E2E first", "e2e-first.pdf",
                        first_page="first-instance") as program:
        before = working_copy_stat(program)
        second = session.start(program.exe)
        box = second.wait_window("Zarqenta")
        expect_already_running(session.shot(box, "already-running"),
                               "the second start's message")
        check(len(second.windows()) == 1, "the second start shows more than its message")
        h.key(box, "Return")
        second.wait_exit(5)
        expect_untouched(program, before, "first-after-second")


CROWD = 20


@case(timeout=180)
def case_crowd(session):
    """Twenty starts at the same moment: one viewer, nineteen "Exe already running" messages,
    each of which ends its process after OK; the one viewer and its working copy stay."""
    caption, working = "E2E crowd", "e2e-crowd.pdf"
    exe = brand_sample(session, "Crowd", caption, working)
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
    with Program(session, exe, first, caption, working) as program:
        program.open_viewer("crowd-viewer", window)
        for app in apps:
            shown = app.windows()
            check(len(shown) == 1, f"pid {app.pid} shows {len(shown)} windows, expected one")
        check(session.working_files() == [working],
              f"the working-copy folder holds {session.working_files()}, expected only "
              f"{working}")
        expect_working_copy(session, working, h.Config.sample)
        before = working_copy_stat(program)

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
        expect_untouched(program, before, "crowd-viewer-after")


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
    startup = StartupWindow(session, window)
    image = startup.shot(label)
    x, y, w, hh = startup.control_rect(*CMD_CLOSE)
    h.expect_text(image.crop(x - 8, y - 2, w + 16, hh + 4), "Here To", f"{label} button")
    page = image.crop(*startup.control_rect(*PIC_SPLASH))
    check(len(page.crop(2, 2, page.width - 4, page.height - 4).colours()) <= 4,
          f"{label}: the page area is not empty")
    return startup


@case(timeout=120)
def case_locked_working_copy(session):
    """A working copy held by another process: "File already exist", then the start-up window
    in its design state, whose button still opens the viewer."""
    working = "e2e-locked.pdf"
    os.makedirs(session.working_folder, 0o700)
    copy = session.working_copy(working)
    with open(copy, "wb") as f, open(h.Config.sample, "rb") as g:
        f.write(g.read())  # a working copy left from an earlier run, held by someone else
    holder = h.hold_lock(session, copy)

    with running_viewer(session, "Locked", "E2E locked", working, opens=False) as program:
        box = program.app.wait_window("Zarqenta")
        image = session.shot(box, "file-already-exist")
        h.expect_text(image, "File already exist", "locked working copy")
        h.key(box, "Return")
        startup = expect_design_startup_window(session, program.app, "startup-after-lock")

        h.release_lock(holder)
        startup.click_control(CONTINUE, CMD_CLOSE)
        program.open_viewer("viewer-after-lock")
        h.wait_for("the start-up window to go", lambda: not h.is_viewable(startup.window))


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


def damaging(damage):
    """A prepare step for running_viewer: rewrites the branded file through damage(bytes)."""
    def prepare(exe):
        with open(exe, "rb") as f:
            data = f.read()
        with open(exe, "wb") as f:
            f.write(damage(data))
    return prepare


@case(timeout=180)
def case_damaged_settings(session):
    """A settings block that cannot be read: no message, the start-up window in its design
    state, no working copy; its button leads to the failure report of the viewer's load."""
    for n, (label, damage) in enumerate(DAMAGE_CASES):
        log(f"--- {label}")
        with running_viewer(session, f"Damaged{n}", f"E2E damaged {n}", f"e2e-damaged-{n}.pdf",
                            opens=False, prepare=damaging(damage), where=label) as program:
            startup = expect_design_startup_window(session, program.app, f"damaged-{n}")
            check(not os.path.exists(program.working_copy), "a working copy was written")

            # Its button opens the viewer, whose own reading of the settings fails the same
            # way: nothing catches that, so the failure is reported with its number and the
            # process ends.
            startup.click_control(CONTINUE, CMD_CLOSE)
            report = h.wait_for("the failure report", lambda: [
                b for b in program.app.windows("^Zarqenta$") if b != startup.window] or None)[0]
            image = session.shot(report, f"damaged-{n}-report")
            text = h.read_text(image)
            check(re.search(r"\d{2,}", text), f"the failure report shows no number: {text!r}")
            expect_critical_icon(image, "the failure report")
            program.refuse(report)
