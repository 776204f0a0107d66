"""The installed viewer: `zarqenta FILE` shows a branded file it is given without running it,
so a file that arrived without its run bit reads as well as one started directly."""

import os
import re
import shutil
import stat
import subprocess
import sys

sys.dont_write_bytecode = True  # keep the source tree clean

import harness as h  # noqa: E402
import xwindows as xw  # noqa: E402
from harness import case, check, log  # noqa: E402
import xwindows  # noqa: E402
from windows import CLOSED, Program, brand_sample, running_viewer  # noqa: E402


@case(timeout=120)
def case_installed_viewer(session):
    """Installed into a prefix of its own, the viewer opens a branded file of mode 0644 named
    on its command line: the document shows, the working copy is the document, and it goes
    when the window closes; the file's own program never runs."""
    prefix = session.path("prefix")
    h.run(["cmake", "--install", h.Config.build_dir, "--prefix", prefix])
    installed = os.path.join(prefix, "bin", "zarqenta")
    for part in ("share/applications/zarqenta.desktop", "share/mime/packages/zarqenta.xml",
                 "share/icons/hicolor/scalable/apps/zarqenta.svg", "share/man/man1/zarqenta.1.gz",
                 "share/man/man1/zarqenta-thumbnail.1.gz", "share/man/man1/zarqenta-brand.1.gz", "bin/zarqenta-brand",
                 "share/thumbnailers/zarqenta.thumbnailer", "bin/zarqenta-thumbnail",
                 "bin/zarqenta-publisher", "share/applications/zarqenta-publisher.desktop",
                 "share/man/man1/zarqenta-publisher.1.gz"):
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


OPEN_DIALOG = "Open a Zarqenta document"


@case(timeout=120)
def case_installed_viewer_asks_for_a_file(session):
    """Started with no file, as the desktop's menu starts it, the installed viewer asks for one
    in an Open dialog: Cancel ends it as a normal close, and a branded file chosen there opens
    as if it had been named on the command line."""
    prefix = session.path("prefix")
    h.run(["cmake", "--install", h.Config.build_dir, "--prefix", prefix, "--component",
           "viewer"])
    installed = os.path.join(prefix, "bin", "zarqenta")

    app = session.start(installed)
    dialog = app.wait_window(OPEN_DIALOG)
    session.shot(dialog, "open-dialog")
    xwindows.key(dialog, "Escape")
    rc = app.wait_exit(10)
    check(rc == CLOSED, f"cancelled, the viewer ended with status {rc}")

    exe = brand_sample(session, "Chosen.zq", "E2E chosen", "chosen.pdf")
    os.chmod(exe, 0o644)
    app = session.start(installed)
    dialog = app.wait_window(OPEN_DIALOG)
    xwindows.focus(dialog)
    xwindows.type_text(dialog, exe)
    xwindows.key(dialog, "Return")
    with Program(session, exe, app, "E2E chosen", "chosen.pdf") as program:
        program.open_viewer("first-page")
        running = os.readlink(f"/proc/{app.pid}/exe")
        check(os.path.samefile(running, installed), f"the process runs {running}")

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


# The packages, and what each holds that the other must not.
VIEWER_PACKAGE = "zarqenta"
PUBLISHER_PACKAGE = "zarqenta-publisher"
PACKAGE_FILES = {
    VIEWER_PACKAGE: ["usr/bin/zarqenta", "usr/bin/zarqenta-thumbnail",
                     "usr/share/man/man1/zarqenta.1.gz", "usr/share/mime/packages/zarqenta.xml",
                     "usr/share/doc/zarqenta/copyright"],
    PUBLISHER_PACKAGE: ["usr/bin/zarqenta-brand", "usr/bin/zarqenta-publisher",
                        "usr/share/man/man1/zarqenta-brand.1.gz",
                        "usr/share/doc/zarqenta-publisher/copyright"],
}


def make_packages(session):
    """The build's Debian packages, by package name."""
    out = session.path("package")
    os.makedirs(out)
    h.run(["cpack", "-G", "DEB", "--config", os.path.join(h.Config.build_dir, "CPackConfig.cmake"),
           "-B", out], timeout=240)
    debs = {}
    for name in os.listdir(out):
        if name.endswith(".deb"):
            debs[h.run(["dpkg-deb", "--field", os.path.join(out, name),
                        "Package"]).stdout.decode().strip()] = os.path.join(out, name)
    check(sorted(debs) == sorted(PACKAGE_FILES), f"cpack made {sorted(debs)}")
    return debs


def mime_type(session, data_dir, path):
    """The content type a desktop gives path, with the file types of data_dir alone."""
    result = h.run(["gio", "info", "-a", "standard::content-type", path],
                   env=dict(session.env, XDG_DATA_DIRS=data_dir,
                            XDG_DATA_HOME=session.path("no-data-home")))
    found = re.search(r"standard::content-type: (\S+)", result.stdout.decode())
    return found.group(1) if found else None


