#include "host/basic_controls.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <algorithm>
#include <limits>
#include <string>

#include "host/caption_fit.h"
#include "host/twips.h"

namespace zarqenta::desktop {

// ---------------------------------------------------------------------------------------------
// Picture box

PictureBox::PictureBox(const ControlDesign& design, QWidget* parent)
    : QtControl(design, new QWidget(parent)) {}

// ---------------------------------------------------------------------------------------------
// Command button

// A push button whose caption is set smaller, down to a floor, when it does not fit at the
// normal size: the designs size their buttons for a small dialog font. Its window's buttons
// take the smallest size any of them needs (ButtonFonts).
class FittingButton : public QPushButton {
 public:
  FittingButton(QWidget* parent, ButtonFonts& fonts) : QPushButton(parent), fonts_(&fonts) {}

  void SetCaption(const QString& caption) {
    setText(caption);
    Refit();
  }
  // The window's buttons are gone first: from now on the button fits itself alone.
  void LeaveFonts() { fonts_ = nullptr; }

  // The largest point size, the normal one at most, at which the caption fits the button; 0
  // when the normal font has no point size (it is set in pixels) and is kept as it is.
  qreal FittingPoints() const {
    QString shown = text();
    shown.remove(QLatin1Char('&'));
    return desktop::FittingPoints(QApplication::font(this), shown, width());
  }

  void SetPoints(qreal points) {
    QFont font = QApplication::font(this);
    if (points > 0) font.setPointSizeF(points);
    setFont(font);
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    // Return and Enter press the button that has the focus, as Space does.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      if (!event->isAutoRepeat()) click();
      event->accept();
      return;
    }
    QPushButton::keyPressEvent(event);
  }

  void paintEvent(QPaintEvent* event) override {
    // Fitted before the painter takes the font.
    if (fonts_ != nullptr) fonts_->Painting();
    QPushButton::paintEvent(event);
  }
  void resizeEvent(QResizeEvent* event) override {
    QPushButton::resizeEvent(event);
    Refit();
  }

 private:
  void Refit() {
    if (fonts_ != nullptr) {
      fonts_->Refit();
    } else {
      SetPoints(FittingPoints());
    }
  }

  ButtonFonts* fonts_;
};

ButtonFonts::~ButtonFonts() {
  for (const auto& button : buttons_) {
    if (button) button->LeaveFonts();
  }
}

void ButtonFonts::Add(FittingButton* button) {
  buttons_.emplace_back(button);
  Refit();
}

void ButtonFonts::Painting() {
  if (painted_) return;
  painted_ = true;
  Refit();
}

void ButtonFonts::Refit() {
  // Setting a font changes no button's size; the guard only makes sure of it.
  if (refitting_ || !painted_) return;
  refitting_ = true;
  std::erase_if(buttons_, [](const QPointer<FittingButton>& b) { return b.isNull(); });
  // The smallest size any caption needs; none at all (the normal font as it is) when the normal
  // font is set in pixels.
  qreal points = std::numeric_limits<qreal>::infinity();
  for (const auto& button : buttons_) points = std::min(points, button->FittingPoints());
  for (const auto& button : buttons_) button->SetPoints(points);
  refitting_ = false;
}

CommandButton::CommandButton(const ControlDesign& design, QWidget* parent, ButtonFonts& fonts,
                             std::function<void()> onClick)
    : QtControl(design, new FittingButton(parent, fonts)) {
  button_ = static_cast<FittingButton*>(Widget());
  fonts.Add(button_);
  button_->SetCaption(QString::fromStdString(design.caption));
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
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void SetPoints(QPoint from, QPoint to) {
    from_ = from;
    to_ = to;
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

void LineControl::PlaceAtDesign() {
  x1_ = PixelsFromTwips(Design().left);
  y1_ = PixelsFromTwips(Design().top);
  x2_ = PixelsFromTwips(Design().width);
  y2_ = PixelsFromTwips(Design().height);
  Apply();
}

void LineControl::Apply() {
  // The box that holds both end points, whichever way the line runs. (QRect::normalized() of a
  // rectangle drawn right to left or bottom to top falls a pixel short at each side.)
  const QRect box(QPoint(std::min(x1_, x2_), std::min(y1_, y2_)),
                  QPoint(std::max(x1_, x2_), std::max(y1_, y2_)));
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
