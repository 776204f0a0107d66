"""Start-up benchmark: a branded executable against the plain QtPdf view (zarqenta-plainview).

Both show the same PDF, for documents of several sizes, with the working folder on tmpfs and on
disk.

The branded executable is made from zarqenta-bench, the viewer's benchmark variant: the same
program as the zarqenta publishers ship, but for the first-paint report, which only the
variant has (the shipped viewer reads no variable of ours for it). It carries no splash, no
password and no exit address.

    python3 tools/bench/bench.py --build build/release --xvfb [--runs 10] [--memory-runs 3]
        [--sizes 3K,manual,20M,200M,2G] [--folders tmpfs,disk] [--no-memory] [--encrypted]

With --encrypted, each round also starts the same document branded with a password (encrypted,
--kdf interactive): its password prompt is answered as soon as it shows, and its first paint is
given both from the spawn and from the answer (the Return that sends the password), the figure
that compares with the others' first paint from their spawn.

Runs under the current X display, or with --xvfb on an X server of its own. The documents are
the bundled sample (3K), a manual of 400 pages of text ("manual") and generated ones (20M, 200M,
2G: a plain text first page, then pages that each carry a 3 MiB incompressible image), written once to a cache folder under the build
folder (BUILD/bench-cache) and reused. Each row is one document with the branded viewer's
working folder (XDG_RUNTIME_DIR) either a private folder on tmpfs (/dev/shm, the usual desktop
case) or a private folder on the build folder's disk.

Per row, after one untimed start of each program, every round starts the branded executable and
the plain window once each (which goes first alternates), the file each reads (the branded
executable, the PDF) read through just before, so both start with it in the page cache:

- first paint: wall time from spawning the process to its "first-paint <ms>" line on stderr
  (both programs print it when ZARQENTA_REPORT_FIRST_PAINT is set), and the program's own
  figure from that line, counted from the spawn (the variable carries the spawn's instant);
- peak RSS: the process's VmHWM just before it is asked to close;
- start phases: the moment each phase of the start ended, from the "start-phases" line both
  programs write after the first-paint one (bench/start_phases.h), printed as a table of medians
  per row, the branded executable's phases beside the plain window's;
- close to exit: from the WM_DELETE_WINDOW a title bar's close button sends to the process's end
  (the branded executable deletes its working copy meanwhile).

The memory rounds (fewer, --memory-runs) then zoom each program to 800 % (70 x Ctrl+Plus from
100 %), turn 12 pages (Page Down, each time waiting until the program is idle) and take VmRSS
once it is idle; close to exit is taken there too. A program that does not start, prints no
first-paint line or does not end in time is killed and reported with its standard error.

With --portable, one more table: the sample branded with --portable (the libraries it carries),
against the plain window, its first paint with the reader's cache empty (every round unpacks the
libraries) and with the cache the untimed start filled (every round checks them), and the size
the libraries add to the file.
"""

import argparse
import os
import re
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
import xserver  # noqa: E402
import xwindows  # noqa: E402
import xlib  # noqa: E402

FIRST_PAINT = re.compile(rb"first-paint\s+([0-9.]+)")
START_PHASES = re.compile(rb"start-phases ([^\n]*)\n")
MIB = 1 << 20
# MiB of a generated document; "manual" is the many-page text document (MANUAL_PAGES pages).
SIZES = {"3K": None, "manual": "manual", "20M": 20, "200M": 200, "2G": 2048}
ALIASES = {"sample": "3K", "2048M": "2G"}
MANUAL_PAGES = 400
# The phases both programs mark (bench/start_phases.h), in the order a branded start goes
# through them, each the moment it ended; the plain window marks those it has.
PHASES = (
    ("module-loaded", "the launcher's exec and module load (plain: its own exec)"),
    ("settings-read", "the settings block read and decoded"),
    ("qapplication", "QApplication made"),
    ("first-window-made", "the start-up window made"),
    ("identity", "signature, splash digest and identity"),
    ("instance-check", "the single-instance lock"),
    ("viewer-window-made", "publisher keys, password, working copy begun, viewer window made"),
    ("document-opened", "the PDF control's document source opened"),
    ("document-loaded", "QPdfDocument::load"),
    ("fonts-ready", "the font warm-up waited for"),
    ("window-shown", "the window shown"),
    ("page-rendered", "the first page's image"),
    ("first-paint", "the paint that shows it"),
)
FOLDERS = ("tmpfs", "disk")
KINDS = ("branded", "plain")
ENCRYPTED = "encrypted"
BENCH_PASSWORD = "bench-password-1"
ZOOM_STEPS = 70  # 100 % to 800 % in 10 % steps
PAGE_TURNS = 12
TICKS = os.sysconf("SC_CLK_TCK")


