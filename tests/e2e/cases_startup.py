"""The cases of what comes before the viewer: the password prompts (the file's and the
document's own), the refusal of a second start (by any name of the file, one at a time and
twenty at once, and the first viewer raised), a working copy held by someone else, a file that
is damaged, and a document the viewer cannot show or that never finishes loading; each leads
to its message box and its exit status."""

import os
import re
import shutil
import struct
import sys
import time

sys.dont_write_bytecode = True  # keep the source tree clean

import documents  # noqa: E402
import harness as h  # noqa: E402
import images  # noqa: E402
import processes  # noqa: E402
import xserver  # noqa: E402
import xwindows  # noqa: E402
from harness import CaseFailure, case, check, log  # noqa: E402
from windows import (ALREADY_RUNNING, CANT_OPEN, CLOSED, DAMAGED, EXIT_ADDRESS,  # noqa: E402
                     FAILED, NOT_A_PDF, REFUSED, Program, brand_sample, expect_critical_icon,
                     expect_failure_box, expect_information_icon, expect_no_address_opened,
                     expect_no_working_copy, expect_nothing_written, expect_working_copy,
                     identity_of, next_window, running_viewer, shows_page)


def gone(window, what):
    h.wait_for(f"{what} to go", lambda: not xwindows.is_viewable(window), timeout=5)


def answer_prompt(session, prompt, typed, label, secret):
    """Types typed into the prompt and presses Return, or presses Escape (Cancel) for None;
    the typed text, which holds the word secret, must not be readable on the screen."""
    if typed is None:
        xwindows.key(prompt, "Escape")
    else:
        xwindows.type_text(prompt, typed)
        text = images.read_text(session.shot(prompt, f"{label}-typed"))
        check(secret.lower() not in text.lower(),
              f"{label}: the typed password is readable in the prompt: {text!r}")
        xwindows.key(prompt, "Return")
    gone(prompt, "the prompt")


PASSWORD = "Open Sesame 7"
PASSWORD_CASES = [
    # (label, what is typed, or None for Cancel, whether the viewer opens)
    ("right password", PASSWORD, True),
    ("other letter case", PASSWORD.lower(), False),
    ("trailing blank", PASSWORD + " ", False),
    ("cancel", None, False),
]


