"""The end-to-end cases: real branded executables, driven under an X server as a person would.

    python3 cases.py --brand B --viewer V --sample S --splash-page P --artifacts DIR [--xvfb] CASE
    python3 cases.py --list

Each case prints what it does and fails with the first thing that is not as a person expects;
one that cannot run here says why and ends with status 77 (ctest's skip). Screenshots of every
step are kept under DIR/CASE/. The cases are in cases_viewer.py (the viewer window),
cases_splash.py (the splash window), cases_startup.py (what comes before the viewer: prompts,
refusals, damaged files and documents) and cases_files.py (the working copy: where it goes,
whose it is, and how it goes when the program is ended from outside), cases_publisher.py (the
publisher's window, zarqenta-publisher); each registers itself
with @case. --list prints "NAME TIMEOUT" a line, which CMakeLists.txt turns into the ctest
cases e2e.NAME.
"""

import argparse
import os
import sys
import time
import traceback

sys.dont_write_bytecode = True  # keep the source tree clean

import harness as h  # noqa: E402
from harness import CASES, CaseFailure, CaseSkipped, log  # noqa: E402

# The case modules, in the order their cases are listed.
import cases_viewer  # noqa: E402,F401
import cases_splash  # noqa: E402,F401
import cases_startup  # noqa: E402,F401
import cases_files  # noqa: E402,F401
import cases_installed  # noqa: E402,F401
import cases_reader  # noqa: E402,F401
import cases_publisher  # noqa: E402,F401

PATHS = ("brand", "viewer", "sample", "splash_page", "artifacts", "build_dir")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for path in PATHS:
        parser.add_argument("--" + path.replace("_", "-"))
    parser.add_argument("--xvfb", action="store_true",
                        help="run the case on an X server of its own (Xvfb)")
    parser.add_argument("--list", action="store_true",
                        help="print each case as NAME TIMEOUT, one a line, and run none")
    parser.add_argument("case", nargs="?", choices=sorted(CASES))
    args = parser.parse_args()
    if args.list:
        for c in CASES.values():
            print(c.name, c.timeout)
        return 0
    missing = ["--" + p.replace("_", "-") for p in PATHS if getattr(args, p) is None]
    if missing or args.case is None:
        parser.error("the following arguments are required: "
                     + ", ".join(missing + ([] if args.case else ["CASE"])))
    for path in PATHS:
        setattr(h.Config, path, getattr(args, path))
    if not args.xvfb and "DISPLAY" not in os.environ:
        print("no X display: give --xvfb, or run under an X server", file=sys.stderr)
        return 2
    for path in (args.brand, args.viewer, args.sample, args.splash_page):
        if not os.path.exists(path):
            print(f"missing: {path} (build first)", file=sys.stderr)
            return 2
    started = time.monotonic()
    session = display = None
    try:
        h.need_tool("xdotool", "xwininfo", "xprop", "import", "convert", "tesseract", "timeout")
        if args.xvfb:
            display = h.VirtualDisplay(CASES[args.case].screen)
            log(f"X server {display.display}")
        session = h.Session(args.case)
        CASES[args.case].run(session)
    except CaseSkipped as e:
        print(f"SKIPPED: {e}")
        return h.SKIPPED
    except CaseFailure as e:
        print(f"FAILED: {e}")
        if display and display.proc.poll() is not None:
            print(f"(the case's X server {display.display} had ended, status "
                  f"{display.proc.returncode})")
        for app in session.apps if session else []:
            if app.stderr().strip():
                print(f"--- stderr of {os.path.basename(app.exe)} (pid {app.pid}):\n"
                      f"{app.stderr()[-3000:]}")
        print(f"screenshots and logs: {os.path.join(args.artifacts, args.case)}")
        return 1
    except Exception:
        traceback.print_exc()
        return 1
    finally:
        if session:
            session.close()
        if display:
            display.close()
    log(f"passed in {time.monotonic() - started:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
