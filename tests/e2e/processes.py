"""The programs a case starts, and what /proc tells of processes: one start of a program bounded by
a time limit, its end and its group's, a process's state and what it holds open, the processes
under one, a gate many starts wait at, a lock held from outside.
"""

import os
import re
import signal
import subprocess
import time

from harness import CaseFailure, CaseSkipped, check, log, need_tool, wait_for
from xwindows import visible_windows, window_pid


def file_key(path):
    try:
        st = os.stat(path)
    except OSError:
        return None
    return st.st_dev, st.st_ino


def open_files(pid):
    """(device, inode) of every file the process has open. The viewer marks itself not dumpable
    (no core of it), so its /proc/<pid>/fd is root's: the cases run as root, and skip if not."""
    folder = f"/proc/{pid}/fd"
    try:
        fds = os.listdir(folder)
    except PermissionError:
        raise CaseSkipped(f"the files pid {pid} holds open can't be seen: a process that is not "
                          "dumpable shows them to root alone; run the cases as root")
    except OSError:
        return set()
    return {key for key in (file_key(os.path.join(folder, fd)) for fd in fds) if key}


def descendants(pid):
    """The processes under pid, its children and theirs, as (pid, command line) pairs: the
    command line's words, the program's file name first."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(parent, []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            try:
                with open(f"/proc/{child}/cmdline", "rb") as f:
                    words = [w.decode(errors="replace") for w in f.read().split(b"\0") if w]
            except OSError:
                continue  # gone meanwhile
            if words:
                words[0] = os.path.basename(words[0])
            found.append((child, words))
            todo.append(child)
    return found


class App:
    """One start of a branded executable, bounded by `timeout`."""

    def __init__(self, session, exe, limit, gate=None, wrap=()):
        self.session = session
        self.exe = exe
        self.log_base = session.path(f"app{len(session.apps) + 1}-{os.path.basename(exe)}")
        command = [*wrap, exe]
        if gate is not None:
            # The shell waits for the gate, then replaces itself with the program: same pid.
            command = ["sh", "-c", 'while [ ! -e "$1" ]; do sleep 0.01; done; exec "$2"', "sh",
                       gate, exe]
        self.popen = subprocess.Popen(
            ["timeout", "-k", "5", str(limit), *command], env=session.env, cwd=session.root,
            stdin=subprocess.DEVNULL, stdout=open(self.log_base + ".stdout", "wb"),
            stderr=open(self.log_base + ".stderr", "wb"), start_new_session=True)
        self.pid = wait_for("the program to start", self._child_pid, timeout=10, interval=0.02)
        self.started = time.monotonic()

    def _child_pid(self):
        if self.popen.poll() is not None:
            raise CaseFailure(f"{self.exe} ended at once ({self.popen.returncode}); stderr:\n"
                              f"{self.stderr()}")
        try:
            with open(f"/proc/{self.popen.pid}/task/{self.popen.pid}/children") as f:
                children = f.read().split()
            return int(children[0]) if children else None
        except OSError:
            return None

    def stderr(self):
        try:
            return open(self.log_base + ".stderr", encoding="utf-8", errors="replace").read()
        except OSError:
            return ""

    def running(self):
        return self.popen.poll() is None

    def signal(self, sig):
        """Sends the signal to the program itself (not to the time limit around it)."""
        log(f"signal {signal_name(sig)} to pid {self.pid}")
        os.kill(self.pid, sig)

    def windows(self, name_regex=""):
        """The program's visible top-level windows whose name matches."""
        return [w for w in visible_windows(name_regex) if window_pid(w) == self.pid]

    def wait_window(self, title, timeout=20):
        """The one visible window of this program with exactly this title."""
        regex = "^" + re.escape(title) + "$"

        def probe():
            if not self.running():
                raise CaseFailure(f"the program ended ({self.popen.returncode}) before a window "
                                  f"titled {title!r} appeared; stderr:\n{self.stderr()}")
            found = self.windows(regex)
            return found[0] if len(found) == 1 else None
        window = wait_for(f"a window titled {title!r}", probe, timeout)
        time.sleep(0.2)
        return window

    def wait_exit(self, timeout=10):
        """The exit status, once the program has ended by itself within timeout seconds."""
        try:
            rc = self.popen.wait(timeout)
        except subprocess.TimeoutExpired:
            raise CaseFailure(f"the program did not end within {timeout} s")
        check(rc != 124, "the program ran into its time limit")
        return rc

    def stop(self):
        end_process(self.popen)


def signal_name(sig):
    """SIGTERM, or SIGRTMIN+5 for a real-time signal, which has no name of its own."""
    try:
        return signal.Signals(sig).name
    except ValueError:
        return f"SIGRTMIN+{sig - signal.SIGRTMIN}"


def end_process(proc):
    """Ends a process the harness started in a session of its own (start_new_session) while it
    runs, and with it everything else in its process group (what it started). Once it has
    ended, its number may be someone else's: nothing is sent."""
    for sig in (signal.SIGTERM, signal.SIGKILL):
        if proc.poll() is not None:
            return
        try:
            os.killpg(proc.pid, sig)
        except ProcessLookupError:
            pass
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            pass


def process_status(pid):
    """(state letter, start time in clock ticks since boot) of a process, or None when no
    process has that number."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return fields[0], int(fields[19])
    except (OSError, IndexError, ValueError):
        return None


def process_ended(pid):
    status = process_status(pid)
    return status is None or status[0] in ("Z", "X")


def open_gate(gate):
    """Lets every program started with this gate go."""
    with open(gate, "w"):
        pass


def hold_lock(session, path):
    """Holds an exclusive flock on path from another process (util-linux flock); returns it."""
    need_tool("flock")
    ready = session.path("lock-held")
    proc = subprocess.Popen(["flock", "-x", "-n", path, "sh", "-c",
                             f"touch '{ready}'; exec sleep 300"], env=session.env,
                            start_new_session=True)
    session.others.append(proc)
    wait_for("the lock to be held", lambda: os.path.exists(ready) or proc.poll() is not None,
             timeout=5)
    check(proc.poll() is None, "flock could not take the lock")
    return proc


def release_lock(proc):
    os.killpg(proc.pid, signal.SIGTERM)
    proc.wait(5)
