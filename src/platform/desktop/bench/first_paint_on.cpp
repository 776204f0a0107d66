// The benchmark's programs: the first-paint report as ZARQENTA_REPORT_FIRST_PAINT asks.

#include <cstdlib>

#include "bench/first_paint_setting.h"

const char* zarqenta::desktop::FirstPaintSetting() {
  return std::getenv("ZARQENTA_REPORT_FIRST_PAINT");
}
