"""The publisher's window, zarqenta-publisher, driven as a publisher drives it: the fields
reached by their labels' mnemonics (Alt and the underlined letter) and typed into, the buttons
pressed the same way, what it says read back from screenshots. The files it makes are read with
zarqenta-brand inspect and held to what the tool writes for the same choices, and opened as a
reader opens them."""

import configparser
import contextlib
import filecmp
import json
import shutil
import os
import sys
import time

sys.dont_write_bytecode = True  # keep the source tree clean

import harness as h  # noqa: E402
import images  # noqa: E402
import processes  # noqa: E402
import xlib  # noqa: E402
import xwindows  # noqa: E402
from harness import case, check, log  # noqa: E402
from windows import Viewer, shows_page, splash_button, click_middle  # noqa: E402

TITLE = "Zarqenta Publisher"
PASSWORD = "Quiet Harbour 59"
CAPTION = "E2E publisher"
SPLASH_SIZE = (640, 480)


def publisher_program():
    """zarqenta-publisher, built beside the viewer it brands."""
    path = os.path.join(os.path.dirname(h.Config.viewer), "zarqenta-publisher")
    check(os.access(path, os.X_OK), f"{path} is not there (build first)")
    return path


class Publisher:
    """The running window, reached through its keyboard."""

    def __init__(self, session):
        self.session = session
        self.app = session.start(publisher_program(), limit=600)
        self.window = self.app.wait_window(TITLE, timeout=30)
        log(f"publisher window {self.window}")

    def keys(self, *keys):
        log(f"key {' '.join(keys)}")
        xwindows.key(self.window, *keys)
        time.sleep(0.3)  # the form is checked again after each edit

    def fill(self, mnemonic, text):
        """Types text into the field whose label underlines mnemonic, in place of its text."""
        log(f"fill alt+{mnemonic} with {text!r}")
        xwindows.key(self.window, f"alt+{mnemonic}", "ctrl+a", "BackSpace")
        if text:
            xwindows.type_text(self.window, text)
        time.sleep(0.3)

    def shot(self, label):
        return self.session.shot(self.window, label)

    def text(self, label):
        return images.read_text(self.shot(label))

    def wait_text(self, wanted, label, timeout=60):
        """The window's text once it shows wanted."""
        seen = {}

        def probe():
            seen["text"] = self.text(label)
            return seen["text"] if images.text_contains(seen["text"], wanted) else None
        found = h.wait_for_value(probe, timeout, interval=0.5)
        check(found, f"the window never said {wanted!r}; it reads {seen.get('text')!r}")
        return found

    def close(self):
        """Quits as a publisher does (Ctrl+Q); the window remembers its settings then."""
        self.keys("ctrl+q")
        rc = self.app.wait_exit(15)
        check(rc == 0, f"zarqenta-publisher ended with status {rc}: {self.app.stderr()}")


@contextlib.contextmanager
def publisher(session):
    window = Publisher(session)
    yield window
    if window.app.running():
        window.close()


def brand_tool(*args, timeout=120):
    result = h.run([h.Config.brand, *args], timeout=timeout, check_rc=False)
    check(result.returncode == 0, f"zarqenta-brand {args[0]} failed: "
          f"{result.stderr.decode(errors='replace').strip()}")
    return result.stdout.decode(errors="replace")


def inspect_json(path):
    return json.loads(brand_tool("inspect", "--json", path))


def settings_of(listing):
    return [(s["name"], s["type"], s.get("value")) for s in listing["settings"]]


def splash_folder():
    return os.path.dirname(os.path.abspath(h.Config.splash_page))


def choose_document_and_output(window, document, output):
    window.fill("d", document)
    window.fill("v", output)


def wait_built(window, output, label):
    """The window's report once the build has written output."""
    text = window.wait_text("Built.", label, timeout=120)
    check(os.path.isfile(output), f"the window says it built, but {output} is not there")
    return text


def folder_of(session, folder):
    path = session.path(folder)
    os.makedirs(path, exist_ok=True)
    return path


