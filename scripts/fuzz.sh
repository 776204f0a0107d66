#!/usr/bin/env bash
# Builds the libFuzzer targets (the `fuzz` preset, clang), makes the seed corpus with
# zarqenta-brand and runs each target for a bounded time (ZQ_FUZZ_SECONDS, 30 by default).
# Fails on any crash, sanitizer report or leak.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
zq_install build fuzz

cmake --preset fuzz
cmake --build --preset fuzz

build=build/fuzz
seconds=${ZQ_FUZZ_SECONDS:-30}
# Any undefined-behaviour report stops the run as a crash would.
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export ASAN_OPTIONS=detect_leaks=1
bash scripts/make-fuzz-corpus.sh "$build" "$build/corpus/seed"
mkdir -p "$build/fuzz-artifacts"

for target in settings_block branded_file listing publisher_keys proxy_request; do
  echo "== fuzz_$target for ${seconds}s"
  # New inputs go to a working corpus of their own; the seeds stay as the tool made them.
  mkdir -p "$build/corpus/run/$target"
  log=$build/fuzz-artifacts/$target.log
  if ! "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$build/fuzz-artifacts/$target-" \
      "$build/corpus/run/$target" "$build/corpus/seed/$target" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz_$target failed; the input is in $build/fuzz-artifacts/" >&2
    exit 1
  fi
  if grep -q "runtime error:" "$log"; then
    grep -m 5 "runtime error:" "$log"
    echo "fuzz_$target found undefined behaviour" >&2
    exit 1
  fi
  grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1 || true
  grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$log" || true
done
