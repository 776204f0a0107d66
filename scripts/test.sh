#!/usr/bin/env bash
# Builds everything and runs every test: the unit tests on the simulated host, the packaging
# tool's tests, and the end-to-end tests of real branded executables under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
zq_install build e2e

cmake --preset default
cmake --build --preset default
ctest --preset default