@case(timeout=420)
def case_publisher_builds(session):
    """A file built from the window with a caption, a password and a splash page carried in the
    file holds what was entered (inspect --json), the settings the tool writes for the same
    choices, and opens as a reader opens it: the password asked, the splash page, the document.
    Without a password the window's file is the tool's byte for byte."""
    made = folder_of(session, "made")
    output = os.path.join(made, "Harbour.zq")
    with publisher(session) as window:
        choose_document_and_output(window, h.Config.sample, output)
        window.fill("c", CAPTION)
        window.keys("alt+s", "End")  # the splash page carried in the file
        window.fill("h", os.path.abspath(h.Config.splash_page))
        window.fill("l", splash_folder())
        window.fill("z", str(SPLASH_SIZE[0]))
        window.keys("Tab", "ctrl+a")
        xwindows.type_text(window.window, str(SPLASH_SIZE[1]))
        window.keys("alt+w")  # protect with a password
        window.fill("t", PASSWORD)
        window.keys("Tab")  # left: the field under it asks for the password again
        text = window.text("password-once")
        check(images.text_contains(text, "type the password once more"),
              f"a password typed once is not refused: {text!r}")
        window.fill("m", PASSWORD)
        text = window.text("filled")
        check(PASSWORD.lower() not in text.lower(), f"the password is readable: {text!r}")
        check(images.text_contains(text, "Strength"),
              f"the password's strength is not shown: {text!r}")
        window.keys("alt+b")
        report = wait_built(window, output, "built")
        check(images.text_contains(report, "Encrypted: yes, with a password"),
              f"the window does not say what was built: {report!r}")

        # What the file holds is what was entered.
        listing = inspect_json(output)
        settings = {name: value for name, _, value in settings_of(listing)}
        log(f"the window's file: {sorted(settings.items())}")
        check(settings.get("formcaption") == CAPTION, f"caption {settings.get('formcaption')!r}")
        check(settings.get("splashscreen") is True, "no splash window")
        check((settings.get("splashwidth"), settings.get("splashheight")) ==
              tuple(str(n) for n in SPLASH_SIZE), "the splash window's size is not the one typed")
        check(listing["protection"]["kind"] == "encrypted", f"protection {listing['protection']}")
        check([f["name"] for f in listing["page"]["files"]][0] == "index.html",
              f"the carried page: {listing['page']}")

        # The tool, for the same choices, writes the same settings but for what is drawn at
        # random: what differs between two of the tool's own builds.
        password_file = session.path("password.txt")
        with open(password_file, "w") as f:
            f.write(PASSWORD + "\n")
        tool_builds = []
        for n in (1, 2):
            folder = folder_of(session, f"tool{n}")
            path = os.path.join(folder, os.path.basename(output))
            brand_tool("build", "--viewer", h.Config.viewer, "--document", h.Config.sample,
                       "--output", path, "--caption", CAPTION,
                       "--splash-page", os.path.abspath(h.Config.splash_page),
                       "--splash-assets", splash_folder(),
                       "--splash-size", "%dx%d" % SPLASH_SIZE, "--password-file", password_file)
            tool_builds.append(settings_of(inspect_json(path)))
        random = {a[0] for a, b in zip(*tool_builds) if a != b}
        log(f"drawn at random in each build: {sorted(random)}")
        mine = [s for s in settings_of(listing) if s[0] not in random]
        theirs = [s for s in tool_builds[0] if s[0] not in random]
        check(len(settings_of(listing)) == len(tool_builds[0]),
              "the window's file has other settings than the tool's")
        check(mine == theirs, "the window's settings differ from the tool's: "
              f"{[(a, b) for a, b in zip(mine, theirs) if a != b]}")

        # Opened as a reader opens it: "Open it" starts the new file with no argument.
        window.keys("alt+o")
        open_as_reader(session, output)

        # Without the password (and so nothing drawn at random), the file is the tool's.
        plain = os.path.join(made, "Plain.zq")
        window.keys("alt+w")
        window.fill("v", plain)
        window.keys("alt+b")
        wait_built(window, plain, "built-plain")
        folder = folder_of(session, "tool-plain")
        tool_plain = os.path.join(folder, "Plain.zq")
        brand_tool("build", "--viewer", h.Config.viewer, "--document", h.Config.sample,
                   "--output", tool_plain, "--caption", CAPTION,
                   "--splash-page", os.path.abspath(h.Config.splash_page),
                   "--splash-assets", splash_folder(), "--splash-size", "%dx%d" % SPLASH_SIZE)
        check(filecmp.cmp(plain, tool_plain, shallow=False),
              "the window's file without a password is not the tool's byte for byte")
        log("the window's file is the tool's, byte for byte")

    # The settings used last are remembered, and no password with them.
    conf = os.path.join(session.env["XDG_CONFIG_HOME"], "zarqenta", "publisher.conf")
    check(os.path.isfile(conf), f"no {conf} after the window closed")
    with open(conf, encoding="utf-8") as f:
        remembered = f.read()
    check(PASSWORD not in remembered, "the password is in the remembered settings")
    check(CAPTION in remembered, f"the caption is not remembered: {remembered!r}")


