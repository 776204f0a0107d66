"""Start-up benchmark: time to the first painted page and peak memory, branded executable
against the plain QtPdf view (zarqenta-plainview) on the same PDF.

The branded executable is made from zarqenta-bench, the viewer's benchmark variant: the same
program as the zarqenta publishers ship, but for the first-paint report, which only the
variant has (the shipped viewer reads no variable of ours).

    python3 tools/bench/bench.py --build build/release [--runs 10] [--large-mib 200] [--xvfb]

Runs under the current X display, or with --xvfb on an X server of its own. For the bundled
sample and for a large document that it writes to a temporary folder (a plain text first page,
then pages that each carry a big incompressible image: a valid PDF of about --large-mib MiB),
it starts each program --runs times, alternating, and takes:

- first paint: wall time from spawning the process to its "first-paint <ms>" line on stderr
  (both programs print it when ZARQENTA_REPORT_FIRST_PAINT is set), and the program's own
  figure from that line, counted from the spawn (the variable carries the spawn's instant);
- peak memory: the process's maximum resident set size (GNU time's %M).

Each start gets a fresh XDG_RUNTIME_DIR and HOME; the window is closed as a person would
(WM_DELETE_WINDOW), so the branded executable deletes its working copy each time.
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
import harness  # noqa: E402
import xlib  # noqa: E402

FIRST_PAINT = re.compile(rb"first-paint\s+([0-9.]+)")


# ---------------------------------------------------------------------------------------------
# The large document.

def large_pdf(path, mib):
    """A PDF of about mib MiB: a text first page like the sample's, then image pages.

    Each later page shows one 8-bit RGB image of random bytes stored without compression,
    so the file cannot shrink and a reader that pulled the whole file in would show it.
    """
    side = 1024
    image_bytes = side * side * 3  # 3 MiB a page
    pages = max(1, (mib * 1024 * 1024) // image_bytes)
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

    offsets = []
    with open(path, "wb") as out:
        out.write(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
        for number, body in enumerate(objects, start=1):
            offsets.append(out.tell())
            out.write(b"%d 0 obj\n" % number)
            if number in big_streams:
                out.write(big_streams[number] + b"\nstream\n")
                left = image_bytes
                while left:
                    chunk = random.read(min(left, 1 << 20))
                    out.write(chunk)
                    left -= len(chunk)
                out.write(b"\nendstream")
            else:
                out.write(body)
            out.write(b"\nendobj\n")
        xref = out.tell()
        out.write(b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1))
        for offset in offsets:
            out.write(b"%010d 00000 n \n" % offset)
        out.write(b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n"
                  % (len(objects) + 1, catalog, xref))
    random.close()
    return pages + 1


# ---------------------------------------------------------------------------------------------
# One start.

def window_of(pid):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", ""],
                         capture_output=True).stdout.split()
    for w in out:
        r = subprocess.run(["xdotool", "getwindowpid", w], capture_output=True)
        if r.returncode == 0 and r.stdout.strip() == str(pid).encode():
            return int(w)
    return None


def one_start(command, work, timeout=60):
    """(wall ms to the first-paint line, the program's own ms, peak RSS in KiB)."""
    runtime = os.path.join(work, "run")
    home = os.path.join(work, "home")
    shutil.rmtree(runtime, ignore_errors=True)
    shutil.rmtree(home, ignore_errors=True)
    os.mkdir(runtime, 0o700)
    os.mkdir(home)
    env = {k: os.environ[k] for k in ("DISPLAY", "XAUTHORITY", "PATH", "LANG") if k in os.environ}
    env.update({"HOME": home, "XDG_RUNTIME_DIR": runtime, "QT_QPA_PLATFORM": "xcb"})
    time_file = os.path.join(work, "time.txt")
    # The programs count their first-paint milliseconds from this instant (ns since the epoch).
    env["ZARQENTA_REPORT_FIRST_PAINT"] = str(time.time_ns())
    started = time.monotonic()
    proc = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", time_file,
                             "timeout", "-k", "5", str(timeout), *command],
                            env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE)
    wall = own = None
    seen = b""
    deadline = started + timeout
    os.set_blocking(proc.stderr.fileno(), False)
    while wall is None and time.monotonic() < deadline and proc.poll() is None:
        chunk = proc.stderr.read() or b""
        seen += chunk
        match = FIRST_PAINT.search(seen)
        if match:
            wall = (time.monotonic() - started) * 1000
            own = float(match.group(1))
            break
        time.sleep(0.002)
    if wall is None:
        proc.kill()
        raise RuntimeError(f"{command[0]} printed no first-paint line: "
                           f"{seen.decode(errors='replace')[-2000:]}")
    # The program's own pid is the child of timeout, the child of time.
    pid = None
    for _ in range(200):
        pid = window_of_child(proc.pid)
        if pid and window_of(pid):
            break
        time.sleep(0.02)
    window = window_of(pid) if pid else None
    if window is None:
        proc.kill()
        raise RuntimeError(f"{command[0]}: no window found")
    xlib.close(window)
    proc.wait(30)
    with open(time_file) as f:
        rss = int(f.read().split()[-1])
    return wall, own, rss


