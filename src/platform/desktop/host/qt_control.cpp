/*
 * Turns late-bound member names into calls on a Qt widget. Get and Set resolve a name against the
 * design and pass the property to the virtual Read and Write, which a derived control can extend.
 * Call sends a component's method on to the virtual Invoke and handles Move itself. Geometry is
 * kept only in the widget, so a read converts its present pixels back to twips.
 */
#include "host/qt_control.h"

#include <algorithm>

#include "host/twips.h"

namespace zarqenta::desktop {

QtControl::QtControl(const ControlDesign& design, QWidget* widget)
    : design_(design), widget_(widget) {
  widget_->setObjectName(QString::fromStdString(design_.name));
}

// The widget is not deleted here: the QPointer only observes it, and turns null once Qt destroys
// it.
QtControl::~QtControl() = default;

void QtControl::PlaceAtDesign() {
  // A negative design width or height becomes 0; left and top may stay negative.
  widget_->setGeometry(PixelsFromTwips(design_.left), PixelsFromTwips(design_.top),
                       std::max(0, PixelsFromTwips(design_.width)),
                       std::max(0, PixelsFromTwips(design_.height)));
}

Value QtControl::Get(std::string_view property) {
  return Read(ControlProperty(design_, property));
}

void QtControl::Set(std::string_view property, const Value& value) {
  const Property p = ControlProperty(design_, property);
  CheckWritable(p);
  Write(p, value);
}

Value QtControl::Read(Property property) {
  switch (property) {
    case Property::Left:
      return TwipsFromPixels(widget_->x());
    case Property::Top:
      return TwipsFromPixels(widget_->y());
    case Property::Width:
      return TwipsFromPixels(widget_->width());
    case Property::Height:
      return TwipsFromPixels(widget_->height());
    case Property::Name:
      return Value::Text(design_.name);
    case Property::Index:
      return Value::Int16(static_cast<std::int16_t>(design_.index));
    case Property::Visible:
      // The control's own setting, whether or not its window is shown.
      return Value::Boolean(!widget_->isHidden());
    case Property::Enabled:
      // Likewise its own setting, whether or not its container is enabled.
      return Value::Boolean(!widget_->testAttribute(Qt::WA_ForceDisabled));
    // A derived control has to handle its added properties before it passes the rest here, or they
    // fail as unknown.
    default:
      FailNoSuchMember();
  }
}

void QtControl::Write(Property property, const Value& value) {
  switch (property) {
    case Property::Left:
    case Property::Top:
    case Property::Width:
    case Property::Height: {
      // The control keeps all of its box but the side or the dimension written.
      QRect box = widget_->geometry();
      // moveLeft and moveTop shift the whole box, where setLeft and setTop would resize it: a box
      // at 10, 100 wide, moved to 30 is still 100 wide.
      if (property == Property::Left) box.moveLeft(PlaceFromValue(value));
      if (property == Property::Top) box.moveTop(PlaceFromValue(value));
      if (property == Property::Width) box.setWidth(SizeFromValue(value));
      if (property == Property::Height) box.setHeight(SizeFromValue(value));
      widget_->setGeometry(box);
      break;
    }
    case Property::Visible:
      widget_->setVisible(value.ToBoolean());
      break;
    case Property::Enabled:
      widget_->setEnabled(value.ToBoolean());
      break;
    default:
      FailNoSuchMember();
  }
}

Value QtControl::Call(std::string_view method, std::span<const Value> args) {
  // The kind's own methods come first, so one named like Move would win over the general Move
  // below.
  if (HasMethod(design_.kind, method)) {
    return Invoke(MethodByName(design_.kind, method).dispid, args);
  }
  if (!SameMemberName(method, kMoveMethod) || IsLine()) FailNoSuchMember();
  Move(args);
  return Value();
}

void QtControl::Move(std::span<const Value> args) {
  // The count is checked first because args[0] and args[1] are read with no bounds check.
  CheckMoveArguments(args.size());
  // Every argument is checked before anything moves.
  int left = PlaceFromValue(args[0]);
  int top = PlaceFromValue(args[1]);
  // A size left out keeps its present value: three arguments set left, top and width, and the
  // height stays.
  int width = args.size() > 2 ? SizeFromValue(args[2]) : widget_->width();
  int height = args.size() > 3 ? SizeFromValue(args[3]) : widget_->height();
  widget_->setGeometry(left, top, width, height);
}

Value QtControl::Invoke(std::int32_t, std::span<const Value>) {
  FailNoSuchMember();
}

}  // namespace zarqenta::desktop
