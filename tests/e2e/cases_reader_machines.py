"""Readers' machines: a minimal Debian 12 where a plain file opens once exactly the packages its
message names are installed, a splash page where the web engine can't run, and a file made here
on Debian 13 (Qt 6.8). The roots are made by portable_root.sh and kept under the build folder as
tarballs, each run in by chroot in a mount namespace of its own (cases_portable.in_root)."""

import fcntl
import hashlib
import os
import re
import sys

sys.dont_write_bytecode = True  # keep the source tree clean

import harness as h  # noqa: E402
from harness import case, check, log  # noqa: E402
from windows import (EXIT_ADDRESS, VIEWER_CLIENT, Program, Viewer, bundled_splash,  # noqa: E402
                     next_window, px, running_viewer, shows_page)

# A Debian package's name (Debian Policy 5.6.1).
PACKAGE_NAME = re.compile(r"^[a-z0-9][a-z0-9+.-]+$")

# What a reader of Debian 13 installs for a plain file with a splash page (the viewer's own
# libsodium is linked in).
DEBIAN_13_PACKAGES = ("libqt6pdf6", "libqt6widgets6", "libqt6printsupport6", "qt6-qpa-plugins",
                      "libqt6webenginewidgets6", "fonts-dejavu-core")

SYSTEM_LIBRARIES = ("usr/lib/", "lib/")