def note(message):
    print(message, flush=True)


# ---------------------------------------------------------------------------------------------
# The generated documents.

def write_pdf(path, objects, catalog, write_body=None):
    """Writes the objects (bodies; object number = index + 1) as a PDF with its cross-reference
    table and trailer. write_body(out, number), where given, writes an object's body itself and
    says True (a large stream written in pieces), else the body in `objects` is written."""
    offsets = []
    with open(path, "wb") as out:
        out.write(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
        for number, body in enumerate(objects, start=1):
            offsets.append(out.tell())
            out.write(b"%d 0 obj\n" % number)
            if not (write_body and write_body(out, number)):
                out.write(body)
            out.write(b"\nendobj\n")
        xref = out.tell()
        out.write(b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1))
        for offset in offsets:
            out.write(b"%010d 00000 n \n" % offset)
        out.write(b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n"
                  % (len(objects) + 1, catalog, xref))


def large_pdf(path, mib):
    """A PDF of about mib MiB: a text first page like the sample's, then image pages.

    Each later page shows one 8-bit RGB image of random bytes stored without compression,
    so the file cannot shrink and a reader that pulled the whole file in would show it.
    """
    side = 1024
    image_bytes = side * side * 3  # 3 MiB a page
    pages = max(1, (mib * MIB) // image_bytes)
    objects = []  # bodies, object number = index + 1

    def add(body):
        objects.append(body)
        return len(objects)

    catalog = add(None)
    tree = add(None)
    font = add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    kids = []
    first = (b"BT /F1 96 Tf 72 600 Td (1) Tj ET\n"
             b"BT /F1 28 Tf 72 520 Td (Large benchmark document) Tj ET\n"
             b"BT /F1 12 Tf 72 480 Td (The first page is plain text; every later page "
             b"carries a 3 MiB image.) Tj ET\n")
    content = add(b"<< /Length %d >>\nstream\n" % len(first) + first + b"\nendstream")
    kids.append(add(b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] "
                    b"/Resources << /Font << /F1 %d 0 R >> >> /Contents %d 0 R >>"
                    % (tree, font, content)))
    random = open("/dev/urandom", "rb")
    big_streams = {}
    for n in range(2, pages + 2):
        image = add(None)
        big_streams[image] = (b"<< /Type /XObject /Subtype /Image /Width %d /Height %d "
                              b"/ColorSpace /DeviceRGB /BitsPerComponent 8 /Length %d >>"
                              % (side, side, image_bytes))
        draw = b"q 540 0 0 540 36 200 cm /Im1 Do Q\nBT /F1 48 Tf 72 100 Td (%d) Tj ET\n" % n
        content = add(b"<< /Length %d >>\nstream\n" % len(draw) + draw + b"\nendstream")
        kids.append(add(b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] "
                        b"/Resources << /Font << /F1 %d 0 R >> /XObject << /Im1 %d 0 R >> >> "
                        b"/Contents %d 0 R >>" % (tree, font, image, content)))
    objects[catalog - 1] = b"<< /Type /Catalog /Pages %d 0 R >>" % tree
    objects[tree - 1] = (b"<< /Type /Pages /Count %d /Kids [" % len(kids)
                         + b" ".join(b"%d 0 R" % k for k in kids) + b"] >>")

    def image_stream(out, number):
        if number not in big_streams:
            return False
        out.write(big_streams[number] + b"\nstream\n")
        left = image_bytes
        while left:
            chunk = random.read(min(left, MIB))
            out.write(chunk)
            left -= len(chunk)
        out.write(b"\nendstream")
        return True

    write_pdf(path, objects, catalog, image_stream)
    random.close()
    return pages + 1


