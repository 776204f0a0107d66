#include "reader/text_selection.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfDocument>
#include <algorithm>
#include <cstdlib>

#include "engine/engine_lock.h"

namespace zarqenta::desktop {

namespace {

const QColor kSelected(0, 100, 255, 80);

bool InWord(QChar c) {
  return c.isLetterOrNumber() || c == u'_' || c == u'\'' || c == u'\u2019';
}

}  // namespace

std::pair<int, int> TextSelection::WordAround(const QString& text, int index) {
  if (index < 0 || index >= text.size()) return {index, 0};
  if (!InWord(text[index])) return {index, 1};
  int first = index, end = index + 1;
  while (first > 0 && InWord(text[first - 1])) --first;
  while (end < text.size() && InWord(text[end])) ++end;
  return {first, end - first};
}

bool TextSelection::Mouse(QMouseEvent* event) {
  if (!allowed_ || view_.Document() == nullptr) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      if (event->button() != Qt::LeftButton) return false;
      anchor_ = view_.PlaceAt(event->position().toPoint(), true);
      dragging_ = anchor_.has_value();
      if (selection_) {
        selection_.reset();
        page_ = -1;
        view_.viewport()->update();
      }
      return dragging_;
    }
    case QEvent::MouseMove: {
      if (!dragging_ || !(event->buttons() & Qt::LeftButton)) return false;
      std::optional<PagePoint> at = view_.PlaceAt(event->position().toPoint(), true);
      if (!at) return true;
      QPointF to = at->point;
      // Held to the page the drag began on: its end or its start.
      if (at->page > anchor_->page) to = QPointF(1e6, 1e6);
      if (at->page < anchor_->page) to = QPointF(0, 0);
      Select(*anchor_, to);
      return true;
    }
    case QEvent::MouseButtonRelease:
      if (event->button() != Qt::LeftButton || !dragging_) return false;
      dragging_ = false;
      Publish();
      return true;
    case QEvent::MouseButtonDblClick: {
      if (event->button() != Qt::LeftButton) return false;
      std::optional<PagePoint> at = view_.PlaceAt(event->position().toPoint());
      if (!at) return false;
      dragging_ = false;
      SelectWord(*at);
      Publish();
      return true;
    }
    default:
      return false;
  }
}

int TextSelection::CharacterAt(int page, QPointF point) const {
  // QtPdf selects from the character at one point to the one at another, both included, and
  // gives nothing when they are the same character: the selection to a point a little to the
  // right begins with the character at `point`.
  EngineLock engine(view_.Watchdog());
  for (double dx : {2.0, 4.0, 8.0, 14.0}) {
    const QPdfSelection got = view_.Document()->getSelection(page, point, point + QPointF(dx, 0));
    if (got.isValid() && !got.text().isEmpty()) return got.startIndex();
  }
  return -1;
}

void TextSelection::Select(const PagePoint& from, QPointF to) {
  QPdfDocument& document = *view_.Document();
  selection_.reset();
  page_ = -1;
  {
    EngineLock engine(view_.Watchdog());
    // An end off the text is moved toward the other end until both are on characters.
    constexpr int kSteps = 16;
    for (int step = 0; step <= kSteps && !selection_; ++step) {
      const double t = double(step) / kSteps;
      const QPointF start = from.point + (to - from.point) * t;
      const QPointF end = to + (from.point - to) * t;
      for (const auto& [a, b] :
           {std::pair{from.point, end}, std::pair{start, to}, std::pair{start, end}}) {
        QPdfSelection got = document.getSelection(from.page, a, b);
        if (got.isValid() && !got.text().isEmpty()) {
          // QtPdf leaves out the last character when the later one is asked for first: the
          // other way round takes both ends.
          QPdfSelection other = document.getSelection(from.page, b, a);
          if (other.isValid() && other.text().size() > got.text().size()) got = std::move(other);
          selection_ = std::move(got);
          break;
        }
      }
    }
  }
  if (selection_) page_ = from.page;
  view_.viewport()->update();
}

void TextSelection::SelectWord(const PagePoint& at) {
  QPdfDocument& document = *view_.Document();
  EngineLock engine(view_.Watchdog());
  // The character under the pointer, then the word it is in.
  const int index = CharacterAt(at.page, at.point);
  selection_.reset();
  page_ = -1;
  if (index >= 0) {
    const QString text = document.getAllText(at.page).text();
    const auto [first, length] = WordAround(text, index);
    QPdfSelection word = document.getSelectionAtIndex(at.page, first, length);
    if (word.isValid()) {
      selection_ = std::move(word);
      page_ = at.page;
    }
  }
  view_.viewport()->update();
}

void TextSelection::SelectAll(int page) {
  QPdfDocument* document = view_.Document();
  if (!allowed_ || document == nullptr || page < 0) return;
  dragging_ = false;
  selection_.reset();
  page_ = -1;
  {
    EngineLock engine(view_.Watchdog());
    if (page < document->pageCount()) {
      QPdfSelection all = document->getAllText(page);
      if (all.isValid() && !all.text().isEmpty()) {
        selection_ = std::move(all);
        page_ = page;
      }
    }
  }
  view_.viewport()->update();
  Publish();
}

void TextSelection::Publish() const {
  if (!selection_ || selection_->text().isEmpty()) return;
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard->supportsSelection()) {
    clipboard->setText(selection_->text(), QClipboard::Selection);
  }
}

void TextSelection::Copy() const {
  if (!allowed_ || !selection_ || selection_->text().isEmpty()) return;
  QGuiApplication::clipboard()->setText(selection_->text(), QClipboard::Clipboard);
}

void TextSelection::Clear() {
  selection_.reset();
  anchor_.reset();
  dragging_ = false;
  page_ = -1;
}

void TextSelection::SetAllowed(bool allowed) {
  allowed_ = allowed;
  if (!allowed) {
    Clear();
    view_.viewport()->update();
  }
}

void TextSelection::Decorate(QPainter& painter, int page, const QRect& pageRect) const {
  if (!selection_ || page != page_) return;
  const double scale = view_.Scale();
  painter.setPen(Qt::NoPen);
  painter.setBrush(kSelected);
  for (const QPolygonF& bound : selection_->bounds()) {
    QPolygonF shown;
    for (const QPointF& p : bound) shown << pageRect.topLeft() + p * scale;
    painter.drawPolygon(shown);
  }
}

}  // namespace zarqenta::desktop
