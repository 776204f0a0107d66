#pragma once

// The first-paint report's setting (FirstPaintReport, first_paint_report.h), which only the
// benchmark's programs read. Each program links one of the two definitions: first_paint_on.cpp
// reads ZARQENTA_REPORT_FIRST_PAINT (zarqenta-bench, zarqenta-plainview), first_paint_off.cpp gives
// none (zarqenta, the viewer publishers ship, which reads no variable of ours for it).

namespace zarqenta::desktop {

// The setting, or null for no report.
const char* FirstPaintSetting();

}  // namespace zarqenta::desktop