def manual_pdf(path, pages=MANUAL_PAGES):
    """A manual-like PDF: `pages` pages of text, each a heading, a page number and some forty
    lines of running text in compressed content streams, every page's objects beside each other
    as a writer lays them out. It opens as a long document does: the engine reads a page object
    for every page before the first is shown."""
    import zlib
    words = ("the viewer reads each page of the document from the file as the reader turns to "
             "it and checks every chunk before its bytes are used while the copy is written "
             "beside it so nothing unchecked is ever shown on the screen").split()
    objects = []

    def add(body):
        objects.append(body)
        return len(objects)

    catalog = add(None)
    tree = add(None)
    font = add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    bold = add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>")
    kids = []
    for n in range(1, pages + 1):
        lines = [b"BT /F2 18 Tf 72 730 Td (Chapter %d, section %d) Tj ET" % (n // 12 + 1, n)]
        lines.append(b"BT /F1 10 Tf 72 700 Td 13 TL")
        for line in range(42):
            text = " ".join(words[(n * 7 + line * 5 + k) % len(words)] for k in range(14))
            lines.append(b"(" + text.encode() + b") '")
        lines.append(b"ET")
        lines.append(b"BT /F1 9 Tf 300 40 Td (%d) Tj ET" % n)
        data = zlib.compress(b"\n".join(lines) + b"\n", 6)
        content = add(b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(data) + data
                      + b"\nendstream")
        kids.append(add(b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] "
                        b"/Resources << /Font << /F1 %d 0 R /F2 %d 0 R >> >> /Contents %d 0 R >>"
                        % (tree, font, bold, content)))
    objects[catalog - 1] = b"<< /Type /Catalog /Pages %d 0 R >>" % tree
    objects[tree - 1] = (b"<< /Type /Pages /Count %d /Kids [" % len(kids)
                         + b" ".join(b"%d 0 R" % k for k in kids) + b"] >>")
    write_pdf(path, objects, catalog)
    return pages


def estimated_bytes(mib):
    """The size large_pdf(mib) writes, near enough for the free-space check."""
    return mib * MIB + 64 * 1024


def cache_path(cache, mib):
    name = f"manual-{MANUAL_PAGES}p" if mib == "manual" else f"{mib}M"
    return os.path.join(cache, f"document-{name}.pdf")


def cached_document(cache, mib):
    """The generated document of mib MiB in the cache folder, written first when missing (to a
    temporary name, so a run cut short leaves nothing that looks finished)."""
    path = cache_path(cache, mib)
    if os.path.exists(path):
        return path
    note(f"writing the {mib} document to {path} (once; later runs reuse it)")
    part = path + ".part"
    if mib == "manual":
        manual_pdf(part)
    else:
        large_pdf(part, mib)
    os.replace(part, path)
    return path


def page_count(path):
    """The document's page count as qpdf reads it, None without qpdf."""
    if shutil.which("qpdf") is None:
        return None
    r = subprocess.run(["qpdf", "--show-npages", path], capture_output=True, text=True)
    return int(r.stdout) if r.returncode == 0 and r.stdout.strip().isdigit() else None


# ---------------------------------------------------------------------------------------------
# Folders and free space.

def file_system_type(path):
    r = subprocess.run(["stat", "-f", "-c", "%T", path], capture_output=True, text=True)
    return r.stdout.strip() if r.returncode == 0 else "?"


def free_bytes(path):
    st = os.statvfs(path)
    return st.f_bavail * st.f_frsize


def memory_available():
    with open("/proc/meminfo") as f:
        for line in f:
            if line.startswith("MemAvailable:"):
                return int(line.split()[1]) * 1024
    return 0


def gib(n):
    return f"{n / 2**30:.1f} GiB"


# ---------------------------------------------------------------------------------------------
# One process.

class Failed(Exception):
    pass


def read_through(path):
    """Reads the file to its end, so its pages are in the page cache."""
    with open(path, "rb", buffering=0) as f:
        while f.read(16 * MIB):
            pass


def proc_status(pid):
    """VmRSS and VmHWM of the process in KiB."""
    values = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                values[key] = int(rest.split()[0])
    return values


def cpu_ticks(pid):
    """User and system time of all the process's threads, in clock ticks."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def wait_idle(pid, quiet=0.5, timeout=120.0):
    """Waits until the process has used less than 2 % of one processor over `quiet` seconds
    (its renders done); False when it was still busy after timeout seconds."""
    deadline = time.monotonic() + timeout
    last = cpu_ticks(pid)
    while time.monotonic() < deadline:
        time.sleep(quiet)
        now = cpu_ticks(pid)
        if (now - last) / TICKS < 0.02 * quiet:
            return True
        last = now
    return False


class Program:
    """One start of a program in a private environment, its standard error in a file."""

    def __init__(self, command, work, runtime_base, timeout, password=None, cache=None):
        self.command = command
        self.password = password
        self.answered = None  # when the password prompt was answered (monotonic seconds)
        self.timeout = timeout
        self.runtime = tempfile.mkdtemp(prefix="run-", dir=runtime_base)  # mode 0700
        self.home = tempfile.mkdtemp(prefix="home-", dir=work)
        self.stderr_path = os.path.join(work, "stderr.txt")
        env = {k: os.environ[k] for k in ("DISPLAY", "XAUTHORITY", "PATH", "LANG")
               if k in os.environ}
        env.update({"HOME": self.home, "XDG_RUNTIME_DIR": self.runtime,
                    "QT_QPA_PLATFORM": "xcb"})
        if cache:
            env["XDG_CACHE_HOME"] = cache  # kept between starts; else under the fresh HOME
        self.stderr = open(self.stderr_path, "wb")
        # The programs count their first-paint milliseconds from this instant (ns since the
        # epoch).
        env["ZARQENTA_REPORT_FIRST_PAINT"] = str(time.time_ns())
        self.started = time.monotonic()
        self.proc = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=self.stderr,
                                     start_new_session=True)
        self.window = None

    def error_text(self):
        self.stderr.flush()
        with open(self.stderr_path, "rb") as f:
            text = f.read().decode(errors="replace").strip()
        return text[-2000:] or "(nothing on stderr)"

    def fail(self, what):
        status = self.proc.poll()
        ended = (f"it ended with status {status}" if status is not None
                 else "it was still running and was killed")
        self.kill()
        raise Failed(f"{os.path.basename(self.command[0])}: {what} ({ended}); stderr:\n"
                     f"{self.error_text()}")

    def first_paint(self):
        """(wall ms to the first-paint line, the program's own ms)."""
        deadline = self.started + self.timeout
        while time.monotonic() < deadline:
            if self.password is not None and self.answered is None:
                self.answer_prompt()
            with open(self.stderr_path, "rb") as f:
                match = FIRST_PAINT.search(f.read())
            if match:
                return (time.monotonic() - self.started) * 1000, float(match.group(1))
            if self.proc.poll() is not None:
                self.fail("it ended before its first paint")
            time.sleep(0.002)
        self.fail(f"no first-paint line within {self.timeout:.0f} s")

    def answer_prompt(self):
        """Types the password into the prompt and sends it, once the prompt shows."""
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.proc.pid),
                            "--name", "Password Required"], capture_output=True)
        windows = r.stdout.split()
        if not windows:
            return
        prompt = int(windows[0])
        xwindows.focus(prompt)
        subprocess.run(["xdotool", "type", "--delay", "0", self.password], check=True,
                       capture_output=True, timeout=60)
        self.answered = time.monotonic()
        subprocess.run(["xdotool", "key", "Return"], check=True, capture_output=True, timeout=60)

    def find_window(self):
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and self.proc.poll() is None:
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid",
                                str(self.proc.pid)], capture_output=True)
            windows = r.stdout.split()
            if windows:
                self.window = int(windows[0])
                return self.window
            time.sleep(0.02)
        self.fail("no visible window")

    def status(self):
        try:
            return proc_status(self.proc.pid)
        except OSError:
            self.fail("it ended early")

    def keys(self, *keys, delay=20):
        xwindows.focus(self.window)
        subprocess.run(["xdotool", "key", "--delay", str(delay), *keys], check=True,
                       capture_output=True, timeout=60)

    def idle(self, what, timeout=120.0):
        try:
            if not wait_idle(self.proc.pid, timeout=timeout):
                self.fail(f"still busy {timeout:.0f} s after {what}")
        except OSError:
            self.fail(f"it ended after {what}")

    def close(self):
        """Ms from the WM_DELETE_WINDOW to the process's end."""
        # Woken by the process's end itself (a pidfd), not by polling, which would round the
        # figure up to its interval.
        ended = os.pidfd_open(self.proc.pid)
        try:
            started = time.monotonic()
            xlib.close(self.window)
            readable, _, _ = select.select([ended], [], [], 60)
            elapsed = (time.monotonic() - started) * 1000
        finally:
            os.close(ended)
        if not readable:
            self.fail("it did not end within 60 s of the close")
        self.proc.wait()
        if self.proc.returncode != 0:
            self.fail("it ended with a failure after the close")
        return elapsed

    def kill(self):
        if self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.proc.wait()

    def cleanup(self):
        self.kill()
        self.stderr.close()
        shutil.rmtree(self.runtime, ignore_errors=True)
        shutil.rmtree(self.home, ignore_errors=True)


