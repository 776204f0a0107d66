"""The installed viewer: `zarqenta FILE` shows a branded file it is given without running it,
so a file that arrived without its run bit reads as well as one started directly."""

import os
import stat
import sys

sys.dont_write_bytecode = True  # keep the source tree clean

import harness as h  # noqa: E402
from harness import case, check, log  # noqa: E402
from windows import running_viewer  # noqa: E402


@case(timeout=120)
def case_installed_viewer(session):
    """Installed into a prefix of its own, the viewer opens a branded file of mode 0644 named
    on its command line: the document shows, the working copy is the document, and it goes
    when the window closes; the file's own program never runs."""
    prefix = session.path("prefix")
    h.run(["cmake", "--install", h.Config.build_dir, "--prefix", prefix])
    installed = os.path.join(prefix, "bin", "zarqenta")
    for part in ("share/applications/zarqenta.desktop", "share/mime/packages/zarqenta.xml",
                 "share/icons/hicolor/scalable/apps/zarqenta.svg", "share/man/man1/zarqenta.1",
                 "share/man/man1/zarqenta-brand.1", "bin/zarqenta-brand"):
        check(os.path.isfile(os.path.join(prefix, part)), f"the install has no {part}")

    def received(exe):
        # As a download arrives: readable, not executable.
        os.chmod(exe, 0o644)

    with running_viewer(session, "Received.zq", "E2E received", "received.pdf",
                        prepare=received, wrap=[installed]) as program:
        mode = stat.S_IMODE(os.stat(program.exe).st_mode)
        check(mode == 0o644, f"the branded file's mode is {mode:o}")
        running = os.readlink(f"/proc/{program.app.pid}/exe")
        log(f"the process runs {running}")
        check(os.path.samefile(running, installed),
              f"the process runs {running}, not the installed viewer")
