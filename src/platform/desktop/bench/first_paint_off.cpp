// The viewer publishers ship: no first-paint report, and no variable read for one.

#include "bench/first_paint_setting.h"

const char* zarqenta::desktop::FirstPaintSetting() {
  return nullptr;
}
