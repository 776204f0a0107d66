"""The cases of the working copy: whose it is when two files bear the same working name, where
it goes when the runtime folder is full, and how it goes when the program is ended from outside
(a signal, kill -9) or the copy is deleted under the running viewer."""

import contextlib
import copy
import os
import shutil
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # keep the source tree clean

import documents  # noqa: E402
import harness as h  # noqa: E402
import images  # noqa: E402
import xwindows  # noqa: E402
from processes import signal_name  # noqa: E402
from harness import CaseSkipped, case, check, log  # noqa: E402
from windows import (DAMAGED, EXIT_ADDRESS, FAILED, Program, brand_sample,  # noqa: E402
                     expect_failure_box, expect_no_address_opened, expect_no_working_copy, expect_working_copy, identity_of, next_window,
                     running_viewer)


# Every signal that ends a process and can be caught: those the viewer takes always (TERM, INT,
# HUP), then the others, which end it with a core where cores are allowed, or without one, and
# the real-time signals, which end a process too.
SIGNALS = [signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGQUIT, signal.SIGABRT,
           signal.SIGUSR1, signal.SIGUSR2, signal.SIGPIPE, signal.SIGALRM, signal.SIGILL,
           signal.SIGTRAP, signal.SIGBUS, signal.SIGFPE, signal.SIGSEGV, signal.SIGVTALRM,
           signal.SIGPROF, signal.SIGXCPU, signal.SIGXFSZ, signal.SIGSYS, signal.SIGSTKFLT,
           signal.SIGIO, signal.SIGPWR, signal.SIGRTMIN, signal.SIGRTMIN + 5, signal.SIGRTMAX]


# The program started with cores allowed as far as the hard limit goes, in a folder of its own
# ($1), where a core_pattern of a plain name puts a core.
CORES_ALLOWED = ["sh", "-c", '{ ulimit -c unlimited 2>/dev/null || ulimit -c "$(ulimit -H -c)"; } '
                 '&& cd "$1" && exec "$2"', "sh"]


def core_pattern():
    try:
        with open("/proc/sys/kernel/core_pattern") as f:
            return f.read().strip()
    except OSError:
        return None


@case(timeout=300)
def case_signals(session):
    """Each signal that ends a process while the viewer is open (the table above): the program
    ends as the signal ends it, with its working copy deleted and its exit address not opened,
    and no core of it is written though its limit allows cores (unlimited where the hard limit
    lets it)."""
    pattern = core_pattern()
    # Only a plain name puts the core in the folder the process works in, where it is looked for.
    in_folder = bool(pattern) and not pattern.startswith("|") and "/" not in pattern
    caption, working = "E2E signal", "e2e-signal.pdf"
    exe = brand_sample(session, "Signal", caption, working, "--exit-url", EXIT_ADDRESS)
    for sig in SIGNALS:
        name = signal_name(sig)
        log(f"--- {name}")
        folder = session.path(f"works-{name.lower().replace('+', '-')}")
        os.makedirs(folder)
        app = session.start(exe, wrap=[*CORES_ALLOWED, folder])
        program = Program(session, exe, app, caption, working, where=name)
        program.open_viewer(f"before-{name.lower()}")
        program.app.signal(sig)
        rc = program.app.wait_exit(10)
        # Ended by the signal itself, or by an exit that reports it the way a shell does.
        check(rc in (-sig, 128 + sig), f"{name}: the program ended with status {rc}, not by "
              "the signal")
        check(not os.path.exists(program.copy), f"{name}: the working copy is still there")
        expect_no_working_copy(session, name)
        # The time limit around the program (timeout) says so when the system wrote a core of
        # it, wherever the core went.
        check("dumped core" not in program.app.stderr(), f"{name}: a core was written")
        if in_folder:
            left = os.listdir(folder)
            check(not left, f"{name}: the program left {left} in the folder it worked in")
    expect_no_address_opened(session)
    if not in_folder:
        raise CaseSkipped(f"core_pattern is {pattern!r}: cores do not go to the folder a process "
                          "works in, so no folder was looked at for a core (only the time "
                          "limit's report that one was written)")


def killed(session, exe, caption, working, label):
    """Starts exe, waits for its viewer and kills it (SIGKILL): gives the copy it left."""
    program = Program(session, exe, session.start(exe), caption, working, where=label)
    program.open_viewer(label)
    program.app.signal(signal.SIGKILL)
    rc = program.app.wait_exit(10)
    check(rc == -signal.SIGKILL, f"{label}: the program ended with status {rc} after kill -9")
    check(os.path.isfile(program.copy), f"{label}: nothing was left behind for a later start "
          "to clear")
    return program.copy


