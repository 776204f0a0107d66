"""zarqenta-brand against copying: build and inspect of a large document, beside cp and b2sum.

    python3 tools/bench/tool_bench.py --build build/release [--rounds 5] [--size-mib 2048]
        [--cache DIR] [--tool zarqenta-brand] [--viewer zarqenta] [--no-drop-caches]

The document is a PDF bench.py generates, of 2000 MiB (BUILD/bench-cache/document-2000M.pdf, written
once and reused). Every round runs, in an order that turns round by round:

- cp: the document copied to a file beside the outputs (same file system), then flushed to the
  disk (cp + sync of that file), since the tool flushes what it writes before it renames it;
  the plain cp's time is shown too;
- b2sum: the document's BLAKE2b read once on one core, what the old tool did twice;
- read once: the document read to its end (cat > /dev/null);
- build: zarqenta-brand build of the document with the build's viewer;
- inspect: zarqenta-brand inspect of that branded file, every digest checked;
- inspect --quick: the same with no digest checked.

Before each command the page cache is dropped (echo 3 > /proc/sys/vm/drop_caches) when this runs
as root, so every command starts from the disk; otherwise (or with --no-drop-caches) the file it
reads is read through first, so every command starts with it in the page cache. The table says
which. Times are medians of the rounds, wall clock; the ratios are build / (cp + sync) and
inspect / read once. The machine's load average before and after is printed, as other work may
run on it.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, HERE)
from bench import cached_document, free_bytes, gib, read_through, MIB  # noqa: E402


def drop_caches():
    os.sync()
    with open("/proc/sys/vm/drop_caches", "w") as f:
        f.write("3\n")


def timed(command, **kwargs):
    start = time.monotonic()
    r = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, **kwargs)
    took = time.monotonic() - start
    if r.returncode != 0:
        raise SystemExit(f"{' '.join(command)} failed ({r.returncode}): {r.stderr.decode()}")
    return took


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/release", help="the build folder")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--size-mib", type=int, default=2000,
                        help="the document's size; 2000 MiB leaves room for the viewer under "
                        "the 2 GiB a branded file's 32-bit positions reach")
    parser.add_argument("--cache", help="the generated documents; default: BUILD/bench-cache")
    parser.add_argument("--tool", help="the zarqenta-brand to time; default: BUILD's")
    parser.add_argument("--viewer", help="the viewer it brands; default: BUILD's zarqenta")
    parser.add_argument("--no-drop-caches", action="store_true",
                        help="keep the page cache between commands even as root")
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    tool = os.path.abspath(args.tool or os.path.join(build, "tools", "brand", "zarqenta-brand"))
    viewer = os.path.abspath(args.viewer or os.path.join(build, "src", "platform", "zarqenta"))
    for path in (tool, viewer):
        if not os.path.exists(path):
            raise SystemExit(f"{path} is missing: build the {os.path.basename(build)} preset first")
    for program in ("cp", "b2sum", "cat", "sync"):
        if shutil.which(program) is None:
            raise SystemExit(f"{program} is needed")
    cache = os.path.abspath(args.cache or os.path.join(build, "bench-cache"))
    os.makedirs(cache, exist_ok=True)
    need = 3 * args.size_mib * MIB + 256 * MIB
    if free_bytes(cache) < need:
        raise SystemExit(f"{gib(need)} free needed in {cache} ({gib(free_bytes(cache))} free)")
    document = cached_document(cache, args.size_mib)
    size = os.path.getsize(document)
    drop = os.geteuid() == 0 and not args.no_drop_caches
    work = tempfile.mkdtemp(prefix="tool-", dir=cache)
    copy = os.path.join(work, "copy.pdf")
    branded = os.path.join(work, "Branded")

    def before(path):
        if drop:
            drop_caches()
        else:
            read_through(path)

    def cp():
        if os.path.exists(copy):
            os.unlink(copy)
        before(document)
        start = time.monotonic()
        timed(["cp", document, copy])
        plain = time.monotonic() - start
        timed(["sync", copy])
        return {"cp": plain, "cp + sync": time.monotonic() - start}

    def b2sum():
        before(document)
        return {"b2sum": timed(["b2sum", document])}

    def read_once():
        before(document)
        return {"read once": timed(["cat", document])}

    def brand():
        before(document)
        took = timed([tool, "build", "--viewer", viewer, "--document", document, "--output",
                      branded, "--force", "--quiet"])
        return {"build": took}

    def inspect():
        before(branded)
        return {"inspect": timed([tool, "inspect", branded])}

    def quick():
        before(branded)
        return {"inspect --quick": timed([tool, "inspect", "--quick", branded])}

    steps = [cp, b2sum, read_once, brand, inspect, quick]
    load_before = load_average()
    times = {}
    try:
        brand()  # the branded file for the first inspect, and an untimed start
        for r in range(args.rounds):
            # Interleaved: each round runs every command once, from another place in the list
            # (inspect reads the branded file of this round's build or the one before's).
            order = steps[r % len(steps):] + steps[:r % len(steps)]
            for step in order:
                for name, took in step().items():
                    times.setdefault(name, []).append(took)
            print(f"round {r + 1} of {args.rounds} done", file=sys.stderr, flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    load_after = load_average()

    median = {name: statistics.median(values) for name, values in times.items()}
    cache_note = ("page cache dropped before each command (as root)" if drop
                  else "the input read through before each command (page cache warm)")
    print(f"\nzarqenta-brand, a {size / 2**30:.2f} GiB document, {os.cpu_count()} cores, "
          f"{args.rounds} interleaved rounds, medians; {cache_note}; "
          f"load average {load_before} before, {load_after} after\n")
    print("| command | seconds | GB/s |")
    print("|---|---:|---:|")
    for name in ("cp", "cp + sync", "b2sum", "read once", "build", "inspect", "inspect --quick"):
        seconds = median[name]
        print(f"| {name} | {seconds:.3f} | {size / seconds / 1e9:.2f} |")
    print(f"\nbuild / (cp + sync) = {median['build'] / median['cp + sync']:.2f}, "
          f"build / cp = {median['build'] / median['cp']:.2f}, "
          f"inspect / read once = {median['inspect'] / median['read once']:.2f}")


if __name__ == "__main__":
    main()
