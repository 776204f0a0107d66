"""A case's private folders and environment (its own HOME, XDG_RUNTIME_DIR, XDG_CACHE_HOME and an
xdg-open that only records its arguments), the branded executables it makes with zarqenta-brand,
the working copies found in its folders, and the end of everything it started.
"""

import os
import re
import shutil
import signal
import tempfile

from harness import Config, check, run
from images import Image
from processes import App, end_process, file_key, open_files, process_status


XDG_OPEN_STAND_IN = """#!/bin/sh
# Stand-in for the desktop's default handler: records each call, one argument a line.
{
  echo "call $#"
  for a in "$@"; do printf 'arg %s\\n' "$a"; done
} >> "$ZQ_E2E_XDG_OPEN_LOG"
"""


# A file's identity, the name of its folder among the working folders.
IDENTITY = re.compile(r"^[0-9a-f]{32}$")


class Session:
    """One case's folders and processes; everything it started is ended by close()."""

    def __init__(self, name):
        self.name = name
        self.root = tempfile.mkdtemp(prefix=f"zq-e2e-{name}-")
        # A desktop's runtime folder is held in memory (/run/user/<uid>), where a decrypted
        # document may go; /dev/shm stands for it when it is there.
        if os.path.isdir("/dev/shm") and os.access("/dev/shm", os.W_OK):
            self.runtime = tempfile.mkdtemp(prefix=f"zq-e2e-{name}-run-", dir="/dev/shm")
        else:
            self.runtime = self.path("run")
            os.mkdir(self.runtime, 0o700)
        self.cache = self.path("home", ".cache")  # not there until the program makes it
        os.mkdir(self.path("home"))
        os.mkdir(self.path("bin"))
        stand_in = self.path("bin", "xdg-open")
        with open(stand_in, "w") as f:
            f.write(XDG_OPEN_STAND_IN)
        os.chmod(stand_in, 0o755)
        self.xdg_open_log = self.path("xdg-open.log")
        keep = ("DISPLAY", "XAUTHORITY", "LANG", "LC_ALL", "TZ", "TMPDIR")
        self.env = {k: os.environ[k] for k in keep if k in os.environ}
        self.env.update({
            "PATH": self.path("bin") + ":/usr/local/bin:/usr/bin:/bin",
            "HOME": self.path("home"),
            "XDG_RUNTIME_DIR": self.runtime,
            "XDG_CONFIG_HOME": self.path("home", ".config"),
            "XDG_CACHE_HOME": self.cache,
            "QT_QPA_PLATFORM": "xcb",
            "ZQ_E2E_XDG_OPEN_LOG": self.xdg_open_log,
        })
        self.apps = []
        self.others = []  # other processes, each started in a session of its own
        self.strays = []  # (pid, start) of processes a program started that outlive it
        self.shots = 0
        self.artifacts = os.path.join(Config.artifacts, name)
        shutil.rmtree(self.artifacts, ignore_errors=True)
        os.makedirs(self.artifacts)

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def working_roots(self):
        """Where working copies go, in the order the program tries them: its folder in the
        runtime folder, then its folder in the cache folder (when the first has no room). Each
        holds a folder per file identity, and that folder the file's working copy."""
        return [os.path.join(self.runtime, "zarqenta"), os.path.join(self.cache, "zarqenta")]

    def identity_folders(self):
        """Every entry of the working roots (each should be a file's identity folder)."""
        return [os.path.join(root, entry) for root in self.working_roots()
                if os.path.isdir(root) for entry in sorted(os.listdir(root))]

    def working_files(self):
        """Every file in the identity folders, as paths, and anything in a working root that is
        not a folder (the instance locks have a folder of their own)."""
        files = []
        for entry in self.identity_folders():
            if os.path.isdir(entry) and not os.path.islink(entry):
                files += [os.path.join(entry, name) for name in sorted(os.listdir(entry))]
            else:
                files.append(entry)
        return files

    def working_copies(self, name):
        """The working copies called name, in whichever identity folders they are."""
        return [path for path in self.working_files() if os.path.basename(path) == name]

    def held_copy(self, pid, name):
        """The working copy called name that process pid holds open: there must be exactly one,
        in a folder named by an identity (32 lower-case hex digits) in a working root."""
        held = open_files(pid)
        found = [path for path in self.working_copies(name) if file_key(path) in held]
        check(len(found) == 1, f"pid {pid} holds {len(found)} working copies called {name!r} "
              f"open; the working folders hold {self.working_files()}")
        folder, root = os.path.dirname(found[0]), os.path.dirname(os.path.dirname(found[0]))
        check(IDENTITY.match(os.path.basename(folder)) and root in self.working_roots(),
              f"the working copy {found[0]} is not in an identity folder of "
              f"{self.working_roots()}")
        return found[0]

    def adopt(self, pid):
        """Ends the process with close(), which a program started and may have left running."""
        status = process_status(pid)
        if status:
            self.strays.append((pid, status[1]))

    def brand(self, output, *options, document=None):
        """Makes a branded executable with zarqenta-brand; returns its path."""
        out = self.path(output)
        cmd = [Config.brand, "build", "--viewer", Config.viewer,
               "--document", document or Config.sample, "--output", out, *options]
        result = run(cmd, check_rc=False)
        check(result.returncode == 0, f"zarqenta-brand failed: {result.stderr.decode().strip()}")
        check(os.access(out, os.X_OK), "the branded executable is not executable")
        return out

    def start(self, exe, limit=120, gate=None, wrap=()):
        """Starts exe; with a gate, the process waits until a file of that path exists and only
        then becomes exe, so that many can be let go at the same moment (open_gate). wrap is a
        command that becomes exe in the same process (unshare, say)."""
        app = App(self, exe, limit, gate, wrap)
        self.apps.append(app)
        return app

    def shot(self, window, label):
        """Screenshot of one window, kept among the case's artifacts."""
        image = Image.of_window(window)
        self.shots += 1
        image.save(os.path.join(self.artifacts, f"{self.shots:02d}-{label}.png"))
        return image

    def xdg_open_calls(self):
        """Each call of the stand-in as the list of its arguments."""
        if not os.path.exists(self.xdg_open_log):
            return []
        calls = []
        for line in open(self.xdg_open_log, encoding="utf-8", errors="replace"):
            line = line.rstrip("\n")
            if line.startswith("call "):
                calls.append([])
            elif line.startswith("arg ") and calls:
                calls[-1].append(line[4:])
        return calls

    def close(self):
        for app in self.apps:
            app.stop()
        for proc in self.others:
            end_process(proc)
        for pid, start in self.strays:
            # Only the very process adopted, not another that has its number by now.
            status = process_status(pid)
            if status and status[1] == start:
                os.kill(pid, signal.SIGKILL)
        for app in self.apps:
            for suffix in ("stdout", "stderr"):
                src = f"{app.log_base}.{suffix}"
                if os.path.exists(src):
                    shutil.copy(src, self.artifacts)
        if os.path.exists(self.xdg_open_log):
            shutil.copy(self.xdg_open_log, self.artifacts)
        shutil.rmtree(self.runtime, ignore_errors=True)
        shutil.rmtree(self.root, ignore_errors=True)
