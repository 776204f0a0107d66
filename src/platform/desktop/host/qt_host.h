#pragma once

// The program's host on Qt 6: its parts (the files, the dialogs, the windows, the process, the
// cryptography, the reader's state) made together, all on the user-interface thread, and what
// ends a run from outside any event: a fill that failed, a web engine lost.

#include <chrono>
#include <memory>
#include <string>

#include "base/host.h"
#include "host/font_warm_up.h"
#include "host/qt_dialogs.h"
#include "host/qt_file_system.h"
#include "host/qt_process.h"
#include "host/qt_reader_state.h"
#include "host/qt_window_system.h"
#include "posix/sodium_cryptography.h"
#include "web/web_module.h"

namespace zarqenta::desktop {

// The host's choices that differ between its programs and its tests.
struct HostOptions {
  // How long one call into the PDF engine may hold the user-interface thread before the run
  // ends with the message for a document too slow (slow_document.h).
  std::chrono::milliseconds engineBound = std::chrono::seconds(10);
  // How often a shown document's engine is asked a question that takes no time, to find it held
  // by the PDF view's render worker (pdf_control.h).
  std::chrono::milliseconds engineProbeInterval = std::chrono::seconds(1);
  // The first-paint report's setting (first_paint_report.h); only the benchmark's variant gives
  // one.
  const char* firstPaintSetting = nullptr;
  // The web engine, when main() had to prepare it before QApplication (an embedded splash
  // page); else the host makes its own.
  std::unique_ptr<WebViews> web = nullptr;
  // The font configuration being read meanwhile, waited for before a window is first shown;
  // none when the host is to read it itself.
  FontWarmUp* fonts = nullptr;
  // The branded file the program reads: its own when empty (open_request.h).
  std::string ownFile = {};
};

// The host, put together of its parts; a run is given them as Parts(). The parts are in the
// order they go last to first: the dialogs, then the windows (their PDF controls read the copy
// being filled through the fill's regions), then the files with the fill, then the process with
// the instance lock (the window named for a second start goes with the last window, before the
// lock).
class QtHost {
 public:
  explicit QtHost(HostOptions options = {});
  ~QtHost();
  QtHost(const QtHost&) = delete;
  QtHost& operator=(const QtHost&) = delete;

  Host Parts() { return Host{files, dialogs, windows, process, crypto, reader}; }

  posix::SodiumCryptography crypto;
  QtProcess process;
  QtReaderState reader;
  QtFileSystem files;
  QtWindowSystem windows;
  QtDialogs dialogs;

 private:
  // A copy that failed ends the run with its message, once no other message is up.
  void EndForFailedFill(int failureNumber);
  void EndForLostWebEngine();
};

}  // namespace zarqenta::desktop
