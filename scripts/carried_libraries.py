#!/usr/bin/env python3
"""Makes the libraries a portable branded file carries: the region `zarqenta-brand build
--portable` puts behind the viewer image (src/container/carried_libraries.h).

The set is derived, not listed: every library the viewer module and the Qt plugins named here
need (as the build machine's dynamic loader resolves them, by ldd), less the desktop's baseline
(the sonames given with --baseline and every library they need themselves, which come with
them), plus the sonames given with --carry-always. Libraries are listed in the order they can be
loaded, each after the libraries it needs, and compressed together with xz (-9e: of the
compressors tried on this set it alone stays under 20 MiB; zstd --ultra -22 gave 21.6 MiB).
The compression, the slow part, is done again only when what is carried changed.

The region: the 16-byte mark, the region's size and the manifest's size (64-bit little-endian),
the manifest (a line a file: BLAKE2b-256 digest in hex, size, kind, path; kind `lib` is loaded
by the launcher in that order, `own` the same but needed by the viewer alone and not by Qt,
`plugin` placed for Qt to load), then one xz stream of the files' bytes in manifest order.
"""

import argparse
import hashlib
import os
import re
import struct
import subprocess
import sys
import tempfile

MARK = b"ZARQENTA-CARRIED"  # kCarriedMark in carried_libraries.h
MOST_MANIFEST = 1 << 20


def needed(path):
    """The DT_NEEDED sonames of an ELF file, in order (objdump -p)."""
    out = subprocess.run(["objdump", "-p", path], check=True, capture_output=True,
                         text=True).stdout
    return re.findall(r"^\s*NEEDED\s+(\S+)$", out, re.M)


def resolved(path):
    """soname -> path of every library the loader gives `path` (ldd)."""
    out = subprocess.run(["ldd", path], check=True, capture_output=True, text=True).stdout
    found = {}
    for line in out.splitlines():
        m = re.match(r"^\s*(\S+) => (\S+) \(0x", line)
        if m:
            found[m.group(1)] = m.group(2)
        elif "not found" in line:
            sys.exit(f"carried_libraries: {path}: {line.strip()}")
    return found


def find_system_library(soname):
    out = subprocess.run(["ldconfig", "-p"], check=True, capture_output=True, text=True).stdout
    for line in out.splitlines():
        m = re.match(r"^\s*(\S+) \(libc6,x86-64[^)]*\) => (\S+)$", line)
        if m and m.group(1) == soname:
            return m.group(2)
    sys.exit(f"carried_libraries: baseline library {soname} is not installed here")


def least_glibc(paths):
    """The newest GLIBC_x.y symbol version the files ask for: the least glibc they run on."""
    newest = (0, 0)
    for path in paths:
        out = subprocess.run(["objdump", "-T", path], check=True, capture_output=True,
                             text=True).stdout
        for major, minor in re.findall(r"\bGLIBC_(\d+)\.(\d+)\b", out):
            newest = max(newest, (int(major), int(minor)))
    return f"{newest[0]}.{newest[1]}"


def same_manifest(path, manifest):
    """Whether the region at `path` carries exactly these files."""
    try:
        with open(path, "rb") as f:
            head = f.read(len(MARK) + 16)
            if len(head) < len(MARK) + 16 or head[:len(MARK)] != MARK:
                return False
            size, length = struct.unpack("<QQ", head[len(MARK):])
            return length == len(manifest) and f.read(length) == manifest and \
                size == os.path.getsize(path)
    except OSError:
        return False


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--module", required=True, help="the viewer module")
    p.add_argument("--plugin-root", required=True, help="Qt's plugin folder")
    p.add_argument("--plugin", action="append", default=[], help="a plugin, under the root")
    p.add_argument("--baseline", action="append", default=[], help="a baseline soname")
    p.add_argument("--carry-always", action="append", default=[],
                   help="a soname carried even where the baseline brings it")
    p.add_argument("--output", required=True)
    p.add_argument("--list", help="where to write the carried files, one a line")
    p.add_argument("--level", default="-9e")
    a = p.parse_args()

    baseline = set(a.baseline)
    for soname in a.baseline:
        baseline.update(resolved(find_system_library(soname)))
    baseline -= set(a.carry_always)

    plugins = [(f"plugins/{rel}", os.path.join(a.plugin_root, rel)) for rel in a.plugin]
    wanted = {}  # soname -> path
    for path in [a.module] + [path for _, path in plugins]:
        for soname, lib in resolved(path).items():
            if soname not in baseline:
                wanted[soname] = os.path.realpath(lib)
    # Which of them Qt's own libraries need: the rest are the viewer's alone.
    by_qt = set()
    for soname, lib in wanted.items():
        if soname.startswith("libQt6"):
            by_qt.add(soname)
            by_qt.update(s for s in resolved(lib) if s in wanted)
    by_qt.update(s for _, path in plugins for s in resolved(path) if s in wanted)

    # Each library after those it needs (a depth-first order over DT_NEEDED).
    order, state = [], {}

    def visit(soname):
        if state.get(soname) == "done":
            return
        if state.get(soname) == "open":
            sys.exit(f"carried_libraries: a loop of needed libraries through {soname}")
        state[soname] = "open"
        for dep in needed(wanted[soname]):
            if dep in wanted:
                visit(dep)
        state[soname] = "done"
        order.append(soname)

    for soname in sorted(wanted):
        visit(soname)

    files = [("lib" if s in by_qt else "own", s, wanted[s]) for s in order]
    files += [("plugin", rel, path) for rel, path in plugins]

    manifest = bytearray()
    for kind, name, path in files:
        with open(path, "rb") as f:
            data = f.read()
        digest = hashlib.blake2b(data, digest_size=32).hexdigest()
        manifest += f"{digest} {len(data)} {kind} {name}\n".encode()
    if len(manifest) > MOST_MANIFEST:
        sys.exit("carried_libraries: the manifest is too large")

    if same_manifest(a.output, manifest):
        os.utime(a.output)
    else:
        with tempfile.NamedTemporaryFile() as raw:
            for _, _, path in files:
                with open(path, "rb") as f:
                    raw.write(f.read())
            raw.flush()
            packed = subprocess.run(["xz", "-q", "-c", a.level, "--check=crc64", raw.name],
                                    check=True, capture_output=True).stdout
        size = len(MARK) + 16 + len(manifest) + len(packed)
        with open(a.output + ".part", "wb") as out:
            out.write(MARK + struct.pack("<QQ", size, len(manifest)))
            out.write(manifest)
            out.write(packed)
        os.replace(a.output + ".part", a.output)
    size = os.path.getsize(a.output)
    if a.list:
        with open(a.list, "w") as out:
            out.write(f"# least glibc: {least_glibc([p for _, _, p in files] + [a.module])}\n")
            out.write(f"# region: {size} bytes\n")
            for kind, name, path in files:
                out.write(f"{kind} {name} {os.path.getsize(path)} {path}\n")


if __name__ == "__main__":
    main()
