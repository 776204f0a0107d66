"""A portable file (--portable) on a desktop without Qt: a minimal Debian 12 holding only the
baseline a portable file relies on (portable_root.sh), made once and kept under the build
folder, the file run in it by chroot in a mount namespace of its own."""

import fcntl
import hashlib
import os
import shutil
import stat
import subprocess
import sys

sys.dont_write_bytecode = True  # keep the source tree clean

import harness as h  # noqa: E402
from harness import case, check, log  # noqa: E402
from windows import running_viewer  # noqa: E402


def baseline_root():
    """The unpacked root, made (debootstrap) and unpacked the first time; skips the case where
    it can't be made here."""
    if os.geteuid() != 0:
        raise h.CaseSkipped("debootstrap and chroot need root; the CI runs as root")
    h.need_tool("unshare", "mount", "chroot", "tar")
    folder = os.path.join(h.Config.build_dir, "tests", "e2e", "portable-root")
    tarball = folder + ".tar.gz"
    os.makedirs(os.path.dirname(folder), exist_ok=True)
    # The cases that use the root make and unpack it one at a time.
    with open(folder + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        return made_root(folder, tarball)


def made_root(folder, tarball, options=()):
    """The root of tarball unpacked in folder, the tarball made first by portable_root.sh with
    these options where it is not there; skips the case where it can't be made here."""
    made = subprocess.run(["sh", os.path.join(h.HERE, "portable_root.sh"), tarball, *options],
                          capture_output=True, timeout=1500)
    said = (made.stdout + made.stderr).decode(errors="replace").strip()
    if made.returncode == h.SKIPPED:
        raise h.CaseSkipped(said)
    check(made.returncode == 0, f"portable_root.sh failed: {said}")
    stamp = os.path.join(folder, ".unpacked")
    if not os.path.exists(stamp) or os.path.getmtime(stamp) < os.path.getmtime(tarball):
        log(f"unpacking {tarball}")
        h.run(["rm", "-rf", folder], timeout=120)
        os.makedirs(folder)
        h.run(["tar", "-C", folder, "-xzf", tarball], timeout=300)
        open(stamp, "w").close()
    return folder


def in_root(root):
    """The command that runs a program in the root: /tmp (the session's folders and the X
    server's socket), /dev (with /dev/shm, the session's runtime folder) and a /proc of its own
    bound in, in a mount namespace that goes with
    the process."""
    script = ('r=$1; shift; mount --bind /tmp "$r/tmp" && mount --rbind /dev "$r/dev" && '
              'mount -t proc proc "$r/proc" && exec "$chroot" "$r" "$@"')
    return ["env", "chroot=" + shutil.which("chroot"), "unshare", "--mount", "--propagation",
            "private", "sh", "-c", script, "sh", root]


def carried_folders(session):
    libs = os.path.join(session.cache, "zarqenta", "libs")
    return [os.path.join(libs, name) for name in os.listdir(libs)] if os.path.isdir(libs) else []


def mapped(pid):
    with open(f"/proc/{pid}/maps") as f:
        return {line.split()[-1] for line in f if "/" in line}


@case(timeout=1800)
def case_portable_without_qt(session):
    """On a Debian 12 with only the baseline (no Qt, libsodium or ICU), a --portable file shows
    its document from the libraries it carries, unpacked into the reader's cache (a folder of
    the reader's own, 0700); a second start shows it again from the same folder, unpacked once.
    No system Qt is there to be taken instead."""
    root = baseline_root()
    for lib in ("libQt6Core.so.6", "libsodium.so.23"):
        check(not os.path.exists(os.path.join(root, "usr/lib/x86_64-linux-gnu", lib)),
              f"the root holds {lib}")
    wrap = in_root(root)
    with running_viewer(session, "Portable.zq", "E2E portable", "portable.pdf", "--portable",
                        wrap=wrap) as program:
        exe = program.exe
        seen_root = os.readlink(f"/proc/{program.app.pid}/root")
        check(os.path.realpath(seen_root) == os.path.realpath(root),
              f"the viewer runs in {seen_root}, not in the baseline root")
        libraries = mapped(program.app.pid)
        qt = sorted(p for p in libraries if "libQt6" in p)
        log(f"Qt mapped from: {qt[:3]}")
        check(qt and all("/zarqenta/libs/" in p for p in qt),
              f"the viewer does not run on the carried Qt alone: {qt}")
    folders = carried_folders(session)
    check(len(folders) == 1, f"the cache holds {folders}, not one folder of carried libraries")
    first = os.stat(folders[0])
    check(stat.S_IMODE(first.st_mode) == 0o700 and first.st_uid == os.geteuid(),
          f"{folders[0]} is {stat.S_IMODE(first.st_mode):o}, owned by {first.st_uid}")

    # Again, from the cache: the same folder, not unpacked again.
    core = os.path.join(folders[0], "libQt6Core.so.6")
    unpacked = os.stat(core).st_ino
    # A file of the same bytes under another name carries the same libraries.
    with running_viewer(session, "Portable2.zq", "E2E portable", "portable.pdf", "--portable",
                        wrap=wrap) as program:
        check(program.exe != exe, "the second start is of the first file")
    check(carried_folders(session) == folders, "the second start made another folder")
    check(os.stat(core).st_ino == unpacked, "the second start unpacked the libraries again")

    # A library changed in the cache is not used: the next start unpacks them again.
    with open(core, "rb") as f:
        carried = hashlib.sha256(f.read()).hexdigest()
    with open(core, "r+b") as f:
        f.seek(4096)
        f.write(b"\xcc" * 64)
    with running_viewer(session, "Portable3.zq", "E2E portable", "portable.pdf", "--portable",
                        wrap=wrap):
        pass
    with open(core, "rb") as f:
        check(hashlib.sha256(f.read()).hexdigest() == carried,
              "the changed library was used, not unpacked again")

    # The cache's folder replaced by a link: refused, nothing loaded through it.
    libs = os.path.dirname(folders[0])
    os.rename(libs, libs + "-elsewhere")
    os.symlink(libs + "-elsewhere", libs)
    exe = session.brand("Portable4.zq", "--caption", "E2E portable", "--working-name",
                        "portable.pdf", "--portable")
    # No display: the words go to standard error alone, with no window that waits for the reader.
    quiet = {k: v for k, v in session.env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    result = h.run([*wrap, exe], check_rc=False, env=quiet, timeout=60)
    rc, stderr = result.returncode, result.stderr.decode(errors="replace")
    log(f"status {rc}; stderr: {stderr.strip()[:300]}")
    check(rc == 1, f"the program ended with status {rc}, not 1, with its cache a link")
    check(libs in stderr and "link" in stderr, "standard error does not name the linked folder")
    check("libraries it carries" in stderr and "apt install" not in stderr,
          "standard error does not say the file's own libraries can't be used")


@case(timeout=180)
def case_portable_splash(session):
    """Where the system has QtWebEngine (this machine), a portable file's splash page shows in
    the web process on the system's own Qt, while the viewer runs on the Qt its file carries and
    never loads a web engine itself; Continue leads to the document. In the baseline root, which
    has no web engine, the same file goes straight to its document."""
    from cases_splash import (SPLASH_SIZE, page_area, page_shown, press_continue,  # noqa: E402
                              web_process_of)
    from windows import bundled_splash  # noqa: E402
    caption, working = "E2E portable splash", "portable-splash.pdf"
    options = [*bundled_splash(*SPLASH_SIZE), "--portable"]
    with running_viewer(session, "PortableSplash", caption, working, *options,
                        opens=False) as program:
        app = program.app
        splash = app.wait_window(caption)
        image, _, _ = h.wait_for("the splash page to be shown",
                                 lambda: page_shown(splash, page_area()), timeout=30,
                                 interval=0.3)
        session.shot(splash, "splash")
        web = web_process_of(app)
        viewer_libraries, web_libraries = mapped(app.pid), mapped(web)
        viewer_qt = sorted(p for p in viewer_libraries if "libQt6" in p)
        web_qt = sorted(p for p in web_libraries if "libQt6" in p)
        log(f"viewer: {len(viewer_qt)} Qt libraries; web process: {web_qt[:2]}")
        check(viewer_qt and all("/zarqenta/libs/" in p for p in viewer_qt),
              f"the viewer does not run on the carried Qt alone: {viewer_qt}")
        check(not any("WebEngine" in p for p in viewer_libraries),
              "the viewer loaded a web engine into its own process")
        check(any("libQt6WebEngineCore" in p for p in web_qt) and
              not any("/zarqenta/libs/" in p for p in web_qt),
              f"the web process does not run on the system's Qt alone: {web_qt}")
        with open(f"/proc/{web}/environ", "rb") as f:
            environment = f.read().split(b"\0")
        given = [e for e in environment if e.startswith(b"QT_") and b"/zarqenta/libs/" in e]
        check(not given, f"the web process was started with the carried plugins: {given}")
        press_continue(splash, image, SPLASH_SIZE)
        window = h.wait_for("the viewer instead of the splash window",
                            lambda: next(iter(app.windows(f"^{caption}$")), None)
                            if splash not in app.windows() else None)
        program.open_viewer("viewer-after-splash", window)

    root = baseline_root()
    with running_viewer(session, "PortableSplash2", caption, working, *options,
                        wrap=in_root(root)) as program:
        check(not any("WebEngine" in p for p in mapped(program.app.pid)),
              "the viewer loaded a web engine into its own process")