def root_named(name, *options):
    """The root kept as NAME.tar.gz under the build folder, made by portable_root.sh with these
    options the first time, unpacked beside it; skips the case where it can't be made here."""
    from cases_portable import made_root  # noqa: E402
    if os.geteuid() != 0:
        raise h.CaseSkipped("debootstrap, apt-get in a root and chroot need root; the CI runs "
                            "as root")
    h.need_tool("unshare", "mount", "chroot", "tar")
    folder = os.path.join(h.Config.build_dir, "tests", "e2e", name)
    os.makedirs(os.path.dirname(folder), exist_ok=True)
    with open(folder + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        return made_root(folder, folder + ".tar.gz", options)


def root_with(base_name, packages):
    """The root BASE_NAME with the packages installed (apt-get install --no-install-recommends
    from Debian's registry), kept as a tarball of its own named by the package list. One made
    before the base was made again is made again."""
    key = hashlib.sha256(" ".join(sorted(packages)).encode()).hexdigest()[:12]
    name = f"{base_name}-with-{key}"
    base = os.path.join(h.Config.build_dir, "tests", "e2e", base_name + ".tar.gz")
    tarball = os.path.join(h.Config.build_dir, "tests", "e2e", name + ".tar.gz")
    if os.path.exists(tarball) and os.path.getmtime(tarball) < os.path.getmtime(base):
        os.remove(tarball)
    log(f"{name}: {base_name} with {' '.join(packages)}")
    return root_named(name, "--from", base, *packages)


def mapped_qt(pid):
    """The Qt libraries the process has mapped, by path."""
    from cases_portable import mapped  # noqa: E402
    return sorted(p for p in mapped(pid) if "libQt6" in p)


def expect_system_qt(program, root, version=None):
    """The viewer runs in the root on the root's own Qt (of this version, given one), none of it
    unpacked from the file."""
    pid = program.app.pid
    seen = os.readlink(f"/proc/{pid}/root")
    check(os.path.realpath(seen) == os.path.realpath(root), f"the viewer runs in {seen}")
    # The maps name each file as the system outside the root sees it.
    system = tuple(os.path.join(os.path.realpath(root), folder) for folder in SYSTEM_LIBRARIES)
    qt = mapped_qt(pid)
    log(f"Qt mapped from: {[os.path.relpath(p, root) for p in qt[:3]]}")
    check(qt and all(p.startswith(system) and "/zarqenta/" not in p for p in qt),
          f"the viewer does not run on the root's own Qt: {qt}")
    if version:
        core = [os.path.basename(p) for p in qt if "libQt6Core.so" in p]
        check(core and core[0].startswith(f"libQt6Core.so.{version}."),
              f"the root's Qt Core is {core}, not {version}")


def install_command(stderr):
    """The packages of the message's "sudo apt install ..." line."""
    lines = [line.strip() for line in stderr.splitlines() if "sudo apt install" in line]
    check(len(lines) == 1, f"the message has {len(lines)} apt lines: {stderr[:800]!r}")
    packages = lines[0].split("sudo apt install", 1)[1].split()
    check(packages and all(PACKAGE_NAME.match(p) for p in packages),
          f"the apt line names no packages, or not packages: {lines[0]!r}")
    return packages


def viewer_or_message(app, caption, where):
    """The viewer window, once shown; the launcher's message (a window titled Zarqenta) in its
    place fails the case with what it says."""
    title, window = next_window(app, [caption, "Zarqenta"], where, timeout=60)
    if title == "Zarqenta":
        raise h.CaseFailure(f"{where}: the program told the reader instead of opening: "
                            f"{app.stderr()[-1500:]}")
    return window


@case(timeout=1800)
def case_reader_machine_installs_what_it_is_told(session):
    """On a Debian 12 with a desktop's baseline and no Qt, a plain file (not portable) tells the
    reader which packages to install (on standard error, with no X display in the root); with
    exactly those installed from Debian's registry, and nothing else, the same file shows its
    page on the system's Qt."""
    from cases_portable import baseline_root, in_root  # noqa: E402
    base = baseline_root()
    caption, working = "E2E reader machine", "reader-machine.pdf"
    exe = session.brand("ReaderMachine", "--caption", caption, "--working-name", working)
    quiet = {k: v for k, v in session.env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    told = h.run([*in_root(base), exe], check_rc=False, env=quiet, timeout=60)
    stderr = told.stderr.decode(errors="replace")
    log(f"status {told.returncode}; stderr: {stderr.strip()[:600]}")
    check(told.returncode == 1, f"the program ended with status {told.returncode}, not 1")
    check("portable file" in stderr, "the message does not name the portable file")
    packages = install_command(stderr)
    log(f"told to install: {' '.join(packages)}")

    root = root_with("portable-root", packages)
    app = session.start(exe, wrap=in_root(root))
    with Program(session, exe, app, caption, working) as program:
        window = viewer_or_message(app, caption, "with the packages installed")
        viewer = program.open_viewer("installed", window)
        check(shows_page(viewer.pdf_area(viewer.shot("page"))), "the page shows no ink")
        expect_system_qt(program, root)


@case(timeout=180)
def case_splash_without_web_engine(session):
    """A file with a splash page, started where the web engine's library can't be loaded (an
    empty file over the system's libQt6WebEngineCore, in a mount namespace of the run's own):
    the viewer shows the document with the one-line note that the welcome page can't be shown
    on this computer; closed, it ends with status 0 and hands the exit address to the desktop."""
    from cases_reader import read_overlay  # noqa: E402
    from cases_splash import expect_no_processes_left  # noqa: E402
    if os.geteuid() != 0:
        raise h.CaseSkipped("hiding a library in a mount namespace needs root; the CI runs as "
                            "root")
    h.need_tool("unshare", "mount")
    engine = os.path.realpath("/lib/x86_64-linux-gnu/libQt6WebEngineCore.so.6")
    check(os.path.isfile(engine), f"no QtWebEngine at {engine}")
    caption, working = "E2E no web engine", "no-web-engine.pdf"
    exe = session.brand("NoWebEngine", "--caption", caption, "--working-name", working,
                        "--exit-url", EXIT_ADDRESS, *bundled_splash(640, 480))
    hide = ["unshare", "--mount", "--propagation", "private", "sh", "-c",
            'mount --bind /dev/null "$1" && shift && exec "$@"', "sh", engine]
    app = session.start(exe, wrap=hide)
    viewer_size = (px(VIEWER_CLIENT[0]), px(VIEWER_CLIENT[1]))

    def viewer_window():
        if not app.running():
            raise h.CaseFailure(f"the program ended ({app.popen.returncode}) before its viewer "
                                f"showed; stderr:\n{app.stderr()}")
        for window in app.windows(f"^{re.escape(caption)}$"):
            if Viewer(session, app, window, caption).client() == viewer_size:
                return window
        return None
    window = h.wait_for("the viewer in place of the splash window", viewer_window, timeout=60)
    with Program(session, exe, app, caption, working) as program:
        viewer = Viewer(session, app, window, caption)
        note = read_overlay(viewer, "welcome page can't be shown on this computer", timeout=2.5,
                            width=900)
        log(f"the note reads {note!r}")
        program.open_viewer("document", window)
        check(app.windows() == [window], f"the program shows more than its viewer: "
              f"{app.windows()}")
        # The web process that could not show the page, and anything it started, are gone.
        expect_no_processes_left(app, "with the document shown")
    h.wait_for("the exit address to reach the desktop", session.xdg_open_calls, timeout=10)
    check(session.xdg_open_calls() == [[EXIT_ADDRESS]],
          f"the desktop handler got {session.xdg_open_calls()}")


@case(timeout=2400)
def case_reader_machine_debian_13(session):
    """A file made here opens on Debian 13 (Qt 6.8) with that release's packages: a plain file
    shows its page on that Qt, its internal link lands on its page and its web link reaches the
    desktop; a file with a splash page (carried in it) shows the page, and Continue leads to the
    document. Downloads a few hundred MB once: run only with ZQ_E2E_OTHER_RELEASES=1."""
    if os.environ.get("ZQ_E2E_OTHER_RELEASES") != "1":
        raise h.CaseSkipped("Debian 13's root is a download of a few hundred MB: set "
                            "ZQ_E2E_OTHER_RELEASES=1 to run it")
    from cases_portable import in_root  # noqa: E402
    from cases_reader import (expect_shown, line_point, overlay_text, read_overlay,  # noqa: E402
                              reader_document)
    from cases_splash import SPLASH_SIZE, page_area, page_shown, press_continue  # noqa: E402
    import documents as d  # noqa: E402
    import xwindows  # noqa: E402
    root_named("trixie-root", "--release", "trixie")
    root = root_with("trixie-root", DEBIAN_13_PACKAGES)
    wrap = in_root(root)

    document = reader_document(session)
    caption, working = "E2E Debian 13", "debian-13.pdf"
    exe = session.brand("Debian13", "--caption", caption, "--working-name", working,
                        document=document)
    app = session.start(exe, wrap=wrap)
    with Program(session, exe, app, caption, working, document=document) as program:
        window = viewer_or_message(app, caption, "on Debian 13")
        viewer = program.open_viewer("debian-13", window)
        expect_system_qt(program, root, "6.8")
        target = d.READER_INTERNAL_TARGET
        xwindows.click(viewer.window, *line_point(viewer, 1))
        read_overlay(viewer, overlay_text(target))
        expect_shown(viewer, "internal-link", target)
        expect_shown(viewer, "home", 1, lambda: viewer.key("Home"))
        xwindows.click(viewer.window, *line_point(viewer, 2))
        h.wait_for("the web link to reach the desktop", session.xdg_open_calls, timeout=10)
        check(session.xdg_open_calls() == [[d.READER_WEB_ADDRESS]],
              f"the web link reached the desktop as {session.xdg_open_calls()}")

    caption = "E2E Debian 13 splash"
    with running_viewer(session, "Debian13Splash", caption, "debian-13-splash.pdf",
                        *bundled_splash(*SPLASH_SIZE), opens=False, wrap=wrap) as program:
        splash = viewer_or_message(program.app, caption, "the splash on Debian 13")
        image, _, _ = h.wait_for("the splash page to be shown",
                                 lambda: page_shown(splash, page_area()), timeout=60,
                                 interval=0.3)
        session.shot(splash, "splash")
        press_continue(splash, image, SPLASH_SIZE)
        window = h.wait_for("the viewer instead of the splash window",
                            lambda: next(iter(program.app.windows(f"^{caption}$")), None)
                            if splash not in program.app.windows() else None)
        program.open_viewer("after-splash", window)
        expect_system_qt(program, root, "6.8")
