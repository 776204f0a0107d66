#include "host/form_widget.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QWheelEvent>

namespace zarqenta::desktop {

FormWidget::FormWidget(FormWidgetEvents* owner, Qt::WindowFlags flags)
    : QWidget(nullptr, flags), owner_(owner) {}

bool FormWidget::event(QEvent* event) {
  // A deferred delete ends this object inside the call below: nothing may follow it.
  QEvent::Type type = event->type();
  if (type == QEvent::DeferredDelete) return QWidget::event(event);
  bool result = QWidget::event(event);
  switch (type) {
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::WindowActivate:
    case QEvent::Paint:
      // The window manager's frame arrives some time after the window is mapped.
      if (owner_ != nullptr) owner_->OnFrameMayHaveChanged();
      break;
    default:
      break;
  }
  return result;
}

void FormWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (owner_ != nullptr) owner_->OnResized();
}

void FormWidget::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && owner_ != nullptr) owner_->OnStateChanged();
}

void FormWidget::closeEvent(QCloseEvent* event) {
  // The window goes only through Unload, which removes it.
  event->ignore();
  if (owner_ != nullptr) owner_->OnCloseRequested();
}

void FormWidget::keyPressEvent(QKeyEvent* event) {
  if (owner_ != nullptr && !event->isAutoRepeat() &&
      owner_->OnKeyLeftOver(QKeySequence(event->keyCombination()))) {
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void FormWidget::wheelEvent(QWheelEvent* event) {
  if ((event->modifiers() & Qt::ControlModifier) && owner_ != nullptr) {
    wheelRest_ += event->angleDelta().y();
    int notches = wheelRest_ / 120;
    wheelRest_ -= notches * 120;
    if (notches == 0 || owner_->OnCtrlWheel(notches)) {
      event->accept();
      return;
    }
  }
  wheelRest_ = 0;
  QWidget::wheelEvent(event);
}

}  // namespace zarqenta::desktop