def windows_named(title):
    return [w for w in xwindows.visible_windows("^" + title + "$")]


def open_as_reader(session, exe):
    """The file the window started: it asks for the password, shows its splash page, then the
    document; closed, it ends and leaves no working copy."""
    pid = None
    continued = False
    deadline = time.monotonic() + 90
    while time.monotonic() < deadline:
        prompts = windows_named("Password Required")
        captioned = windows_named(CAPTION)
        for w in prompts + captioned:
            found = xwindows.window_pid(w)
            if found and pid is None:
                pid = found
                session.adopt(pid)
                running = os.readlink(f"/proc/{pid}/exe")
                check(os.path.samefile(running, exe), f"Open it started {running}, not {exe}")
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    words = [w for w in f.read().split(b"\0") if w]
                check(len(words) == 1, f"Open it started the file with arguments: {words}")
        if prompts:
            log("the password prompt")
            session.shot(prompts[0], "reader-prompt")
            xwindows.type_text(prompts[0], PASSWORD)
            xwindows.key(prompts[0], "Return")
            h.wait_for("the prompt to go", lambda: not xwindows.is_viewable(prompts[0]), timeout=10)
            continue
        for w in captioned:
            g = xwindows.geometry(w)
            if (g["WIDTH"], g["HEIGHT"]) == SPLASH_SIZE and not continued:
                image = h.wait_for("the splash page", lambda: splash_page_shown(w), timeout=30,
                                   interval=0.5)
                session.shot(w, "reader-splash")
                click_middle(w, splash_button(*SPLASH_SIZE), "Click Here To Continue")
                continued = True
                break
            if (g["WIDTH"], g["HEIGHT"]) != SPLASH_SIZE:
                viewer = Viewer(session, None, w, CAPTION)
                viewer.settled("reader-document", shows_page, timeout=30)
                check(continued, "the document showed without the splash window first")
                log("the document shows")
                viewer.close()
                h.wait_for("the file to end", lambda: processes.process_ended(pid), timeout=15)
                return
        time.sleep(0.3)
    raise h.CaseFailure("the file Open it started never showed its document")


def splash_page_shown(window):
    """The bundled page (mostly its blue) in the splash window."""
    image = images.Image.of_window(window)
    blue = image.count(lambda r, g, b: abs(r - 0x29) < 12 and abs(g - 0x4f) < 12
                       and abs(b - 0x99) < 12)
    return image if blue > 0.3 * image.width * image.height else None


@case(timeout=240)
def case_publisher_refused_field(session):
    """An exit address of another scheme is marked, and refused beside Build with the tool's
    message, and Build stays off until it is given as a web address; a host name and path typed without
    the scheme is taken as an https address."""
    made = folder_of(session, "made")
    output = os.path.join(made, "Refused.zq")
    with publisher(session) as window:
        choose_document_and_output(window, h.Config.sample, output)
        window.fill("x", "ftp://www.example.com")
        text = window.text("refused")
        check(images.text_contains(text, "not an http or https address"),
              f"the exit address is not refused in the window: {text!r}")
        check(images.text_contains(text, "Exit address: ftp://www.example.com"),
              f"the window does not say which field Build waits for: {text!r}")
        window.keys("alt+b")
        time.sleep(3)
        check(not os.listdir(made), f"Build made {os.listdir(made)} with a refused field")
        window.fill("x", "www.example.com/after")
        text = window.text("accepted")
        check(not images.text_contains(text, "not an http or https address"),
              f"the message stayed after the address was put right: {text!r}")
        window.keys("alt+b")
        wait_built(window, output, "built")
        settings = {name: value for name, _, value in settings_of(inspect_json(output))}
        check(settings.get("exiturl") == "https://www.example.com/after",
              f"exit address {settings.get('exiturl')!r}")


LARGE_DOCUMENT = 300 * 1024 * 1024


