#pragma once

// The designs of the program's two windows.

#include "base/design.h"

namespace zarqenta {

// The start-up window, which serves as the splash window: the picture box picSplash clipping
// the web browser wbSplash, and the button cmdClose.
const WindowDesign& StartupDesign();

// The viewer window: the picture box picFile clipping the PDF control AcroPDF1, and the four
// page and zoom buttons with their keys.
const WindowDesign& ViewerDesign();

}  // namespace zarqenta