@case(timeout=420)
def case_debian_package(session):
    """The build's two Debian packages, the reader's viewer and the publisher's tools: lintian
    finds nothing in them, each holds its own programs, the viewer's dependencies name the web
    engine and the platform plugin as well as what the programs link, a branded file without
    the .zq extension is a Zarqenta document to the desktop and opens with the installed viewer
    (in CI: installed with dpkg, then purged, leaving nothing of the packages)."""
    h.need_tool("cpack", "dpkg-deb", "dpkg-shlibdeps", "readelf", "lintian", "gio",
                "update-mime-database")
    debs = make_packages(session)
    lint = h.run(["lintian", *debs.values()], timeout=240, check_rc=False)
    findings = [line for line in lint.stdout.decode().splitlines() + lint.stderr.decode().splitlines()
                if line.strip() and "running with root privileges" not in line]
    log(f"lintian: {findings or 'nothing'}")
    check(not findings, f"lintian finds {findings}")

    for package, files in PACKAGE_FILES.items():
        listed = {line.split()[-1] for line in
                  h.run(["dpkg-deb", "-c", debs[package]]).stdout.decode().splitlines()}
        for other, others in PACKAGE_FILES.items():
            for f in others:
                held = f"./{f}" in listed
                check(held == (other == package),
                      f"{package} {'holds' if held else 'lacks'} {f}")

    depends = h.run(["dpkg-deb", "--field", debs[VIEWER_PACKAGE], "Depends"]).stdout.decode()
    log(f"Depends: {depends.strip()}")
    names = [d.strip().split(" ")[0] for d in depends.split(",")]
    check(len(names) == len(set(names)), f"a dependency is named twice: {depends}")
    for name in DECLARED:
        check(name in names, f"the package does not depend on {name}")
    for module in MODULES:
        path = os.path.join(h.Config.build_dir, "src", "platform", "desktop", module)
        needed = module_packages(path)
        log(f"{module} needs {sorted(needed)}")
        check(needed, f"no library of {module} was found")
        missing = sorted(needed - set(names))
        check(not missing, f"the package does not depend on {missing}, which {module} needs")
    publisher_depends = h.run(["dpkg-deb", "--field", debs[PUBLISHER_PACKAGE],
                               "Depends"]).stdout.decode()
    check(VIEWER_PACKAGE in [d.strip().split(" ")[0] for d in publisher_depends.split(",")],
          f"the publisher's package does not depend on the viewer: {publisher_depends}")

    installed_by_dpkg = os.environ.get("CI") == "true" and os.geteuid() == 0
    if installed_by_dpkg:
        h.run(["dpkg", "-i", debs[VIEWER_PACKAGE], debs[PUBLISHER_PACKAGE]], timeout=180)
        root = "/"
    else:
        root = session.path("root")
        for deb in debs.values():
            h.run(["dpkg-deb", "-x", deb, root])
    viewer = os.path.join(root, "usr", "bin", "zarqenta")
    try:
        # The desktop's file types with the package's own alone beside the system's.
        data = session.path("data")
        os.makedirs(os.path.join(data, "mime", "packages"))
        for name in ("freedesktop.org.xml",):
            shutil.copy(os.path.join("/usr/share/mime/packages", name),
                        os.path.join(data, "mime", "packages", name))
        shutil.copy(os.path.join(root, "usr/share/mime/packages/zarqenta.xml"),
                    os.path.join(data, "mime", "packages", "zarqenta.xml"))
        h.run(["update-mime-database", os.path.join(data, "mime")], timeout=60)
        check(mime_type(session, data, viewer) == "application/x-zarqenta",
              "the viewer itself is not a Zarqenta document to the desktop")
        check(mime_type(session, data, "/bin/ls") == "application/x-executable",
              "another program is taken for a Zarqenta document")

        log(f"the viewer is {viewer}")

        def received(exe):
            os.chmod(exe, 0o644)
            kind = mime_type(session, data, exe)
            log(f"{os.path.basename(exe)} is {kind}")
            check(kind == "application/x-zarqenta",
                  f"a branded file without its extension is {kind}")

        with running_viewer(session, "Packaged", "E2E packaged", "packaged.pdf",
                            prepare=received, wrap=[viewer]) as program:
            running = os.readlink(f"/proc/{program.app.pid}/exe")
            check(os.path.samefile(running, viewer), f"the process runs {running}")
    finally:
        if installed_by_dpkg:
            listed = h.run(["dpkg", "-L", VIEWER_PACKAGE, PUBLISHER_PACKAGE]).stdout.decode()
            files = [p for p in listed.splitlines() if os.path.isfile(p)]
            h.run(["dpkg", "-P", PUBLISHER_PACKAGE, VIEWER_PACKAGE], timeout=120)
            left = [p for p in files if os.path.exists(p)]
            check(not left, f"the purge left {left}")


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
