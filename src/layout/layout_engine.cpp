// The layout engine: the registry of design geometry and the proportional re-layout of a
// window's controls.
//
// Every control access is its own step; the steps marked tolerant ignore a failing access and
// go on with the next one. Only `Failure` is ever caught: anything else (the end of the
// process, for one) passes through untouched.

#include "layout/layout_engine.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/component_contract.h"
#include "base/failure.h"

namespace zarqenta {

namespace {

// How far to the left a design parks a control it hides (layout_engine.h).
constexpr std::int32_t kParkedOffset = 75000;

// Extra room that fitting an MDI child leaves to the right of and below its controls.
constexpr double kFitRightMargin = 200;
constexpr double kFitBottomMargin = 500;

// Runs one tolerant step: a failure skips the rest of the step. Gives whether it completed.
template <class Step>
bool Tolerant(Step&& step) {
  try {
    step();
    return true;
  } catch (const Failure&) {
    return false;
  }
}

std::int32_t ToInt32Checked(std::int64_t v) {
  if (v < std::numeric_limits<std::int32_t>::min() ||
      v > std::numeric_limits<std::int32_t>::max()) {
    throw Failure(err::kOverflow);
  }
  return static_cast<std::int32_t>(v);
}

// A window's geometry property, read as a Single and rounded to the nearest integer, a half
// going to the even neighbour.
std::int32_t ReadWindowRounded(Window& window, std::string_view property) {
  const float single = window.Get(property).ToSingle();
  return RoundToInt32(static_cast<double>(single));
}

// A control's geometry property, rounded straight from its number (no Single in between), a
// half going to the even neighbour.
std::int32_t ReadControlRounded(Object& control, std::string_view property) {
  return RoundToInt32(control.Get(property).ToNumber());
}

// (factor x value) / 100, the product in 64 bits, the quotient truncated toward zero.
std::int32_t Scale(std::int32_t factor, std::int32_t value) {
  return ToInt32Checked(static_cast<std::int64_t>(factor) * value / 100);
}

// Whether the control's current horizontal coordinate is negative or cannot be read: then the
// placed coordinate goes back 75000 to the left of the unshifted place.
bool CurrentlyShifted(Object& control, std::string_view property) {
  try {
    return control.Get(property).ToNumber() < 0.0;
  } catch (const Failure&) {
    return true;
  }
}

// A registered horizontal coordinate scaled, less 75000 while the control currently stands at
// a negative coordinate.
std::int32_t PlaceHorizontal(Object& control, std::string_view property, std::int32_t registered,
                             std::int32_t factor) {
  std::int64_t placed = Scale(factor, registered);
  if (CurrentlyShifted(control, property)) placed -= kParkedOffset;
  return ToInt32Checked(placed);
}

std::string WindowName(Window& window) {
  return window.Get("Name").ToText();
}

// Clears the busy flag however the pass ends, a failure passed to the caller included:
// otherwise one failing pass would stop every later layout of the run.
class BusyGuard {
 public:
  explicit BusyGuard(bool& busy) : busy_(busy) { busy_ = true; }
  ~BusyGuard() { busy_ = false; }
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;

