#!/usr/bin/env bash
# Builds everything and runs every test: the unit tests on the simulated host, the packaging
# tool's tests, and the end-to-end tests of real branded executables under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
zq_install build e2e

cmake --preset default
cmake --build --preset default
# The cases run side by side, as many as the machine has cores (at most 8): each end-to-end case
# has an X server of its own. ZQ_TEST_JOBS sets another number.
ctest --preset default -j "$(zq_test_jobs)"
