#include "reader/find_bar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfLink>
#include <QPdfSearchModel>

#include "document/pdf_view.h"
#include "engine/engine_lock.h"

namespace zarqenta::desktop {

namespace {

constexpr int kInset = 10;
const QColor kHit(255, 200, 0, 90);
const QColor kCurrentHit(255, 120, 0, 150);

// QtPdf's search model, each of its searches holding the engine: it searches a page at a time
// from its own timer, on the user-interface thread, while the view's worker may be rendering.
// (Its other members that may search, the hits of a page or by number, are called under the
// lock by the bar.)
class LockedSearchModel : public QPdfSearchModel {
 public:
  LockedSearchModel(PdfView& view, QObject* parent) : QPdfSearchModel(parent), view_(view) {}

 protected:
  void timerEvent(QTimerEvent* event) override {
    EngineLock engine(view_.Watchdog());
    QPdfSearchModel::timerEvent(event);
  }

 private:
  PdfView& view_;
};

}  // namespace

FindBar::FindBar(PdfView& view)
    : QFrame(&view),
      view_(view),
      field_(new QLineEdit(this)),
      count_(new QLabel(this)),
      model_(new LockedSearchModel(view, this)) {
  setObjectName(QStringLiteral("findBar"));
  setAutoFillBackground(true);
  setFrameShape(QFrame::StyledPanel);
  // Read at a glance over the page, as the page overlay is.
  QFont larger = font();
  larger.setPixelSize(15);
  setFont(larger);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(6, 4, 8, 4);
  layout->addWidget(field_);
  layout->addWidget(count_);
  field_->setObjectName(QStringLiteral("findText"));
  field_->setPlaceholderText(QStringLiteral("Find"));
  field_->setFixedWidth(field_->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 14);
  count_->setMinimumWidth(count_->fontMetrics().horizontalAdvance(QStringLiteral("0000 of 0000")));
  field_->installEventFilter(this);
  connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) { Search(text); });
  connect(model_, &QPdfSearchModel::modelReset, this, [this] { Found(); });
  connect(model_, &QPdfSearchModel::layoutChanged, this, [this] { Found(); });
  connect(model_, &QPdfSearchModel::rowsInserted, this, [this] { Found(); });
  connect(model_, &QPdfSearchModel::dataChanged, this, [this] { Found(); });
  hide();
}

FindBar::~FindBar() {
  EngineLock engine(nullptr);  // the view may be on its way out
  model_->setDocument(nullptr);
}

void FindBar::Reset() {
  current_ = -1;
  {
    EngineLock engine(view_.Watchdog());
    model_->setDocument(nullptr);
  }
  field_->blockSignals(true);
  field_->clear();
  field_->blockSignals(false);
  UpdateCount();
  hide();
}

void FindBar::Open() {
  if (view_.Document() == nullptr) return;
  Place();
  show();
  raise();
  field_->setFocus(Qt::ShortcutFocusReason);
  field_->selectAll();
  // A bar opened again shows its hits again.
  if (!field_->text().isEmpty() && model_->searchString().isEmpty()) Search(field_->text());
}

void FindBar::Close() {
  hide();
  // The hits go with it; the text stays for the next time.
  {
    EngineLock engine(view_.Watchdog());
    model_->setSearchString(QString());
  }
  current_ = -1;
  view_.viewport()->update();
  view_.setFocus(Qt::OtherFocusReason);
}

void FindBar::Search(const QString& text) {
  EngineLock engine(view_.Watchdog());
  if (model_->document() != view_.Document()) model_->setDocument(view_.Document());
  current_ = -1;
  model_->setSearchString(text);
  Found();
}

void FindBar::Found() {
  const int count = HitCount();
  if (current_ < 0 && count > 0) {
    // The first hit at or after the page the reader is on, once one is found.
    EngineLock engine(view_.Watchdog());
    const int from = view_.CurrentPage();
    for (int i = 0; i < count; ++i) {
      if (model_->resultAtIndex(i).page() >= from) {
        current_ = i;
        break;
      }
    }
    if (current_ >= 0) ShowCurrent();
  }
  if (current_ >= count) current_ = count > 0 ? 0 : -1;
  UpdateCount();
  view_.viewport()->update();
}

int FindBar::HitCount() const {
  return model_->searchString().isEmpty() ? 0 : model_->rowCount(QModelIndex());
}

void FindBar::Step(bool forward) {
  if (!IsOpen()) {
    Open();
    if (current_ >= 0) return;
  }
  const int count = HitCount();
  if (count == 0) return;
  current_ = current_ < 0 ? 0 : (current_ + (forward ? 1 : count - 1)) % count;
  ShowCurrent();
  UpdateCount();
  view_.viewport()->update();
}

void FindBar::ShowCurrent() {
  QPdfLink hit;
  {
    EngineLock engine(view_.Watchdog());
    hit = model_->resultAtIndex(current_);
  }
  QRectF area;
  for (const QRectF& r : hit.rectangles()) area |= r;
  view_.ShowArea(hit.page(), area);
}

QString FindBar::CountText() const {
  if (model_->searchString().isEmpty()) return QString();
  const int count = HitCount();
  if (count == 0) return QStringLiteral("No hits");
  return QStringLiteral("%1 of %2").arg(current_ + 1).arg(count);
}

void FindBar::UpdateCount() {
  count_->setText(CountText());
}

void FindBar::Decorate(QPainter& painter, int page, const QRect& pageRect) const {
  if (!IsOpen() || HitCount() == 0) return;
  const double scale = view_.Scale();
  EngineLock engine(view_.Watchdog());
  const QPdfLink current = current_ >= 0 ? model_->resultAtIndex(current_) : QPdfLink();
  painter.setPen(Qt::NoPen);
  for (const QPdfLink& hit : model_->resultsOnPage(page)) {
    const bool isCurrent = current.page() == page && hit.rectangles() == current.rectangles();
    painter.setBrush(isCurrent ? kCurrentHit : kHit);
    for (const QRectF& r : hit.rectangles()) {
      painter.drawRect(QRectF(pageRect.topLeft() + r.topLeft() * scale, r.size() * scale));
    }
  }
}

void FindBar::Place() {
  adjustSize();
  const QRect area = view_.ShownArea();
  move(std::max(area.left(), area.right() - width() - kInset), area.top() + kInset);
}

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
      Close();
      return true;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      Step(!(key->modifiers() & Qt::ShiftModifier));
      return true;
    }
  }
  return QFrame::eventFilter(watched, event);
}

}  // namespace zarqenta::desktop
