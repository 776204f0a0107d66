#pragma once

// The start's phases for the first-paint report (first_paint_report.h): the moment each phase
// of a start ended, written beside the first-paint line as "start-phases <name>=<ms> ...", in
// milliseconds from the report's origin. Only a program whose first-paint setting is given
// records them (EnableStartPhases); elsewhere a mark is the test of one flag and records nothing.

#include <cstdint>
#include <string>

namespace zarqenta::desktop {

// Turns the marks on when `firstPaintSetting` (FirstPaintSetting()) is given.
void EnableStartPhases(const char* firstPaintSetting);
// Whether they are on (find's events, find_events.h, go with them).
bool StartPhasesEnabled();

// The moment phase `name` (a literal without blanks) ended. A name marked again keeps its first
// moment.
void MarkStartPhase(const char* name);

// The marks in the order they were made, "name=ms" each, the ms counted from `originNs`
// (CLOCK_REALTIME nanoseconds); empty when nothing was marked.
std::string StartPhasesText(std::int64_t originNs);

}  // namespace zarqenta::desktop
