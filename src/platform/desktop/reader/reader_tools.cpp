#include "reader/reader_tools.h"

#include <QKeySequence>
#include <QMouseEvent>
#include <QScrollBar>
#include <QShortcut>

#include "document/pdf_view.h"

namespace zarqenta::desktop {

namespace {

// How much of a screen Space keeps in view: a few lines of the one before.
constexpr int kSpaceOverlap = 40;

}  // namespace

ReaderTools::ReaderTools(PdfView& view)
    : view_(view), viewAlive_(&view), selection_(view), links_(view) {
  view_.viewport()->setMouseTracking(true);
  view_.onPageChanged = [this](int page) { Overlay().ShowPage(page); };
  view_.onGeometryChanged = [this] { PlaceAll(); };
  view_.onDecoratePage = [this](QPainter& painter, int page, const QRect& rect) {
    if (find_ != nullptr) find_->Decorate(painter, page, rect);
    selection_.Decorate(painter, page, rect);
  };
  view_.onMouse = [this](QMouseEvent* event) {
    // A link takes its click before the text under it.
    if (links_.Mouse(event)) return true;
    return selection_.Mouse(event);
  };
  BindKeys();
}

ReaderTools::~ReaderTools() {
  if (!viewAlive_) return;
  view_.onPageChanged = nullptr;
  view_.onGeometryChanged = nullptr;
  view_.onDecoratePage = nullptr;
  view_.onMouse = nullptr;
}

void ReaderTools::DocumentChanged() {
  links_.Reset();
  selection_.Clear();
  if (find_ != nullptr) find_->Reset();
  if (outline_ != nullptr) outline_->Reset();
  if (overlay_ != nullptr) overlay_->hide();
}

PageOverlay& ReaderTools::Overlay() {
  if (overlay_ == nullptr) {
    overlay_ = new PageOverlay(view_);
    overlay_->Place();
  }
  return *overlay_;
}

FindBar& ReaderTools::Find() {
  if (find_ == nullptr) {
    find_ = new FindBar(view_);
    find_->Place();
  }
  return *find_;
}

OutlinePanel& ReaderTools::Outline() {
  if (outline_ == nullptr) {
    outline_ = new OutlinePanel(view_);
    outline_->Place();
  }
  return *outline_;
}

void ReaderTools::PlaceAll() {
  if (overlay_ != nullptr) overlay_->Place();
  if (find_ != nullptr) find_->Place();
  if (outline_ != nullptr) outline_->Place();
}

void ReaderTools::BindKeys() {
  auto bind = [this](const QKeySequence& sequence, auto action) {
    auto* shortcut = new QShortcut(sequence, &view_);
    // Anywhere in the window; a field being typed in keeps the keys it takes.
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, &view_, action);
  };
  bind(QKeySequence(Qt::CTRL | Qt::Key_G), [this] { Overlay().OpenGoTo(QString()); });
  for (int digit = 0; digit <= 9; ++digit) {
    bind(QKeySequence(Qt::Key_0 + digit),
         [this, digit] { Overlay().OpenGoTo(QString::number(digit)); });
  }
  bind(QKeySequence(Qt::CTRL | Qt::Key_F), [this] { Find().Open(); });
  bind(QKeySequence(Qt::Key_F3), [this] { Find().Step(true); });
  bind(QKeySequence(Qt::SHIFT | Qt::Key_F3), [this] { Find().Step(false); });
  bind(QKeySequence(Qt::CTRL | Qt::Key_C), [this] { selection_.Copy(); });
  bind(QKeySequence(Qt::Key_F9), [this] { Outline().Toggle(); });
  bind(QKeySequence(Qt::CTRL | Qt::Key_B), [this] { Outline().Toggle(); });
  const auto screen = [this] {
    return std::max(view_.viewport()->height() - kSpaceOverlap, view_.viewport()->height() / 2);
  };
  bind(QKeySequence(Qt::Key_Space), [this, screen] { view_.ScrollBy(0, screen()); });
  bind(QKeySequence(Qt::SHIFT | Qt::Key_Space), [this, screen] { view_.ScrollBy(0, -screen()); });
  const auto step = [this] { return view_.verticalScrollBar()->singleStep(); };
  bind(QKeySequence(Qt::Key_Down), [this, step] { view_.ScrollBy(0, step()); });
  bind(QKeySequence(Qt::Key_Up), [this, step] { view_.ScrollBy(0, -step()); });
  bind(QKeySequence(Qt::Key_Right), [this, step] { view_.ScrollBy(step(), 0); });
  bind(QKeySequence(Qt::Key_Left), [this, step] { view_.ScrollBy(-step(), 0); });
}

}  // namespace zarqenta::desktop
