"""The installed viewer: `zarqenta FILE` shows a branded file it is given without running it,
so a file that arrived without its run bit reads as well as one started directly."""

import os
import re
import stat
import subprocess
import sys

sys.dont_write_bytecode = True  # keep the source tree clean

import harness as h  # noqa: E402
import xwindows as xw  # noqa: E402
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
                 "share/thumbnailers/zarqenta.thumbnailer", "bin/zarqenta-thumbnail",
                 "bin/zarqenta-publisher", "share/applications/zarqenta-publisher.desktop",
                 "share/man/man1/zarqenta-publisher.1"):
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


# Named by hand in the package besides the modules' libraries: the web engine's helper process
# and Qt's platform plugin, which are found at run time.
DECLARED = ["libqt6webenginecore6-bin", "qt6-qpa-plugins"]
# The modules carried inside the viewer, whose libraries dpkg-shlibdeps can't see.
MODULES = ["zarqenta-viewer.so", "zarqenta-web.so"]


def module_packages(module):
    """The Debian packages of the libraries a module needs, as dpkg knows them here."""
    dynamic = h.run(["readelf", "-d", module]).stdout.decode()
    packages = set()
    for soname in re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic):
        for folder in ("/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu"):
            found = h.run(["dpkg", "-S", os.path.join(folder, soname)], check_rc=False)
            if found.returncode == 0:
                packages.add(found.stdout.decode().split(":")[0])
                break
        else:
            raise h.CaseFailure(f"no package holds {soname}, which {module} needs")
    return packages


@case(timeout=240)
def case_debian_package(session):
    """The Debian package of the build: its dependencies name the web engine and the platform
    plugin as well as what the programs link, and its viewer, unpacked (in CI: installed with
    dpkg), opens a branded file without its run bit."""
    h.need_tool("cpack", "dpkg-deb", "dpkg-shlibdeps", "readelf")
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
    for name in DECLARED:
        check(name in names, f"the package does not depend on {name}")
    for module in MODULES:
        path = os.path.join(h.Config.build_dir, "src", "platform", "desktop", module)
        needed = module_packages(path)
        log(f"{module} needs {sorted(needed)}")
        check(needed, f"no library of {module} was found")
        missing = sorted(needed - names)
        check(not missing, f"the package does not depend on {missing}, which {module} needs")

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


MISSING_QT = "this computer lacks libraries the Zarqenta viewer needs"


@case(timeout=90)
def case_without_qt(session):
    """On a machine without Qt Widgets (hidden behind an empty file in a mount namespace of the
    run's own), a branded executable says exactly which package to install: in a window of its
    own on the X display, closed by Return or by its OK button, and on standard error; with no X
    display it can reach, through the first dialog tool it finds (a stand-in zenity here). It
    ends with status 1 and writes nothing."""
    if os.geteuid() != 0:
        raise h.CaseSkipped("hiding a library in a mount namespace needs root; the CI runs as "
                            "root")
    h.need_tool("unshare", "mount", "xdotool")
    exe = session.brand("NoQt", "--caption", "E2E no Qt")
    widgets = os.path.realpath("/lib/x86_64-linux-gnu/libQt6Widgets.so.6")
    check(os.path.isfile(widgets), f"no Qt Widgets at {widgets}")
    tools = session.path("tools")
    os.makedirs(tools)
    received = session.path("zenity-arguments")
    with open(os.path.join(tools, "zenity"), "w") as f:
        f.write(f'#!/bin/sh\nprintf "%s\\n" "$@" > "{received}"\n')
    os.chmod(os.path.join(tools, "zenity"), 0o755)
    script = 'mount --bind /dev/null "$1" && exec "$2"'
    command = ["unshare", "--mount", "--propagation", "private", "sh", "-c", script, "sh",
               widgets, exe]

    def told(stderr):
        check(MISSING_QT in stderr, "standard error does not say what is missing")
        check("sudo apt install libqt6widgets6\n" in stderr,
              f"standard error does not name exactly libqt6widgets6: {stderr[:600]!r}")
        check("portable file" in stderr, "standard error does not name the portable file")

    # The launcher's own window, closed by Return, then by its OK button.
    display = session.env.get("DISPLAY")
    if display:
        for close in ("Return", "OK"):
            env = dict(session.env, PATH=tools + ":" + session.env["PATH"])
            program = subprocess.Popen(command, env=env, stdout=subprocess.PIPE,
                                       stderr=subprocess.PIPE)
            try:
                window = h.wait_for("the launcher's message window",
                                    lambda: xw.visible_windows("^Zarqenta$"), timeout=20)[0]
                if close == "Return":
                    xw.key(window, "Return")
                else:
                    size = xw.geometry(window)
                    # The button is centred at the foot of the window, 28 pixels high.
                    xw.click(window, size["WIDTH"] // 2, size["HEIGHT"] - 16 - 14)
                _, stderr = program.communicate(timeout=20)
            finally:
                if program.poll() is None:
                    program.kill()
                    program.wait()
            log(f"closed by {close}: status {program.returncode}")
            check(program.returncode == 1, f"the program ended with status {program.returncode}")
            told(stderr.decode(errors="replace"))
            check(not os.path.exists(received), "a dialog tool was called beside the window")

    # No X display that can be reached: the first dialog tool.
    env = dict(session.env, DISPLAY=":9999", PATH=tools + ":" + session.env["PATH"])
    result = h.run(command, check_rc=False, env=env)
    stderr = result.stderr.decode(errors="replace")
    log(f"status {result.returncode}; stderr: {stderr.strip()[:300]}")
    check(result.returncode == 1, f"the program ended with status {result.returncode}, not 1")
    told(stderr)
    check(os.path.exists(received), "the stand-in zenity was not called")
    with open(received) as f:
        arguments = f.read()
    check("--error" in arguments and MISSING_QT in arguments,
          f"the stand-in zenity got {arguments!r}")
    check(not session.identity_folders(), "the program wrote a working folder")
