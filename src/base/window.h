#pragma once

// Windows and controls as the program reaches them, late-bound, and the window classes of the
// program (forms), whose events the host raises.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/design.h"
#include "base/failure.h"
#include "base/value.h"

namespace zarqenta {

class DocumentControl;

// A window or a control, reached late-bound by the names and dispatch identifiers of
// component_contract.h (a PDF control's document is reached typed: Window::Document). Member names
// match in any case; a missing member fails with 438, a write of a read-only property with 383, a
// wrong argument count with 450.
//
// Geometry is in twips and reads back as applied, in whole pixels, as a Single. A negative
// size fails with 380. A window's Width and Height are its outer size, frame included; its
// ScaleWidth and ScaleHeight its client area.
class Object {
 public:
  virtual ~Object() = default;
  virtual Value Get(std::string_view property) = 0;
  virtual void Set(std::string_view property, const Value& value) = 0;
  // A method by name: Move for controls, or a hosted component's method.
  virtual Value Call(std::string_view method, std::span<const Value> args) = 0;
  // A method of a hosted component by dispatch identifier; the result is the method's.
  virtual Value Invoke(std::int32_t dispid, std::span<const Value> args) = 0;
  // Whether this is a Line control.
  virtual bool IsLine() const = 0;
};

// A window the host built from a design.
class Window : public Object {
 public:
  // Every control of the window, those inside containers too, in one stable order: the order
  // of the design.
  virtual std::vector<Object*> Controls() = 0;
  // A control by its name (any case); fails with 438 when the window has none of that name.
  virtual Object& Control(std::string_view name) = 0;
  // The PDF control of that name (any case), typed (document_control.h); fails with 438 when
  // the window has no PDF control of that name.
  virtual DocumentControl& Document(std::string_view name) {
    (void)name;
    throw Failure(err::kNoSuchMember);
  }
};

// A window class of the program: its design and one handler per event. The host creates the
// window from the design, attaches it and raises the events.
class Form {
 public:
  virtual ~Form() = default;
  virtual const WindowDesign& Design() const = 0;

  virtual void Load() {}
  virtual void Resize() {}
  virtual void Unload() {}
  virtual void Click(std::string_view /*control*/) {}
  // One of the design's keys was pressed, named as the design names it.
  virtual void KeyDown(std::string_view /*key*/) {}
  // The web engine of the form's web browser can't run on this computer (it can't be loaded, or
  // its process did not start): the browser shows nothing, and never will in this run.
  virtual void WebEngineUnavailable() {}

  // The window while the form is loaded; fails with 91 when it is not.
  Window& Me() const {
    if (window_ == nullptr) throw Failure(err::kObjectNotSet);
    return *window_;
  }
  bool IsLoaded() const { return window_ != nullptr; }

  // Called by the host when it creates the window (before Load) and when it removes it.
  void Attach(Window* window) { window_ = window; }

 private:
  Window* window_ = nullptr;
};

}  // namespace zarqenta