def start_phases(program):
    """{phase: ms from the spawn} from the program's start-phases line, {} without one."""
    deadline = time.monotonic() + 2
    while True:
        with open(program.stderr_path, "rb") as f:
            match = START_PHASES.search(f.read())
        if match or time.monotonic() > deadline:
            break
        time.sleep(0.01)
    phases = {}
    for field in (match.group(1).split() if match else []):
        name, _, ms = field.partition(b"=")
        try:
            phases[name.decode()] = float(ms)
        except ValueError:
            pass
    return phases


def start_round(command, work, runtime_base, timeout, password=None, cache=None):
    """dict: wall, own (ms), peak (KiB), close (ms), phases ({name: ms}); with a password,
    answered (ms from the prompt's answer to the first paint)."""
    program = Program(command, work, runtime_base, timeout, password, cache)
    try:
        wall, own = program.first_paint()
        answered = None
        if program.answered is not None:
            answered = wall - (program.answered - program.started) * 1000
        program.find_window()
        peak = program.status()["VmHWM"]
        phases = start_phases(program)
        return {"wall": wall, "own": own, "peak": peak, "close": program.close(),
                "phases": phases, "answered": answered}
    finally:
        program.cleanup()


def memory_round(command, work, runtime_base, timeout, password=None):
    """dict: rss, hwm (KiB after the zoom and the page turns), close (ms)."""
    program = Program(command, work, runtime_base, timeout, password)
    try:
        program.first_paint()
        program.find_window()
        program.idle("the first paint")
        program.keys(*["ctrl+plus"] * ZOOM_STEPS)
        program.idle("zooming to 800 %")
        for _ in range(PAGE_TURNS):
            program.keys("Next")
            program.idle("a page turn")
        status = program.status()
        return {"rss": status["VmRSS"], "hwm": status["VmHWM"], "close": program.close()}
    finally:
        program.cleanup()


