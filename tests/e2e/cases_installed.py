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
                 "share/man/man1/zarqenta-brand.1", "bin/zarqenta-brand",
                 "share/thumbnailers/zarqenta.thumbnailer", "bin/zarqenta-thumbnail"):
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

    # The file manager's thumbnail: the first page, its longer side the size asked, the
    # sample's blue band across its top.
    thumbnail = session.path("thumbnail.png")
    h.run([os.path.join(prefix, "bin", "zarqenta-thumbnail"), "-s", "128", program.exe,
           thumbnail])
    size = h.run(["identify", "-format", "%w %h", thumbnail]).stdout.decode().split()
    width, height = int(size[0]), int(size[1])
    log(f"the thumbnail is {width} x {height}")
    check(max(width, height) == 128, f"the thumbnail is {width} x {height}, not 128 at most")
    pixel = h.run(["convert", thumbnail, "-crop", f"1x1+{width // 2}+4", "-depth", "8",
                   "rgb:-"]).stdout
    red, green, blue = pixel[0], pixel[1], pixel[2]
    check(blue > 120 and red < 90, f"the thumbnail's top is ({red}, {green}, {blue}), not the "
          "sample's blue band")


# Named by hand in the package: dpkg-shlibdeps can't see the web engine, a module carried inside
# the viewer, nor Qt's platform plugin.
DECLARED = ["libqt6webenginecore6", "libqt6webenginewidgets6", "libqt6webenginecore6-bin",
            "qt6-qpa-plugins"]
# Found by dpkg-shlibdeps in the programs themselves.
FOUND = ["libqt6pdf6", "libqt6widgets6", "libsodium23"]


@case(timeout=240)
def case_debian_package(session):
    """The Debian package of the build: its dependencies name the web engine and the platform
    plugin as well as what the programs link, and its viewer, unpacked (in CI: installed with
    dpkg), opens a branded file without its run bit."""
    h.need_tool("cpack", "dpkg-deb", "dpkg-shlibdeps")
    out = session.path("package")
    os.makedirs(out)
    h.run(["cpack", "-G", "DEB", "--config", os.path.join(h.Config.build_dir, "CPackConfig.cmake"),
           "-B", out], timeout=180)
    debs = [f for f in os.listdir(out) if f.endswith(".deb")]
    check(len(debs) == 1, f"cpack made {debs}")
    deb = os.path.join(out, debs[0])
    depends = h.run(["dpkg-deb", "--field", deb, "Depends"]).stdout.decode()
    log(f"Depends: {depends.strip()}")
    names = {d.strip().split(" ")[0] for d in depends.split(",")}
    for name in DECLARED + FOUND:
        check(name in names, f"the package does not depend on {name}")

    installed_by_dpkg = os.environ.get("CI") == "true" and os.geteuid() == 0
    if installed_by_dpkg:
        h.run(["dpkg", "-i", deb], timeout=120)
        viewer = "/usr/bin/zarqenta"
    else:
        root = session.path("root")
        h.run(["dpkg-deb", "-x", deb, root])
        viewer = os.path.join(root, "usr", "bin", "zarqenta")
    try:
        log(f"the viewer is {viewer}")
        with running_viewer(session, "Packaged.zq", "E2E packaged", "packaged.pdf",
                            prepare=lambda exe: os.chmod(exe, 0o644), wrap=[viewer]) as program:
            running = os.readlink(f"/proc/{program.app.pid}/exe")
            check(os.path.samefile(running, viewer), f"the process runs {running}")
    finally:
        if installed_by_dpkg:
            h.run(["dpkg", "-r", "zarqenta"], timeout=120, check_rc=False)
