#pragma once

// The web browser: a place in its container where a web view is made at the first Navigate2,
// so that the web engine starts only when a page is shown. Its methods are the ones
// base/component_contract.h gives the web browser.

#include <QWidget>
#include <cstdint>
#include <span>

#include "base/design.h"
#include "host/qt_control.h"

namespace zarqenta::desktop {

class WebViews;

class WebBrowser : public QtControl {
 public:
  WebBrowser(const ControlDesign& design, QWidget* parent, WebViews& web);

  Value Invoke(std::int32_t dispid, std::span<const Value> args) override;
  // The web view, once a page was navigated.
  QWidget* View() const { return view_; }

 private:
  WebViews& web_;
  QWidget* view_ = nullptr;
};

}  // namespace zarqenta::desktop
