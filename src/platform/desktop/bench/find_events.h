#pragma once

// Find's moments for the find benchmark (tools/bench/find_bench.py): each written to standard
// error as it happens, one line "find-event <name> <ns> <field>=<n> ...", the nanoseconds those
// of CLOCK_REALTIME (as `date +%s%N` prints them), so that the benchmark can count from the key
// it sent. Written only where the start's phases are recorded (EnableStartPhases, start_phases.h:
// the benchmark's programs with their first-paint setting given); elsewhere a call is the test
// of one flag.

namespace zarqenta::desktop {

// `name` is a literal without blanks: "search" (a search began: "length" letters, "pages"),
// "first-hit" (the first hit shown: its "page"), "done" (the final count shown: "hits").
void FindEvent(const char* name, const char* field, long long value, const char* field2 = nullptr,
               long long value2 = 0);

}  // namespace zarqenta::desktop