def large_pdf(path, padding):
    """A one-page PDF made large by a stream no page uses, written without holding it whole."""
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
               b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"]
    offsets = []
    chunk = bytes(i * 7 % 251 for i in range(1 << 20))
    with open(path, "wb") as f:
        f.write(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
        for number, body in enumerate(objects, 1):
            offsets.append(f.tell())
            f.write(b"%d 0 obj\n" % number + body + b"\nendobj\n")
        offsets.append(f.tell())
        f.write(b"4 0 obj\n<< /Length %d >>\nstream\n" % padding)
        left = padding
        while left:
            n = min(left, len(chunk))
            f.write(chunk[:n])
            left -= n
        f.write(b"\nendstream\nendobj\n")
        table = f.tell()
        f.write(b"xref\n0 5\n0000000000 65535 f \n")
        for offset in offsets:
            f.write(b"%010d 00000 n \n" % offset)
        f.write(b"trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % table)
    return path


@case(timeout=300)
def case_publisher_cancelled(session):
    """A build of a large document cancelled on its way (Cancel, or Esc) leaves no file at the
    output and no temporary file beside it."""
    document = large_pdf(session.path("large.pdf"), LARGE_DOCUMENT)
    made = folder_of(session, "made")
    output = os.path.join(made, "Large.zq")
    with publisher(session) as window:
        choose_document_and_output(window, document, output)
        window.keys("alt+w")
        window.fill("t", PASSWORD)
        window.fill("m", PASSWORD)
        text = window.text("large")
        check(images.text_contains(text, "1 page; the first is 216 x 279 mm"),
              f"the large document's page is not shown: {text!r}")
        # Build, and Cancel at once: Build is reached from Save as (its field, Choose..., Build)
        # and pressed with Space, which starts the build as the key comes up (Alt+B would only
        # press it a moment later), so Esc comes while it runs however fast the machine is.
        window.keys("alt+v", "Tab", "Tab")
        log("key space, then Escape")
        xwindows.focus(window.window)
        h.run(["xdotool", "key", "--delay", "30", "space", "Escape"])
        window.wait_text("Cancelled: nothing was written.", "cancelled", timeout=60)
        time.sleep(1)
        check(not os.listdir(made), f"the cancelled build left {os.listdir(made)}")
        log("nothing at the output")
    shutil.rmtree(made, ignore_errors=True)


def open_in_window(session, window, branded):
    """Opens a branded file from File > Open a branded file...; returns its inspect window."""
    window.keys("ctrl+o")
    dialog = h.wait_for("the file dialog", lambda: windows_named("Open a branded file"),
                        timeout=20)[0]
    time.sleep(0.5)
    xwindows.type_text(dialog, branded)
    xwindows.key(dialog, "Return")
    shown = h.wait_for("the inspect window",
                       lambda: windows_named("Inspect " + os.path.basename(branded)),
                       timeout=20)[0]
    time.sleep(0.5)
    return shown


@case(timeout=240)
def case_publisher_use_settings(session):
    """A branded file opened in the window shows what inspect shows, and "Use these settings"
    fills the form from it without its password: the form asks for one."""
    password_file = session.path("password.txt")
    with open(password_file, "w") as f:
        f.write(PASSWORD + "\n")
    branded = session.brand("Earlier.zq", "--caption", "Earlier issue", "--password-file",
                            password_file, "--kdf", "moderate", "--exit-url",
                            "https://example.org/thanks", "--splash", "https://example.org/",
                            "--splash-size", "700x500", "--scrollbars", "right", "--no-print",
                            "--no-resume", "--expires", "2099-12-31")
    with publisher(session) as window:
        shown = open_in_window(session, window, branded)
        # What a publisher asks of the file, in words; the raw listing waits behind Details.
        text = images.read_text(session.shot(shown, "inspect"))
        for wanted in ("Encrypted: yes", "Caption: Earlier issue", "may not print",
                       "2099-12-31", "opens on the first page"):
            check(images.text_contains(text, wanted),
                  f"the inspection does not say {wanted!r}: {text!r}")
        check(PASSWORD.lower() not in text.lower(), "the listing shows the password")
        xwindows.key(shown, "alt+u")
        h.wait_for("the inspect window to go", lambda: not xwindows.is_viewable(shown), timeout=10)
        time.sleep(0.5)
        text = window.text("filled-from-file")
        for wanted in ("Earlier issue", "https://example.org/thanks", "2099-12-31"):
            check(images.text_contains(text, wanted),
                  f"the form does not show {wanted!r}: {text!r}")
        # The form asks for the password a new build needs once Build is pressed (a form filled
        # from a file shows no problem before then): beside Build, once the publisher is in its
        # field (Build takes the keyboard to the first field refused, the document).
        window.keys("alt+b")
        time.sleep(0.5)
        window.keys("alt+t")
        text = window.text("build-asks-password")
        check(images.text_contains(text, "type the password a reader will need"),
              f"the form does not ask for a password: {text!r}")
    # What the form held when it closed, as it remembers it.
    conf = configparser.ConfigParser(interpolation=None)
    conf.optionxform = str
    conf.read(os.path.join(session.env["XDG_CONFIG_HOME"], "zarqenta", "publisher.conf"))
    form = dict(conf["form"]) if conf.has_section("form") else {}
    log(f"the form: {form}")
    wanted = {"caption": "Earlier issue", "password": "yes", "kdf": "moderate",
              "exitAddress": "https://example.org/thanks", "splash": "address",
              "splashAddress": "https://example.org/", "splashWidth": "700",
              "splashHeight": "500", "scrollbars": "right", "noPrint": "yes", "noCopy": "no",
              "noResume": "yes"}
    wrong = {k: (form.get(k), v) for k, v in wanted.items() if form.get(k) != v}
    check(not wrong, f"the form was not filled from the file (found, wanted): {wrong}")
    check(all(PASSWORD not in v for v in form.values()), "the form holds the password")


def check_signature(session, shown, key, label):
    """Checks the file's signature against the public key file key; returns what it says."""
    xwindows.key(shown, "alt+s")
    dialog = h.wait_for("the key dialog", lambda: windows_named("Your public key"), timeout=20)[0]
    time.sleep(0.5)
    xwindows.type_text(dialog, key)
    xwindows.key(dialog, "Return")
    h.wait_for("the key dialog to go", lambda: not windows_named("Your public key"), timeout=10)
    time.sleep(0.5)
    return images.read_text(session.shot(shown, label))


@case(timeout=240)
def case_publisher_checks_signature(session):
    """A signed file opened in the window is checked against the publisher's public key: it is
    verified with the key it was signed with, and not with another publisher's key."""
    key = session.path("mine.key")
    other = session.path("other.key")
    brand_tool("keygen", "--output", key, "--quiet")
    brand_tool("keygen", "--output", other, "--quiet")
    branded = session.brand("Signed.zq", "--caption", "Signed issue", "--sign", key)
    with publisher(session) as window:
        shown = open_in_window(session, window, branded)
        text = check_signature(session, shown, key + ".pub", "verified")
        check(images.text_contains(text, "Verified: signed with your key"),
              f"the file is not verified with its own key: {text!r}")
        text = check_signature(session, shown, other + ".pub", "other-key")
        check(images.text_contains(text, "Not verified: it is signed by another key"),
              f"another publisher's key verifies the file: {text!r}")
        xwindows.key(shown, "Escape")


def web_processes(pid):
    """The web engine's processes under pid."""
    return [child for child, words in processes.descendants(pid)
            if words and words[0].startswith("QtWebEngineProcess")]


def preview_text(session, preview, label):
    """What the preview says, read white on blue as well as dark on light."""
    image = session.shot(preview, label)
    inverted = images.Image(image.width, image.height, bytes(255 - v for v in image.data))
    return images.read_text(image) + " " + images.read_text(inverted)


@case(timeout=240)
def case_publisher_preview_shows_page(session):
    """Preview shows the page carried in the file as the viewer does, through the viewer's own web
    engine: the page's colour and its heading in the page area. The engine starts only when the
    preview opens, a page that can't be gathered is named in its place, and no web process stays
    once the window has closed."""
    with publisher(session) as window:
        window.fill("d", h.Config.sample)
        window.fill("c", CAPTION)
        window.keys("alt+s", "End")  # the splash page carried in the file
        window.fill("h", os.path.abspath(h.Config.splash_page))
        window.fill("l", splash_folder())
        check(not web_processes(window.app.pid),
              "the web engine runs before a page is previewed")
        window.keys("alt+p")
        # The preview is a process of the window's own, whose window is its alone.
        preview = h.wait_for("the preview window", lambda: windows_named(CAPTION), timeout=30)[0]
        h.wait_for("the page in the preview", lambda: splash_page_shown(preview), timeout=60,
                   interval=0.5)
        text = preview_text(session, preview, "preview-page")
        check(images.text_contains(text, "Zarqenta sample"),
              f"the page's heading does not show in the preview: {text!r}")
        check(not images.text_contains(text, "carried in the file"),
              f"the preview names the page instead of showing it: {text!r}")
        engines = web_processes(window.app.pid)
        check(engines, "the page shows, but no web process of the publisher's shows it")
        log(f"web processes {engines}")

        # A page that can't be gathered: its name in the page area, the page before gone.
        window.fill("h", session.path("missing.html"))
        h.wait_for("the page to go", lambda: not splash_page_shown(preview), timeout=30,
                   interval=0.5)
        text = preview_text(session, preview, "preview-missing")
        check(images.text_contains(text, "missing.html, carried in the file"),
              f"a page that can't be gathered is not named in the preview: {text!r}")
        window.close()
    h.wait_for("the web processes to end",
               lambda: all(processes.process_ended(pid) for pid in engines), timeout=15)


# What the fields say when they are refused, as a fresh form would say them.
FRESH_PROBLEMS = ("choose the PDF document the file carries",
                  "choose where to save the branded file")


@case(timeout=180)
def case_publisher_fresh_form_quiet(session):
    """A fresh window says no field's problem before a field is touched; Build pressed then says
    the first, the document's, beside Build."""
    with publisher(session) as window:
        text = window.text("fresh")
        check(images.text_contains(text, "Build"), f"the window is not read: {text!r}")
        for problem in FRESH_PROBLEMS:
            check(not images.text_contains(text, problem),
                  f"the fresh window says {problem!r} before a field is touched: {text!r}")
        window.keys("alt+b")
        window.wait_text("Document: choose the PDF document the file carries", "build-pressed",
                         timeout=20)


@case(timeout=180)
def case_publisher_damaged_document(session):
    """A PDF cut short is refused as damaged, with why, and Build writes nothing."""
    with open(h.Config.sample, "rb") as f:
        head = f.read(1500)
    document = session.path("cut.pdf")
    with open(document, "wb") as f:
        f.write(head)
    made = folder_of(session, "made")
    output = os.path.join(made, "Cut.zq")
    with publisher(session) as window:
        choose_document_and_output(window, document, output)
        window.keys("alt+d")  # the document's problem is told beside Build while it is in its field
        text = window.wait_text("the document looks damaged", "damaged", timeout=20)
        check(images.text_contains(text, "it may have been cut short"),
              f"the window does not say why the document is refused: {text!r}")
        window.keys("alt+b")
        time.sleep(3)
        check(not os.listdir(made), f"Build made {os.listdir(made)} of a damaged document")


@case(timeout=180)
def case_publisher_missing_output_folder(session):
    """An output in a folder that does not exist is refused naming that folder, before anything
    is written; Build writes nothing, and makes no folder."""
    missing = session.path("nowhere")
    output = os.path.join(missing, "Lost.zq")
    with publisher(session) as window:
        choose_document_and_output(window, h.Config.sample, output)
        # Beside Build, the message is cut to its two lines after the folder's name.
        text = window.wait_text("Save as: the folder", "missing-folder", timeout=20)
        check(images.text_contains(text, "/nowhere"),
              f"the window does not name the missing folder: {text!r}")
        said = text[text.rfind("the folder"):]  # the line beside Build; the field reads before
        check(not images.text_contains(said, "Lost"),
              f"the window names a file, not the folder: {said!r}")
        window.keys("alt+b")
        time.sleep(3)
        check(not os.path.exists(missing), f"Build made {missing}")


@case(timeout=240)
def case_publisher_closed_while_building(session):
    """The window closed while a large document is built asks whether to stop; Yes closes it, and
    neither the file nor a temporary file of it stays in the output folder."""
    document = large_pdf(session.path("large.pdf"), LARGE_DOCUMENT)
    made = folder_of(session, "made")
    output = os.path.join(made, "Large.zq")
    with publisher(session) as window:
        choose_document_and_output(window, document, output)
        window.keys("alt+w")
        window.fill("t", PASSWORD)
        window.fill("m", PASSWORD)
        # Build reached from Save as and pressed with Space, which starts it at once; closed as
        # the title bar's close button closes it while the build runs.
        window.keys("alt+v", "Tab", "Tab")
        xwindows.focus(window.window)
        h.run(["xdotool", "key", "space"])
        log("close the window (WM_DELETE_WINDOW)")
        xlib.close(window.window)
        dialog = h.wait_for("the question", lambda: windows_named("A build is running"),
                            timeout=20)[0]
        text = images.read_text(session.shot(dialog, "question"))
        check(images.text_contains(text, "Stop the build and close?"),
              f"the window does not ask before stopping the build: {text!r}")
        xwindows.key(dialog, "alt+y")
        rc = window.app.wait_exit(60)
        check(rc == 0, f"zarqenta-publisher ended with status {rc}: {window.app.stderr()}")
        left = os.listdir(made)
        check(not left, f"the build stopped by closing left {left}")
        log("nothing in the output folder")