 private:
  bool& busy_;
};

}  // namespace

std::int32_t UnparkedCoordinate(std::int32_t value) {
  return value < 0 ? value + kParkedOffset : value;
}

// ---- The registry ----

std::int32_t LayoutEngine::LookupWindow(Window& window) {
  if (windowTable.empty()) return -1;
  const std::string name = WindowName(window);
  for (std::size_t i = 0; i < windowTable.size(); ++i) {
    if (windowTable[i].name == name) return static_cast<std::int32_t>(i);
  }
  return -1;
}

std::int32_t LayoutEngine::RegisterWindow(Window& window) {
  // The record is filled before it is counted: a failure here leaves the table as it was, and a
  // later call registers the window afresh into the same place.
  LayoutRecord record;
  record.name = WindowName(window);
  record.top = ReadWindowRounded(window, "Top");
  record.left = ReadWindowRounded(window, "Left");
  record.height = ReadWindowRounded(window, "Height");
  record.width = ReadWindowRounded(window, "Width");
  record.scaleHeight = ReadWindowRounded(window, "ScaleHeight");
  record.scaleWidth = ReadWindowRounded(window, "ScaleWidth");
  const auto index = static_cast<std::int32_t>(windowTable.size());
  const std::string name = record.name;
  windowTable.push_back(std::move(record));

  for (Object* control : window.Controls()) {
    if (LookupControl(*control, name) < 0) RegisterControl(*control, name);
  }
  return index;
}

std::int32_t LayoutEngine::LookupControl(Object& control, const std::string& windowName) {
  for (std::size_t i = 0; i < controlTable.size(); ++i) {
    const LayoutRecord& record = controlTable[i];
    if (record.windowName != windowName) continue;
    if (control.Get("name").ToText() != record.name) continue;
    // Outside a control array the control has no index: the read fails, and owner window and
    // name alone make the match.
    bool sameIndex = true;
    Tolerant([&] { sameIndex = control.Get("Index").ToNumber() == record.index; });
    if (sameIndex) return static_cast<std::int32_t>(i);
  }
  return -1;
}

std::int32_t LayoutEngine::RegisterControl(Object& control, const std::string& windowName) {
  // Every step is tolerant: a field whose property fails keeps its fresh value, and the record
  // is counted whatever failed.
  LayoutRecord record;
  Tolerant([&] { record.name = control.Get("name").ToText(); });
  Tolerant([&] { record.index = control.Get("Index").ToInt32(); });
  record.windowName = windowName;
  if (control.IsLine()) {
    Tolerant([&] { record.top = ReadControlRounded(control, "Y1"); });
    Tolerant([&] { record.left = UnparkedCoordinate(ReadControlRounded(control, "X1")); });
    Tolerant([&] { record.height = ReadControlRounded(control, "Y2"); });
    Tolerant([&] { record.width = UnparkedCoordinate(ReadControlRounded(control, "X2")); });
  } else {
    Tolerant([&] { record.top = ReadControlRounded(control, "TOp"); });
    Tolerant([&] { record.left = UnparkedCoordinate(ReadControlRounded(control, "Left")); });
    Tolerant([&] { record.height = ReadControlRounded(control, "Height"); });
    Tolerant([&] { record.width = ReadControlRounded(control, "Width"); });
  }
  // A list box would otherwise snap its height to whole lines and not follow the layout.
  Tolerant([&] { control.Set("IntegralHeight", Value::Boolean(false)); });

  const auto index = static_cast<std::int32_t>(controlTable.size());
  controlTable.push_back(std::move(record));
  return index;
}

// ---- Proportional resize ----

namespace {

// The factor of the current client extent against the registered one, in whole percent.
std::int32_t Factor(Window& window, std::string_view property, std::int32_t registered) {
  const double current = static_cast<double>(window.Get(property).ToSingle()) * 100.0;
  const std::int32_t scaled = RoundToInt32(current);
  if (registered == 0) throw Failure(err::kDivisionByZero);
  if (registered == -1 && scaled == std::numeric_limits<std::int32_t>::min()) {
    throw Failure(err::kOverflow);
  }
  return scaled / registered;
}

}  // namespace

std::int32_t LayoutEngine::WidthFactor(Window& window) {
  std::int32_t i = LookupWindow(window);
  if (i < 0) i = RegisterWindow(window);
  return Factor(window, "ScaleWidth", windowTable[static_cast<std::size_t>(i)].scaleWidth);
}

std::int32_t LayoutEngine::HeightFactor(Window& window) {
  std::int32_t i = LookupWindow(window);
  if (i < 0) i = RegisterWindow(window);
  return Factor(window, "ScaleHeight", windowTable[static_cast<std::size_t>(i)].scaleHeight);
}

void LayoutEngine::PlaceControl(Object& control, Window& window) {
  std::optional<std::int32_t> yf;
  std::optional<std::int32_t> xf;
  std::int32_t r = -1;
  Tolerant([&] { yf = HeightFactor(window); });
  Tolerant([&] { xf = WidthFactor(window); });
  Tolerant([&] { r = LookupControl(control, WindowName(window)); });

  // Without design geometry (a control the window gained after its registration) or without a
  // factor (a window registered with an empty client area, or a registration that failed) there
  // is nothing sound to place the control at: it is left where it stands.
  if (r < 0 || !yf || !xf) return;
  const LayoutRecord rec = controlTable[static_cast<std::size_t>(r)];

  if (control.IsLine()) {
    // Each end point is its own step; position and size are not used for a line.
    Tolerant(
        [&] { control.Set("X1", Value::Int32(PlaceHorizontal(control, "X1", rec.left, *xf))); });
    Tolerant([&] { control.Set("Y1", Value::Int32(Scale(*yf, rec.top))); });
    Tolerant(
        [&] { control.Set("X2", Value::Int32(PlaceHorizontal(control, "X2", rec.width, *xf))); });
    Tolerant([&] { control.Set("Y2", Value::Int32(Scale(*yf, rec.height))); });
    return;
  }

  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  Tolerant([&] { left = PlaceHorizontal(control, "Left", rec.left, *xf); });
  Tolerant([&] { top = Scale(*yf, rec.top); });
  Tolerant([&] { width = Scale(*xf, rec.width); });
  Tolerant([&] { height = Scale(*yf, rec.height); });

  // Three calls, each made whatever became of the one before: a control that refuses a size
  // (or a height) still gets its position and what it accepts.
  const Value args[] = {Value::Int32(left), Value::Int32(top), Value::Int32(width),
                        Value::Int32(height)};
  const std::span<const Value> all(args);
  Tolerant([&] { control.Call("Move", all.first(4)); });
  Tolerant([&] { control.Call("Move", all.first(3)); });
  Tolerant([&] { control.Call("Move", all.first(2)); });
}

void LayoutEngine::LayoutWindow(Window& window) {
  if (busy) return;
  const BusyGuard guard(busy);

  const bool firstPass = LookupWindow(window) < 0;
  // A minimized window has nothing to lay out. Its place on the screen tells nothing: a window
  // may stand far down on a tall screen or on screens stacked one above the other.
  if (window.Get("WindowState").ToInt32() == kMinimizedWindow) return;
  const Value visible = window.Get("Visible");

  auto isMdiChild = [&window] {
    bool mdi = false;
    Tolerant([&] { mdi = window.Get("MDIChild").ToBoolean(); });
    return mdi;
  };

  // An MDI child is first fitted to its controls, registered at that size, then given back
  // its own size, and its controls follow it from the fitted geometry.
  std::optional<Value> noticedHeight;
  std::optional<Value> noticedWidth;
  if (isMdiChild() && firstPass) {
    Tolerant([&] { noticedHeight = window.Get("Height"); });
    Tolerant([&] { noticedWidth = window.Get("Width"); });
    double right = 0;
    std::int32_t bottom = 0;
    // Each comparison with its assignment is tolerant; a failing enumeration is not, and passes
    // to the caller before the window is sized.
    for (Object* control : window.Controls()) {
      Object& c = *control;
      auto number = [&c](std::string_view property) { return c.Get(property).ToNumber(); };
      Tolerant([&] {
        const double sum = number("Left") + number("Width") + kFitRightMargin;
        if (sum > right) right = sum;
      });
      Tolerant([&] {
        const double sum = number("TOp") + number("Height") + kFitBottomMargin;
        if (sum > bottom) bottom = RoundToInt32(sum);
      });
      Tolerant([&] {
        const double sum = number("X1") + kFitRightMargin;
        if (sum > right) right = sum;
      });
      Tolerant([&] {
        const double sum = number("Y1") + kFitBottomMargin;
        if (sum > bottom) bottom = RoundToInt32(sum);
      });
      Tolerant([&] {
        const double sum = number("X2") + kFitRightMargin;
        if (sum > right) right = sum;
      });
      Tolerant([&] {
        const double sum = number("Y2") + kFitBottomMargin;
        if (sum > bottom) bottom = RoundToInt32(sum);
      });
    }
    // The resize events these writes raise find the engine busy and are dropped.
    window.Set("Height", Value::Int32(bottom));
    window.Set("Width", Value::Double(right));
  }

  // On a first pass the first placement registers the window and all its controls at the
  // geometry they have now, so every factor of that pass is 100.
  for (Object* control : window.Controls()) PlaceControl(*control, window);

  if (!isMdiChild()) {
    window.Set("Visible", visible);
  } else if (firstPass) {
    // A size that could not be noted is not restored.
    if (noticedHeight) Tolerant([&] { window.Set("Height", *noticedHeight); });
    if (noticedWidth) Tolerant([&] { window.Set("Width", *noticedWidth); });
    Tolerant([&] {
      for (Object* control : window.Controls()) PlaceControl(*control, window);
    });
  }
}

}  // namespace zarqenta
