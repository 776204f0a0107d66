#!/usr/bin/env bash
# Start-up benchmark: a branded executable against the plain QtPdf view, for the bundled sample
# and generated documents of 20 MiB, 200 MiB and 2 GiB (written once to build/release/bench-cache),
# with the working folder on tmpfs and on disk: first paint, peak memory, memory after zooming to
# 800 % and turning 12 pages, and close to exit. Prints a markdown table. Builds the release
# preset first. Extra arguments go to tools/bench/bench.py, for a shorter run, e.g.
#   scripts/bench.sh --sizes 3K,20M --folders tmpfs --runs 3 --no-memory
# (--runs N, --memory-runs N, --sizes, --folders, --no-memory, --timeout S, --portable for the
# portable file's table; see its --help).
# Then zarqenta-brand's build and inspect of the 2 GiB document against cp, b2sum and one read
# (tools/bench/tool_bench.py; ZQ_TOOL_BENCH_ARGS goes to it, e.g. "--rounds 3"; set
# ZQ_TOOL_BENCH=0 to leave it out).
# Then the page-turn benchmark (tools/bench/pages_bench.py) on a generated 2000-page document.
# Then find on a long manual (tools/bench/find_bench.py: r-doc-pdf's refman.pdf, else the
# generated document) against mupdf's text extraction and evince's find, where installed
# (ZQ_FIND_BENCH_ARGS goes to it, e.g. "--runs 1"; set ZQ_FIND_BENCH=0 to leave it out).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
zq_install build e2e

cmake --preset release
cmake --build --preset release
python3 tools/bench/bench.py --build build/release --xvfb "$@"
# Page turns: key to ink at 100, 400 and 800 % and the memory of a long read, against the plain
# QtPdf window and evince where it is installed.
python3 tools/bench/pages_bench.py --build build/release --xvfb
if [ "${ZQ_FIND_BENCH:-1}" != 0 ]; then
  # shellcheck disable=SC2086 # the arguments are split as given
  python3 tools/bench/find_bench.py --build build/release --xvfb ${ZQ_FIND_BENCH_ARGS:-}
fi
if [ "${ZQ_TOOL_BENCH:-1}" != 0 ]; then
  # shellcheck disable=SC2086 # the arguments are split as given
  python3 tools/bench/tool_bench.py --build build/release ${ZQ_TOOL_BENCH_ARGS:-}
fi
