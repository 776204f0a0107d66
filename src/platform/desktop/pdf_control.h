#pragma once

// The PDF control: a document in a continuous page view, reached by the methods
// base/component_contract.h gives the PDF control.

#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "base/design.h"
#include "posix/file_lock.h"
#include "qt_control.h"

class QPdfDocument;

namespace zarqenta::desktop {

class PdfView;
class FirstPaintReport;

class PdfControl : public QtControl {
 public:
  PdfControl(const ControlDesign& design, QWidget* parent, FirstPaintReport& report);
  ~PdfControl() override;

  Value Invoke(std::int32_t dispid, std::span<const Value> args) override;
  PdfView& View() const { return *view_; }

  // The zoom shown for a requested percentage: the percentage held within what the view
  // renders well, 10 % to 800 %, as a factor (1 is 100 %); a request that is no number keeps
  // the current zoom.
  static std::optional<double> ShownZoom(float percent);
  // The page to show when moving by `step` from `current` in a document of `count` pages.
  static int ClampedPage(int current, int step, int count);

 private:
  void LoadFile(const std::string& path);
  void GoTo(int page);

  PdfView* view_;
  std::unique_ptr<QPdfDocument> document_;  // not the view's child: it must not outlive it
  std::optional<posix::FileLock> lock_;     // shared, on the file shown
  QString password_;                        // the document's own, for the next load only
};

}  // namespace zarqenta::desktop
