"""Find benchmark: how soon find gives its count on a long manual, against mupdf and evince.

    python3 tools/bench/find_bench.py --build build/release --xvfb [--runs 3]
        [--document PDF] [--common the] [--rare dizygotic] [--no-evince] [--no-mupdf]

The document is R's reference manual (Debian's r-doc-pdf, refman.pdf: 2415 pages), found with
dpkg -L; without it, the generated 2000-page document of pages_bench.py (then --rare has to be
given to measure a rare word). It is branded with the release build's tool from zarqenta-bench,
the viewer's benchmark variant, whose find writes its moments to standard error
(bench/find_events.h): a search begun, the first hit shown, the final count shown.

Each run starts the branded viewer afresh, waits until it is idle after its first paint, opens
find (Ctrl+F) and types the word a key at a time through XTest, as a reader would (each letter
starts a search of what the field holds then). Counted from the first key's press:

- first hit: the moment the first hit of the whole word was shown (the view asked to scroll to
  it);
- count: the moment the bar showed the whole word's final count.

Each word has starts of its own. "cold" is the first search of a start, no page's text read
yet; "warm" is the same word typed again in the same start (Escape, Ctrl+F, the word), its pages' text kept from the first. Each
cold search of the common word also turns a page (Page Down) while it runs, half a second after
its first hit is shown, and times the key to the first changed frame of the view's lower half (the bar is in
its upper right corner, its count changing as it goes), beside the same turn at rest.

The peers, as far as they can be timed from outside:

- mupdf: `mutool draw -F txt` of every page (and, for the rare word, of the pages up to its
  hit), written to /dev/null: mupdf's text extraction, which its own search runs per page, so a
  floor under its search rather than the search itself;
- evince: its find (Ctrl+F, the word typed the same way), timed from the first key until its
  process has used no processor for 0.5 s, less those 0.5 s: its search job over every page
  done. Its first hit is not timed (nothing it writes tells it).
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
sys.path.insert(0, HERE)
import bench  # noqa: E402  (Program, brand, the X server, the tables' cells)
import pages_bench  # noqa: E402  (Screen, the generated document, evince's driver)
from bench import Failed, note, ratio  # noqa: E402

EVENT = re.compile(rb"find-event (\S+) (\d+) (\S+)=(-?\d+)(?: (\S+)=(-?\d+))?\n")
QUIET = 0.5  # seconds without processor time that end evince's search


def manual_document():
    """refman.pdf of r-doc-pdf, or None."""
    r = subprocess.run(["dpkg", "-L", "r-doc-pdf"], capture_output=True, text=True)
    for line in r.stdout.splitlines():
        if line.endswith("/refman.pdf") and os.path.exists(line):
            return line
    return None


def events(program):
    """[(name, ns, {field: value})] the viewer has written so far."""
    with open(program.stderr_path, "rb") as f:
        text = f.read()
    found = []
    for m in EVENT.finditer(text):
        fields = {m.group(3).decode(): int(m.group(4))}
        if m.group(5):
            fields[m.group(5).decode()] = int(m.group(6))
        found.append((m.group(1).decode(), int(m.group(2)), fields))
    return found


def type_word(screen, word):
    """Types the word a key at a time; the CLOCK_REALTIME ns of the first key's press."""
    first = None
    for letter in word:
        screen.key(letter)
        if first is None:
            first = time.time_ns()
        time.sleep(0.03)
    return first


def wait_event(program, name, length, since, timeout):
    """ns of the first event `name` of a search `length` letters long after `since`."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for event, ns, fields in events(program):
            if event == name and ns >= since and fields.get("length") == length:
                return ns, fields
        if program.proc.poll() is not None:
            program.fail(f"it ended before find's {name}")
        time.sleep(0.005)
    program.fail(f"no find {name} within {timeout:.0f} s")


def key_to_change(screen, window, box, key, timeout=10.0):
    """ms from the key's press to the first frame of the box that differs from the one before."""
    before = screen.frame(window, box)
    sent = screen.key(key)
    deadline = sent + timeout
    while time.monotonic() < deadline:
        if screen.frame(window, box) != before:
            return (time.monotonic() - sent) * 1000
    raise Failed(f"{key} changed nothing in {timeout:.0f} s")


