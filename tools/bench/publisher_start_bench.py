"""Publisher start benchmark: how soon zarqenta-publisher shows its window, and its memory then,
against another build's publisher (an earlier commit, say, or one that loads no web engine at
start). Every round starts each once, which goes first alternating, with a settings folder of
its own (nothing remembered), on an X server of the benchmark's own (no window manager).

    python3 tools/bench/publisher_start_bench.py --publisher build/release/src/platform/zarqenta-publisher
        --peer OTHER/build/release/src/platform/zarqenta-publisher [--rounds 9]

Per start: shown, the wall time from spawning the program to the first moment its window
(titled "Zarqenta Publisher") is mapped, polled about every 10 ms; the RSS (VmRSS) of the
program 1 s after that. Each figure is given as minimum, median and maximum, and the medians as
a ratio of the publisher's to the peer's.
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
REPO = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))
import xserver  # noqa: E402

TITLE = "^Zarqenta Publisher$"


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def one_start(program, timeout=60):
    """(seconds to the window shown, KiB of RSS a second later)."""
    config = tempfile.mkdtemp(prefix="zq-publisher-bench-")
    env = dict(os.environ, XDG_CONFIG_HOME=config)
    start = time.monotonic()
    proc = subprocess.Popen([program], env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        while True:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid",
                                    str(proc.pid), "--name", TITLE],
                                   capture_output=True).stdout.split()
            if found:
                shown = time.monotonic() - start
                break
            if proc.poll() is not None:
                raise RuntimeError(f"{program} ended ({proc.returncode}) before its window")
            if time.monotonic() - start > timeout:
                raise RuntimeError(f"{program} showed no window within {timeout} s")
            time.sleep(0.01)
        time.sleep(1.0)
        return shown, rss_kib(proc.pid)
    finally:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        shutil.rmtree(config, ignore_errors=True)


def spread(values, unit, scale=1.0):
    v = sorted(x * scale for x in values)
    return f"min {v[0]:.1f} median {statistics.median(v):.1f} max {v[-1]:.1f} {unit}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--publisher", required=True)
    parser.add_argument("--peer", required=True)
    parser.add_argument("--rounds", type=int, default=9)
    args = parser.parse_args()
    display = xserver.VirtualDisplay()
    try:
        figures = {"publisher": [], "peer": []}
        programs = {"publisher": args.publisher, "peer": args.peer}
        one_start(args.publisher)  # the libraries into the page cache, not counted
        one_start(args.peer)
        for n in range(args.rounds):
            order = ["publisher", "peer"] if n % 2 == 0 else ["peer", "publisher"]
            for which in order:
                figures[which].append(one_start(programs[which]))
        for which in ("publisher", "peer"):
            shown = [s for s, _ in figures[which]]
            rss = [r for _, r in figures[which]]
            print(f"{which}: shown {spread(shown, 'ms', 1000)}; RSS {spread(rss, 'MiB', 1 / 1024)}")
        ratio = (statistics.median(s for s, _ in figures["publisher"]) /
                 statistics.median(s for s, _ in figures["peer"]))
        memory = (statistics.median(r for _, r in figures["publisher"]) /
                  statistics.median(r for _, r in figures["peer"]))
        print(f"publisher / peer: shown {ratio:.2f}, RSS {memory:.2f}")
    finally:
        display.close()


if __name__ == "__main__":
    main()
