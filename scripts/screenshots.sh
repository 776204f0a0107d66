#!/usr/bin/env bash
# Refreshes the README's screenshots, docs/splash.png, docs/viewer.png and docs/publisher.png,
# from the real program: builds, brands the bundled sample with its splash page, photographs
# the splash window and the viewer, then the publisher's window having built the same file,
# under a virtual X display (with a light window manager for the frames).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
# The window frames in the pictures come from a light window manager.
zq_packages_frames="openbox wmctrl"
zq_install build e2e frames

cmake --preset default
cmake --build --preset default
python3 tests/e2e/screenshots.py --build build/default --out docs --xvfb