def opens_at_once(session, exe, caption, working, label):
    """A Program of exe whose first window is its viewer (no message before it)."""
    program = Program(session, exe, session.start(exe), caption, working, where=label)
    title, window = next_window(program.app, [caption, "Zarqenta"], label)
    if title != caption:
        text = images.read_text(session.shot(window, f"{label}-message"))
        raise h.CaseFailure(f"{label}: a message instead of the viewer: {text!r}")
    program.open_viewer(label, window)
    return program


@case(timeout=120)
def case_killed(session):
    """After kill -9 the working copy stays behind: the next start of any branded file clears
    it away, and the next start of the same file opens at once."""
    first = ("E2E killed first", "e2e-killed-first.pdf")
    second = ("E2E killed second", "e2e-killed-second.pdf")
    first_exe = brand_sample(session, "KilledFirst", *first)
    second_exe = brand_sample(session, "KilledSecond", *second)

    left = killed(session, first_exe, *first, "first-killed")
    with opens_at_once(session, second_exe, *second, "another-file") as other:
        check(not os.path.exists(left), f"the copy the killed run left ({left}) is still "
              "there after another file started")
        check(session.working_files() == [other.copy],
              f"the working folders hold {session.working_files()}")

    left = killed(session, second_exe, *second, "second-killed")
    with opens_at_once(session, second_exe, *second, "same-file-again") as again:
        check(again.copy == left, f"the copy went to {again.copy}, the killed run's to {left}")
        check(session.working_files() == [again.copy],
              f"the working folders hold {session.working_files()}")


@case(timeout=120)
def case_same_working_name(session):
    """Two different files whose working copies bear the same name, open at once: each shows
    its own document from a copy in a folder of its own, and closing one deletes only its
    copy."""
    name = "same-name.pdf"
    other_document = documents.write(session, "other.pdf", documents.text_pdf(
        [["Another document", "with a page of its own"]]))
    with running_viewer(session, "SameNameOther", "E2E same name other", name,
                        document=other_document, first_page="other") as other:
        with running_viewer(session, "SameNameSample", "E2E same name sample", name,
                            first_page="sample") as sample:
            log(f"copies: {sample.copy} and {other.copy}")
            check(identity_of(sample.copy) != identity_of(other.copy),
                  f"two different files share the identity {identity_of(sample.copy)}")
            images.expect_text(sample.page, "sample document", "the sample's viewer")
            images.expect_text(other.page, "Another document", "the other file's viewer")
            expect_working_copy(other.copy, other_document)
        # The sample's viewer has closed, and its copy is gone (checked on leaving it).
        check(other.app.running(), "the other viewer ended with the first")
        expect_working_copy(other.copy, other_document)
        check(session.working_files() == [other.copy],
              f"the working folders hold {session.working_files()}")
        still = other.viewer.settled("other-after", lambda area: True)
        check(still.same_view(other.page) > 0.95, "the other viewer's page changed")


@case(timeout=60)
def case_deleted_working_copy(session):
    """The working copy deleted while the viewer is open: closing is a normal close, without a
    message, and hands the exit address to the desktop."""
    with running_viewer(session, "Deleted", "E2E deleted", "e2e-deleted.pdf",
                        "--exit-url", EXIT_ADDRESS) as program:
        os.remove(program.copy)
        log(f"deleted {program.copy}")
    h.wait_for("the desktop handler to be called", session.xdg_open_calls, timeout=10)
    check(session.xdg_open_calls() == [[EXIT_ADDRESS]],
          f"the desktop handler got {session.xdg_open_calls()}")


@contextlib.contextmanager
def small_folder(session, folder, size):
    """A tmpfs of size (mount's size=) mounted on folder while the block runs; the session's
    programs are ended before it goes."""
    h.need_tool("mount", "umount")
    h.run(["mount", "-t", "tmpfs", "-o", f"size={size},mode=0700", "tmpfs", folder])
    log(f"mounted a tmpfs of {size} on {folder}")
    try:
        yield
    finally:
        for app in session.apps:
            app.stop()
        if h.run(["umount", folder], check_rc=False).returncode != 0:
            h.run(["umount", "-l", folder], check_rc=False)