# ---------------------------------------------------------------------------------------------
# Rows.

def brand(tool, viewer, document, output, *more, password_file=None):
    if password_file:
        more = (*more, "--password-file", password_file, "--kdf", "interactive")
    subprocess.run([tool, "build", "--force", "--quiet", "--viewer", viewer, "--document",
                    document, "--output", output, "--caption", "Benchmark",
                    "--working-name", "bench.pdf", *more], check=True, timeout=600)


def portable_table(tool, viewer, plain, sample, work, runtime_base, args):
    """The sample branded --portable against the plain window: first paint with the cache empty
    and filled."""
    plain_exe = os.path.join(work, "Bench-plain")
    exe = os.path.join(work, "Bench-portable")
    brand(tool, viewer, sample, plain_exe)
    brand(tool, viewer, sample, exe, "--portable")
    added = os.path.getsize(exe) - os.path.getsize(plain_exe)
    os.remove(plain_exe)
    kept = tempfile.mkdtemp(prefix="cache-", dir=work)
    kinds = {"portable, cache empty": lambda: tempfile.mkdtemp(prefix="cache-", dir=work),
             "portable, cache filled": lambda: kept, "plain": lambda: None}
    commands = {"plain": [plain, sample]}
    results = {kind: [] for kind in kinds}
    failures = []
    for n in range(args.runs + 1):
        for kind in (list(kinds) if n % 2 == 0 else list(kinds)[::-1]):
            read_through(sample if kind == "plain" else exe)
            cache = kinds[kind]()
            try:
                sample_ = start_round(commands.get(kind, [os.path.abspath(exe)]), work,
                                      runtime_base, args.timeout, cache=cache)
                if n > 0:  # the first round is untimed, and fills the kept cache
                    results[kind].append(sample_)
            except Failed as e:
                failures.append(f"{kind}: {e}")
            if cache and cache != kept:
                shutil.rmtree(cache, ignore_errors=True)
    os.remove(exe)
    note("")
    note(f"Portable (the sample, --portable): the carried libraries add {added / MIB:.1f} MiB "
         "to the file.")
    note("")
    note("| program | first paint own ms | wall min–max ms | ratio to plain | rounds |")
    note("|---|--:|--:|--:|--:|")
    plain_own = median(results["plain"], "own")
    for kind, samples in results.items():
        walls = [r["wall"] for r in samples]
        spread = f"{min(walls):.1f}–{max(walls):.1f}" if walls else "–"
        own = median(samples, "own")
        note(f"| {kind} | {cell(own, 1)} | {spread} | {ratio(own, plain_own)} "
             f"| {len(samples)}/{args.runs} |")
    for text in failures:
        note(f"- {text}")


def measure_row(commands, reads, work, runtime_base, args, timeout):
    """{kind: {"start": [dicts], "memory": [dicts]}}, and the failures (texts)."""
    kinds = tuple(k for k in (*KINDS, ENCRYPTED) if k in commands)
    results = {k: {"start": [], "memory": []} for k in kinds}
    failures = []

    def attempt(kind, how, into):
        read_through(reads[kind])
        password = BENCH_PASSWORD if kind == ENCRYPTED else None
        try:
            into.append(how(commands[kind], work, runtime_base, timeout, password))
        except Failed as e:
            failures.append(f"{kind}: {e}")

    # One untimed start each; a program that cannot start at all ends the row at once.
    for kind in kinds:
        before = len(failures)
        attempt(kind, start_round, [])
        if len(failures) > before:
            return results, failures
    for n in range(args.runs):
        for kind in kinds if n % 2 == 0 else kinds[::-1]:
            attempt(kind, start_round, results[kind]["start"])
    if not args.no_memory:
        for n in range(args.memory_runs):
            for kind in kinds if n % 2 == 0 else kinds[::-1]:
                attempt(kind, memory_round, results[kind]["memory"])
    return results, failures


