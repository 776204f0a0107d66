/*
 * Builds three controls on Qt widgets: a bare widget, a push button that refits its caption, and a
 * line between two points. Each constructor hands its new widget to QtControl; the button and the
 * line answer Read and Write for their own properties and pass the others on to QtControl. A
 * changed caption or line end is applied to the widget at once.
 */
#include "basic_controls.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <string>

#include "late_bound.h"

namespace zarqenta::desktop {

// ---------------------------------------------------------------------------------------------
// Picture box

PictureBox::PictureBox(const ControlDesign& design, QWidget* parent)
    : QtControl(design, new QWidget(parent)) {}

// ---------------------------------------------------------------------------------------------
// Command button

// A push button whose caption is set smaller, down to a floor, when it does not fit at the
// normal size: the designs size their buttons for a small dialog font.
class FittingButton : public QPushButton {
 public:
  explicit FittingButton(QWidget* parent) : QPushButton(parent) {}

  void SetCaption(const QString& caption) {
    setText(caption);
    Fit();
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QPushButton::resizeEvent(event);
    Fit();
  }

 private:
  static constexpr qreal kFloorPoints = 6;
  static constexpr int kPadding = 12;  // pixels beside the caption, left and right together

  // Starts again from the application's font each time, so a button made wider gets its larger
  // type back. From 9 points it tries 8.5, 8 and so on, and stops at 6 even if the caption is
  // still too wide.
  void Fit() {
    QFont font = QApplication::font(this);
    qreal points = font.pointSizeF();
    // A font sized in pixels reports -1 points and is used unchanged.
    if (points > 0) {
      QString shown = text();
      // The ampersand marks the shortcut letter and isn't drawn, so it takes no width.
      shown.remove(QLatin1Char('&'));
      while (points > kFloorPoints &&
             QFontMetrics(font).horizontalAdvance(shown) + kPadding > width()) {
        points -= 0.5;
        font.setPointSizeF(points);
      }
    }
    setFont(font);
  }
};

CommandButton::CommandButton(const ControlDesign& design, QWidget* parent,
                             std::function<void()> onClick)
    : QtControl(design, new FittingButton(parent)) {
  button_ = static_cast<FittingButton*>(Widget());
  button_->SetCaption(QString::fromStdString(design.caption));
  // Otherwise Enter in a dialog would press this button whenever it has the focus.
  button_->setAutoDefault(false);
  QObject::connect(button_, &QPushButton::clicked, button_,
                   [onClick = std::move(onClick)] { onClick(); });
}

Value CommandButton::Read(Property property) {
  if (property == Property::Caption) return Value::Text(button_->text().toStdString());
  return QtControl::Read(property);
}

void CommandButton::Write(Property property, const Value& value) {
  if (property == Property::Caption) {
    button_->SetCaption(QString::fromStdString(value.ToText()));
  } else {
    QtControl::Write(property, value);
  }
}

// ---------------------------------------------------------------------------------------------
// Line

namespace {

// Paints a line between two points given relative to the widget.
class LineWidget : public QWidget {
 public:
  explicit LineWidget(QWidget* parent) : QWidget(parent) {
    // The widget covers the whole box around a slanted line, so clicks there must go to what lies
    // beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void SetPoints(QPoint from, QPoint to) {
    from_ = from;
    to_ = to;
    // A line can change its slant within an unchanged box, where no resize would repaint it.
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawLine(from_, to_);
  }

 private:
  QPoint from_, to_;
};

}  // namespace

LineControl::LineControl(const ControlDesign& design, QWidget* parent)
    : QtControl(design, new LineWidget(parent)) {}

// A line's design holds its second end in width and height, as a position and not as a size.
void LineControl::PlaceAtDesign() {
  x1_ = PixelsFromTwips(Design().left);
  y1_ = PixelsFromTwips(Design().top);
  x2_ = PixelsFromTwips(Design().width);
  y2_ = PixelsFromTwips(Design().height);
  Apply();
}

void LineControl::Apply() {
  // A QRect includes both corners: ends (10, 20) and (110, 20) give a box 101 by 1 pixels, so a
  // level line still has a row to be drawn in. Relative to that box the ends become (0, 0) and
  // (100, 0).
  QRect box = QRect(QPoint(x1_, y1_), QPoint(x2_, y2_)).normalized();
  Widget()->setGeometry(box);
  static_cast<LineWidget*>(Widget())->SetPoints(QPoint(x1_, y1_) - box.topLeft(),
                                                QPoint(x2_, y2_) - box.topLeft());
}

Value LineControl::Read(Property property) {
  switch (property) {
    case Property::X1:
      return TwipsFromPixels(x1_);
    case Property::Y1:
      return TwipsFromPixels(y1_);
    case Property::X2:
      return TwipsFromPixels(x2_);
    case Property::Y2:
      return TwipsFromPixels(y2_);
    default:
      return QtControl::Read(property);
  }
}

void LineControl::Write(Property property, const Value& value) {
  int* end = property == Property::X1   ? &x1_
             : property == Property::Y1 ? &y1_
             : property == Property::X2 ? &x2_
             : property == Property::Y2 ? &y2_
                                        : nullptr;
  if (end == nullptr) {
    QtControl::Write(property, value);
    return;
  }
  *end = PlaceFromValue(value);
  Apply();
}

}  // namespace zarqenta::desktop
