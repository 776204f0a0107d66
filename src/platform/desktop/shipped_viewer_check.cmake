# Run after the viewer publishers ship is linked: it must not carry the benchmark's first-paint
# report, whose variable only zarqenta-bench and zarqenta-plainview read (first_paint_setting.h).
#   cmake -Dprogram=PATH -P shipped_viewer_check.cmake
file(STRINGS "${program}" found REGEX "ZARQENTA_REPORT_FIRST_PAINT" LIMIT_COUNT 1)
if(found)
  # Removed, so that it is linked again once that is put right.
  file(REMOVE "${program}")
  message(FATAL_ERROR "${program} reads ZARQENTA_REPORT_FIRST_PAINT: link first_paint_off.cpp "
                      "into it, not first_paint_on.cpp")
endif()