def median(samples, key):
    values = [s[key] for s in samples]
    return statistics.median(values) if values else None


def cell(value, digits=0, scale=1.0):
    return "–" if value is None else f"{value / scale:.{digits}f}"


def ratio(a, b):
    return "–" if a is None or b is None or b == 0 else f"{a / b:.2f}"


def print_tables(rows, args):
    note("")
    note(f"First paint, peak RSS and close to exit: median of {args.runs} rounds. "
         + ("RSS after the page turns: median of "
            f"{args.memory_runs} rounds (fewer: each zooms to 800 % and turns "
            f"{PAGE_TURNS} pages, waiting for the renders)."
            if not args.no_memory else "Memory rounds left out (--no-memory)."))
    note("first paint = spawn to the first-paint line; peak = VmHWM at first paint; "
         f"after turns = VmRSS after {ZOOM_STEPS} x Ctrl+Plus (800 %) and {PAGE_TURNS} x "
         "Page Down (fewer pages turn in a shorter document); close = WM_DELETE_WINDOW to exit.")
    note("")
    note("| document | MiB | pages | working folder | first paint branded ms | plain ms | ratio "
         "| peak RSS branded MiB | plain MiB | ratio | after turns branded MiB | plain MiB "
         "| ratio | close branded ms | plain ms |")
    note("|---|--:|--:|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|")
    for row in rows:
        r = row["results"]
        if r is None:
            note(f"| {row['label']} | – | – | {row['folder']} | {row['skipped']} |" + " |" * 10)
            continue
        b, p = r["branded"], r["plain"]
        fp = [median(x["start"], "wall") for x in (b, p)]
        pk = [median(x["start"], "peak") for x in (b, p)]
        rs = [median(x["memory"], "rss") for x in (b, p)]
        cl = [median(x["start"], "close") for x in (b, p)]
        note(f"| {row['label']} | {row['bytes'] / MIB:.1f} | {row['pages'] or '?'} "
             f"| {row['folder']} "
             f"| {cell(fp[0], 1)} | {cell(fp[1], 1)} | {ratio(*fp)} "
             f"| {cell(pk[0], 1, 1024)} | {cell(pk[1], 1, 1024)} | {ratio(*pk)} "
             f"| {cell(rs[0], 1, 1024)} | {cell(rs[1], 1, 1024)} | {ratio(*rs)} "
             f"| {cell(cl[0], 1)} | {cell(cl[1], 1)} |")

    note("")
    note("Details: first paint as the programs count it (own), the spread of the wall figure "
         "(min–max), rounds that succeeded, and from the memory rounds the peak (VmHWM) and "
         "close to exit after the zoom and page turns.")
    note("")
    note("| document | working folder | program | own ms | wall min–max ms | rounds "
         "| memory rounds | peak after turns MiB | close after turns ms |")
    note("|---|---|---|--:|--:|--:|--:|--:|--:|")
    for row in rows:
        if row["results"] is None:
            continue
        for kind in row["results"]:
            x = row["results"][kind]
            walls = [s["wall"] for s in x["start"]]
            spread = f"{min(walls):.1f}–{max(walls):.1f}" if walls else "–"
            own = cell(median(x["start"], "own"), 1)
            note(f"| {row['label']} | {row['folder']} | {kind} | {own} | {spread} "
                 f"| {len(x['start'])}/{args.runs} "
                 f"| {len(x['memory'])}/{0 if args.no_memory else args.memory_runs} "
                 f"| {cell(median(x['memory'], 'hwm'), 1, 1024)} "
                 f"| {cell(median(x['memory'], 'close'), 1)} |")
    print_phases(rows)
    encrypted = [row for row in rows if row["results"] and ENCRYPTED in row["results"]]
    if encrypted:
        note("")
        note("Encrypted: the same document branded with a password, first paint from the spawn "
             "and from the prompt's answer, against the plain branded file and the plain QtPdf "
             "window from their spawn (median).")
        note("")
        note("| document | working folder | encrypted from answer ms | from spawn ms "
             "| branded ms | plain ms | answer / plain | answer / branded | peak RSS encrypted MiB |")
        note("|---|---|--:|--:|--:|--:|--:|--:|--:|")
        for row in encrypted:
            r = row["results"]
            e = r[ENCRYPTED]["start"]
            answer = median([s for s in e if s["answered"] is not None], "answered")
            b, p = median(r["branded"]["start"], "wall"), median(r["plain"]["start"], "wall")
            note(f"| {row['label']} | {row['folder']} | {cell(answer, 1)} "
                 f"| {cell(median(e, 'wall'), 1)} | {cell(b, 1)} | {cell(p, 1)} "
                 f"| {ratio(answer, p)} | {ratio(answer, b)} "
                 f"| {cell(median(e, 'peak'), 1, 1024)} |")
    failures = [(row, f) for row in rows for f in row.get("failures", [])]
    if failures:
        note("")
        note("Failures:")
        for row, text in failures:
            note(f"- {row['label']}, {row['folder']}: {text}")