def window_of_child(pid):
    """The innermost descendant of pid (time -> timeout -> program)."""
    current = pid
    for _ in range(3):
        try:
            with open(f"/proc/{current}/task/{current}/children") as f:
                kids = f.read().split()
        except OSError:
            return None
        if not kids:
            return current if current != pid else None
        current = int(kids[0])
    return current


def brand(tool, viewer, document, output):
    subprocess.run([tool, "build", "--viewer", viewer, "--document", document,
                    "--output", output, "--caption", "Benchmark",
                    "--working-name", "bench.pdf"], check=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/release")
    parser.add_argument("--sample", help="default: BUILD/samples/sample.pdf")
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--large-mib", type=int, default=200)
    parser.add_argument("--xvfb", action="store_true", help="on an X server of its own (Xvfb)")
    args = parser.parse_args()
    if not args.xvfb and "DISPLAY" not in os.environ:
        sys.exit("no X display: give --xvfb, or run under an X server")
    tool = os.path.join(args.build, "tools/brand/zarqenta-brand")
    viewer = os.path.join(args.build, "src/platform/zarqenta-bench")
    plain = os.path.join(args.build, "src/platform/zarqenta-plainview")
    sample = args.sample or os.path.join(args.build, "samples/sample.pdf")
    for path in (tool, viewer, plain, sample):
        if not os.path.exists(path):
            sys.exit(f"missing: {path} (build first)")

    display = harness.VirtualDisplay() if args.xvfb else None
    work = tempfile.mkdtemp(prefix="zq-bench-")
    try:
        docs = [("sample", os.path.abspath(sample))]
        if args.large_mib > 0:
            big = os.path.join(work, "large.pdf")
            pages = large_pdf(big, args.large_mib)
            print(f"large document: {os.path.getsize(big) / 2**20:.0f} MiB, {pages} pages",
                  flush=True)
            docs.append(("large", big))
        rows = []
        for label, doc in docs:
            exe = os.path.join(work, f"Bench-{label}")
            brand(tool, viewer, doc, exe)
            results = {"branded": [], "plain": []}
            commands = {"branded": [exe], "plain": [os.path.abspath(plain), doc]}
            one_start(commands["branded"], work)  # warm the page cache for both
            one_start(commands["plain"], work)
            for _ in range(args.runs):
                for kind in ("branded", "plain"):
                    results[kind].append(one_start(commands[kind], work))
            med = {k: [statistics.median(r[i] for r in v) for i in range(3)]
                   for k, v in results.items()}
            rows.append((label, os.path.getsize(doc), med))
            os.remove(exe)
        print()
        print(f"median of {args.runs} starts; wall = spawn to the first-paint line, own = "
              "the program's figure, peak = max RSS")
        print(f"{'document':<10}{'size MiB':>9}  {'program':<10}{'wall ms':>9}{'own ms':>9}"
              f"{'peak MiB':>10}")
        for label, size, med in rows:
            for kind in ("branded", "plain"):
                wall, own, rss = med[kind]
                print(f"{label:<10}{size / 2**20:>9.1f}  {kind:<10}{wall:>9.1f}{own:>9.1f}"
                      f"{rss / 1024:>10.1f}")
            b, p = med["branded"], med["plain"]
            print(f"{'':<10}{'':>9}  {'ratio':<10}{b[0] / p[0]:>9.2f}{b[1] / p[1]:>9.2f}"
                  f"{b[2] / p[2]:>10.2f}")
        if len(rows) == 2:
            grow = {k: (rows[1][2][k][2] - rows[0][2][k][2]) / 1024 for k in ("branded", "plain")}
            print(f"peak memory growth from sample to large document: branded "
                  f"{grow['branded']:+.1f} MiB, plain {grow['plain']:+.1f} MiB")
    finally:
        shutil.rmtree(work, ignore_errors=True)
        if display:
            display.close()


if __name__ == "__main__":
    main()
