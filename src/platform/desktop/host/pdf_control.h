#pragma once

// The PDF control: a document in a continuous page view, reached typed
// (base/document_control.h); its place and size late-bound, as every control's.

#include <QWidget>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/design.h"
#include "base/document_control.h"
#include "base/secret.h"
#include "host/qt_control.h"
#include "posix/file_lock.h"

class QIODevice;
class QPdfDocument;

namespace zarqenta::desktop {

class EngineProbe;
class EngineWatchdog;
class FirstPaintReport;
class PdfView;
class PrintRun;
class ReaderTools;
class RegionSource;

// A region of the own file is read through the region source (region_source.h).
//
// Every method and the control's end run under the watchdog: they call the engine on the
// user-interface thread, or wait for its render worker, through the engine lock
// (engine/engine_lock.h). While a document is shown, a probe asks the engine for the first
// page's size every `probeInterval`, under a watch of its own. Each render and each call of the
// user-interface thread is watched already; what the probe still guards is the engine held by
// a call made under no watch (the few made as the view goes, when it has no watchdog to give):
// the run ends with its message then, not only at the reader's next click.
class PdfControl : public QtControl, public DocumentControl {
 public:
  PdfControl(const ControlDesign& design, QWidget* parent, FirstPaintReport& report,
             EngineWatchdog& watchdog, std::chrono::milliseconds probeInterval,
             const RegionSource& regions);
  ~PdfControl() override;

  // DocumentControl
  void Load(const DocumentSource& source) override;
  void SetDocumentPassword(Secret password) override;
  void GoToFirstPage() override;
  void GoToLastPage() override;
  void GoToNextPage() override;
  void GoToPreviousPage() override;
  void GoToPage(std::int32_t page) override;
  std::int32_t CurrentPage() override;
  void SetZoom(float percent) override;
  void AllowCopy(bool allowed) override;
  void PrintWithDialog() override;

  PdfView& View() const { return *view_; }
  ReaderTools& Tools() const { return *tools_; }

  // The zoom shown for a requested percentage: the percentage held within kLeastZoomPercent
  // to kMostZoomPercent, as a factor (1 is 100 %); a request that is no number keeps
  // the current zoom.
  static std::optional<double> ShownZoom(float percent);
  // The page to show when moving by `step` from `current` in a document of `count` pages.
  static int ClampedPage(int current, int step, int count);

 private:
  void GoTo(int page);
  void Probe();  // on the probe's thread
  void SetShown(bool shown);

  EngineWatchdog& watchdog_;
  const RegionSource& regions_;
  PdfView* view_;
  std::unique_ptr<ReaderTools> tools_;      // on the view
  std::unique_ptr<QIODevice> region_;       // what the document reads, when not a file
  std::unique_ptr<QPdfDocument> document_;  // not the view's child: it must not outlive it
  std::optional<posix::FileLock> lock_;     // shared, on the file shown
  Secret password_;                         // the document's own, for the next load only
  std::unique_ptr<PrintRun> printing_;      // the last print job, before the document goes
  std::mutex probing_;                      // held while the probe asks, and while `shown_` changes
  bool shown_ = false;                      // the document is loaded: the probe may ask it
  std::unique_ptr<EngineProbe> probe_;      // last: it asks the document
};

}  // namespace zarqenta::desktop