def phase_median(samples, name):
    values = [s["phases"][name] for s in samples if name in s.get("phases", {})]
    return statistics.median(values) if values else None


def print_phases(rows):
    """Per row, each phase's median end (ms from the spawn) and its median length (from the
    phase before it that the same program marked) for both programs."""
    note("")
    note("Start phases: the median moment each phase ended, in ms from the spawn, and the median "
         "time it took (since the program's previous phase); a phase the plain window does not "
         "go through is –.")
    for row in rows:
        if row["results"] is None:
            continue
        note("")
        note(f"{row['label']}, {row['folder']}:")
        note("")
        note("| phase | branded ends | branded takes | plain ends | plain takes | what |")
        note("|---|--:|--:|--:|--:|---|")
        for name, what in PHASES:
            cells = []
            for kind in KINDS:
                samples = row["results"][kind]["start"]
                ends = phase_median(samples, name)
                takes = []
                for s in samples:
                    marks = s.get("phases", {})
                    if name not in marks:
                        continue
                    earlier = [marks[p] for p, _ in PHASES[:[p for p, _ in PHASES].index(name)]
                               if p in marks]
                    takes.append(marks[name] - (earlier[-1] if earlier else 0.0))
                cells += [cell(ends, 1), cell(statistics.median(takes) if takes else None, 1)]
            note(f"| {name} | " + " | ".join(cells) + f" | {what} |")


