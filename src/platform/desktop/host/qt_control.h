#pragma once

// A control of a window on Qt: a widget at a place in its container, reached late-bound by the
// members base/component_contract.h names for a control of its design.

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/component_contract.h"
#include "base/design.h"
#include "base/window.h"

namespace zarqenta::desktop {

// Geometry is in twips, relative to the container's client area, and reads back as applied in
// whole pixels.
class QtControl : public Object {
 public:
  QtControl(const ControlDesign& design, QWidget* widget);
  ~QtControl() override;
  QtControl(const QtControl&) = delete;
  QtControl& operator=(const QtControl&) = delete;

  const ControlDesign& Design() const { return design_; }
  const std::string& Name() const { return design_.name; }
  QWidget* Widget() const { return widget_; }

  // The properties a control of this design has; a write of a read-only one fails with 383
  // before the value is looked at.
  Value Get(std::string_view property) final;
  void Set(std::string_view property, const Value& value) final;
  // A hosted component's method by name, or Move on any control but a line.
  Value Call(std::string_view method, std::span<const Value> args) final;
  // A hosted component's method by dispatch identifier; a plain control has none.
  Value Invoke(std::int32_t dispid, std::span<const Value> args) override;
  bool IsLine() const final { return design_.kind == ControlKind::Line; }

  // Places the control at its design geometry.
  virtual void PlaceAtDesign();

 protected:
  // A property the control has, read and written (a writable one): the place, size, name,
  // index, visibility and whether it is enabled. Controls with more properties add theirs.
  virtual Value Read(Property property);
  virtual void Write(Property property, const Value& value);

 private:
  void Move(std::span<const Value> args);

  ControlDesign design_;
  QPointer<QWidget> widget_;
};

}  // namespace zarqenta::desktop
