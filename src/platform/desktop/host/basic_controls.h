#pragma once

// The plain controls of a window on Qt: picture box, command button and line.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

#include "base/design.h"
#include "host/qt_control.h"

namespace zarqenta::desktop {

class FittingButton;

// The command buttons of one window, whose captions share one point size: the largest at which
// every caption fits its button (down to a floor), so that a row of buttons reads alike. The
// buttons set it again whenever one of them changes its size or its caption, from the moment
// the first of them paints: a window never shown (the start-up window of a file without a
// splash) never measures a caption, and a window being shown has its other controls painted
// (the PDF control starts drawing its page) before its captions are measured.
class ButtonFonts {
 public:
  ButtonFonts() = default;
  ~ButtonFonts();
  ButtonFonts(const ButtonFonts&) = delete;
  ButtonFonts& operator=(const ButtonFonts&) = delete;

  void Add(FittingButton* button);
  // Called as a button is about to paint: the first time, every button is fitted.
  void Painting();
  // Gives every button the point size that fits them all, once one has painted.
  void Refit();

 private:
  std::vector<QPointer<FittingButton>> buttons_;
  bool painted_ = false;
  bool refitting_ = false;
};

// A container that clips its children.
class PictureBox : public QtControl {
 public:
  PictureBox(const ControlDesign& design, QWidget* parent);
};

// A push button with a caption, set in its window's common size; a click (or one of its keys)
// raises Click of the form.
class CommandButton : public QtControl {
 public:
  CommandButton(const ControlDesign& design, QWidget* parent, ButtonFonts& fonts,
                std::function<void()> onClick);

 protected:
  Value Read(Property property) override;
  void Write(Property property, const Value& value) override;

 private:
  FittingButton* button_;
};

// A straight line from (X1, Y1) to (X2, Y2) in its container; it has no Move.
class LineControl : public QtControl {
 public:
  LineControl(const ControlDesign& design, QWidget* parent);

  void PlaceAtDesign() override;

 protected:
  Value Read(Property property) override;
  void Write(Property property, const Value& value) override;

 private:
  void Apply();
  int x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;  // pixels in the container
};

}  // namespace zarqenta::desktop