def parse_list(text, known, aliases=None):
    items = []
    for item in text.split(","):
        item = item.strip()
        item = (aliases or {}).get(item, item)
        if item not in known:
            sys.exit(f"unknown value {item!r}: choose from {', '.join(known)}")
        if item not in items:
            items.append(item)
    return items


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/release")
    parser.add_argument("--sample", help="default: BUILD/samples/sample.pdf")
    parser.add_argument("--cache", help="the generated documents; default: BUILD/bench-cache")
    parser.add_argument("--runs", type=int, default=10, help="first-paint rounds (10)")
    parser.add_argument("--memory-runs", type=int, default=3, help="memory rounds (3)")
    parser.add_argument("--no-memory", action="store_true", help="leave the memory rounds out")
    parser.add_argument("--sizes", default=",".join(SIZES),
                        help=f"documents, of {','.join(SIZES)} (all)")
    parser.add_argument("--folders", default=",".join(FOLDERS),
                        help="working folder of the branded viewer: tmpfs,disk (both)")
    parser.add_argument("--timeout", type=float, default=120,
                        help="seconds a program may take to its first paint (120)")
    parser.add_argument("--xvfb", action="store_true", help="on an X server of its own (Xvfb)")
    parser.add_argument("--encrypted", action="store_true",
                        help="also the document branded with a password (encrypted)")
    parser.add_argument("--portable", action="store_true",
                        help="also the sample branded --portable, its cache empty and filled")
    args = parser.parse_args()
    sizes = parse_list(args.sizes, SIZES, ALIASES)
    folders = parse_list(args.folders, FOLDERS)
    if args.runs < 1 or args.memory_runs < 1:
        sys.exit("--runs and --memory-runs take 1 or more")
    if not args.xvfb and "DISPLAY" not in os.environ:
        sys.exit("no X display: give --xvfb, or run under an X server")
    for tool_name in ("xdotool", "stat"):
        if shutil.which(tool_name) is None:
            sys.exit(f"{tool_name} is not installed")
    tool = os.path.join(args.build, "tools/brand/zarqenta-brand")
    viewer = os.path.join(args.build, "src/platform/zarqenta-bench")
    plain = os.path.abspath(os.path.join(args.build, "src/platform/zarqenta-plainview"))
    sample = os.path.abspath(args.sample or os.path.join(args.build, "samples/sample.pdf"))
    for path in (tool, viewer, plain, sample):
        if not os.path.exists(path):
            sys.exit(f"missing: {path} (build first)")
    cache = os.path.abspath(args.cache or os.path.join(args.build, "bench-cache"))
    os.makedirs(cache, exist_ok=True)

    # The working folders' parents: private folders on tmpfs and on the build folder's disk.
    bases = {}
    if "tmpfs" in folders:
        if os.path.isdir("/dev/shm") and file_system_type("/dev/shm") == "tmpfs":
            bases["tmpfs"] = tempfile.mkdtemp(prefix="zq-bench-", dir="/dev/shm")
        else:
            note("no tmpfs at /dev/shm: the tmpfs rows are left out")
    if "disk" in folders:
        kind = file_system_type(cache)
        if kind in ("tmpfs", "ramfs"):
            note(f"the build folder is on {kind}, not a disk: the disk rows are left out")
        else:
            bases["disk"] = tempfile.mkdtemp(prefix="runtime-", dir=cache)
    for name, base in bases.items():
        note(f"{name} working folders under {base} ({file_system_type(base)}, "
             f"{gib(free_bytes(base))} free)")
    work = tempfile.mkdtemp(prefix="work-", dir=cache)

    display = None
    rows = []
    try:
        display = xserver.VirtualDisplay() if args.xvfb else None
        viewer_bytes = os.path.getsize(viewer)
        for label in sizes:
            mib = SIZES[label]
            # Room for the document (when not cached yet) and the branded executable in the
            # cache folder, and for one working copy where the branded viewer makes it.
            doc_bytes = (os.path.getsize(sample) if mib is None
                         else 16 * MIB if mib == "manual" else estimated_bytes(mib))
            generated = mib is not None and not os.path.exists(cache_path(cache, mib))
            short = []
            need_cache = doc_bytes * (2 if generated else 1) + viewer_bytes + 64 * MIB
            if free_bytes(cache) < need_cache:
                short.append(f"{gib(need_cache)} in {cache} ({gib(free_bytes(cache))} free)")
            for name, base in bases.items():
                have = free_bytes(base)
                if name == "disk":
                    need = doc_bytes + need_cache  # on the cache folder's file system
                else:
                    need = doc_bytes + 64 * MIB
                    have = min(have, memory_available() - 2 * doc_bytes)  # page cache of both
                if have < need:
                    short.append(f"{gib(need)} for the {name} working folder ({gib(have)} free)")
            if short:
                message = "not enough free space: needs " + "; ".join(short)
                note(f"{label}: SKIPPED, {message}")
                for name in folders:
                    rows.append({"label": label, "folder": name, "results": None,
                                 "skipped": message})
                continue
            doc = sample if mib is None else cached_document(cache, mib)
            pages = page_count(doc)
            exe = os.path.join(work, f"Bench-{label}")
            try:
                brand(tool, viewer, doc, exe)
            except (subprocess.CalledProcessError, subprocess.TimeoutExpired) as e:
                note(f"{label}: SKIPPED, branding failed: {e}")
                for name in folders:
                    rows.append({"label": label, "folder": name, "results": None,
                                 "skipped": f"branding failed: {e}"})
                continue
            note(f"{label}: {os.path.getsize(doc) / MIB:.1f} MiB, {pages} pages; branded "
                 f"executable {os.path.getsize(exe) / MIB:.1f} MiB")
            commands = {"branded": [os.path.abspath(exe)], "plain": [plain, doc]}
            reads = {"branded": exe, "plain": doc}
            timeout = args.timeout + (mib if isinstance(mib, int) else 0) / 1024 * 60
            encrypted_exe = None
            if args.encrypted:
                password_file = os.path.join(work, "password.txt")
                with open(password_file, "w") as f:
                    f.write(BENCH_PASSWORD + "\n")
                encrypted_exe = os.path.join(work, f"Bench-{label}-encrypted")
                brand(tool, viewer, doc, encrypted_exe, password_file=password_file)
                commands[ENCRYPTED] = [os.path.abspath(encrypted_exe)]
                reads[ENCRYPTED] = encrypted_exe
            for name in folders:
                if name not in bases:
                    rows.append({"label": label, "folder": name, "results": None,
                                 "skipped": "no such folder here"})
                    continue
                began = time.monotonic()
                results, failures = measure_row(commands, reads, work, bases[name], args,
                                                timeout)
                note(f"{label}, {name}: done in {time.monotonic() - began:.0f} s"
                     + (f", {len(failures)} failed starts" if failures else ""))
                for text in failures:
                    note(f"  {text}")
                rows.append({"label": label, "folder": name, "pages": pages,
                             "bytes": os.path.getsize(doc),
                             "results": results, "failures": failures})
            os.remove(exe)
            if encrypted_exe:
                os.remove(encrypted_exe)
        print_tables(rows, args)
        if args.portable:
            portable_table(tool, viewer, plain, sample, work, next(iter(bases.values()), work),
                           args)
    finally:
        shutil.rmtree(work, ignore_errors=True)
        for base in bases.values():
            shutil.rmtree(base, ignore_errors=True)
        if display:
            display.close()


if __name__ == "__main__":
    main()