def expect_nothing_to_carve(exe):
    """What strings or a carve of the branded file finds: neither the password (in any of the
    encodings strings looks for) nor any run of the document's bytes, its start included."""
    with open(exe, "rb") as f:
        data = f.read()
    for encoding in ("ascii", "utf-16-le", "utf-16-be"):
        check(PASSWORD.encode(encoding) not in data,
              f"the password is in the branded file as {encoding}")
    with open(h.Config.sample, "rb") as f:
        document = f.read()
    # The document's own first line ("%PDF-1.4"): the viewer's code names the bare "%PDF-" it
    # looks for in a file that is no branded file, which starts no document.
    header = document[:document.index(b"\n")]
    check(header.startswith(b"%PDF-1.") and header not in data,
          "the branded file holds a PDF's start")
    for at in range(0, len(document) - 32, max(1, len(document) // 64)):
        check(document[at:at + 32] not in data,
              f"the branded file holds the document's bytes at {at}")


@case(timeout=180)
def case_password(session):
    """The password prompt of an encrypted document: the right entry opens the viewer on the
    decrypted document, any other refuses ("Invalid Password") and ends with the status of a
    refusal, nothing written; neither the password nor the document can be carved out of the
    file."""
    pw_file = session.path("password.txt")
    with open(pw_file, "w") as f:
        f.write(PASSWORD + "\n")
    for n, (label, typed, opens) in enumerate(PASSWORD_CASES):
        log(f"--- {label}")
        working = f"e2e-password-{n}.pdf"
        with running_viewer(session, f"Protected{n}", f"E2E password {n}", working,
                            "--password-file", pw_file, opens=False, where=label) as program:
            prompt = program.app.wait_window("Password Required")
            check(not session.working_copies(working),
                  "the working copy was written before the password was given")
            if n == 0:
                expect_nothing_to_carve(program.exe)
            image = session.shot(prompt, f"prompt-{n}")
            images.expect_text(image, "Enter password:", "password prompt")
            answer_prompt(session, prompt, typed, f"prompt-{n}", "Sesame")
            if opens:
                program.open_viewer(f"viewer-{n}")
            else:
                sorry = program.app.wait_window("Sorry!")
                image = session.shot(sorry, f"sorry-{n}")
                images.expect_text(image, "Invalid Password", "refusal")
                expect_critical_icon(image, "the refusal")
                program.refuse(sorry, REFUSED)


OWN_PASSWORD = "Kept Apart 42"
OWN_PASSWORD_CASES = [
    # (label, each entry in turn (None: Cancel), whether the document shows)
    ("right at once", [OWN_PASSWORD], True),
    ("wrong, then right", ["Kept apart 42", OWN_PASSWORD], True),
    ("three times wrong", ["Kept", "Kept Apart 4", "Kept Apart 422"], False),
    ("cancel", [None], False),
    ("wrong, then cancel", ["Kept Apart", None], False),
]


@case(timeout=180)
def case_document_password(session):
    """A PDF with a password of its own: a masked prompt names the document and, after a wrong
    try, says so; the right password shows the document, three wrong ones or Cancel end with
    "its password was not given" and no working copy left."""
    protected = documents.with_own_password(session, "own-password.pdf", h.Config.sample,
                                            OWN_PASSWORD, "the owner's 9")
    for n, (label, entries, opens) in enumerate(OWN_PASSWORD_CASES):
        log(f"--- {label}")
        working = f"own-password-{n}.pdf"
        with running_viewer(session, f"OwnPassword{n}", f"E2E own password {n}", working,
                            opens=False, where=label, document=protected) as program:
            for i, entry in enumerate(entries):
                title, prompt = next_window(program.app, ["Password Required", "Zarqenta"],
                                            f"{label}, try {i + 1}")
                image = session.shot(prompt, f"own-{n}-try-{i + 1}")
                text = images.read_text(image)
                check(title == "Password Required",
                      f"{label}: a message instead of the prompt for try {i + 1}: {text!r}")
                check(images.text_contains(text, f'The document "{working}" is protected by its '
                                      "own password."),
                      f"{label}: the prompt reads {text!r}")
                wrong_before = images.text_contains(text, "That password is not right.")
                check(wrong_before == (i > 0), f"{label}, try {i + 1}: the prompt "
                      f"{'does not say' if i else 'says'} that a password was not right: "
                      f"{text!r}")
                answer_prompt(session, prompt, entry, f"own-{n}-try-{i + 1}", "Kept")
            if opens:
                program.open_viewer(f"own-{n}-viewer")
                images.expect_text(program.page, "sample document", f"{label}: the document")
                continue
            title, box = next_window(program.app, ["Password Required", "Zarqenta"],
                                     f"{label}, after the last try")
            check(title == "Zarqenta", f"{label}: asked once more after {len(entries)} tries")
            expect_failure_box(session, box, CANT_OPEN + "its password was not given.",
                               f"own-{n}-refused")
            program.refuse(box, FAILED)


def expect_already_running(image, whose):
    """The refusal of a second start: its text, under the information icon (no red)."""
    images.expect_text(image, "Exe already running", whose)
    expect_information_icon(image, whose)


def working_copy_stat(program):
    """What shows that a working copy was rewritten: its inode, time and size."""
    s = os.stat(program.copy)
    return s.st_ino, s.st_mtime_ns, s.st_size


def expect_untouched(program, before, label):
    """The running viewer kept its window, its working copy (same inode, time, size, bytes; as
    working_copy_stat() gave before), the only one in the working folders, and its first
    page."""
    check(program.app.running(), "the viewer's process ended")
    check(xwindows.is_viewable(program.viewer.window), "the viewer's window is gone")
    check(working_copy_stat(program) == before, "the other starts touched the working copy")
    expect_working_copy(program.copy, program.document)
    files = program.session.working_files()
    check(files == [program.copy], f"the working folders hold {files}, expected only the "
          f"viewer's copy {program.copy}")
    still = program.viewer.settled(label, shows_page)
    check(still.same_view(program.page) > 0.95, "the viewer's page changed")


def refuse_second_start(session, exe, label):
    """Starts exe while the file runs already: "Exe already running" is all it shows, and after
    OK it ends with the status that says so."""
    second = session.start(exe)
    box = second.wait_window("Zarqenta")
    expect_already_running(session.shot(box, label), f"{label}: the second start's message")
    check(len(second.windows()) == 1, f"{label}: the second start shows more than its message")
    xwindows.key(box, "Return")
    rc = second.wait_exit(5)
    check(rc == ALREADY_RUNNING, f"{label}: the second start ended with status {rc} after OK, "
          f"expected {ALREADY_RUNNING}")


SECOND_STARTS = [
    # (label, how the second start reaches the file: (path of the first, new path) -> path)
    ("the same path", None),
    ("a copy under another name", shutil.copy2),
    ("a hard link", os.link),
    ("a symbolic link", os.symlink),
]


@case(timeout=120)
def case_second_instance(session):
    """A second start of the same file while the first runs, by its own path or by another name
    (a copy, a hard link, a symbolic link): one instance; the second says "Exe already
    running" and ends, and the first is untouched. Started alone under the other name, the
    file keeps its identity: its working copy goes to the same folder."""
    for n, (label, make) in enumerate(SECOND_STARTS):
        log(f"--- {label}")
        with running_viewer(session, f"Twice{n}", f"E2E first {n}", f"e2e-first-{n}.pdf",
                            first_page=f"first-instance-{n}", where=label) as program:
            before = working_copy_stat(program)
            other = program.exe
            if make:
                other = session.path(f"Other name {n}")
                make(program.exe, other)
            refuse_second_start(session, other, f"already-running-{n}")
            expect_untouched(program, before, f"first-after-second-{n}")
        if make:
            # Started alone, the file under its other name is the same file: same identity.
            with Program(session, other, session.start(other), program.caption,
                         program.working, where=f"{label}, alone") as alone:
                alone.open_viewer(f"other-name-alone-{n}")
                check(identity_of(alone.copy) == identity_of(program.copy),
                      f"{label}: the file's identity is {identity_of(alone.copy)} under its "
                      f"other name, {identity_of(program.copy)} under its own")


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
    processes.open_gate(gate)
    started = time.monotonic()

    def settled():
        """(the app with the viewer, its window, {app: its message box}) once every process
        shows its window; fails at once when one ends early."""
        for app in apps:
            if not app.running():
                raise CaseFailure(f"pid {app.pid} ended ({app.popen.returncode}) before OK; "
                                  f"stderr:\n{app.stderr()}")
        viewers = xwindows.visible_windows("^" + re.escape(caption) + "$")
        boxes = xwindows.visible_windows("^Zarqenta$")
        check(len(viewers) <= 1, f"{len(viewers)} viewer windows are up at once")
        state["shown"] = (len(viewers), len(boxes))
        if len(viewers) != 1 or len(boxes) != CROWD - 1:
            return None
        by_pid = {a.pid: a for a in apps}
        first = by_pid.get(xwindows.window_pid(viewers[0]))
        owners = [by_pid.get(xwindows.window_pid(b)) for b in boxes]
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
        check(session.working_files() == [program.copy],
              f"the working folders hold {session.working_files()}, expected only "
              f"{program.copy}")
        before = working_copy_stat(program)

        # Each box, raised above the others, is read as a person would read it, then answered.
        sizes = set()
        for n, (app, box) in enumerate(boxes.items()):
            h.run(["xdotool", "windowraise", str(box)])
            time.sleep(0.2)
            image = session.shot(box, f"already-running-{n:02d}")
            sizes.add((image.width, image.height))
            expect_already_running(image, f"the message of pid {app.pid}")
            xwindows.key(box, "Return")
        check(len(sizes) == 1, f"the messages differ in size: {sizes}")
        for app in boxes:
            rc = app.wait_exit(10)
            check(rc == ALREADY_RUNNING, f"pid {app.pid} ended with status {rc} after OK, "
                  f"expected {ALREADY_RUNNING}")
        log(f"{len(boxes)} processes ended after OK")

        check(xwindows.visible_windows("^Zarqenta$") == [], "a message box is still shown")
        expect_untouched(program, before, "crowd-viewer-after")


def stacking_order():
    """The managed windows from bottom to top, as the window manager stacks them."""
    out = h.run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"]).stdout.decode()
    return [int(w, 16) for w in re.findall(r"0x[0-9a-fA-F]+", out)]


@case(timeout=120)
def case_second_start_raises(session):
    """Under a window manager, with another viewer in front: after OK on "Exe already
    running", the file's running viewer is raised above it and is the active window."""
    wm = xserver.WindowManager(session)
    with running_viewer(session, "Behind", "E2E behind", "e2e-behind.pdf", wm=wm,
                        first_page="behind") as program, \
            running_viewer(session, "InFront", "E2E in front", "e2e-in-front.pdf", wm=wm,
                           first_page="in-front") as other:
        first, front = program.viewer.window, other.viewer.window
        xwindows.focus(front)
        h.wait_for("the other viewer to be active", lambda: xwindows.active_window() == front,
                   timeout=5)
        refuse_second_start(session, program.exe, "already-running")

        def raised():
            order = stacking_order()
            return xwindows.active_window() == first and first in order and front in order \
                and order.index(first) > order.index(front)
        try:
            h.wait_for("the running viewer to be raised and active", raised, timeout=5)
        except CaseFailure as e:
            raise CaseFailure(f"{e}: the active window is {xwindows.active_window()}, the running "
                              f"viewer {first}, the other one {front}; stacked bottom to top "
                              f"{stacking_order()}")
        session.shot(first, "raised")


@case(timeout=120)
def case_locked_working_copy(session):
    """A working copy held by another program: "File already exist" under the information icon,
    then after OK the program ends with the status of a failure, leaving that file as it was;
    once the other program lets go, the file opens as ever."""
    caption, working = "E2E locked", "e2e-locked.pdf"
    exe = brand_sample(session, "Locked", caption, working)
    # A first run shows where the file's working copy goes.
    with Program(session, exe, session.start(exe), caption, working) as first:
        first.open_viewer("first-run")
    copy = first.copy
    os.makedirs(os.path.dirname(copy), 0o700, exist_ok=True)
    with open(copy, "wb") as f, open(h.Config.sample, "rb") as g:
        f.write(g.read())  # a working copy left from an earlier run, held by someone else
    holder = processes.hold_lock(session, copy)

    app = session.start(exe)
    box = app.wait_window("Zarqenta")
    image = session.shot(box, "file-already-exist")
    images.expect_text(image, "File already exist", "locked working copy")
    expect_information_icon(image, "the message about the held copy")
    check(app.windows() == [box], f"more than the message is shown: {app.windows()}")
    xwindows.key(box, "Return")
    rc = app.wait_exit(5)
    check(rc == FAILED, f"the program ended with status {rc} after OK, expected {FAILED}")
    expect_working_copy(copy, h.Config.sample)
    check(session.working_files() == [copy], f"the working folders hold "
          f"{session.working_files()}, expected only the held copy {copy}")

    processes.release_lock(holder)
    with Program(session, exe, session.start(exe), caption, working) as again:
        again.open_viewer("viewer-after-release")
        check(again.copy == copy, f"the copy went to {again.copy}, the first run's to {copy}")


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


def splash_set(name, value):
    """Brand options of a splash window whose setting name has this text value (the start
    fails before the page would be shown)."""
    return ["--splash", "https://example.invalid/welcome", "--set", f"{name}=text:{value}"]


# The error numbers a damaged file is told by.
INVALID_CALL, OVERFLOW, TYPE_MISMATCH, BAD_FILE_NAME, PAST_END, BAD_POSITION, INVALID_FORMAT = \
    5, 6, 13, 52, 62, 63, 321

DAMAGE_CASES = [
    # (label, brand options, damage to the branded file's bytes, the error number told)
    ("trailing position cut off", [], damage_cut_trailing_position, INVALID_FORMAT),
    ("trailing position 0", [], damage_zero_trailing_position, INVALID_FORMAT),
    ("byte array of the wrong type", [], damage_array_type, INVALID_FORMAT),
    ("format word flipped", [], damage_format_word, INVALID_FORMAT),
    ("entry leading out of the block", [], damage_next_offset, INVALID_FORMAT),
    ("document longer than the file", ["--set", "filesize=int32:99999999"], None, PAST_END),
    ("document starting past the end", ["--set", "fileposition=int32:2000000000"], None,
     PAST_END),
    ("document of a negative size", ["--set", "filesize=int32:-1"], None, INVALID_CALL),
    ("document at position 0", ["--set", "fileposition=int32:0"], None, BAD_POSITION),
    ("working name leading out of its folder", ["--set", "exename=text:../escape.pdf"], None,
     BAD_FILE_NAME),
    ("working name with a folder", ["--set", "exename=text:sub/e2e.pdf"], None, BAD_FILE_NAME),
    ("empty working name", ["--set", "exename=text:"], None, BAD_FILE_NAME),
    ("splash width no number", splash_set("splashwidth", "wide"), None, TYPE_MISMATCH),
    ("splash height past any number", splash_set("splashheight", "1e39"), None, OVERFLOW),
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
    """A damaged or incomplete file (its settings block, its document's place, its working
    copy's name, its splash size): one critical message that says so, with the error number
    below a blank line; after OK the program ends with the status of a failure, and nothing
    was written."""
    for n, (label, options, damage, number) in enumerate(DAMAGE_CASES):
        log(f"--- {label}")
        with running_viewer(session, f"Damaged{n}", f"E2E damaged {n}", f"e2e-damaged-{n}.pdf",
                            *options, opens=False, where=label,
                            prepare=damaging(damage) if damage else None) as program:
            box = program.app.wait_window("Zarqenta")
            shown = program.app.windows()
            check(shown == [box], f"{label}: more than the one message is shown: "
                  f"{[xwindows.window_name(w) for w in shown]}")
            expect_failure_box(session, box, DAMAGED, f"damaged-{n}", number)
            program.refuse(box, FAILED)
            expect_nothing_written(session, label)


REFUSED_FILES = [
    # (label, brand options, the refusal's words, a part of them read back letter for letter):
    # files this viewer may not open at all. Expires 46023 is 2026-01-01 at midnight, the end
    # of the document's last day.
    ("expired", ["--set", "expires=date:46023", "--set", "minimumviewer=int32:2"],
     "This document expired on 2025-12-31.", "2025-12-31"),
    ("made for a newer viewer", ["--set", "minimumviewer=int32:99"],
     "This file needs a newer Zarqenta viewer.", "newer"),
]


@case(timeout=120)
def case_refused_files(session):
    """An expired document, and a file made for a newer viewer: one critical message that says
    so, before anything is written; after OK the program ends with the status of a failure."""
    for n, (label, options, words, exact) in enumerate(REFUSED_FILES):
        log(f"--- {label}")
        with running_viewer(session, f"Refused{n}", f"E2E refused {n}", f"e2e-refused-{n}.pdf",
                            *options, opens=False, where=label) as program:
            box = program.app.wait_window("Zarqenta")
            image = session.shot(box, f"refused-{n}")
            expect_critical_icon(image, label)
            images.expect_text(image, words, label)
            text = images.read_text(image)
            check(exact in text, f"{label}: {exact!r} is not in the message {text!r}")
            program.refuse(box, FAILED)
            expect_nothing_written(session, label)


def not_a_pdf(sample):
    """As long as the sample, and nothing like a PDF."""
    line = b"Minutes of the meeting, not a PDF at all.\n"
    return (line * (len(sample) // len(line) + 1))[:len(sample)]


BAD_DOCUMENTS = [
    # (label, the document branded, made from the sample's bytes; the tool's option that lets
    # the publisher brand it all the same)
    ("not a PDF", not_a_pdf, "--not-pdf"),
    ("a PDF cut off halfway", lambda sample: sample[:len(sample) // 2],
     "--allow-damaged-document"),
]


@case(timeout=120)
def case_unreadable_document(session):
    """A document the viewer cannot show, branded as it is (the publisher overrode the tool's
    refusal): a critical message that says what it is and what to do; after OK the program
    ends with the status of a failure, its working copy deleted and its exit address not
    opened."""
    with open(h.Config.sample, "rb") as f:
        sample = f.read()
    for n, (label, make, allow) in enumerate(BAD_DOCUMENTS):
        log(f"--- {label}")
        document = documents.write(session, f"bad-{n}.pdf", make(sample))
        with running_viewer(session, f"BadDocument{n}", f"E2E bad document {n}",
                            f"bad-{n}.pdf", "--exit-url", EXIT_ADDRESS, allow, opens=False,
                            where=label, document=document) as program:
            box = program.app.wait_window("Zarqenta")
            check(program.app.windows() == [box], f"{label}: more than the one message")
            expect_failure_box(session, box, NOT_A_PDF, f"bad-document-{n}", INVALID_FORMAT)
            program.refuse(box, FAILED)
    expect_no_address_opened(session)


HANGING_DOCUMENTS = [
    # (label, the document)
    ("a page tree that is its own kid", documents.self_kid_pdf),
    ("a page whose drawing never ends", documents.endless_drawing_pdf),
]

TOO_SLOW = CANT_OPEN + ("it takes too long to read, and may be damaged. Ask its publisher for a "
                        "new copy.")


@case(timeout=150)
def case_hanging_document(session):
    """A document the PDF engine never finishes with: the program ends by itself within half a
    minute, with a status that is not a normal close and its working copy deleted, and a
    fresh process tells the reader that the document takes too long to read."""
    for n, (label, make) in enumerate(HANGING_DOCUMENTS):
        log(f"--- {label}")
        data = make()
        document = documents.write(session, f"hanging-{n}.pdf", data)
        working = f"hanging-{n}.pdf"
        exe = brand_sample(session, f"Hanging{n}", f"E2E hanging {n}", working, "--exit-url",
                           EXIT_ADDRESS, document=document)
        app = session.start(exe)
        started = time.monotonic()
        rc = app.wait_exit(30)
        log(f"{label} ({len(data)} bytes): ended with status {rc} after "
            f"{time.monotonic() - started:.1f} s")
        check(rc != CLOSED, f"{label}: the program ended with the status of a normal close")
        expect_no_working_copy(session, label)

        def fresh_box():
            found = [(w, xwindows.window_pid(w)) for w in xwindows.visible_windows("^Zarqenta$")]
            return next(((w, pid) for w, pid in found if pid and pid != app.pid), None)
        box, pid = h.wait_for(f"{label}: the message of a fresh process", fresh_box,
                              timeout=15)
        session.adopt(pid)
        time.sleep(0.2)
        expect_failure_box(session, box, TOO_SLOW, f"hanging-{n}")
        xwindows.key(box, "Return")
        h.wait_for(f"{label}: the process of the message (pid {pid}) to end after OK",
                   lambda: processes.process_ended(pid), timeout=5)
        expect_no_working_copy(session, f"{label}, after the message")
    expect_no_address_opened(session)


def elf_parts(path):
    """Where the parts of an ELF64 executable lie in its file: (end of the segments the system
    loads, (offset, size) of each section by name, the section header table's offset and
    size)."""
    with open(path, "rb") as f:
        data = f.read()
    check(data[:4] == b"\x7fELF" and data[4] == 2, f"{path} is no ELF64 file")
    phoff, shoff = struct.unpack_from("<QQ", data, 0x20)
    phentsize, phnum, shentsize, shnum, shstrndx = struct.unpack_from("<HHHHH", data, 0x36)
    loaded = 0
    for i in range(phnum):
        kind, _, offset, _, _, filesz = struct.unpack_from("<IIQQQQ", data, phoff + i * phentsize)
        if kind == 1:  # PT_LOAD
            loaded = max(loaded, offset + filesz)
    headers = [struct.unpack_from("<IIQQQQ", data, shoff + i * shentsize) for i in range(shnum)]
    names = headers[shstrndx]
    strtab = data[names[4]:names[4] + names[5]]
    sections = {}
    for name, kind, _, _, offset, size in headers:
        sections[strtab[name:strtab.index(b"\0", name)].decode()] = (offset, size)
    return loaded, sections, (shoff, shnum * shentsize)


@case(timeout=180)
def case_cut_viewer(session):
    """A branded file cut inside the viewer it carries (a download broken off): at every cut
    past the few pages the system loads itself, the program says on standard error that the
    file is damaged and ends with the status of a failure, killed by no signal and writing
    nothing. (Cut inside those first pages the system itself refuses or kills it before any
    of its code runs.)"""
    exe = session.brand("Cut.zq", "--caption", "E2E cut", "--working-name", "e2e-cut.pdf")
    loaded, sections, (table, table_size) = elf_parts(exe)
    check(".zarqenta.viewer" in sections, f"the viewer carries no module section: {sections}")
    module, module_size = sections[".zarqenta.viewer"]
    check(module >= loaded, f"the module ({module}) lies inside the loaded segments ({loaded})")
    cuts = [
        ("just past the loaded segments", loaded),
        ("at the module's first byte", module),
        ("a byte into the module", module + 1),
        ("in the module's middle", module + module_size // 2),
        ("a byte short of the module's end", module + module_size - 1),
        ("at the module's end", module + module_size),
        ("in the section header table", table + table_size // 2),
        ("a byte short of the image's end", table + table_size - 1),
    ]
    with open(exe, "rb") as f:
        data = f.read()
    # No display: the words go to standard error alone, and no dialog tool waits for a reader.
    env = {k: v for k, v in session.env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    for n, (label, at) in enumerate(cuts):
        log(f"--- cut {label}, at {at}")
        cut = session.path(f"cut-{n}.zq")
        with open(cut, "wb") as f:
            f.write(data[:at])
        os.chmod(cut, 0o755)
        result = h.run([cut], check_rc=False, env=env, timeout=20)
        stderr = result.stderr.decode(errors="replace")
        log(f"status {result.returncode}; stderr: {stderr.strip()[:200]}")
        check(result.returncode == FAILED, f"{label}: the program ended with status "
              f"{result.returncode}, not {FAILED}")
        check("This file is damaged or incomplete." in stderr,
              f"{label}: standard error does not say the file is damaged: {stderr!r}")
        expect_nothing_written(session, label)