def search(screen, program, word, timeout):
    """{"first": ms, "count": ms, "hits": n, "page": first hit's page} of the word typed now."""
    since = type_word(screen, word)
    first, where = wait_event(program, "first-hit", len(word), since, timeout)
    done, count = wait_event(program, "done", len(word), since, timeout)
    return {"first": (first - since) / 1e6, "count": (done - since) / 1e6,
            "hits": count["hits"], "page": where["page"] + 1}


def viewer_run(exe, work, runtime_base, word, turn, timeout):
    """{"cold": search, "warm": search} of the word in a fresh start; with `turn`, the page
    turn's key to change at rest ("rest") and during the cold search (in "cold")."""
    program = bench.Program([exe], work, runtime_base, timeout)
    screen = pages_bench.Screen()
    try:
        program.first_paint()
        window = program.find_window()
        program.idle("the first paint")
        width, height = pages_bench.geometry(window)
        lower = (0, height // 2, width, height - height // 2)
        bench.xwindows.focus(window)
        result = {}
        if turn:
            result["rest"] = key_to_change(screen, window, lower, "Next")
            program.idle("a page turn")
            program.keys("Home")
            program.idle("the first page")
        program.keys("ctrl+f")
        time.sleep(0.3)
        since = type_word(screen, word)
        first, where = wait_event(program, "first-hit", len(word), since, timeout)
        during = None
        if turn and not any(e[0] == "done" and e[1] >= since and e[2].get("length") == len(word)
                            for e in events(program)):
            # The reader turns a page while the search goes on, once the view has had time to
            # render what is ahead of the first hit it moved to (as the turn at rest has).
            time.sleep(0.5)
            during = key_to_change(screen, window, lower, "Next")
        done, count = wait_event(program, "done", len(word), since, timeout)
        result["cold"] = {"first": (first - since) / 1e6, "count": (done - since) / 1e6,
                          "hits": count["hits"], "page": where["page"] + 1, "turn": during}
        program.keys("Escape")
        program.keys("Home")
        program.idle("the search")
        program.keys("ctrl+f")
        time.sleep(0.3)
        result["warm"] = search(screen, program, word, timeout)
        return result
    finally:
        screen.close()
        program.cleanup()


def mutool_ms(document, pages=None):
    started = time.monotonic()
    subprocess.run(["mutool", "draw", "-q", "-F", "txt", "-o", "/dev/null", document,
                    *([pages] if pages else [])], check=True, capture_output=True, timeout=600)
    return (time.monotonic() - started) * 1000


def evince_run(document, work, runtime_base, word, timeout):
    """ms from the first key to evince's process going quiet after typing `word`."""
    driver = pages_bench.evince_driver(document, work)
    program = bench.Program(driver.command, work, runtime_base, timeout)
    screen = pages_bench.Screen()
    try:
        window = program.find_window()
        program.idle("its first paint")
        bench.xwindows.focus(window)
        program.keys("ctrl+f")
        time.sleep(0.5)
        program.idle("the find bar")
        since = time.monotonic()
        type_word(screen, word)
        last_busy, ticks = since, bench.cpu_ticks(program.proc.pid)
        deadline = since + timeout
        while time.monotonic() < deadline:
            time.sleep(0.01)
            now = bench.cpu_ticks(program.proc.pid)
            if now != ticks:
                ticks, last_busy = now, time.monotonic()
            elif time.monotonic() - last_busy > QUIET:
                return (last_busy - since) * 1000
        program.fail(f"still busy {timeout:.0f} s after the word")
    finally:
        screen.close()
        program.cleanup()


def med(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def ms(value):
    return "–" if value is None else f"{value:.0f}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/release")
    parser.add_argument("--document", help="default: r-doc-pdf's refman.pdf")
    parser.add_argument("--common", default="the")
    parser.add_argument("--rare", help="a word with one hit (default on refman.pdf: dizygotic)")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--timeout", type=float, default=120)
    parser.add_argument("--no-evince", action="store_true")
    parser.add_argument("--no-mupdf", action="store_true")
    parser.add_argument("--xvfb", action="store_true", help="on an X server of its own (Xvfb)")
    args = parser.parse_args()
    if not args.xvfb and "DISPLAY" not in os.environ:
        sys.exit("no X display: give --xvfb, or run under an X server")
    tool = os.path.join(args.build, "tools/brand/zarqenta-brand")
    viewer = os.path.join(args.build, "src/platform/zarqenta-bench")
    for path in (tool, viewer):
        if not os.path.exists(path):
            sys.exit(f"missing: {path} (build first)")
    cache = os.path.abspath(os.path.join(args.build, "bench-cache"))
    os.makedirs(cache, exist_ok=True)
    document = args.document or manual_document()
    if document is None:
        note("r-doc-pdf is not installed (apt-get install r-doc-pdf): the generated "
             f"{pages_bench.PAGES}-page document stands in for the manual")
        document = pages_bench.cached_pages_document(cache)
    elif args.rare is None and os.path.basename(document) == "refman.pdf":
        args.rare = "dizygotic"
    words = [args.common] + ([args.rare] if args.rare else [])
    work = tempfile.mkdtemp(prefix="find-", dir=cache)
    runtime_base = tempfile.mkdtemp(prefix="zq-find-", dir="/dev/shm"
                                    if os.path.isdir("/dev/shm") else cache)
    display = None
    try:
        display = bench.xserver.VirtualDisplay() if args.xvfb else None
        exe = os.path.abspath(os.path.join(work, "Manual"))
        bench.brand(tool, viewer, document, exe)
        note(f"document: {document} ({bench.page_count(document)} pages); words: "
             + ", ".join(words) + f"; load average {os.getloadavg()[0]:.1f}")
        runs = []
        for run in range(args.runs):
            runs.append({word: viewer_run(exe, work, runtime_base, word, word == args.common,
                                          args.timeout) for word in words})
            note(f"run {run + 1}: " + "; ".join(
                f"{w}: {runs[-1][w]['cold']['hits']} hits, first on page "
                f"{runs[-1][w]['cold']['page']}, count {runs[-1][w]['cold']['count']:.0f} ms"
                for w in words))
        mupdf = {}
        if not args.no_mupdf and shutil.which("mutool"):
            mupdf["all"] = med([mutool_ms(document) for _ in range(args.runs)])
            if args.rare:
                page = runs[0][args.rare]["cold"]["page"]
                mupdf["rare"] = med([mutool_ms(document, f"1-{page}")
                                     for _ in range(args.runs)])
        elif not args.no_mupdf:
            note("mutool is not installed (apt-get install mupdf-tools): its column is left out")
        evince = {}
        if not args.no_evince and shutil.which("evince"):
            for word in words:
                evince[word] = med([evince_run(document, work, runtime_base, word,
                                               args.timeout) for _ in range(args.runs)])
        elif not args.no_evince:
            note("evince is not installed: its column is left out")

        def figure(word, kind, what):
            return med([r[word][kind][what] for r in runs])

        note("")
        note(f"Median of {args.runs} runs, ms from the first key typed; load average "
             f"{os.getloadavg()[0]:.1f} at the end.")
        note("")
        note("| measure | branded | mupdf (text of the pages) | evince (until idle) "
             "| branded / mupdf | branded / evince |")
        note("|---|--:|--:|--:|--:|--:|")
        for word in words:
            rare = word == args.rare
            hits = runs[0][word]["cold"]["hits"]
            page = runs[0][word]["cold"]["page"]
            peer_m = mupdf.get("rare" if rare else "all")
            for kind in ("cold", "warm"):
                first = figure(word, kind, "first")
                count = figure(word, kind, "count")
                note(f"| \"{word}\" ({hits} hits, first on page {page}), first hit, {kind} | "
                     f"{ms(first)} | {ms(peer_m) if rare and kind == 'cold' else '–'} | – | "
                     f"{ratio(first, peer_m) if rare and kind == 'cold' else '–'} | – |")
                peer_e = evince.get(word) if kind == "cold" else None
                note(f"| \"{word}\", final count, {kind} | {ms(count)} | "
                     f"{ms(mupdf.get('all')) if kind == 'cold' else '–'} | {ms(peer_e)} | "
                     f"{ratio(count, mupdf.get('all')) if kind == 'cold' else '–'} | "
                     f"{ratio(count, peer_e) if peer_e else '–'} |")
        note(f"| Page Down, key to change, at rest | "
             f"{ms(med([r[args.common]['rest'] for r in runs]))} | | | | |")
        note(f"| Page Down, key to change, while \"{args.common}\" is searched | "
             f"{ms(med([r[args.common]['cold']['turn'] for r in runs]))} | | | | |")
    finally:
        shutil.rmtree(work, ignore_errors=True)
        shutil.rmtree(runtime_base, ignore_errors=True)
        if display:
            display.close()


if __name__ == "__main__":
    main()
