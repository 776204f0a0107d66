"""An X server of the case's own (Xvfb), and a window manager for the cases that need real
maximize and frames (openbox).
"""

import os
import random
import shutil
import subprocess
import tempfile

import xlib
from harness import log, need_tool, run, wait_for, wait_for_value


class VirtualDisplay:
    """An Xvfb for one case, with its own authorization cookie, on a display number of its own
    (drawn at random, the lock file deciding between two cases that draw the same), so any
    number of cases can start at the same moment (xvfb-run -a can race there). The server never
    resets between clients. Sets DISPLAY and XAUTHORITY for everything the case starts."""

    SCREEN = "1280x1024x24"
    TRIES = 3

    def __init__(self, screen=None):
        need_tool("Xvfb", "xauth")
        self.screen = screen or self.SCREEN
        self.folder = tempfile.mkdtemp(prefix="zq-e2e-x-")
        self.auth = os.path.join(self.folder, "Xauthority")
        self.cookie = os.urandom(16).hex()
        # The server takes every cookie in its file, whatever display the entry names.
        run(["xauth", "-q", "-f", self.auth, "add", ":0", "MIT-MAGIC-COOKIE-1", self.cookie])
        os.environ["XAUTHORITY"] = self.auth
        for attempt in range(1, self.TRIES + 1):
            self._start()
            # A server of another case that is going away just then can leave the new one on
            # its display number unreachable; such a server is given up for a fresh one.
            if wait_for_value(lambda: xlib.can_connect(self.display), 2.0):
                break
            log(f"X server {self.display} does not answer (try {attempt} of {self.TRIES})")
            self._stop()
        else:
            raise RuntimeError(f"no X server that answers after {self.TRIES} tries")
        os.environ["DISPLAY"] = self.display

    def _start(self):
        # A display number drawn at random from a wide range, not the lowest free one: a server
        # of another case that is going away can still remove the socket file of the number it
        # had, and so cut off a new server that took that number at once. The lock file tells
        # a number in use; a server that loses the race for it ends at once and the next
        # number is drawn.
        for _ in range(20):
            number = random.randrange(100, 30000)
            if os.path.exists(f"/tmp/.X{number}-lock"):
                continue
            self.proc = subprocess.Popen(
                ["Xvfb", f":{number}", "-noreset", "-screen", "0", self.screen, "-nolisten",
                 "tcp", "-auth", self.auth], stdout=subprocess.DEVNULL,
                stderr=open(os.path.join(self.folder, "Xvfb.log"), "ab"), start_new_session=True)
            self.display = f":{number}"
            if wait_for_value(lambda: self.proc.poll() is not None or
                              (self._holds_lock(number) and
                               os.path.exists(f"/tmp/.X11-unix/X{number}")), 20.0) and \
                    self.proc.poll() is None:
                break
            self._stop()
        else:
            raise RuntimeError("Xvfb did not start: " + open(os.path.join(
                self.folder, "Xvfb.log"), errors="replace").read()[-2000:])
        run(["xauth", "-q", "-f", self.auth, "add", self.display, "MIT-MAGIC-COOKIE-1",
             self.cookie])

    def _holds_lock(self, number):
        """Whether the display's lock file names this case's server."""
        try:
            with open(f"/tmp/.X{number}-lock") as f:
                return f.read().strip() == str(self.proc.pid)
        except OSError:
            return False

    def _stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()

    def close(self):
        self._stop()
        shutil.rmtree(self.folder, ignore_errors=True)


class WindowManager:
    def __init__(self, session):
        need_tool("openbox", "wmctrl")
        self.proc = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                                     stderr=open(session.path("openbox.log"), "wb"),
                                     env=session.env, start_new_session=True)
        session.others.append(self.proc)
        wait_for("the window manager", lambda: run(["wmctrl", "-m"], check_rc=False)
                 .returncode == 0, timeout=10)

    def maximize(self, window):
        run(["wmctrl", "-i", "-r", str(window), "-b", "add,maximized_vert,maximized_horz"])

    def restore(self, window):
        run(["wmctrl", "-i", "-r", str(window), "-b", "remove,maximized_vert,maximized_horz"])

    def close(self, window):
        run(["wmctrl", "-i", "-c", str(window)])