@case(timeout=120)
def case_full_runtime_folder(session):
    """A runtime folder with no room for the document: its working copy goes to the identity
    folder in the cache folder instead, and the document shows."""
    if os.geteuid() != 0:
        raise CaseSkipped("mounting a small runtime folder (tmpfs) needs root; the CI runs as "
                          "root")
    document = documents.write(session, "large.pdf", documents.text_pdf(
        [["A large document", "that fills a page"]], padding=2 * 1024 * 1024))
    runtime_root, cache_root = session.working_roots()
    with small_folder(session, session.runtime, "1m"):
        room = shutil.disk_usage(session.runtime).free
        check(room < os.path.getsize(document), f"the runtime folder has {room} bytes free")
        with running_viewer(session, "Large", "E2E large", "large.pdf",
                            document=document) as program:
            log(f"the copy is {program.copy}")
            check(os.path.dirname(os.path.dirname(program.copy)) == cache_root,
                  f"the copy is {program.copy}, not in an identity folder of {cache_root}")
            images.expect_text(program.page, "A large document", "the large document's viewer")
            in_runtime = [f for f in session.working_files() if f.startswith(runtime_root)]
            check(not in_runtime, f"the runtime folder holds {in_runtime}")


DISK_FULL = ("There is not enough free space to open this document. Free some space on your disk "
             "and start the file again.")
DISK_FULL_NUMBER = 61


@case(timeout=120)
def case_copy_cut_short(session):
    """The working copy can't be written to its end (the file may grow no further part-way, as
    on a full disk): whatever is shown by then, the reader is told the disk is full, and after
    OK the program ends with the status of a failure, leaving no copy and opening no exit
    address."""
    document = documents.write(session, "cut-short.pdf", documents.text_pdf(
        [["A document", "whose copy is cut short"]], padding=48 * 1024 * 1024))
    # Files the program writes may grow to 32 MiB: room for the viewer module the launcher
    # writes to memory (17 MB in a debug build), not for the 48 MiB copy. The signal for more is
    # ignored, so the write fails instead, as on a full disk.
    wrap = ["bash", "-c", 'trap "" XFSZ; ulimit -f 32768; exec "$0"']
    with running_viewer(session, "CutShort", "E2E cut short", "cut-short.pdf",
                        "--exit-url", EXIT_ADDRESS, opens=False, document=document,
                        wrap=wrap) as program:
        box = program.app.wait_window("Zarqenta")
        expect_failure_box(session, box, DISK_FULL, "copy-cut-short", DISK_FULL_NUMBER)
        xwindows.key(box, "Return")
        rc = program.app.wait_exit(10)
        check(rc == FAILED, f"the program ended with status {rc}, not {FAILED}")
        expect_no_working_copy(session, "after the copy was cut short")
        program.refused = True
    expect_no_address_opened(session)


# The first page's text of a signed file, and the same number of letters put in its place after
# signing: the document stays a sound PDF, only no longer the one signed.
SIGNED_TEXT, EDITED_TEXT = b"Genuine first page", b"Tampered page text"


def shots_until_message(app, label, timeout=60):
    """Screenshots of every window of the program, one after another, until its message box
    shows; returns them (window name, image) and the box."""
    shots = []
    deadline = time.monotonic() + timeout
    while True:
        check(time.monotonic() < deadline, f"{label}: no message within {timeout} s")
        check(app.running(), f"{label}: the program ended with no message")
        for window in app.windows():
            name = xwindows.window_name(window)
            try:
                shots.append((name, images.Image.of_window(window)))
            except RuntimeError:
                continue  # gone (or hidden) between the listing and the screenshot
            if name == "Zarqenta":
                return shots, window


@case(timeout=420)
def case_edited_first_page(session):
    """A signed file whose first page was edited after signing, a text for one of the same
    length, never shows the edited page: every screenshot of the program's windows from its
    start to the damaged-file message is read, and none holds the edited text; then the same
    with the program and a busy loop on one processor core. The sound file shows its text, read
    the same way; after OK the program ends with the status of a failure, leaving no copy."""
    h.need_tool("taskset")
    key = session.path("publisher.key")
    result = h.run([h.Config.brand, "keygen", "--output", key, "--quiet"], check_rc=False)
    check(result.returncode == 0, f"keygen failed: {result.stderr.decode().strip()}")
    # Large enough that the copy's whole digest comes well after the first page.
    document = documents.write(session, "signed.pdf", documents.text_pdf(
        [[SIGNED_TEXT.decode(), "of a signed file"], ["Page two"]], padding=96 * 1024 * 1024))
    with running_viewer(session, "Sound", "E2E signed", "signed.pdf", "--sign", key,
                        document=document) as program:
        images.expect_text(program.page, SIGNED_TEXT.decode(), "the sound signed file")
    core = str(max(os.sched_getaffinity(0)))
    for n, busy in enumerate((False, True)):
        label = "on a busy core" if busy else "alone"
        log(f"--- {label}")
        exe = brand_sample(session, f"Edited{n}", "E2E edited", f"edited-{n}.pdf", "--sign", key,
                           document=document)
        with open(exe, "rb") as f:
            data = f.read()
        check(data.count(SIGNED_TEXT) == 1, "the page's text is not in the file once")
        with open(exe, "wb") as f:
            f.write(data.replace(SIGNED_TEXT, EDITED_TEXT))
        loop = None
        if busy:
            loop = subprocess.Popen(["taskset", "-c", core, "sh", "-c", "while :; do :; done"])
        try:
            app = session.start(exe, wrap=["taskset", "-c", core] if busy else ())
            shots, box = shots_until_message(app, label)
            expect_failure_box(session, box, DAMAGED, f"edited-{n}", 321)
            xwindows.key(box, "Return")
            rc = app.wait_exit(10)
            check(rc == FAILED, f"{label}: the program ended with status {rc}, not {FAILED}")
        finally:
            if loop:
                loop.kill()
                loop.wait()
        expect_no_working_copy(session, f"edited, {label}")
        seen = set()
        for name, image in shots:
            if image.data in seen:
                continue
            seen.add(image.data)
            text = images.read_text(image)
            check(not images.text_contains(text, EDITED_TEXT.decode()),
                  f"{label}: the edited page was shown in {name!r}: {text!r}")
        log(f"{label}: {len(shots)} screenshots, {len(seen)} different, none with the edit")


