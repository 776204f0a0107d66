#!/usr/bin/env bash
# Start-up benchmark: time to the first painted page and peak memory of a branded executable
# against the plain QtPdf view, for the bundled sample and a generated ~200 MiB document.
# Builds the release preset first. Extra arguments go to tools/bench/bench.py (--runs N,
# --large-mib N).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
zq_install build e2e bench

cmake --preset release
cmake --build --preset release
python3 tools/bench/bench.py --build build/release --xvfb "$@"
