"""The end-to-end cases: real branded executables, driven under an X server as a person would.

    python3 cases.py --brand B --viewer V --sample S --splash-page P --artifacts DIR [--xvfb] CASE
    python3 cases.py --list

Each case prints what it does and fails with the first thing that is not as a person expects;
one that cannot run here says why and ends with status 77 (ctest's skip). Screenshots of every
step are kept under DIR/CASE/. The cases are in the case files beside this one, cases_*.py, one
a window or concern (each says in its first line what it covers); each case registers itself
with @case, and every case file is imported here, in the order of their names. --list prints
"NAME TIMEOUT" a line, which CMakeLists.txt turns into the ctest cases e2e.NAME.
"""

import argparse
import glob
import importlib
import os
import sys
import time
import traceback

sys.dont_write_bytecode = True  # keep the source tree clean

import harness as h  # noqa: E402
import sessions  # noqa: E402
import xserver  # noqa: E402
from harness import CASES, CaseFailure, CaseSkipped, log  # noqa: E402

# Every case file, which registers its cases as it is imported.
for _path in sorted(glob.glob(os.path.join(h.HERE, "cases_*.py"))):
    importlib.import_module(os.path.splitext(os.path.basename(_path))[0])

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
            display = xserver.VirtualDisplay(CASES[args.case].screen)
            log(f"X server {display.display}")
        session = sessions.Session(args.case)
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