SESSION_PASSWORD = "Two Sessions 5"
# (label, the first session's runtime folder, the second's): "own" a folder of the session's
# own, "none" no XDG_RUNTIME_DIR at all (the decrypted copy then goes to /dev/shm/zarqenta-<uid>/).
TWO_SESSIONS = [
    ("two runtime folders", "own", "own"),
    ("the first without a runtime folder", "none", "own"),
    ("the second without a runtime folder", "own", "none"),
]


def session_of(session, n, runtime):
    """Another login of the case's user: the same home, its own runtime folder or none. What
    it starts is ended with the case's session."""
    other = copy.copy(session)
    other.env = dict(session.env)
    roots = [os.path.join(session.cache, "zarqenta")]
    if runtime == "none":
        del other.env["XDG_RUNTIME_DIR"]
        roots.insert(0, f"/dev/shm/zarqenta-{os.getuid()}")
    else:
        folder = os.path.join(session.runtime, f"login{n}")
        os.mkdir(folder, 0o700)
        other.env["XDG_RUNTIME_DIR"] = folder
        roots.insert(0, os.path.join(folder, "zarqenta"))
    other.working_roots = lambda: roots
    return other


def open_encrypted(login, exe, caption, working, label):
    """Starts exe in the login, answers its password prompt, and waits for its viewer."""
    program = Program(login, exe, login.start(exe), caption, working, where=label)
    prompt = program.app.wait_window("Password Required")
    xwindows.type_text(prompt, SESSION_PASSWORD)
    xwindows.key(prompt, "Return")
    program.open_viewer(label)
    return program


@case(timeout=300)
def case_two_sessions(session):
    """Two logins of one user (two runtime folders, or one and none), each with an encrypted
    file open: the second start clears nothing the first holds, and the first still reads its
    document (it goes to its last page once the second, which covers it, has closed) with its
    copy whole; each copy goes at its close."""
    h.need_tool("xdotool")
    password = session.path("password.txt")
    with open(password, "w") as f:
        f.write(SESSION_PASSWORD + "\n")
    for n, (label, first_runtime, second_runtime) in enumerate(TWO_SESSIONS):
        log(f"--- {label}")
        exes = [brand_sample(session, f"Login{n}-{i}", f"E2E login {n} {i}", "e2e-login.pdf",
                             "--password-file", password) for i in (1, 2)]
        first_login = session_of(session, 2 * n, first_runtime)
        second_login = session_of(session, 2 * n + 1, second_runtime)
        with open_encrypted(first_login, exes[0], f"E2E login {n} 1", "e2e-login.pdf",
                            f"{label}, first") as first:
            held = first.copy
            with open_encrypted(second_login, exes[1], f"E2E login {n} 2", "e2e-login.pdf",
                                f"{label}, second") as second:
                check(second.copy != held, f"{label}: both hold {held}")
                check(first.app.running(), f"{label}: the first viewer ended")
                expect_working_copy(held, h.Config.sample)
                check(first_login.held_copy(first.app.pid, "e2e-login.pdf") == held,
                      f"{label}: the first viewer no longer holds its copy")
            # Its window uncovered once the second has closed: it reads on from its copy.
            expect_working_copy(held, h.Config.sample)
            first.viewer.step(f"login-{n}-first-reads", lambda: first.viewer.key("End"))
