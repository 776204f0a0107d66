#pragma once

// The controls of a window on Qt: picture box, command button, line, and the two hosted
// components, the PDF control and the web browser.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/design.h"
#include "base/host.h"
#include "late_bound.h"
#include "posix/file_lock.h"

class QPdfDocument;
class QPushButton;

namespace zarqenta::desktop {

class PdfView;
class FirstPaintReport;
class WebModule;

// A control: a widget at a place in its container. Geometry is in twips, relative to the
// container's client area, and reads back as applied in whole pixels.
class QtControl : public Object {
 public:
  QtControl(const ControlDesign& design, QWidget* widget);
  ~QtControl() override;

  const ControlDesign& Design() const { return design_; }
  const std::string& Name() const { return design_.name; }
  QWidget* Widget() const { return widget_; }

  Value Get(std::string_view property) override;
  void Set(std::string_view property, const Value& value) override;
  Value Call(std::string_view method, std::span<const Value> args) override;
  Value Invoke(std::int32_t dispid, std::span<const Value> args) override;
  bool IsLine() const override { return false; }

  // Places the control at its design geometry.
  virtual void PlaceAtDesign();

 protected:
  // The caption, for controls that have one.
  virtual std::optional<std::string> Caption() const { return std::nullopt; }
  virtual void SetCaption(const std::string&) { FailNoSuchMember(); }

 private:
  void Move(std::span<const Value> args);

  ControlDesign design_;
  QPointer<QWidget> widget_;
};

// A container that clips its children.
class PictureBox : public QtControl {
 public:
  PictureBox(const ControlDesign& design, QWidget* parent);
};

// A push button; a click (or one of its keys) raises Click of the form.
class CommandButton : public QtControl {
 public:
  CommandButton(const ControlDesign& design, QWidget* parent, std::function<void()> onClick);

 protected:
  std::optional<std::string> Caption() const override;
  void SetCaption(const std::string& caption) override;

 private:
  QPushButton* button_;
};

// A straight line from (X1, Y1) to (X2, Y2) in its container.
class LineControl : public QtControl {
 public:
  LineControl(const ControlDesign& design, QWidget* parent);

  Value Get(std::string_view property) override;
  void Set(std::string_view property, const Value& value) override;
  Value Call(std::string_view method, std::span<const Value> args) override;
  bool IsLine() const override { return true; }
  void PlaceAtDesign() override;

 private:
  void Apply();
  int x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;  // pixels in the container
};

// The PDF control: a document in a continuous page view. Dispatch identifiers: 2 LoadFile(path),
// 3 setShowToolbar(bool), 4 gotoFirstPage, 6 gotoNextPage, 7 gotoPreviousPage,
// 16 setZoom(percent).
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
};

// The web browser: a place in its container where a web view is made at the first Navigate2,
// so that the web engine starts only when a page is shown. Dispatch identifier 500
// Navigate2(address).
class WebBrowser : public QtControl {
 public:
  WebBrowser(const ControlDesign& design, QWidget* parent, WebModule& web);

  Value Invoke(std::int32_t dispid, std::span<const Value> args) override;
  // The web view, once a page was navigated.
  QWidget* View() const { return view_; }

 private:
  WebModule& web_;
  QWidget* view_ = nullptr;
};

}  // namespace zarqenta::desktop
